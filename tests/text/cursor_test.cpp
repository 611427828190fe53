// Cursor movement, clearing, scrolling, inverting and the visible cursor, read back from the text
// memory and the pixels.
#include "text_fixture.h"

#include "toolbox/render/glyph.h"
#include "toolbox/text/area.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"

#include <functional>

using namespace texttest;

namespace {

// The 50 characters are all different, so a cell that lands in the wrong place cannot pass for the
// right one.
const std::vector<std::string> kRows = { "0123456789", "abcdefghij", "ABCDEFGHIJ", "klmnopqrst", "KLMNOPQRST" };
const std::string kBlankRow(10, ' ');

void fill(std::uint8_t n, const std::vector<std::string>& rows, std::uint8_t colour = 0xC0)
{
    // Writes to absolute window positions, so the text area does not limit it and the cursor stays
    // where it was; the clearing tests refill the window and rely on both.
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            t_PrintSymbol(n, static_cast<std::uint8_t>(rows[y][x]), colour, static_cast<std::int64_t>(x + 1),
                          static_cast<std::int64_t>(y + 1));
}

void setCursor(std::uint8_t n, std::int64_t x, std::int64_t y)
{
    // Sets the record directly: absolute columns, where t_Htab counts from the area, and without a
    // range check.
    ScreenLock lock(screenMutex());
    WindowTable[n].TextHpos = x;
    WindowTable[n].TextVpos = y;
}

void expectCursor(std::uint8_t n, std::int64_t x, std::int64_t y)
{
    EXPECT_EQ(entry(n).TextHpos, x);
    EXPECT_EQ(entry(n).TextVpos, y);
}

} // namespace

TEST(Cursor, TabsCountColumnsFromTheAreaAndLinesFromTheWindow)
{
    openWindow(0, 80, 25);
    t_Area(0, 1, 3, 80, 25);
    t_Vtab(0, 5);
    t_Htab(0, 10);
    expectCursor(0, 10, 5);

    t_Area(0, 5, 3, 80, 25);
    // Tabs count from the area's first column: 5 + 10 - 1 = 14, and t_Hpos turns 14 back into 10.
    // t_Vpos gives the window's line, 3, although that is the area's first.
    t_Htab(0, 10);
    EXPECT_EQ(entry(0).TextHpos, 14);
    EXPECT_EQ(t_Hpos(0), 10);
    EXPECT_EQ(t_Vpos(0), 3);

    // Out of range: nothing changes, nothing is logged.
    const std::string log = captured([] {
        // 5 + 77 - 1 = 81 is one column past the window. INT64_MAX would overflow if the offset
        // were simply added, so it has to be turned down before the sum is formed.
        t_Htab(0, 77);
        t_Htab(0, 0);
        t_Htab(0, INT64_MAX);
        t_Vtab(0, 0);
        t_Vtab(0, 26);
    });
    EXPECT_EQ(log, "");
    t_Htab(0, 76); // the window's last column
    expectCursor(0, 80, 3);
}

struct MoveCase {
    std::function<void()> move;
    std::int64_t fromX, fromY;
    std::int64_t toX, toY;
    std::vector<std::string> rows;
};

TEST(Cursor, MovesWrapAndScrollAtTheAreasEdges)
{
    const std::string b = kBlankRow;
    const std::vector<std::string> up = { kRows[1], kRows[2], kRows[3], kRows[4], b };
    const std::vector<std::string> down = { b, kRows[0], kRows[1], kRows[2], kRows[3] };
    const std::vector<MoveCase> cases = {
        { [] { t_CursorRight(0); }, 5, 2, 6, 2, kRows },
        { [] { t_CursorRight(0); }, 10, 2, 1, 3, kRows },
        { [] { t_CursorRight(0); }, 10, 5, 1, 5, up },
        { [] { t_CursorLeft(0); }, 5, 2, 4, 2, kRows },
        { [] { t_CursorLeft(0); }, 1, 2, 10, 1, kRows },
        { [] { t_CursorLeft(0); }, 1, 1, 10, 1, down },
        { [] { t_CursorDown(0); }, 5, 4, 5, 5, kRows },
        { [] { t_CursorDown(0); }, 5, 5, 5, 5, up },
        { [] { t_CursorUp(0); }, 5, 2, 5, 1, kRows },
        { [] { t_CursorUp(0); }, 5, 1, 5, 1, down },
        { [] { t_Cr(0); }, 5, 2, 1, 3, kRows },
        { [] { t_Cr(0); }, 5, 5, 1, 5, up },
        { [] { t_CursorHome(0); }, 5, 3, 1, 1, kRows },
        { [] { t_CursorEnd(0); }, 5, 3, 10, 5, kRows },
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // A fresh window for each case, because the scrolling cases change the rows.
        openWindow(0, 10, 5);
        fill(0, kRows);
        setCursor(0, cases[i].fromX, cases[i].fromY);
        cases[i].move();
        expectCursor(0, cases[i].toX, cases[i].toY);
        EXPECT_EQ(screen(0), cases[i].rows);
        expectPixelsMatchTextMemory(0);
    }
}

TEST(Cursor, MovesStayInsideANarrowArea)
{
    openWindow(0, 10, 5);
    t_Area(0, 3, 2, 7, 4);
    expectCursor(0, 3, 2);
    setCursor(0, 7, 2);
    t_CursorRight(0);
    expectCursor(0, 3, 3);
    t_CursorLeft(0);
    expectCursor(0, 7, 2);
    t_CursorEnd(0);
    expectCursor(0, 7, 4);
}

TEST(Cursor, HtabMayStandRightOfTheAreaAndTheNextCharacterWraps)
{
    openWindow(0, 10, 5);
    t_Area(0, 1, 1, 5, 5);
    // The tab is checked against the window's ten columns, not the area's five. The x is drawn at
    // column 8 first, and the wrap to column 1 comes after it.
    t_Htab(0, 8);
    expectCursor(0, 8, 1);
    t_Print(0, "x");
    EXPECT_EQ(row(0, 1), "       x  ");
    expectCursor(0, 1, 2);
}

// The parameter is the bit depth handed to openWindow, so the same scroll is checked for each
// pixel layout.
class FullWidthScroll : public testing::TestWithParam<int> { };

// Lines 2 to 5 of six scroll; line 1 above and line 6 below (blank) stay as they were.
TEST_P(FullWidthScroll, MovesCharactersColoursAndPixelsByOneLine)
{
    // White on black, which every depth shows.
    openWindow(0, 10, 6, GetParam());
    fill(0, kRows, 0xF0);
    setCursor(0, 4, 3);
    t_Color(0, 15);
    t_Inverse(0);
    // The row already has a D in column 4, so the text stays the same and just the colour byte
    // turns from 0xF0 to 0x0F.
    t_Print(0, "D"); // an inverse cell on line 3
    t_Normal(0);
    // Set after the print, since t_Area homes the cursor.
    t_Area(0, 1, 2, 10, 5);

    std::vector<std::vector<std::uint8_t>> before;
    for (std::int64_t y = 1; y <= 6; ++y)
        before.push_back(linePixels(0, y));
    const auto& blank = before[5];

    t_ScrollUp(0);
    EXPECT_EQ(screen(0), (std::vector<std::string> { kRows[0], kRows[2], kRows[3], kRows[4], kBlankRow, kBlankRow }));
    EXPECT_EQ(cellColour(0, 4, 2), 0x0F);
    EXPECT_EQ(cellColour(0, 5, 2), 0xF0);
    EXPECT_EQ(linePixels(0, 1), before[0]);
    EXPECT_EQ(linePixels(0, 2), before[2]);
    EXPECT_EQ(linePixels(0, 3), before[3]);
    EXPECT_EQ(linePixels(0, 4), before[4]);
    EXPECT_EQ(linePixels(0, 5), blank);
    EXPECT_EQ(linePixels(0, 6), blank);

    t_ScrollDown(0);
    EXPECT_EQ(screen(0), (std::vector<std::string> { kRows[0], kBlankRow, kRows[2], kRows[3], kRows[4], kBlankRow }));
    EXPECT_EQ(cellColour(0, 4, 3), 0x0F);
    EXPECT_EQ(linePixels(0, 1), before[0]);
    EXPECT_EQ(linePixels(0, 2), blank);
    EXPECT_EQ(linePixels(0, 3), before[2]);
    EXPECT_EQ(linePixels(0, 4), before[3]);
    EXPECT_EQ(linePixels(0, 5), before[4]);
    EXPECT_EQ(linePixels(0, 6), blank);
}

INSTANTIATE_TEST_SUITE_P(Depths, FullWidthScroll, testing::Values(1, 4, 8, 16, 24, 32));

TEST(Scroll, NarrowAreaMovesCellByCellAndKeepsEachCellsColours)
{
    openWindow(0, 10, 5);
    fill(0, kRows);
    t_Area(0, 3, 2, 7, 4);
    setCursor(0, 4, 3);
    t_Inverse(0);
    t_Print(0, "D");
    // Inverse stays on: moved cells keep their own colours, the new blank line is drawn inverse.
    t_ScrollUp(0);
    EXPECT_EQ(screen(0), (std::vector<std::string> { kRows[0], "abCDEFGhij", "ABmnopqHIJ", "kl     rst", kRows[4] }));
    EXPECT_EQ(cellColour(0, 4, 2), 0x0C);
    EXPECT_EQ(cellColour(0, 5, 2), 0xC0);
    for (std::int64_t x = 3; x <= 7; ++x)
        EXPECT_EQ(cellColour(0, x, 4), 0x0C);
    EXPECT_EQ(cellColour(0, 2, 4), 0xC0);
    expectPixelsMatchTextMemory(0);
    EXPECT_TRUE(entry(0).TextInverse);

    t_Normal(0);
    t_ScrollDown(0);
    EXPECT_EQ(screen(0), (std::vector<std::string> { kRows[0], "ab     hij", "ABCDEFGHIJ", "klmnopqrst", kRows[4] }));
    EXPECT_EQ(cellColour(0, 4, 3), 0x0C);
    EXPECT_EQ(cellColour(0, 4, 4), 0xC0);
    expectPixelsMatchTextMemory(0);
}

TEST(Scroll, SingleLineNarrowAreaOnlyBlanksIt)
{
    openWindow(0, 10, 5);
    fill(0, kRows);
    t_Area(0, 2, 3, 9, 3);
    t_ScrollDown(0);
    EXPECT_EQ(screen(0), (std::vector<std::string> { kRows[0], kRows[1], "A        J", kRows[3], kRows[4] }));
    // Refilled, or the second scroll would find the line blank already.
    fill(0, kRows);
    t_ScrollUp(0);
    EXPECT_EQ(row(0, 3), "A        J");
    expectPixelsMatchTextMemory(0);
}

TEST(Scroll, ScrollLockHoldsTheAreaAndPrintingGoesOnOverTheLastLine)
{
    openWindow(0, 10, 5);
    fill(0, kRows);
    {
        ScreenLock lock(screenMutex());
        WindowTable[0].ScrollLock = true;
    }
    setCursor(0, 5, 5);
    t_Print(0, "\r");
    expectCursor(0, 1, 5);
    EXPECT_EQ(screen(0), kRows);
    t_Print(0, "xy\x17\x16");
    EXPECT_EQ(screen(0), (std::vector<std::string> { kRows[0], kRows[1], kRows[2], kRows[3], "xyMNOPQRST" }));
    // The digits go on at column 3, so the two control codes before them did not move the cursor.
    // The eighth lands in column 10 and wraps to column 1 of the same line; the line feed keeps it
    // there.
    t_Print(0, "01234567\n");
    expectCursor(0, 1, 5);
    EXPECT_EQ(row(0, 5), "xy01234567");
    expectPixelsMatchTextMemory(0);
}

TEST(Clear, EndOfLineAndEndOfWindowKeepTheCursor)
{
    openWindow(0, 10, 5);
    fill(0, kRows);
    t_Area(0, 3, 1, 7, 5);
    setCursor(0, 5, 2);
    // Clears from the cursor to the area's last column, 5 to 7, not to the window's.
    t_ClearEndOfLine(0);
    EXPECT_EQ(row(0, 2), "abcd   hij");
    expectCursor(0, 5, 2);

    fill(0, kRows);
    // The cursor's line is cleared from column 5, the lines below from the area's first column, 3.
    t_ClearEndOfWindow(0);
    EXPECT_EQ(screen(0), (std::vector<std::string> { kRows[0], "abcd   hij", "AB     HIJ", "kl     rst", "KL     RST" }));
    expectCursor(0, 5, 2);
    expectPixelsMatchTextMemory(0);

    // Right of the area there is nothing to clear.
    fill(0, kRows);
    // 3 + 6 - 1 = 8, one column past the area.
    t_Htab(0, 6);
    t_ClearEndOfLine(0);
    EXPECT_EQ(screen(0), kRows);
}

TEST(Clear, BlanksAreDrawnInTheCurrentColours)
{
    openWindow(0, 10, 5);
    fill(0, kRows);
    t_Color(0, 15);
    t_Inverse(0);
    setCursor(0, 9, 1);
    t_ClearEndOfLine(0);
    EXPECT_EQ(cellColour(0, 9, 1), 0x0F);
    EXPECT_EQ(cellPixels(0, 10, 1), expectedCell24(' ', 0x0F));
}

TEST(Invert, TwiceRestoresPixelsAndTextMemory)
{
    openWindow(0, 10, 5);
    fill(0, kRows);
    // Two cells get 0x90 among the 0xC0 ones, so the inversion has to work from each cell's own
    // colours: 0x90 to 0x09, 0xC0 to 0x0C.
    t_Color(0, 9);
    t_Print(0, "xy");
    const auto pixels = [] {
        std::vector<std::vector<std::uint8_t>> lines;
        for (std::int64_t y = 1; y <= 5; ++y)
            lines.push_back(linePixels(0, y));
        return lines;
    };
    const auto beforePixels = pixels();
    const auto beforeRows = screen(0);

    t_InvertRect(0, 1, 1, 3, 2);
    EXPECT_EQ(cellColour(0, 1, 1), 0x09);
    EXPECT_EQ(cellColour(0, 3, 1), 0x0C);
    EXPECT_EQ(cellColour(0, 3, 2), 0x0C);
    EXPECT_EQ(cellColour(0, 4, 1), 0xC0);
    EXPECT_EQ(cellPixels(0, 2, 1), expectedCell24('y', 0x09));
    EXPECT_EQ(screen(0), beforeRows);
    EXPECT_FALSE(entry(0).TextInverse);

    // Swapping ink and paper is its own inverse, so the second call has to bring back the exact
    // bytes.
    t_InvertRect(0, 1, 1, 3, 2);
    EXPECT_EQ(pixels(), beforePixels);
    EXPECT_EQ(screen(0), beforeRows);
    EXPECT_EQ(cellColour(0, 1, 1), 0x90);
    EXPECT_EQ(cellColour(0, 3, 1), 0xC0);
}

TEST(Invert, RectanglesOutsideTheWindowChangeNothing)
{
    openWindow(0, 10, 5);
    fill(0, kRows);
    const auto before = linePixels(0, 1);
    // A bad rectangle is refused whole, not clipped: 1,1 to 11,1 covers ten valid cells and still
    // changes none.
    const std::vector<std::array<std::int64_t, 4>> rects = {
        { 0, 1, 2, 2 }, { 3, 1, 2, 2 }, { 1, 1, 11, 1 }, { 1, 0, 1, 1 }, { 1, 3, 1, 2 }, { 1, 1, 1, 6 },
    };
    for (const auto& r : rects)
        t_InvertRect(0, r[0], r[1], r[2], r[3]);
    EXPECT_EQ(linePixels(0, 1), before);
    for (std::int64_t y = 1; y <= 5; ++y)
        for (std::int64_t x = 1; x <= 10; ++x)
            ASSERT_EQ(cellColour(0, x, y), 0xC0);
}

TEST(Invert, CursorOnAndOffNest)
{
    openWindow(0, 10, 5);
    t_Print(0, "ab");
    // Printing left the cursor on column 3; this puts it back on the b.
    t_CursorLeft(0);
    const auto normal = cellPixels(0, 2, 1);
    ASSERT_EQ(normal, expectedCell24('b', 0xC0));
    t_CursorOn(0);
    EXPECT_EQ(cellPixels(0, 2, 1), expectedCell24('b', 0x0C));
    // The second call just raises the level. Were it to invert again, the cursor would vanish.
    t_CursorOn(0);
    t_CursorOff(0);
    EXPECT_EQ(cellPixels(0, 2, 1), expectedCell24('b', 0x0C));
    EXPECT_EQ(entry(0).TextCursorLevel, 1);
    t_CursorOff(0);
    EXPECT_EQ(cellPixels(0, 2, 1), normal);
    EXPECT_EQ(cellColour(0, 2, 1), 0xC0);
    EXPECT_EQ(entry(0).TextCursorLevel, 0);
}

TEST(MemoryMove, CopiesOverlappingRangesBothWaysAndRefusesRangesOutside)
{
    openWindow(0, 10, 5);
    const auto bytes = [](std::int64_t at, std::size_t count) {
        ScreenLock lock(screenMutex());
        return std::vector<std::uint8_t>(VideoMemory.begin() + at, VideoMemory.begin() + at + static_cast<std::int64_t>(count));
    };
    const std::int64_t at = 1000;
    {
        ScreenLock lock(screenMutex());
        for (int i = 0; i < 6; ++i)
            VideoMemory[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(i + 1);
    }
    // The source 1000 to 1003 overlaps the target 1002 to 1005. Copied front to back, the bytes
    // would repeat as 1 2 1 2 1 2.
    t_MemoryMove(at, at + 2, 4); // back to front
    EXPECT_EQ(bytes(at, 6), (std::vector<std::uint8_t> { 1, 2, 1, 2, 3, 4 }));
    t_MemoryMove(at + 2, at, 4); // front to back
    EXPECT_EQ(bytes(at, 6), (std::vector<std::uint8_t> { 1, 2, 3, 4, 3, 4 }));
    t_MemoryMove(at, at + 3, 0);
    t_MemoryMove(at, at + 3, -5);
    EXPECT_EQ(bytes(at, 6), (std::vector<std::uint8_t> { 1, 2, 3, 4, 3, 4 }));

    const auto size = static_cast<std::int64_t>(kVideoMemorySize);
    const auto top = bytes(size - 4, 4);
    // Runs two bytes past the end, and the two that would fit are not written either. In the last
    // call below, at + 1 + INT64_MAX would overflow as a sum.
    t_MemoryMove(at, size - 2, 4);
    t_MemoryMove(-1, at, 4);
    t_MemoryMove(at, -1, 4);
    t_MemoryMove(at, at + 1, INT64_MAX);
    EXPECT_EQ(bytes(size - 4, 4), top);
    EXPECT_EQ(bytes(at, 6), (std::vector<std::uint8_t> { 1, 2, 3, 4, 3, 4 }));
}

TEST(Cursor, RefusedWindows)
{
    openWindow(0, 10, 5);
    t_InitWindow(1, 4, false, 64, 32, 0, 0, emptyFont(), true); // a window without text
    struct Case {
        std::function<void()> call;
        std::string log;
    };
    const std::vector<Case> cases = {
        { [] { t_Htab(9, 1); }, "t_Htab: Window is not a graphic window.\n" },
        { [] { EXPECT_EQ(t_Hpos(3), 0); }, "t_Hpos: Window #3 not initialized.\n" },
        { [] { EXPECT_EQ(t_Vpos(1), 0); }, "t_Vpos: Window #1 not initialized.\n" },
        { [] { t_CursorRight(1); }, "t_CursorRight: Window #1 not initialized.\n" },
        { [] { t_ClearEndOfWindow(2); }, "t_ClearEndOfWindow: Window #2 not initialized.\n" },
        { [] { t_InvertRect(8, 1, 1, 1, 1); }, "t_InvertRect: Window is not a graphic window.\n" },
        { [] { t_ScrollUp(1); }, "t_ScrollUp: Window #1 not initialized.\n" },
        { [] { t_ScrollDown(3); }, "t_ScrollDown: Window #3 not initialized.\n" },
        { [] { t_ScrollDown(8); }, "t_ScrollDown: Window is not a graphic window.\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(captured(c.call), c.log);

    // A held window stays silent.
    {
        // The held flag is looked at before the check for a text window; without it both calls
        // would log as in the table above.
        ScreenLock lock(screenMutex());
        WindowTable[1].ScrollLock = true;
        WindowTable[3].ScrollLock = true;
    }
    EXPECT_EQ(captured([] {
        t_ScrollUp(1);
        t_ScrollDown(3);
    }),
              "");
}
