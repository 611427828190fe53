#include "toolbox/text/print.h"

#include "toolbox/events/events.h"
#include "toolbox/render/font.h"
#include "toolbox/render/glyph.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/sound.h"
#include "toolbox/text/area.h"
#include "toolbox/text/codes.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/long_print.h"
#include "toolbox/text/textwindow.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/placement.h"

#include <array>
#include <atomic>
#include <cstdio>

using text::Control;
using text::kControls;
using text::kEscapeMode;
using text::kNothing;
using text::kPauseKey;
using text::kUnknownCharacter;
using text::modeCode;
using text::textWindow;

namespace {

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
        if (!text::printLong(n, codes, from, to)) // its fit check decides, in long_print.cpp
            printPlain(n, codes, from, to);
        from = to;
        if (from >= codes.size())
            break;
        t_CheckPause(kPauseKey, true);
    }
    t_CheckPause(kPauseKey, true);
}

} // namespace

void text::setLongPrintPieceBytes(std::size_t bytes)
{
    pieceBytes = bytes;
}

void t_Print(std::uint8_t n, const std::string& s)
{
    printCodes(n, text::Utf8Codes { s });
}

void t_PrintText(std::uint8_t n, const Text& text)
{
    printCodes(n, text::ByteCodes { text.Elements });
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
