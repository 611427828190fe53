// Colours, text areas, the header line and horizontal lines; the title screen with the real font.
#include "text_fixture.h"

#include "toolbox/render/font.h"
#include "toolbox/render/image.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/text/area.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"

#include <functional>

using namespace texttest;

namespace {

// Title and credit make 46 characters, so a line of 80 columns leaves the 34 blanks that the
// header tests expect between them.
const std::string kTitle = "Das Kennenlernen";               // 16 characters
const std::string kCredit = "Ein Fragebogen für zwei Herzen"; // 30 characters

// What the text memory holds for a Latin-1 string.
std::string latin1(const std::string& s)
{
    // One byte per character instead of UTF-8: "ü" (U+00FC) becomes the single byte 0xFC, so
    // kCredit gives 30 bytes and not 31. The cast keeps only the low byte, so the string must not
    // hold characters above U+00FF.
    std::string bytes;
    for (const char32_t c : toScalars(s))
        bytes += static_cast<char>(c);
    return bytes;
}

} // namespace

TEST(Colour, InkIsTheIndexModulo16AndThePaperStays)
{
    struct Case {
        std::int64_t index;
        std::uint8_t colour;
    };
    // The high four bits are the ink and the low four the paper: 29 modulo 16 is 13, which over
    // paper 3 gives 0xD3. A negative index wraps upwards, so -1 is ink 15.
    const std::vector<Case> cases = { { 29, 0xD3 }, { 1, 0x13 }, { 16, 0x03 }, { -1, 0xF3 }, { 15, 0xF3 } };
    openWindow(0, 10, 5);
    // The hex escape ends before "S" because that is no hex digit; a letter from A to F in its
    // place would be read as part of the number.
    t_Print(0, "\x1bS"); // paper 3
    for (const Case& c : cases) {
        t_Color(0, c.index);
        EXPECT_EQ(entry(0).TextColor, c.colour) << c.index;
        EXPECT_EQ(entry(0).RGBColor, t_PaletteColor(c.colour >> 4)) << c.index;
    }
}

struct AreaCase {
    std::array<std::int64_t, 4> area; // first column, first line, last column, last line
    std::array<std::int64_t, 4> expected;
};

TEST(Area, SetsEachValidPairAndHomesTheCursor)
{
    // Columns and lines are judged as separate pairs, and a refused pair keeps its former values.
    // In the second case column 0 is refused, so the columns stay 5 to 60 while the lines become 3
    // to 25. An area of a single cell is valid.
    const std::vector<AreaCase> cases = {
        { { 1, 3, 80, 25 }, { 1, 3, 80, 25 } },
        { { 0, 3, 80, 25 }, { 5, 3, 60, 25 } },
        { { 1, 30, 80, 25 }, { 1, 5, 80, 20 } },
        { { 10, 3, 9, 25 }, { 5, 3, 60, 25 } },
        { { 1, 1, 81, 26 }, { 5, 5, 60, 20 } },
        { { 2, 2, 2, 2 }, { 2, 2, 2, 2 } },
    };
    openWindow(0, 80, 25);
    for (const AreaCase& c : cases) {
        // Every case starts from the same area, so that a refused pair shows up as 5 to 60 or 5 to
        // 20.
        t_Area(0, 5, 5, 60, 20);
        // Moves the cursor off the first column, as the homing could not be seen otherwise. It is
        // expected even when both pairs are refused.
        t_Htab(0, 7);
        t_Area(0, c.area[0], c.area[1], c.area[2], c.area[3]);
        const t_Window w = entry(0);
        const std::array<std::int64_t, 4> got = { w.TextFirstColumn, w.TextFirstLine, w.TextLastColumn, w.TextLastLine };
        EXPECT_EQ(got, c.expected) << c.area[0] << "," << c.area[1] << "," << c.area[2] << "," << c.area[3];
        EXPECT_EQ(w.TextHpos, c.expected[0]);
        EXPECT_EQ(w.TextVpos, c.expected[1]);
    }

    t_Htab(0, 2);
    t_FullArea(0);
    const t_Window w = entry(0);
    EXPECT_EQ(w.TextFirstColumn, 1);
    EXPECT_EQ(w.TextLastColumn, 80);
    EXPECT_EQ(w.TextFirstLine, 1);
    EXPECT_EQ(w.TextLastLine, 25);
    // The last case left its area starting at column 2, and t_Htab counts from there: 2 + 2 - 1 =
    // 3.
    EXPECT_EQ(w.TextHpos, 3); // the cursor stays
    EXPECT_EQ(w.TextVpos, 2);
}

TEST(Header, TitleLeftCreditRightAcrossTheArea)
{
    openWindow(0, 80, 5);
    t_Header(0, kTitle, kCredit);
    EXPECT_EQ(row(0, 1), latin1(kTitle + std::string(34, ' ') + kCredit));
    EXPECT_EQ(cellPixels(0, 80, 1), expectedCell24('n', 0xC0));
    EXPECT_EQ(cellPixels(0, 1, 1), expectedCell24('D', 0xC0));
    EXPECT_EQ(entry(0).TextHpos, 1);
    EXPECT_EQ(entry(0).TextVpos, 2);
    EXPECT_EQ(row(0, 2), std::string(80, ' '));
}

TEST(Header, FillingTheLastLineScrollsOnlyThroughTheCarriageReturn)
{
    openWindow(0, 80, 5);
    t_Vtab(0, 5);
    t_Header(0, kTitle, kCredit);
    EXPECT_EQ(row(0, 4), latin1(kTitle + std::string(34, ' ') + kCredit));
    EXPECT_EQ(row(0, 5), std::string(80, ' '));
    EXPECT_EQ(entry(0).TextVpos, 5);

    // A one-line area has no next line: the cursor goes back to its first column.
    t_Area(0, 1, 3, 80, 3);
    t_Header(0, "A", "B");
    EXPECT_EQ(row(0, 3), std::string("A").append(78, ' ').append("B"));
    EXPECT_EQ(entry(0).TextHpos, 1);
    EXPECT_EQ(entry(0).TextVpos, 3);
    // The earlier header lies just below the one-line area and must not move with it.
    EXPECT_EQ(row(0, 4), latin1(kTitle + std::string(34, ' ') + kCredit));
}

TEST(Header, OverlongCreditIsJoinedAndCut)
{
    openWindow(0, 40, 5);
    const std::string credit = "Eine sehr lange Zeile mit Dank an alle Beteiligten";
    t_Header(0, kTitle, credit);
    // Title and credit have 16 + 50 characters, so no blank is put between them and the text is
    // cut at column 40.
    EXPECT_EQ(row(0, 1), (kTitle + credit).substr(0, 40));
    EXPECT_EQ(entry(0).TextHpos, 1);
    EXPECT_EQ(entry(0).TextVpos, 2);

    // In a narrower area the header stays inside it.
    t_Area(0, 11, 3, 20, 5);
    t_Header(0, kTitle, credit);
    // Columns 11 to 20 have room for the first ten characters of the title and nothing of the
    // credit. The blanks on both sides show that nothing was written outside the area.
    EXPECT_EQ(row(0, 3), std::string(10, ' ') + "Das Kenne" + "n" + std::string(20, ' '));
    EXPECT_EQ(entry(0).TextHpos, 11);
    EXPECT_EQ(entry(0).TextVpos, 4);
}

TEST(Header, LastCharacterBeyondLatin1ShowsAsQuestionMark)
{
    openWindow(0, 20, 5);
    t_Header(0, "Preis", "5 €");
    // The gap is counted in characters: 20 - 5 - 3 = 12. Counting the five UTF-8 bytes of "5 €"
    // would leave only 10.
    EXPECT_EQ(row(0, 1), "Preis" + std::string(12, ' ') + "5 ?");
    EXPECT_EQ(cellPixels(0, 20, 1), expectedCell24('?', 0xC0));
}

TEST(Line, TextLineFillsWithTheLineCharacterAndEndsTheLine)
{
    openWindow(0, 10, 5);
    t_Color(0, 14);
    t_Vtab(0, 2);
    t_TextLine(0);
    EXPECT_EQ(row(0, 2), std::string(10, static_cast<char>(kLineCharacter)));
    EXPECT_EQ(cellPixels(0, 10, 2), expectedCell24(kLineCharacter, 0xE0));
    EXPECT_EQ(entry(0).TextHpos, 1);
    EXPECT_EQ(entry(0).TextVpos, 3);

    t_Htab(0, 6);
    t_TextLine(0);
    // Only the columns from the cursor to the end of the line are filled, here 6 to 10.
    EXPECT_EQ(row(0, 3), "     " + std::string(5, static_cast<char>(kLineCharacter)));
}

TEST(Line, HlineDrawsCellsInsideTheWindowAndKeepsTheCursor)
{
    openWindow(0, 10, 5);
    const std::string log = captured([] { t_TextHline(0, 8, 11, 4, '-'); });
    EXPECT_EQ(row(0, 4), "       ---");
    // Columns 8 to 10 are drawn, and only column 11 is reported.
    EXPECT_EQ(log, "t_PrintSymbol: Window #0 illegal coordinates (x = 11, y = 4).\n");
    EXPECT_EQ(entry(0).TextHpos, 1);
    EXPECT_EQ(entry(0).TextVpos, 1);

    // A first column beyond the last draws nothing.
    t_TextHline(0, 3, 2, 1, '-');
    EXPECT_EQ(row(0, 1), std::string(10, ' '));
}

TEST(Area, RefusedWindows)
{
    openWindow(0, 10, 5);
    t_InitWindow(1, 4, false, 64, 32, 0, 0, emptyFont(), true); // a window without text
    struct Case {
        std::function<void()> call;
        std::string log;
    };
    // Window 3 was never opened, and window 1 is open but has no text. t_Area on window 1 is
    // reported under the name of t_CursorHome, while t_Color and t_FullArea must stay silent
    // there.
    const std::vector<Case> cases = {
        { [] { t_Color(9, 1); }, "t_Color: Window is not a graphic window.\n" },
        { [] { t_Color(3, 1); }, "t_Color: Window #3 not initialized.\n" },
        { [] { t_Color(1, 1); }, "" },
        { [] { t_FullArea(1); }, "" },
        { [] { t_Area(3, 1, 1, 2, 2); }, "t_Area: Window #3 not initialized.\n" },
        { [] { t_Area(1, 1, 1, 2, 2); }, "t_CursorHome: Window #1 not initialized.\n" },
        { [] { t_Header(1, "a", "b"); }, "t_Header: Window #1 not initialized.\n" },
        { [] { t_TextLine(8); }, "t_TextLine: Window is not a graphic window.\n" },
        { [] { t_TextHline(1, 1, 2, 1, '-'); }, "t_TextHline: Window #1 not initialized.\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(captured(c.call), c.log);
}

// The title screen as the program builds it, with the bundle's font.
TEST(TitleScreen, HeaderLineAndScrollingGermanTextWithTheRealFont)
{
    backend();
    // Must come before the window is opened, which names its font by file name alone.
    platform::setBundlePathForTesting(KL_BUNDLE_DIR);
    t_InitTextWindow(0, 24, 80, 25, 16, "MenloBold 16x32.font");
    ASSERT_TRUE(entry(0).Initialized);
    // The pixel arithmetic below relies on cells 16 pixels wide, so the test stops here if the
    // font differs.
    ASSERT_EQ(entry(0).Font.Width, 16);
    t_Header(0, kTitle, kCredit);
    t_TextLine(0);
    // Keeps the header and the line out of the part that scrolls.
    t_Area(0, 1, 3, 80, 25);

    const auto pixelsOfLine = [](std::int64_t y) {
        ScreenLock lock(screenMutex());
        const t_Window& w = WindowTable[0];
        // A text line is 32 pixel rows of Width pixels with three bytes each. The copy is made
        // while the lock is held, so it can be compared after later printing.
        const auto from = VideoMemory.begin() + w.MemoryStart + (y - 1) * 32 * w.Width * 3;
        return std::vector<std::uint8_t>(from, from + 32 * w.Width * 3);
    };
    const auto header = pixelsOfLine(1);
    const auto line = pixelsOfLine(2);

    for (int i = 1; i <= 30; ++i)
        t_Print(0, "Zeile " + std::to_string(i) + ": Grüße aus Köln, Übermut tut selten gut.\r");

    const std::string text = t_GetScreen(0, "\r");
    EXPECT_EQ(text.substr(0, text.find('\r')), kTitle + std::string(34, ' ') + kCredit);
    EXPECT_NE(text.find("Zeile 9: Grüße aus Köln"), std::string::npos);
    EXPECT_EQ(text.find("Zeile 8:"), std::string::npos);
    EXPECT_NE(text.find("Zeile 30: Grüße aus Köln, Übermut tut selten gut."), std::string::npos);
    EXPECT_EQ(entry(0).TextVpos, 25);
    EXPECT_EQ(pixelsOfLine(1), header);
    EXPECT_EQ(pixelsOfLine(2), line);

    // The glyphs are really there: green ink in a letter's cell, only paper in a blank's.
    const auto cellHasInk = [](std::int64_t x, std::int64_t y) {
        ScreenLock lock(screenMutex());
        const t_Window& w = WindowTable[0];
        for (std::int64_t r = 0; r < 32; ++r)
            for (std::int64_t s = 0; s < 16; ++s) {
                // Pixel rows above the cell, then pixels to its left, times three bytes: cell (13,
                // 24) starts at row 23 x 32 = 736 and pixel 12 x 16 = 192.
                const auto at = w.MemoryStart + (((y - 1) * 32 + r) * w.Width + (x - 1) * 16 + s) * 3;
                if (VideoMemory[static_cast<std::size_t>(at + 1)] > 128)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(cellHasInk(1, 1));  // D
    // The title ends in column 16, so this is the first blank of the gap.
    EXPECT_FALSE(cellHasInk(17, 1)); // blank
    EXPECT_TRUE(cellHasInk(40, 2));  // the line
    EXPECT_TRUE(cellHasInk(13, 24)); // ü of "Grüße" on the line before the last
}
