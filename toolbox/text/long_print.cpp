#include "toolbox/text/long_print.h"

#include "toolbox/events/events.h"
#include "toolbox/render/font.h"
#include "toolbox/render/glyph.h"
#include "toolbox/text/textwindow.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/window.h"

#include <atomic>
#include <optional>
#include <vector>

namespace {

using namespace text;

std::atomic<bool> longPrintPath { true };
std::atomic<std::int64_t> longPrintCount { 0 };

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

// The one place that decides whether a print may take the fast path; called under the screen lock.
// It applies where the switch is on, no pause key waits (the pause test at the first line end would
// stop the output there), and the window is one whose plain-path draws log nothing, each scroll of
// which moves whole lines and whose blank line covers every byte a glyph draws: then S scrolls are
// one move of S lines. The text itself can still send a print back to the plain path: the dry run
// stops at the first code the pen cannot follow (penStep's kRefused), before anything has changed.
bool longPrintFits(const t_Window& w)
{
    if (!longPrintPath)
        return false;
    if (KeyEventPending) {
        const std::optional<t_Event> newest = KeyEventQueue.newest();
        if (newest && newest->Value == kPauseKey)
            return false;
    }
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

// A long print scrolls most of its lines away: a dry run counts the scrolls, the old screen moves
// once, and only the characters still visible at the end are drawn, at their final lines.
template <typename Codes>
bool printLongCodes(std::uint8_t n, const Codes& codes, std::size_t from, std::size_t to)
{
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

} // namespace

bool text::printLong(std::uint8_t n, const Utf8Codes& codes, std::size_t from, std::size_t to)
{
    return printLongCodes(n, codes, from, to);
}

bool text::printLong(std::uint8_t n, const ByteCodes& codes, std::size_t from, std::size_t to)
{
    return printLongCodes(n, codes, from, to);
}

void text::setLongPrintPath(bool on)
{
    longPrintPath = on;
}

std::int64_t text::longPrints()
{
    return longPrintCount;
}
