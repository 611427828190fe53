/*
 * Moves the text cursor of a window, scrolls and clears its text area, and shows the cursor by
 * inverting its cell. Cursor steps that leave the area end in t_ScrollUp or t_ScrollDown, which
 * shift the stored characters, the stored colours and the pixels together, so that cells can later
 * be redrawn from what is stored. Block shifts go through t_MemoryMove, which also reports the
 * changed bytes; narrower areas are redrawn cell by cell. Public functions take the screen lock
 * themselves and call each other while holding it, so the lock must allow repeated locking by one
 * thread.
 */
#include "toolbox/text/cursor.h"

#include "toolbox/render/glyph.h"
#include "toolbox/text/textwindow.h"
#include "toolbox/windows/changes.h"
#include "toolbox/windows/memory.h"

#include <algorithm>
#include <cstring>

using text::textWindow;

namespace {

constexpr std::uint8_t kBlank = 32;

// Blanks only the area's columns of line y, in the window's present colours; cells left and right
// of the area stay.
void blankLine(std::uint8_t n, const t_Window& w, std::int64_t y)
{
    for (std::int64_t x = w.TextFirstColumn; x <= w.TextLastColumn; ++x)
        t_PrintSymbol(n, kBlank, w.TextColor, x, y);
}

// Scrolling logs a missing window only while it is not held: a held window stays silent.
t_Window* scrollWindow(std::string_view operation, std::uint8_t n)
{
    // An index beyond the table or memory not yet set up goes to t_GraphicWindow, so WindowTable
    // is not touched in those cases.
    if (n >= kGraphicWindowCount || !MemoryInitDone)
        return t_GraphicWindow(operation, n);
    t_Window& w = WindowTable[n];
    if (w.ScrollLock)
        return nullptr;
    if (!w.Initialized || w.TextMemoryStart < 0) {
        text::logNotInitialized(operation, n);
        return nullptr;
    }
    return &w;
}

// Redraws cell (x, y) from the stored bytes of (fromX, fromY); with TextInverse false the stored
// colours come back unchanged, with it true they are exchanged.
void redrawCell(std::uint8_t n, const t_Window& w, std::int64_t x, std::int64_t y, std::int64_t fromX,
                std::int64_t fromY)
{
    t_PrintSymbol(n, text::cellCharacter(w, fromX, fromY), text::cellColour(w, fromX, fromY), x, y);
}

// Byte offset of pixel row `row`, column `column` in the graphic block, rounded down.
std::int64_t pixelOffset(const t_Window& w, std::int64_t column, std::int64_t row)
{
    // Multiplying by the bit depth before dividing keeps part bytes until the end: width 640,
    // depth 4, column 3, row 2 gives 1283 * 4 / 8 = 641.
    return (column + row * w.Width) * w.BitDepth / 8;
}

} // namespace

void t_MemoryMove(std::int64_t source, std::int64_t destination, std::int64_t count)
{
    if (count < 1)
        return;
    ScreenLock lock(screenMutex());
    const auto size = static_cast<std::int64_t>(VideoMemory.size());
    // A range that does not fit is refused whole, not clipped. Checking count against size first
    // keeps size - count from going negative, and comparing offsets with that difference avoids an
    // overflowing sum: with size 100 and count 10, the highest offset allowed is 90.
    if (source < 0 || destination < 0 || count > size || source > size - count || destination > size - count)
        return;
    // Scrolling moves overlapping ranges, which memmove handles in either direction and memcpy
    // would not.
    std::memmove(VideoMemory.data() + destination, VideoMemory.data() + source, static_cast<std::size_t>(count));
    noteMemoryChange(destination, count);
}

void t_Htab(std::uint8_t n, std::int64_t column)
{
    ScreenLock lock(screenMutex());
    t_Window* w = textWindow("t_Htab", n);
    if (w == nullptr)
        return;
    // Bounded by the window's width only, so the cursor may stand right of a narrow area.
    if (column >= 1 && column <= w->TextWidth - w->TextFirstColumn + 1)
        w->TextHpos = column + w->TextFirstColumn - 1;
}

// Unlike the column of t_Htab, the line counts from the top of the window, not of the area, so the
// cursor may be placed above or below the area.
void t_Vtab(std::uint8_t n, std::int64_t line)
{
    ScreenLock lock(screenMutex());
    t_Window* w = textWindow("t_Vtab", n);
    if (w != nullptr && line >= 1 && line <= w->TextHeight)
        w->TextVpos = line;
}

std::int64_t t_Hpos(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    const t_Window* w = textWindow("t_Hpos", n);
    // Undoes the shift made by t_Htab: with the area starting at column 5, a cursor in window
    // column 7 reads as 3. A missing window reads as 0.
    return w == nullptr ? 0 : w->TextHpos - w->TextFirstColumn + 1;
}

std::int64_t t_Vpos(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    const t_Window* w = textWindow("t_Vpos", n);
    return w == nullptr ? 0 : w->TextVpos;
}

void t_CursorHome(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    if (t_Window* w = textWindow("t_CursorHome", n)) {
        w->TextHpos = w->TextFirstColumn;
        w->TextVpos = w->TextFirstLine;
    }
}

void t_CursorEnd(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    if (t_Window* w = textWindow("t_CursorEnd", n)) {
        w->TextHpos = w->TextLastColumn;
        w->TextVpos = w->TextLastLine;
    }
}

void t_CursorRight(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    t_Window* w = textWindow("t_CursorRight", n);
    if (w == nullptr)
        return;
    w->TextHpos += 1;
    if (w->TextHpos > w->TextLastColumn)
        t_Cr(n);
}

// Stepping left of the area continues in the last column of the line above; from the area's first
// line t_CursorUp scrolls the text down instead.
void t_CursorLeft(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    t_Window* w = textWindow("t_CursorLeft", n);
    if (w == nullptr)
        return;
    w->TextHpos -= 1;
    if (w->TextHpos < w->TextFirstColumn) {
        w->TextHpos = w->TextLastColumn;
        t_CursorUp(n);
    }
}

void t_CursorDown(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    t_Window* w = textWindow("t_CursorDown", n);
    if (w == nullptr)
        return;
    w->TextVpos += 1;
    // The step is taken back after scrolling, so the cursor keeps its line while the text moves.
    // This also holds when ScrollLock makes t_ScrollUp do nothing, and when t_Vtab has put the
    // cursor below the area.
    if (w->TextVpos > w->TextLastLine) {
        t_ScrollUp(n);
        w->TextVpos -= 1;
    }
}

void t_CursorUp(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    t_Window* w = textWindow("t_CursorUp", n);
    if (w == nullptr)
        return;
    w->TextVpos -= 1;
    if (w->TextVpos < w->TextFirstLine) {
        t_ScrollDown(n);
        w->TextVpos += 1;
    }
}

void t_Cr(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    t_Window* w = textWindow("t_Cr", n);
    if (w == nullptr)
        return;
    w->TextHpos = w->TextFirstColumn;
    w->TextVpos += 1;
    if (w->TextVpos > w->TextLastLine) {
        t_ScrollUp(n);
        w->TextVpos -= 1;
    }
}

void t_ClearEndOfLine(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    const t_Window* w = textWindow("t_ClearEndOfLine", n);
    if (w == nullptr)
        return;
    for (std::int64_t x = w->TextHpos; x <= w->TextLastColumn; ++x)
        t_PrintSymbol(n, kBlank, w->TextColor, x, w->TextVpos);
}

void t_ClearEndOfWindow(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    t_Window* w = textWindow("t_ClearEndOfWindow", n);
    if (w == nullptr)
        return;
    // t_ClearEndOfLine works from the cursor, so the cursor is led through the lines and put back
    // at the end. The first line is cleared from the cursor's column, the later ones from the
    // area's first column.
    const std::int64_t hpos = w->TextHpos;
    const std::int64_t vpos = w->TextVpos;
    t_ClearEndOfLine(n);
    if (w->TextVpos < w->TextLastLine) {
        w->TextHpos = w->TextFirstColumn;
        for (std::int64_t y = vpos + 1; y <= w->TextLastLine; ++y) {
            w->TextVpos = y;
            t_ClearEndOfLine(n);
        }
    }
    w->TextHpos = hpos;
    w->TextVpos = vpos;
}

void t_ScrollUp(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    t_Window* w = scrollWindow("t_ScrollUp", n);
    if (w == nullptr)
        return;
    const std::int64_t first = w->TextFirstLine;
    const std::int64_t last = w->TextLastLine;
    const std::int64_t width = w->TextWidth;
    if (w->TextFirstColumn == 1 && w->TextLastColumn == width) {
        // Full width: three block moves, one line up, instead of redrawing every cell.
        const std::int64_t cells = width * (last - first);
        t_MemoryMove(text::colourPlane(*w) + width * first, text::colourPlane(*w) + width * (first - 1), cells);
        t_MemoryMove(w->TextMemoryStart + width * first, w->TextMemoryStart + width * (first - 1), cells);
        const std::int64_t fw = w->Font.Width;
        const std::int64_t fh = w->Font.Height;
        const std::int64_t source = w->BitDepth * fh * first * w->Width / 8;
        const std::int64_t lineBytes = w->BitDepth * fh * w->Width / 8;
        // Ends with the text columns of line L's last pixel row.
        const std::int64_t end = pixelOffset(*w, fw * w->TextLastColumn, fh * last - 1);
        t_MemoryMove(w->MemoryStart + source, w->MemoryStart + source - lineBytes, end - source);
    } else if (first < last) {
        const bool inverse = w->TextInverse;
        w->TextInverse = false;
        // Going from top to bottom reads each line before it is overwritten. TextInverse is off
        // meanwhile, so already inverted cells keep their look.
        for (std::int64_t y = first; y < last; ++y)
            for (std::int64_t x = w->TextFirstColumn; x <= w->TextLastColumn; ++x)
                redrawCell(n, *w, x, y, x, y + 1);
        w->TextInverse = inverse;
    }
    blankLine(n, *w, last);
}

void t_ScrollDown(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    t_Window* w = scrollWindow("t_ScrollDown", n);
    if (w == nullptr)
        return;
    const std::int64_t first = w->TextFirstLine;
    const std::int64_t last = w->TextLastLine;
    const std::int64_t width = w->TextWidth;
    if (w->TextFirstColumn == 1 && w->TextLastColumn == width) {
        const std::int64_t cells = width * (last - first);
        t_MemoryMove(text::colourPlane(*w) + width * (first - 1), text::colourPlane(*w) + width * first, cells);
        t_MemoryMove(w->TextMemoryStart + width * (first - 1), w->TextMemoryStart + width * first, cells);
        const std::int64_t fw = w->Font.Width;
        const std::int64_t fh = w->Font.Height;
        // Start of line first itself, since this time the text moves one line towards higher
        // offsets and the last line is the one lost.
        const std::int64_t source = w->BitDepth * fh * (first - 1) * w->Width / 8;
        const std::int64_t lineBytes = w->BitDepth * fh * w->Width / 8;
        // Ends with the text columns of line L − 1's last pixel row.
        const std::int64_t end = pixelOffset(*w, fw * w->TextLastColumn, fh * (last - 1) - 1);
        t_MemoryMove(w->MemoryStart + source, w->MemoryStart + source + lineBytes, end - source);
    } else if (first < last) {
        const bool inverse = w->TextInverse;
        w->TextInverse = false;
        // Runs from bottom to top, because the other order would copy the first line into every
        // line below it.
        for (std::int64_t y = last; y > first; --y)
            for (std::int64_t x = w->TextFirstColumn; x <= w->TextLastColumn; ++x)
                redrawCell(n, *w, x, y, x, y - 1);
        w->TextInverse = inverse;
    }
    blankLine(n, *w, first);
}

// Scrolls by several lines in one go. It neither takes the lock for the whole job nor looks at
// ScrollLock, and it moves full window lines, so the caller must hold the lock and use it only for
// an area as wide as the window.
void text::scrollUpLines(std::uint8_t n, t_Window& w, std::int64_t count)
{
    if (count < 1)
        return;
    const std::int64_t first = w.TextFirstLine;
    const std::int64_t last = w.TextLastLine;
    const std::int64_t width = w.TextWidth;
    const std::int64_t kept = std::max<std::int64_t>(0, last - first + 1 - count);
    const std::int64_t lineBytes = w.BitDepth * w.Font.Height * w.Width / 8;
    const auto line = [&](std::int64_t y) { return w.MemoryStart + lineBytes * (y - 1); };
    const std::int64_t cells = width * kept;
    t_MemoryMove(text::colourPlane(w) + width * (first - 1 + count), text::colourPlane(w) + width * (first - 1), cells);
    t_MemoryMove(w.TextMemoryStart + width * (first - 1 + count), w.TextMemoryStart + width * (first - 1), cells);
    t_MemoryMove(line(first + count), line(first), lineBytes * kept);
    // A blanked line moves up with the bytes its glyphs leave alone (16 and 32 bits), and those
    // come from the last line, which no scroll writes.
    for (std::int64_t y = first + kept; y <= last; ++y) {
        if (y < last)
            t_MemoryMove(line(last), line(y), lineBytes);
        blankLine(n, w, y);
    }
}

void t_InvertRect(std::uint8_t n, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    ScreenLock lock(screenMutex());
    t_Window* w = textWindow("t_InvertRect", n);
    if (w == nullptr)
        return;
    // Coordinates are window cells, independent of the text area. A rectangle with one edge
    // outside is refused whole rather than clipped.
    if (left < 1 || left > right || right > w->TextWidth || top < 1 || top > bottom || bottom > w->TextHeight)
        return;
    // Drawing inverse stores the exchanged colours, so a second pass restores the cells.
    const bool inverse = w->TextInverse;
    w->TextInverse = true;
    for (std::int64_t y = top; y <= bottom; ++y)
        for (std::int64_t x = left; x <= right; ++x)
            redrawCell(n, *w, x, y, x, y);
    w->TextInverse = inverse;
}

// Toggles the cell under the cursor, so the cursor must stand on the same cell when it is drawn
// and when it is removed; otherwise the old cell stays inverted and another one is inverted too.
void t_CursorDraw(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    if (const t_Window* w = textWindow("t_CursorDraw", n))
        t_InvertRect(n, w->TextHpos, w->TextVpos, w->TextHpos, w->TextVpos);
}

void t_CursorOn(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    t_Window* w = textWindow("t_CursorOn", n);
    if (w == nullptr)
        return;
    // Calls nest: on, on, off, off takes the level through 1, 2, 1, 0, drawing at the first call
    // and removing at the last.
    w->TextCursorLevel += 1;
    if (w->TextCursorLevel == 1)
        t_CursorDraw(n);
}

void t_CursorOff(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    t_Window* w = textWindow("t_CursorOff", n);
    if (w == nullptr)
        return;
    // The level may go below 0, and then as many extra t_CursorOn calls are needed: from -1 the
    // first only reaches 0 and the second draws.
    w->TextCursorLevel -= 1;
    if (w->TextCursorLevel == 0)
        t_CursorDraw(n);
}
