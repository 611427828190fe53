#include "toolbox/text/print.h"

#include "toolbox/events/events.h"
#include "toolbox/render/font.h"
#include "toolbox/render/glyph.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/sound.h"
#include "toolbox/text/area.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/textwindow.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/placement.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using text::textWindow;

namespace {

constexpr std::uint8_t kPauseKey = 19; // Control-S
constexpr std::uint8_t kUnknownCharacter = '?';
constexpr std::int64_t kEscapeMode = 99;
constexpr std::int64_t kNothing = -1;
constexpr std::int64_t kRefused = -3;

std::atomic<bool> longPrintPath { true };
std::atomic<std::int64_t> longPrintCount { 0 };

enum class Control : std::uint8_t {
    None,
    Bell,
    CursorLeft,
    CursorDown,
    ClearEndOfWindow,
    ClearWindow,
    Return,
    Normal,
    Inverse,
    Reverse,
    FirstColumn,
    ModeNormal,
    ModeHigh,
    ScrollDown,
    ScrollUp,
    Home,
    ClearLine,
    Escape,
    CursorRight,
    ClearEndOfLine,
    CursorUp,
    ModeAlternate,
};

constexpr std::array<Control, 32> kControls = {
    Control::None,             // 0
    Control::None,             // 1
    Control::None,             // 2
    Control::None,             // 3
    Control::None,             // 4
    Control::None,             // 5
    Control::None,             // 6
    Control::Bell,             // 7
    Control::CursorLeft,       // 8
    Control::None,             // 9
    Control::CursorDown,       // 10
    Control::ClearEndOfWindow, // 11
    Control::ClearWindow,      // 12
    Control::Return,           // 13
    Control::Normal,           // 14
    Control::Inverse,          // 15
    Control::None,             // 16
    Control::Reverse,          // 17
    Control::FirstColumn,      // 18
    Control::ModeNormal,       // 19
    Control::ModeHigh,         // 20
    Control::None,             // 21
    Control::ScrollDown,       // 22
    Control::ScrollUp,         // 23
    Control::None,             // 24
    Control::Home,             // 25
    Control::ClearLine,        // 26
    Control::Escape,           // 27
    Control::CursorRight,      // 28
    Control::ClearEndOfLine,   // 29
    Control::CursorUp,         // 30
    Control::ModeAlternate,    // 31
};

enum class Command : std::uint8_t { Ink, Paper, CursorEnd, LastColumn, Tab10, Tab20, Tab40, Border };

struct EscapeCommand {
    std::int64_t first;
    std::int64_t last;
    Command command;
};

// The character after an escape: its range picks the command, and the code's distance from the
// range's start is the colour for the colour commands.
constexpr std::array<EscapeCommand, 8> kEscapeCommands = { {
    { 64, 79, Command::Ink },         // @ to O
    { 80, 95, Command::Paper },       // P to _
    { 101, 101, Command::CursorEnd }, // e
    { 102, 102, Command::LastColumn },// f
    { 105, 105, Command::Tab10 },     // i
    { 106, 106, Command::Tab20 },     // j
    { 107, 107, Command::Tab40 },     // k
    { 110, 127, Command::Border },    // n to DEL
} };

const EscapeCommand* escapeCommand(std::int64_t c)
{
    for (const EscapeCommand& e : kEscapeCommands)
        if (c >= e.first && c <= e.last)
            return &e;
    return nullptr;
}

// Modes 1 and 2 draw some codes from other parts of the font.
std::int64_t modeCode(std::int64_t mode, std::int64_t c)
{
    if (mode == 1 && c >= 32 && c <= 127)
        return c + 128; // high: the font's upper half
    if (mode == 2 && c >= 96 && c <= 127)
        return c + 32; // alternate
    if (mode == 2 && c >= 64 && c <= 95)
        return c - 64;
    return c;
}

// Writes an ISO 8859-1 code to standard output as the scalar of the same value.
void writeToStandardOutput(std::uint8_t code)
{
    if (LogLevel < 1)
        return;
    const std::string s = fromScalar(static_cast<char32_t>(code));
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

void setMode(std::uint8_t n, std::int64_t mode)
{
    ScreenLock lock(screenMutex());
    WindowTable[n].TextDisplayMode = mode;
}

// A tab stop every `step` columns, counted from the absolute column; past the window's last column
// it ends the line instead.
void tabTo(std::uint8_t n, std::int64_t step)
{
    std::int64_t stop = 0;
    std::int64_t lastColumn = 0;
    {
        ScreenLock lock(screenMutex());
        const t_Window& w = WindowTable[n];
        stop = w.TextHpos / step * step + step + 1;
        lastColumn = w.TextWidth - w.TextFirstColumn + 1;
    }
    if (stop > lastColumn) {
        t_ClearEndOfLine(n);
        t_Cr(n);
    } else {
        t_PrintTab(n, stop, ' ');
    }
}

// Draws what the display mode made of a character and keeps the result's inverse flag and colour.
// Scalars beyond ISO 8859-1 draw as "?", in colour 1 while controls are shown in colour.
void drawResult(std::uint8_t n, t_DisplayResult result)
{
    if (result.Code < kNothing)
        return; // the window went away meanwhile: leave its fields alone
    ScreenLock lock(screenMutex());
    t_Window& w = WindowTable[n];
    if (result.Code >= 256) {
        if (w.TextDisplayMode == 4)
            t_Color(n, 1);
        result.Code = kUnknownCharacter;
    }
    if (result.Code >= 0) {
        t_PrintSymbol(n, static_cast<std::uint8_t>(result.Code), w.TextColor, w.TextHpos, w.TextVpos);
        t_CursorRight(n);
    }
    w.TextInverse = result.Inverse;
    w.TextColor = result.Color;
}

bool textReady(std::string_view operation, std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    return textWindow(operation, n) != nullptr;
}

bool executesControls(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    return WindowTable[n].TextDisplayMode < 3;
}

// The cursor of the long-print path's dry run; `scrolls` counts the area's scrolls so far.
struct Pen {
    std::int64_t x;
    std::int64_t y;
    std::int64_t mode;
    std::int64_t scrolls { 0 };
};

void penDown(Pen& pen, const t_Window& w)
{
    if (++pen.y > w.TextLastLine) {
        pen.y = w.TextLastLine;
        ++pen.scrolls;
    }
}

void penRight(Pen& pen, const t_Window& w)
{
    if (++pen.x > w.TextLastColumn) {
        pen.x = w.TextFirstColumn;
        penDown(pen, w);
    }
}

// One code as the plain path treats it, moving only the pen: the code it draws, kNothing, or
// kRefused for a code whose effect is more than a cursor move or a drawn cell.
std::int64_t penStep(Pen& pen, std::int64_t c, const t_Window& w)
{
    if (c < 32 && pen.mode < 3) {
        switch (kControls[static_cast<std::size_t>(c)]) {
        case Control::None:
            return kNothing;
        case Control::Return:
            pen.x = w.TextFirstColumn;
            penDown(pen, w);
            return kNothing;
        case Control::CursorDown:
            penDown(pen, w);
            return kNothing;
        case Control::CursorRight:
            penRight(pen, w);
            return kNothing;
        case Control::ModeNormal:
            pen.mode = 0;
            return kNothing;
        case Control::ModeHigh:
            pen.mode = 1;
            return kNothing;
        case Control::ModeAlternate:
            pen.mode = 2;
            return kNothing;
        default:
            return kRefused;
        }
    }
    // Escapes, and the codes that modes 3 and 4 show with a changed colour or inverse flag.
    if (pen.mode == kEscapeMode || ((pen.mode == 3 || pen.mode == 4) && c < 32) || (pen.mode == 4 && c >= 256))
        return kRefused;
    const std::int64_t d = modeCode(pen.mode, c);
    penRight(pen, w);
    return d >= 256 ? kUnknownCharacter : d;
}

// Where the plain path's draws log nothing, each scroll moves whole lines and its blank line covers
// every byte a glyph draws: then S scrolls are one move of S lines.
bool longPrintFits(const t_Window& w)
{
    const std::int64_t fw = w.Font.Width;
    const std::int64_t fh = w.Font.Height;
    const std::int64_t d = w.BitDepth;
    const bool depth = d == 1 || d == 4 || d == 8 || d == 16 || d == 24 || d == 32;
    const auto memory = static_cast<std::int64_t>(VideoMemory.size());
    const bool blankDraws = fw > 0 && fh > 0 && w.Font.Start <= ' ' && w.Font.End >= ' '
        && static_cast<std::int64_t>(w.Font.Data.size()) >= (' ' + 1) * fw * fh;
    return MemoryInitDone && w.Initialized && w.TextRedirectOutput == 1 && !w.ScrollLock
        && w.Font.Format == kFontFormatGrey && depth && blankDraws && w.TextWidth > 0
        && w.TextFirstColumn == 1 && w.TextLastColumn == w.TextWidth && fw * w.TextWidth == w.Width
        && w.Width * d % 8 == 0 && w.TextFirstLine >= 1 && w.TextFirstLine <= w.TextLastLine
        && w.TextLastLine <= w.TextHeight && fh * w.TextLastLine <= w.Height && w.TextHpos >= 1
        && w.TextHpos <= w.TextWidth && w.TextVpos >= w.TextFirstLine && w.TextVpos <= w.TextLastLine
        && w.MemoryStart >= 0 && w.MemoryStart + w.Width * d / 8 * w.Height <= memory && w.TextMemoryStart >= 0
        && w.TextMemoryEnd < memory && (w.TextMemoryEnd - w.TextMemoryStart + 1) / 2 >= w.TextWidth * w.TextHeight;
}

// The codes of a string read in place: UTF-8 scalar by scalar, as toScalars would give them.
struct Utf8Codes {
    const std::string& s;
    std::size_t size() const { return s.size(); }
    // The code at `at` into `code`; returns where the next one starts.
    std::size_t next(std::size_t at, std::int64_t& code) const
    {
        char32_t scalar = 0;
        const std::size_t used = nextScalar(s, at, scalar);
        code = static_cast<std::int64_t>(scalar);
        return at + used;
    }
    // Whether the byte at `at` is a whole code of its own that prints (no control, escape or scalar
    // beyond ISO 8859-1).
    bool printableByte(std::size_t at) const
    {
        const auto byte = static_cast<unsigned char>(s[at]);
        return byte >= 32 && byte < 0x80;
    }
    // The end of the run of such bytes from `at`, at most `limit`; eight bytes at a time.
    std::size_t printableRun(std::size_t at, std::size_t limit) const
    {
#if defined(__SSE2__)
        // Sixteen at a time where the processor has it: compared as signed, a byte of 128 or more
        // is below 32 as well.
        for (const __m128i space = _mm_set1_epi8(32); at + 16 <= limit; at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
            const int caught = _mm_movemask_epi8(_mm_cmplt_epi8(bytes, space));
            if (caught != 0)
                return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(caught)));
        }
#endif
        for (std::uint64_t word = 0; at + 8 <= limit; at += 8) {
            std::memcpy(&word, s.data() + at, 8);
            // A byte below 32 borrows into its top bit; one of 128 or more has it already. A borrow
            // into the next byte only follows a byte that was caught itself, so the lowest bit set
            // is the first such byte's.
            const std::uint64_t caught = ((word - 0x2020202020202020u) | word) & 0x8080808080808080u;
            if (caught == 0)
                continue;
            if constexpr (std::endian::native == std::endian::little)
                return at + static_cast<std::size_t>(std::countr_zero(caught)) / 8;
            break;
        }
        while (at < limit && printableByte(at))
            ++at;
        return at;
    }
    bool isReturn(std::size_t at) const { return s[at] == '\r'; }
};

// The codes of a byte string: each byte an ISO 8859-1 character.
struct ByteCodes {
    const Bytes& bytes;
    std::size_t size() const { return bytes.size(); }
    std::size_t next(std::size_t at, std::int64_t& code) const
    {
        code = bytes[at];
        return at + 1;
    }
    bool printableByte(std::size_t at) const { return bytes[at] >= 32; }
    bool isReturn(std::size_t at) const { return bytes[at] == '\r'; }
    std::size_t printableRun(std::size_t at, std::size_t limit) const
    {
        while (at < limit && printableByte(at))
            ++at;
        return at;
    }
};

// A long print scrolls most of its lines away: a dry run counts the scrolls, the old screen moves
// once, and only the characters still visible at the end are drawn, at their final lines. False
// (and nothing changed) where the plain path has to do it. Codes [from, to) by position.
template <typename Codes>
bool printLong(std::uint8_t n, const Codes& codes, std::size_t from, std::size_t to)
{
    if (!longPrintPath)
        return false;
    // The pause test at the first line end would stop the output there.
    if (KeyEventPending) {
        const std::optional<t_Event> newest = KeyEventQueue.newest();
        if (newest && newest->Value == kPauseKey)
            return false;
    }
    ScreenLock lock(screenMutex());
    t_Window& w = WindowTable[n];
    if (!longPrintFits(w))
        return false;
    // Where each of the last lines began (code position and pen), counted with the scrolls: the
    // visible lines are among them, so drawing starts there.
    struct Mark {
        std::size_t at;
        Pen pen;
    };
    const Pen start { w.TextHpos, w.TextVpos, w.TextDisplayMode };
    const auto lines = static_cast<std::size_t>(w.TextLastLine - w.TextFirstLine + 1);
    std::vector<Mark> marks(lines);
    // The line a mark is for, counted with the scrolls, and its place in `marks` (that count modulo
    // `lines`, followed step by step: a division for every line would cost more than the line).
    std::int64_t markedLine = start.y - w.TextFirstLine;
    std::size_t slot = static_cast<std::size_t>(markedLine);
    auto mark = [&](std::size_t at, const Pen& pen) {
        for (const std::int64_t line = pen.y + pen.scrolls - w.TextFirstLine; markedLine < line; ++markedLine)
            slot = slot + 1 == lines ? 0 : slot + 1;
        marks[slot] = { at, pen };
    };
    Pen pen = start;
    for (std::size_t at = from; at < to;) {
        if (pen.mode != kEscapeMode && codes.printableByte(at)) {
            // A run of printing codes moves the pen once per line it reaches, not once per code.
            const auto room = static_cast<std::size_t>(w.TextLastColumn - pen.x + 1);
            const std::size_t limit = to - at > room ? at + room : to;
            const std::size_t end = codes.printableRun(at + 1, limit);
            if (end - at == room) {
                pen.x = w.TextFirstColumn;
                penDown(pen, w);
                mark(end, pen);
            } else {
                pen.x += static_cast<std::int64_t>(end - at);
            }
            at = end;
            continue;
        }
        if (pen.mode < 3 && codes.isReturn(at)) { // what penStep does with it, sooner
            pen.x = w.TextFirstColumn;
            penDown(pen, w);
            mark(++at, pen);
            continue;
        }
        const std::int64_t scrolls = pen.scrolls;
        const std::int64_t y = pen.y;
        std::int64_t code = 0;
        const std::size_t next = codes.next(at, code);
        if (penStep(pen, code, w) == kRefused)
            return false;
        if (pen.y != y || pen.scrolls != scrolls)
            mark(next, pen);
        at = next;
    }
    const std::int64_t scrolls = pen.scrolls;
    text::scrollUpLines(n, w, scrolls);
    Mark first { from, start };
    if (scrolls > start.y - w.TextFirstLine) // the first visible line began within the text
        first = marks[static_cast<std::size_t>(scrolls) % lines];
    Pen drawing = first.pen;
    for (std::size_t at = first.at; at < to;) {
        const std::int64_t y = drawing.y - (scrolls - drawing.scrolls); // the line it ends on
        const std::int64_t x = drawing.x;
        std::int64_t code = 0;
        at = codes.next(at, code);
        const std::int64_t d = penStep(drawing, code, w);
        if (d >= 0 && y >= w.TextFirstLine)
            t_PrintSymbol(n, static_cast<std::uint8_t>(d), w.TextColor, x, y);
    }
    w.TextHpos = pen.x;
    w.TextVpos = pen.y;
    w.TextDisplayMode = pen.mode;
    ++longPrintCount;
    return true;
}

// Codes [from, to) one by one; the screen lock is taken per step: the bell, the border colour and
// the pause test call out.
template <typename Codes>
void printPlain(std::uint8_t n, const Codes& codes, std::size_t from, std::size_t to)
{
    for (std::size_t at = from; at < to;) {
        std::int64_t c = 0;
        at = codes.next(at, c);
        if (c < 32 && executesControls(n)) {
            if (c == 13)
                t_CheckPause(kPauseKey, true);
            t_PrintControl(n, static_cast<std::uint8_t>(c));
            continue;
        }
        drawResult(n, t_ApplyDisplayMode(n, c));
    }
}

// A long text goes out in pieces of about this many bytes, each ending after a carriage return.
// Between them the screen lock is free, so the window shows the output as it grows and Control-S
// stops it at the end of a piece.
std::atomic<std::size_t> pieceBytes { std::size_t { 4 } << 20 };

template <typename Codes>
std::size_t pieceEnd(const Codes& codes, std::size_t from)
{
    std::size_t at = from + pieceBytes;
    for (; at < codes.size(); ++at) {
        std::int64_t code = 0;
        codes.next(at, code); // a carriage return is one byte in either form
        if (code == 13)
            return at + 1;
    }
    return codes.size();
}

template <typename Codes>
void printCodes(std::uint8_t n, const Codes& codes)
{
    {
        ScreenLock lock(screenMutex());
        const t_Window* w = textWindow("t_Print", n);
        if (w == nullptr)
            return;
        if (w->Font.Data.empty()) {
            t_Log("t_Print", "Window #" + std::to_string(n) + " has no text font.");
            return;
        }
    }
    for (std::size_t from = 0;;) {
        const std::size_t to = codes.size() - from > pieceBytes ? pieceEnd(codes, from) : codes.size();
        if (!printLong(n, codes, from, to))
            printPlain(n, codes, from, to);
        from = to;
        if (from >= codes.size())
            break;
        t_CheckPause(kPauseKey, true);
    }
    t_CheckPause(kPauseKey, true);
}

} // namespace

void text::setLongPrintPath(bool on)
{
    longPrintPath = on;
}

void text::setLongPrintPieceBytes(std::size_t bytes)
{
    pieceBytes = bytes;
}

std::int64_t text::longPrints()
{
    return longPrintCount;
}

void t_Print(std::uint8_t n, const std::string& s)
{
    printCodes(n, Utf8Codes { s });
}

void t_PrintText(std::uint8_t n, const Text& text)
{
    printCodes(n, ByteCodes { text.Elements });
}

void t_PrintChar(std::uint8_t n, std::uint8_t code)
{
    if (!textReady("t_PrintChar", n))
        return;
    const t_DisplayResult result = t_ApplyDisplayMode(n, code);
    if (result.Code < kNothing)
        return;
    ScreenLock lock(screenMutex());
    t_Window& w = WindowTable[n];
    if (result.Code >= 0 && result.Code < 256) {
        t_PrintSymbol(n, static_cast<std::uint8_t>(result.Code), w.TextColor, w.TextHpos, w.TextVpos);
        t_CursorRight(n);
    }
    w.TextInverse = result.Inverse;
    w.TextColor = result.Color;
}

void t_PrintSpc(std::uint8_t n, std::int64_t count)
{
    if (!textReady("t_PrintSpc", n))
        return;
    for (std::int64_t i = 0; i < count; ++i)
        t_PrintChar(n, ' ');
}

void t_PrintTab(std::uint8_t n, std::int64_t column, std::uint8_t fill)
{
    std::int64_t hpos = 0;
    {
        ScreenLock lock(screenMutex());
        const t_Window* w = textWindow("t_PrintTab", n);
        if (w == nullptr)
            return;
        hpos = w->TextHpos;
    }
    if (column <= hpos)
        return;
    // The count is fixed at the start: a tab that wraps goes on filling the next line.
    const std::int64_t count = column - hpos;
    for (std::int64_t i = 0; i < count; ++i)
        t_PrintChar(n, fill);
}

void t_PrintControl(std::uint8_t n, std::uint8_t code)
{
    {
        ScreenLock lock(screenMutex());
        const t_Window* w = t_GraphicWindow("t_PrintControl", n);
        if (w == nullptr)
            return;
        if (w->TextRedirectOutput == 2) {
            writeToStandardOutput(code);
            return;
        }
        if (w->TextRedirectOutput != 1)
            return;
        if (w->TextMemoryStart < 0) {
            text::logNotInitialized("t_PrintControl", n);
            return;
        }
    }
    if (code >= kControls.size())
        return;
    switch (kControls[code]) {
    case Control::None:
        break;
    case Control::Bell:
        t_Beep();
        break;
    case Control::CursorLeft:
        t_CursorLeft(n);
        break;
    case Control::CursorDown:
        t_CursorDown(n);
        break;
    case Control::ClearEndOfWindow:
        t_ClearEndOfWindow(n);
        break;
    case Control::ClearWindow: // form feed: home, then clear to the end of the window
        t_CursorHome(n);
        t_ClearEndOfWindow(n);
        break;
    case Control::Return:
        t_Cr(n);
        break;
    case Control::Normal:
        t_Normal(n);
        break;
    case Control::Inverse:
        t_Inverse(n);
        break;
    case Control::Reverse:
        t_Reverse(n);
        break;
    case Control::FirstColumn:
        t_Htab(n, 1);
        break;
    case Control::ModeNormal:
        setMode(n, 0);
        break;
    case Control::ModeHigh:
        setMode(n, 1);
        break;
    case Control::ScrollDown:
        t_ScrollDown(n);
        break;
    case Control::ScrollUp:
        t_ScrollUp(n);
        break;
    case Control::Home:
        t_CursorHome(n);
        break;
    case Control::ClearLine: // first column, then clear the line
        t_Htab(n, 1);
        t_ClearEndOfLine(n);
        break;
    case Control::Escape:
        setMode(n, kEscapeMode);
        break;
    case Control::CursorRight:
        t_CursorRight(n);
        break;
    case Control::ClearEndOfLine:
        t_ClearEndOfLine(n);
        break;
    case Control::CursorUp:
        t_CursorUp(n);
        break;
    case Control::ModeAlternate:
        setMode(n, 2);
        break;
    }
}

t_DisplayResult t_ApplyDisplayMode(std::uint8_t n, std::int64_t c)
{
    const EscapeCommand* escape = nullptr;
    std::int64_t lastColumn = 0;
    t_DisplayResult result;
    {
        ScreenLock lock(screenMutex());
        t_Window* w = textWindow("t_ApplyDisplayMode", n);
        if (w == nullptr)
            return { -2, false, 0xF0 };
        result = { c, w->TextInverse, w->TextColor };
        switch (w->TextDisplayMode) {
        case 1:
        case 2:
            result.Code = modeCode(w->TextDisplayMode, c);
            break;
        case 3: // controls shown inverse; the result keeps the flag from before, so only this cell
            if (c <= 31) {
                w->TextInverse = true;
                result.Code = c + 64;
            }
            break;
        case 4: // controls shown in ink colour 1; the result keeps the colour from before
            if (c <= 31) {
                t_Color(n, 1);
                result.Code = c + 64;
            }
            break;
        case kEscapeMode:
            // An unknown command character is drawn and the escape stays on.
            escape = escapeCommand(c);
            if (escape == nullptr)
                break;
            w->TextDisplayMode = 0;
            result.Code = kNothing;
            lastColumn = w->TextWidth - w->TextFirstColumn + 1;
            if (escape->command == Command::Ink)
                result.Color = static_cast<std::uint8_t>(((c - escape->first) << 4) | (result.Color & 0x0F));
            else if (escape->command == Command::Paper)
                result.Color = static_cast<std::uint8_t>((result.Color & 0xF0) | (c - escape->first));
            break;
        default:
            break;
        }
    }
    if (escape == nullptr)
        return result;
    // Outside the screen lock: the border colour is a waiting call to the UI thread.
    switch (escape->command) {
    case Command::Ink:
    case Command::Paper:
        break;
    case Command::CursorEnd:
        t_CursorEnd(n);
        break;
    case Command::LastColumn:
        t_Htab(n, lastColumn); // the window's last column
        break;
    case Command::Tab10:
        tabTo(n, 10);
        break;
    case Command::Tab20:
        tabTo(n, 20);
        break;
    case Command::Tab40:
        tabTo(n, 40);
        break;
    case Command::Border:
        t_ColorBorder(n, c - escape->first);
        break;
    }
    return result;
}

void t_DisplayMode(std::uint8_t n, std::int64_t mode)
{
    ScreenLock lock(screenMutex());
    if (t_Window* w = t_GraphicWindow("t_DisplayMode", n))
        w->TextDisplayMode = mode;
}

void t_Inverse(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    if (t_Window* w = t_GraphicWindow("t_Inverse", n))
        w->TextInverse = true;
}

void t_Normal(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    if (t_Window* w = t_GraphicWindow("t_Normal", n))
        w->TextInverse = false;
}

void t_Reverse(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    if (t_Window* w = t_GraphicWindow("t_Reverse", n))
        w->TextInverse = !w->TextInverse;
}

void t_RedirectOutput(std::uint8_t n, std::int64_t selector)
{
    ScreenLock lock(screenMutex());
    if (t_Window* w = t_GraphicWindow("t_RedirectOutput", n))
        w->TextRedirectOutput = selector;
}
