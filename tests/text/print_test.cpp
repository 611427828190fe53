// Printing as a user sees it: the text memory, the pixels of the cells, the cursor and what reaches
// standard output.
#include "text_fixture.h"

#include "toolbox/events/events.h"
#include "toolbox/render/glyph.h"
#include "toolbox/runtime/log.h"
#include "toolbox/text/area.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace texttest;

namespace {

// Prints into small windows of an 8 x 8 test font and compares the result with what the window
// holds afterwards: stored characters, colour bytes, cell pixels and the cursor and mode in its
// WindowTable entry. Window table, video memory and LogLevel are globals shared by the tests, so a
// test opens window 0 afresh before it prints, and the table-driven ones do so for each printing
// case. Columns and lines count from 1. A colour byte holds the ink in its high four bits and the
// paper in its low four, so the usual 0xC0 is ink 12 on paper 0.
const std::vector<std::string> kRows = { "0123456789", "abcdefghij", "ABCDEFGHIJ", "klmnopqrst", "KLMNOPQRST" };
const std::string kBlankRow(10, ' ');

// Window 0 of 10 x 5 cells holding kRows, cursor at column 4 of line 3.
void openFilled()
{
    // Each of the 50 symbols goes to an explicit cell, so the fill depends neither on wrapping nor
    // on control codes. The cursor is set last, which makes its position independent of the fill.
    openWindow(0, 10, 5);
    for (std::size_t y = 0; y < kRows.size(); ++y)
        for (std::size_t x = 0; x < kRows[y].size(); ++x)
            t_PrintSymbol(0, static_cast<std::uint8_t>(kRows[y][x]), 0xC0, static_cast<std::int64_t>(x + 1),
                          static_cast<std::int64_t>(y + 1));
    t_Htab(0, 4);
    t_Vtab(0, 3);
}

// The copy is made while the lock is held, so a test can compare a before and an after image
// without holding the lock between them.
VideoBytes videoMemory()
{
    ScreenLock lock(screenMutex());
    return VideoMemory;
}

} // namespace

TEST(Print, DrawsCharactersInConsecutiveCellsAndMovesTheCursor)
{
    openWindow(0, 10, 5);
    t_Print(0, "Hallo");
    EXPECT_EQ(row(0, 1), "Hallo     ");
    // The cursor names the next free column: five characters from column 1 leave it at 6.
    EXPECT_EQ(entry(0).TextHpos, 6);
    EXPECT_EQ(cellPixels(0, 1, 1), expectedCell24('H', 0xC0));
    EXPECT_EQ(cellPixels(0, 5, 1), expectedCell24('o', 0xC0));
    EXPECT_EQ(cellPixels(0, 6, 1), expectedCell24(' ', 0xC0));
}

TEST(Print, WrapsAtTheAreasLastColumn)
{
    openWindow(0, 10, 5);
    t_Print(0, "0123456789kl");
    EXPECT_EQ(row(0, 1), "0123456789");
    EXPECT_EQ(row(0, 2), "kl        ");
    EXPECT_EQ(entry(0).TextHpos, 3);
    EXPECT_EQ(entry(0).TextVpos, 2);
}

TEST(Print, GermanTextAndScalarsBeyondLatin1)
{
    openWindow(0, 10, 5);
    // The input is UTF-8 but a cell holds one byte: Ä arrives as two bytes and is stored as 0xC4,
    // while € has no Latin-1 code and becomes a question mark. Eight characters, not eleven bytes,
    // move the cursor to column 9.
    t_Print(0, "Äpfel 5€");
    EXPECT_EQ(row(0, 1), "\xC4pfel 5?  ");
    EXPECT_EQ(cellPixels(0, 1, 1), expectedCell24(0xC4, 0xC0));
    EXPECT_EQ(entry(0).TextHpos, 9);
}

TEST(Print, PrintTextPrintsBytesAndExecutesControls)
{
    openWindow(0, 10, 5);
    t_PrintText(0, Text { { 'A', 0xE4, 13, 'B' } });
    EXPECT_EQ(row(0, 1), "A\xE4        ");
    EXPECT_EQ(row(0, 2), "B         ");
}

TEST(Print, CarriageReturnWaitsWhileOutputIsPaused)
{
    openWindow(0, 10, 5);
    t_PostText("\x13"); // Control-S typed before the output reaches the line end
    // Printing needs its own thread because t_Print blocks at the carriage return until another
    // key arrives, and this thread has to post that key.
    auto printing = std::async(std::launch::async, [] { t_Print(0, "AB\rC"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Column 3 means A and B are out and the carriage return is next. The deadline ends the
    // polling if that column is never reached, so the checks below fail instead of the loop
    // hanging.
    while (entry(0).TextHpos != 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(printing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(row(0, 1), "AB        ");
    EXPECT_EQ(row(0, 2), kBlankRow);

    t_PostText("x"); // the resuming key is consumed, not delivered
    printing.get();
    EXPECT_EQ(row(0, 2), "C         ");
    EXPECT_EQ(t_TakeKeyEvent(), -1);
}

// One control code with the state expected after it. The last two fields set the state before it
// and default to normal text in mode 0, so a row names them only when the code has something to
// switch off.
struct ControlCase {
    std::uint8_t code;
    std::int64_t hpos;
    std::int64_t vpos;
    bool inverse;
    std::int64_t mode;
    std::vector<std::string> rows;
    bool inverseBefore = false;
    std::int64_t modeBefore = 0;
};

TEST(Print, ControlCodes)
{
    const std::string b = kBlankRow;
    const std::vector<ControlCase> cases = {
        { 0, 4, 3, false, 0, kRows },
        { 6, 4, 3, false, 0, kRows },
        { 8, 3, 3, false, 0, kRows },
        { 9, 4, 3, false, 0, kRows },
        { 10, 4, 4, false, 0, kRows },
        { 11, 4, 3, false, 0, { kRows[0], kRows[1], "ABC       ", b, b } },
        { 12, 1, 1, false, 0, { b, b, b, b, b } },
        { 13, 1, 4, false, 0, kRows },
        { 14, 4, 3, false, 0, kRows, true },
        { 15, 4, 3, true, 0, kRows },
        { 16, 4, 3, false, 0, kRows },
        { 17, 4, 3, true, 0, kRows },
        { 17, 4, 3, false, 0, kRows, true },
        { 18, 1, 3, false, 0, kRows },
        { 19, 4, 3, false, 0, kRows, false, 2 },
        { 20, 4, 3, false, 1, kRows },
        { 21, 4, 3, false, 0, kRows },
        { 22, 4, 3, false, 0, { b, kRows[0], kRows[1], kRows[2], kRows[3] } },
        { 23, 4, 3, false, 0, { kRows[1], kRows[2], kRows[3], kRows[4], b } },
        { 24, 4, 3, false, 0, kRows },
        { 25, 1, 1, false, 0, kRows },
        { 26, 1, 3, false, 0, { kRows[0], kRows[1], b, kRows[3], kRows[4] } },
        { 27, 4, 3, false, 99, kRows },
        { 28, 5, 3, false, 0, kRows },
        { 29, 4, 3, false, 0, { kRows[0], kRows[1], "ABC       ", kRows[3], kRows[4] } },
        { 30, 4, 2, false, 0, kRows },
        { 31, 4, 3, false, 2, kRows },
    };
    openFilled();
    for (const ControlCase& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        openFilled();
        {
            // Both fields are written for every case, because the display mode survives opening a
            // window: the 99 left by code 27 would otherwise make the next code part of an escape
            // command.
            ScreenLock lock(screenMutex());
            WindowTable[0].TextInverse = c.inverseBefore;
            WindowTable[0].TextDisplayMode = c.modeBefore;
        }
        // A string built with a length also carries code 0, which would end a plain C literal.
        t_Print(0, std::string(1, static_cast<char>(c.code)));
        const t_Window w = entry(0);
        EXPECT_EQ(w.TextHpos, c.hpos);
        EXPECT_EQ(w.TextVpos, c.vpos);
        EXPECT_EQ(w.TextInverse, c.inverse);
        EXPECT_EQ(w.TextDisplayMode, c.mode);
        EXPECT_EQ(screen(0), c.rows);
        // Scrolling and clearing must change text memory and graphics alike; comparing rows alone
        // would miss pixels left behind.
        expectPixelsMatchTextMemory(0);
    }
}

TEST(Print, BellPlaysTheBeepSoundOnceWhileItPlays)
{
    backend().setNamedSound("sysbeep.aif", 10.0);
    openWindow(0, 10, 5);
    // The second bell comes while the sound started by the first is still playing, so it starts no
    // other.
    t_Print(0, "\a\a");
    EXPECT_EQ(backend().soundsPlayed(), 1);
    EXPECT_EQ(backend().systemBeeps(), 0);
    EXPECT_EQ(row(0, 1), kBlankRow);
}

TEST(Print, BellWithoutTheSoundUsesTheSystemBeep)
{
    // The negative value makes the sound unavailable, so each bell falls back to the system beep
    // and two bells count as two.
    backend().setNamedSound("sysbeep.aif", -1);
    openWindow(0, 10, 5);
    t_Print(0, "\a\a");
    EXPECT_EQ(backend().systemBeeps(), 2);
}

struct ModeCase {
    std::int64_t mode;
    std::string input;
    std::uint8_t drawn;
    std::uint8_t colour;
};

TEST(Print, DisplayModes)
{
    // Mode 1 adds 128 to codes below 128: A is 65 and gives 193, while é at 0xE9 stays. Mode 2
    // maps A to 65 - 64 = 1 and a to 97 + 32 = 129, and leaves digits alone. Modes 3 and 4 show a
    // control code as the character 64 higher, so 1 becomes A, and mark it by colour.
    const std::vector<ModeCase> cases = {
        { 0, "A", 'A', 0xC0 },
        { 1, "A", 193, 0xC0 },
        { 1, "~", 254, 0xC0 },
        { 1, "é", 0xE9, 0xC0 },
        { 2, "A", 1, 0xC0 },
        { 2, "_", 31, 0xC0 },
        { 2, "a", 129, 0xC0 },
        { 2, "0", '0', 0xC0 },
        { 3, "\x01", 'A', 0x0C }, // inverse for this one cell
        { 3, "\x1f", '_', 0x0C },
        { 3, "A", 'A', 0xC0 },
        { 4, "\x01", 'A', 0x10 }, // ink colour 1 for this one cell
        { 4, "€", '?', 0x10 },
        { 0, "€", '?', 0xC0 },
        { 7, "\x0d", 13, 0xC0 }, // an unknown mode executes no controls
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " input " + c.input);
        openWindow(0, 10, 5);
        t_DisplayMode(0, c.mode);
        t_Print(0, c.input);
        const t_Window w = entry(0);
        EXPECT_EQ(static_cast<std::uint8_t>(row(0, 1)[0]), c.drawn);
        EXPECT_EQ(cellColour(0, 1, 1), c.colour);
        EXPECT_EQ(cellPixels(0, 1, 1), expectedCell24(c.drawn, c.colour));
        EXPECT_EQ(w.TextHpos, 2);
        EXPECT_EQ(w.TextVpos, 1);
        EXPECT_EQ(w.TextDisplayMode, c.mode);
        // The swapped or replaced colour in modes 3 and 4 belongs to the one cell; the window's
        // own inverse flag and colour must come out unchanged.
        EXPECT_FALSE(w.TextInverse);
        EXPECT_EQ(w.TextColor, 0xC0);
    }
}

struct EscapeCase {
    std::string input;
    std::uint8_t colour; // TextColor afterwards
    std::int64_t mode;
    std::int64_t hpos;
    std::int64_t vpos;
    std::string firstRow;
    std::int64_t border; // palette index of the border
};

TEST(Print, EscapeCommands)
{
    const std::string b = kBlankRow;
    // After escape, @ to O set the ink to code - 64 and P to _ the paper to code - 80: Q is 81 and
    // gives paper 1, hence 0xC1. From n on the border is (code - 110) modulo 16, so 0x7f gives 17
    // and then 1. A character that is no command is drawn and leaves mode 99 waiting, which is why
    // g followed by @ still sets ink 0. Some literals are split because A, e and f would be read
    // as further hex digits.
    const std::vector<EscapeCase> cases = {
        { "\x1b" "A", 0x10, 0, 1, 1, b, 5 },
        { "\x1b@", 0x00, 0, 1, 1, b, 5 },
        { "\x1bO", 0xF0, 0, 1, 1, b, 5 },
        { "\x1bQ", 0xC1, 0, 1, 1, b, 5 },
        { "\x1bZ", 0xCA, 0, 1, 1, b, 5 },
        { "\x1b_", 0xCF, 0, 1, 1, b, 5 },
        { "\x1bQx", 0xC1, 0, 2, 1, "x         ", 5 },
        { "\x1bx", 0xC0, 0, 1, 1, b, 10 },
        { "\x1bn", 0xC0, 0, 1, 1, b, 0 },
        { "\x1b\x7f", 0xC0, 0, 1, 1, b, 1 }, // the border takes its index modulo 16
        { "\x1bg", 0xC0, 99, 2, 1, "g         ", 5 },
        { "\x1bg@", 0x00, 0, 2, 1, "g         ", 5 },
        { "\x1b\x01", 0xC0, 99, 2, 1, "\x01         ", 5 },
        { "\x1b\x1b", 0xC0, 99, 2, 1, "\x1b         ", 5 },
        { "\x1b" "e", 0xC0, 0, 10, 5, b, 5 },
        { "\x1b" "f", 0xC0, 0, 10, 1, b, 5 },
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE("escape " + c.input.substr(1));
        openWindow(0, 10, 5);
        t_DisplayMode(0, 0); // a new window keeps the display mode
        t_Print(0, c.input);
        const t_Window w = entry(0);
        EXPECT_EQ(w.TextColor, c.colour);
        EXPECT_EQ(w.TextDisplayMode, c.mode);
        EXPECT_EQ(w.TextHpos, c.hpos);
        EXPECT_EQ(w.TextVpos, c.vpos);
        EXPECT_EQ(row(0, 1), c.firstRow);
        EXPECT_EQ(w.RGBColorBorder, t_PaletteColor(c.border));
        const t_RGBColor border = t_PaletteColor(c.border);
        const auto background = backend().window(0).background;
        EXPECT_EQ(background[0], border.Red);
        EXPECT_EQ(background[1], border.Green);
        EXPECT_EQ(background[2], border.Blue);
    }
}

TEST(Print, EscapeColoursApplyToTheFollowingText)
{
    openWindow(0, 10, 5);
    // O sets ink 15 and R paper 2, giving 0xF2. The commands take up no cells, so a stands in
    // column 1 and b in column 2.
    t_Print(0, "\x1bO\x1bRab");
    EXPECT_EQ(cellColour(0, 1, 1), 0xF2);
    EXPECT_EQ(cellPixels(0, 2, 1), expectedCell24('b', 0xF2));
}

struct TabCase {
    std::int64_t from;
    char command;
    std::int64_t hpos;
    std::int64_t vpos;
};

// The stops count from the absolute column; a stop beyond the window ends the line.
TEST(Print, EscapeTabStops)
{
    // Commands i, j and k use stops 10, 20 and 40 columns apart. With integer division the target
    // is (from / step + 1) * step + 1: i from 10 gives (1 + 1) * 10 + 1 = 21, and from 70 it gives
    // 81, which is past column 80 and ends the line.
    const std::vector<TabCase> cases = {
        { 1, 'i', 11, 1 }, { 10, 'i', 21, 1 }, { 20, 'i', 31, 1 }, { 10, 'j', 21, 1 }, { 21, 'j', 41, 1 },
        { 10, 'k', 41, 1 }, { 69, 'i', 71, 1 },
        { 70, 'i', 1, 2 }, { 75, 'i', 1, 2 }, { 61, 'j', 1, 2 }, { 40, 'k', 1, 2 },
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(std::string("from ") + std::to_string(c.from) + " escape " + c.command);
        openWindow(0, 80, 4);
        // The line is filled first so that the cells blanked on the way to the stop can be told
        // from the untouched ones.
        t_Print(0, std::string(80, 'x'));
        t_Htab(0, c.from);
        t_Vtab(0, 1);
        t_Print(0, std::string("\x1b") + c.command);
        const t_Window w = entry(0);
        EXPECT_EQ(w.TextDisplayMode, 0);
        const std::string line = row(0, 1);
        if (c.vpos == 1) {
            EXPECT_EQ(w.TextHpos, c.hpos);
            EXPECT_EQ(w.TextVpos, 1);
            // The three parts add up to 80: for j from column 10 to 21 they are 9 kept, 11 blanked
            // and 60 kept.
            EXPECT_EQ(line, std::string(static_cast<std::size_t>(c.from - 1), 'x')
                                + std::string(static_cast<std::size_t>(c.hpos - c.from), ' ')
                                + std::string(static_cast<std::size_t>(81 - c.hpos), 'x'));
        } else {
            // A stop past the window's last column clears the rest of the line and ends it.
            EXPECT_EQ(w.TextHpos, 1);
            EXPECT_EQ(w.TextVpos, 2);
            EXPECT_EQ(line, std::string(static_cast<std::size_t>(c.from - 1), 'x')
                                + std::string(static_cast<std::size_t>(81 - c.from), ' '));
        }
    }
}

TEST(Print, PrintCharNeverExecutesControls)
{
    openWindow(0, 10, 5);
    t_PrintChar(0, 13);
    EXPECT_EQ(row(0, 1)[0], '\r');
    EXPECT_EQ(cellPixels(0, 1, 1), expectedCell24(13, 0xC0));
    EXPECT_EQ(entry(0).TextHpos, 2);
    EXPECT_EQ(entry(0).TextVpos, 1);

    // Only the execution of controls is bypassed; the display mode still translates the character,
    // so A is stored as 65 + 128 = 193.
    t_DisplayMode(0, 1);
    t_PrintChar(0, 'A');
    EXPECT_EQ(static_cast<std::uint8_t>(row(0, 1)[1]), 193);
}

TEST(Print, SpacesAndTabs)
{
    struct Case {
        std::function<void()> print;
        std::string firstRow;
        std::int64_t hpos;
    };
    // t_PrintSpc takes a count, t_PrintTab a target column: target 5 from column 1 draws four dots
    // and stops on 5. Zero or negative counts, and targets at or before the cursor, draw nothing.
    const std::vector<Case> cases = {
        { [] { t_PrintSpc(0, 0); }, "xxxxxxxxxx", 1 },
        { [] { t_PrintSpc(0, -3); }, "xxxxxxxxxx", 1 },
        { [] { t_PrintSpc(0, 3); }, "   xxxxxxx", 4 },
        { [] { t_PrintTab(0, 5, '.'); }, "....xxxxxx", 5 },
        { [] { t_PrintTab(0, 1, '.'); }, "xxxxxxxxxx", 1 },
        { [] { t_PrintTab(0, -5, '.'); }, "xxxxxxxxxx", 1 },
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        openWindow(0, 10, 5);
        t_Print(0, "xxxxxxxxxx");
        t_CursorHome(0);
        cases[i].print();
        EXPECT_EQ(row(0, 1), cases[i].firstRow);
        EXPECT_EQ(entry(0).TextHpos, cases[i].hpos);
    }
}

TEST(Print, InverseNormalAndReverse)
{
    openWindow(0, 10, 5);
    t_Inverse(0);
    t_Print(0, "a");
    t_Reverse(0);
    t_Print(0, "b");
    t_Reverse(0);
    t_Print(0, "c");
    t_Normal(0);
    t_Print(0, "d");
    EXPECT_EQ(cellColour(0, 1, 1), 0x0C);
    EXPECT_EQ(cellColour(0, 2, 1), 0xC0);
    EXPECT_EQ(cellColour(0, 3, 1), 0x0C);
    EXPECT_EQ(cellColour(0, 4, 1), 0xC0);
    EXPECT_EQ(cellPixels(0, 1, 1), expectedCell24('a', 0x0C));
    // Inverse is a flag beside the colour: the halves are swapped for the cell drawn, while
    // TextColor keeps 0xC0.
    EXPECT_EQ(entry(0).TextColor, 0xC0);
}

TEST(Print, RedirectionToStandardOutputDrawsNothingButMovesTheCursor)
{
    openWindow(0, 10, 5);
    t_RedirectOutput(0, 2);
    const auto before = videoMemory();
    // The carriage return is passed on as a byte and not executed, so H and i leave the cursor at
    // column 3. The ü that follows leaves as UTF-8 again but counts as one column, giving 4.
    EXPECT_EQ(captured([] { t_Print(0, "Hi\r"); }), "Hi\r");
    EXPECT_EQ(captured([] { t_Print(0, "ü"); }), "ü");
    EXPECT_EQ(videoMemory(), before);
    EXPECT_EQ(entry(0).TextHpos, 4);
    EXPECT_EQ(entry(0).TextVpos, 1);

    // Level 0 silences redirected output as well, yet the cursor still advances from 4 to 6. The
    // level is global and has to be put back for later tests.
    LogLevel = 0;
    EXPECT_EQ(captured([] { t_Print(0, "Hi"); }), "");
    EXPECT_EQ(entry(0).TextHpos, 6);
    LogLevel = 1;

    t_RedirectOutput(0, 1);
    t_Print(0, "X");
    // Back in the window, X lands in column 6, where the redirected text left the cursor; the five
    // cells before it stay blank.
    EXPECT_EQ(row(0, 1), "     X    ");
}

TEST(Print, RedirectionElsewhereDropsEverything)
{
    openWindow(0, 10, 5);
    t_RedirectOutput(0, 7);
    const auto before = videoMemory();
    // Neither the carriage return nor the form feed is executed: the cursor counts only H and i,
    // and video memory stays as it was.
    EXPECT_EQ(captured([] { t_Print(0, "Hi\r\f"); }), "");
    EXPECT_EQ(videoMemory(), before);
    EXPECT_EQ(entry(0).TextHpos, 3);
    EXPECT_EQ(entry(0).TextVpos, 1);
}

TEST(Print, RefusedWindows)
{
    openWindow(0, 10, 5);
    backend();
    t_InitWindow(1, 4, false, 64, 32, 0, 0, emptyFont(), true); // a window without text
    struct Case {
        std::function<void()> call;
        std::string log;
    };
    // Window 1 is open but has no text, and is refused with the same words as window 3, which is
    // not open. t_PrintText reports under the name t_Print.
    const std::vector<Case> cases = {
        { [] { t_Print(9, "x"); }, "t_Print: Window is not a graphic window.\n" },
        { [] { t_Print(3, "x"); }, "t_Print: Window #3 not initialized.\n" },
        { [] { t_PrintText(1, Text { { 'x' } }); }, "t_Print: Window #1 not initialized.\n" },
        { [] { t_PrintChar(1, 'x'); }, "t_PrintChar: Window #1 not initialized.\n" },
        { [] { t_PrintSpc(3, 2); }, "t_PrintSpc: Window #3 not initialized.\n" },
        { [] { t_PrintTab(8, 2, ' '); }, "t_PrintTab: Window is not a graphic window.\n" },
        { [] { t_PrintControl(1, 13); }, "t_PrintControl: Window #1 not initialized.\n" },
        { [] { t_DisplayMode(12, 1); }, "t_DisplayMode: Window is not a graphic window.\n" },
        { [] { t_Inverse(3); }, "t_Inverse: Window #3 not initialized.\n" },
        { [] { t_RedirectOutput(3, 2); }, "t_RedirectOutput: Window #3 not initialized.\n" },
        { [] { t_Reverse(1); }, "" }, // needs no text memory
    };
    for (const Case& c : cases)
        EXPECT_EQ(captured(c.call), c.log);

    const t_DisplayResult refused = t_ApplyDisplayMode(3, 'A');
    EXPECT_EQ(refused.Code, -2);
    EXPECT_FALSE(refused.Inverse);
    EXPECT_EQ(refused.Color, 0xF0);
    // This relies on the t_Reverse(1) row above having run: it flipped the flag although window 1
    // has no text.
    EXPECT_TRUE(entry(1).TextInverse);
}

TEST(Print, WindowWhoseFontLostItsData)
{
    openWindow(0, 10, 5);
    // The window is opened with a usable font and loses it afterwards, so the refusal names the
    // missing font instead of an uninitialized window, and the cursor does not move.
    t_WindowFont(0, emptyFont());
    EXPECT_EQ(captured([] { t_Print(0, "x"); }), "t_Print: Window #0 has no text font.\n");
    EXPECT_EQ(entry(0).TextHpos, 1);
}
