/*
 * Sets up a window's ink and text area and draws whole lines of text cells in it. The setters
 * change the window record under the screen lock. t_Header and t_TextLine copy what they need
 * under the lock, release it, and then draw through t_Print, t_PrintSymbol or t_TextHline. Both
 * start at the present cursor position rather than at the area's edge, and both finish with the
 * cursor in the area's first column.
 */
#include "toolbox/text/area.h"

#include "toolbox/render/glyph.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"
#include "toolbox/text/textwindow.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/palette.h"

void t_Color(std::uint8_t n, std::int64_t index)
{
    ScreenLock lock(screenMutex());
    t_Window* w = t_GraphicWindow("t_Color", n);
    if (w == nullptr)
        return;
    const std::int64_t ink = index & 0x0F; // modulo 16, also for negative indexes
    // Ink sits in the high four bits and paper in the low four: index 18 gives ink 2, which turns
    // 0x17 into 0x27.
    w->TextColor = static_cast<std::uint8_t>((ink << 4) | (w->TextColor & 0x0F));
    w->RGBColor = t_PaletteColor(ink);
}

void t_Area(std::uint8_t n, std::int64_t firstColumn, std::int64_t firstLine, std::int64_t lastColumn,
            std::int64_t lastLine)
{
    {
        ScreenLock lock(screenMutex());
        t_Window* w = t_GraphicWindow("t_Area", n);
        if (w == nullptr)
            return;
        // A refused pair keeps its old values: in an 80-column window, columns 70 to 90 change
        // nothing, while valid lines from the same call still apply. The cursor goes home even
        // when both pairs are refused.
        if (firstColumn >= 1 && firstColumn <= lastColumn && lastColumn <= w->TextWidth) {
            w->TextFirstColumn = firstColumn;
            w->TextLastColumn = lastColumn;
        }
        if (firstLine >= 1 && firstLine <= lastLine && lastLine <= w->TextHeight) {
            w->TextFirstLine = firstLine;
            w->TextLastLine = lastLine;
        }
    }
    t_CursorHome(n);
}

void t_FullArea(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    if (t_Window* w = t_GraphicWindow("t_FullArea", n)) {
        w->TextFirstColumn = 1;
        w->TextLastColumn = w->TextWidth;
        w->TextFirstLine = 1;
        w->TextLastLine = w->TextHeight;
    }
}

void t_Header(std::uint8_t n, const std::string& title, const std::string& credit)
{
    std::uint8_t colour = 0;
    std::int64_t columns = 0;
    std::int64_t lines = 0;
    {
        ScreenLock lock(screenMutex());
        const t_Window* w = text::textWindow("t_Header", n);
        if (w == nullptr)
            return;
        colour = w->TextColor;
        // Both ends count, so an area from column 5 to 40 is 36 columns wide.
        columns = w->TextLastColumn - w->TextFirstColumn + 1;
        lines = w->TextLastLine - w->TextFirstLine + 1;
    }
    const std::vector<std::string> line = graphemes(t_SpreadText(title, credit, columns));
    if (!line.empty()) {
        std::string head;
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            head += line[i];
        t_Print(n, head);
        // The last cell is drawn in place, so a line that fills the area neither wraps nor scrolls.
        std::int64_t code = t_FirstCode(line.back());
        if (code > 255)
            code = '?'; // as t_Print shows a scalar beyond ISO 8859-1
        ScreenLock lock(screenMutex());
        // The cursor is read afresh here because t_Print has moved it since the first look at the
        // window.
        const t_Window& w = WindowTable[n];
        t_PrintSymbol(n, static_cast<std::uint8_t>(code), colour, w.TextHpos, w.TextVpos);
    }
    // In a one-line area t_Cr would scroll away the header just drawn, so the cursor only goes
    // back to the first column.
    if (lines < 2)
        t_Htab(n, 1);
    else
        t_Cr(n);
}

void t_TextLine(std::uint8_t n)
{
    std::int64_t hpos = 0;
    std::int64_t lastColumn = 0;
    std::int64_t vpos = 0;
    {
        ScreenLock lock(screenMutex());
        const t_Window* w = text::textWindow("t_TextLine", n);
        if (w == nullptr)
            return;
        hpos = w->TextHpos;
        lastColumn = w->TextLastColumn;
        vpos = w->TextVpos;
    }
    // When t_Htab has left the cursor right of the area, hpos exceeds lastColumn and nothing is
    // drawn, but the carriage return still follows.
    t_TextHline(n, hpos, lastColumn, vpos, kLineCharacter);
    t_Cr(n);
}

void t_TextHline(std::uint8_t n, std::int64_t x1, std::int64_t x2, std::int64_t y, std::uint8_t code)
{
    ScreenLock lock(screenMutex());
    const t_Window* w = text::textWindow("t_TextHline", n);
    if (w == nullptr || x2 < x1)
        return;
    // Cells outside the window are refused one by one by t_PrintSymbol.
    for (std::int64_t x = x1;; ++x) {
        t_PrintSymbol(n, code, w->TextColor, x, y);
        // Leaving before the increment keeps x from ever passing x2, so even the largest 64-bit x2
        // cannot overflow it.
        if (x == x2)
            break;
    }
}
