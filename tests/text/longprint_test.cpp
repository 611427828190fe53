// The long-print path against the plain character-by-character path: the same window and text must
// leave the same memory, window record and standard output, and the long path must run exactly
// where it is meant to.
#include "text_fixture.h"

#include "toolbox/events/events.h"
#include "toolbox/text/area.h"
#include "toolbox/text/long_print.h"
#include "toolbox/text/print.h"
#include "toolbox/text/textwindow.h"

#include <algorithm>
#include <random>
#include <tuple>

using namespace texttest;

namespace {

// Grey levels that differ per code, row and column; codes outside [start, end] have no glyph.
t_Font tinyFont(int fw, int fh, std::uint8_t start, std::uint8_t end)
{
    t_Font font;
    font.Format = kFontFormatGrey;
    font.Start = start;
    font.End = end;
    font.Width = fw;
    font.Height = fh;
    // Holds levels for all 256 codes, even when start and end name a smaller range.
    font.Data.resize(static_cast<std::size_t>(256 * fw * fh));
    // Neighbouring indexes get unrelated levels, since bits 13 to 20 of the product are kept:
    // index 0 gives 0, index 1 gives 187 and index 2 gives 119. A pixel taken from the wrong row
    // or column is then likely to show as a different byte.
    for (std::size_t i = 0; i < font.Data.size(); ++i)
        font.Data[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    return font;
}

// The state of window 0 before a print. The defaults, 48 by 32 pixels with the whole window as
// text area, are expected to take the long path, so a case sets just the fields it is about.
struct Screen {
    int depth = 24;
    int fw = 3;
    int fh = 4;
    int columns = 16; // windows are 32 pixels or more each way
    int lines = 8;
    int extraWidth = 0; // pixels right of the last column
    int extraHeight = 0;
    std::int64_t left = 1;
    std::int64_t right = 0; // 0: the last column
    std::int64_t firstLine = 1;
    std::int64_t lastLine = 0; // 0: the last line
    std::int64_t hpos = 1;
    std::int64_t vpos = 0; // 0: the area's first line
    // Ink in the high four bits and paper in the low four: here ink 12 on paper 0.
    std::uint8_t colour = 0xC0;
    bool inverse = false;
    std::int64_t mode = 0;
    std::int64_t redirect = 1;
    bool scrollLock = false;
    std::int64_t fontFormat = kFontFormatGrey;
    std::uint8_t fontStart = 0;
    std::uint8_t fontEnd = 255;
};

// Window 0 as the screen says, its pixels and text memory full of random bytes.
void prepare(const Screen& s, std::uint32_t seed)
{
    // Installs the recording backend on its first call, so it has to come before the window is
    // made.
    backend();
    t_InitWindow(0, s.depth, false, s.columns * s.fw + s.extraWidth, s.lines * s.fh + s.extraHeight, 0, 0,
                 tinyFont(s.fw, s.fh, s.fontStart, s.fontEnd), true);
    waitForUpdateLoop();
    // Held to the end of the function, because the update loop runs on a thread of its own while
    // the memory and the record are being changed.
    ScreenLock lock(screenMutex());
    t_Window& w = WindowTable[0];
    // On failure this leaves prepare before the window's memory bounds are used. ASSERT_TRUE needs
    // a function returning void.
    ASSERT_TRUE(w.Initialized);
    std::mt19937 random(seed);
    // MemoryEnd is the last byte of the block, hence the <=. Over random pixels, a byte that just
    // one path writes stands out, where over zeros a missing write of zero would pass unseen.
    for (std::int64_t i = w.MemoryStart; i <= w.MemoryEnd; ++i)
        VideoMemory[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random());
    // This block holds the characters in its first half and their colour bytes in the second, so
    // both start out random.
    for (std::int64_t i = w.TextMemoryStart; i <= w.TextMemoryEnd; ++i)
        VideoMemory[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random());
    w.TextFirstColumn = s.left;
    w.TextLastColumn = s.right == 0 ? w.TextWidth : s.right;
    w.TextFirstLine = s.firstLine;
    w.TextLastLine = s.lastLine == 0 ? w.TextHeight : s.lastLine;
    w.TextHpos = s.hpos;
    w.TextVpos = s.vpos == 0 ? w.TextFirstLine : s.vpos;
    w.TextColor = s.colour;
    w.TextInverse = s.inverse;
    w.TextDisplayMode = s.mode;
    w.TextRedirectOutput = s.redirect;
    w.ScrollLock = s.scrollLock;
    // Changed after the window was made with a grey font, so a case with another format differs
    // from the default window in this field alone.
    w.Font.Format = s.fontFormat;
}

auto textFields(const t_Window& w)
{
    // std::tie keeps references, so the window passed in must outlive the tuple. Both outcomes in
    // expectSamePrint live until the comparison is done.
    return std::tie(w.TextWidth, w.TextHeight, w.TextFirstColumn, w.TextLastColumn, w.TextFirstLine, w.TextLastLine,
                    w.TextHpos, w.TextVpos, w.TextColor, w.TextInverse, w.TextDisplayMode, w.TextCursorLevel,
                    w.TextRedirectOutput, w.TextMemoryStart, w.TextMemoryEnd, w.RGBColor, w.RGBColorBorder);
}

// All but the update timing and VerticalBlank, which the update loop and the view write meanwhile.
auto otherFields(const t_Window& w)
{
    return std::tie(w.Initialized, w.Visible, w.IgnoreEvents, w.AutoUpdate, w.QuickUpdate, w.ScrollLock,
                    w.RefreshRate, w.Window, w.View, w.DrawingRect.X, w.DrawingRect.Y, w.DrawingRect.Width,
                    w.DrawingRect.Height,
                    w.TitleHeight, w.BorderWidth, w.BorderHeight, w.BitDepth, w.Width, w.Height, w.DrawingMode,
                    w.PositionX, w.PositionY, w.MemoryStart, w.MemoryEnd, w.Font.HeaderSize, w.Font.Identifier,
                    w.Font.Format, w.Font.Size, w.Font.Start, w.Font.End, w.Font.Width, w.Font.Height,
                    w.Font.Reserved, w.Font.Data, w.InputString, w.InputFinished, w.InputMode, w.InputHpos,
                    w.InputVpos, w.InputCursorPos, w.InputMaxCharacters, w.LoResOffsetX, w.LoResOffsetY,
                    w.LoResMode);
}

// What one run left behind, held as copies because the next run overwrites the same memory and the
// same window record.
struct Outcome {
    std::vector<std::uint8_t> memory;
    t_Window window;
    std::string output;
};

std::size_t firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    // Gives a.size() when the two are equal. std::mismatch reads b as far as a reaches, so b must
    // be at least as long; both outcomes are cut from the same range.
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
}

// The window's blocks and a margin around them: all a print may change.
std::pair<std::size_t, std::size_t> windowBytes()
{
    constexpr std::int64_t kMargin = 4096;
    ScreenLock lock(screenMutex());
    const t_Window& w = WindowTable[0];
    // The range runs from the lower block to the end of the higher one, with whatever lies between
    // them. A block starting at 1000 would put the low end at -3096, so it is held at 0.
    const std::int64_t low = std::max<std::int64_t>(0, std::min(w.MemoryStart, w.TextMemoryStart) - kMargin);
    // One past the last byte: the block ends are inclusive, so an end of 9999 gives 10000 plus the
    // margin, or the size of VideoMemory if that is smaller.
    const std::int64_t high = std::min<std::int64_t>(static_cast<std::int64_t>(VideoMemory.size()),
                                                     std::max(w.MemoryEnd, w.TextMemoryEnd) + 1 + kMargin);
    return { static_cast<std::size_t>(low), static_cast<std::size_t>(high) };
}

// Prints the text through each path from the same start; answers whether the long path ran.
bool expectSamePrint(const std::string& text)
{
    const std::pair<std::size_t, std::size_t> range = windowBytes();
    const std::size_t low = range.first;
    const std::size_t high = range.second;
    std::vector<std::uint8_t> startMemory;
    t_Window startEntry;
    {
        // The lock covers the copying only and is released at the end of the block, before t_Print
        // runs.
        ScreenLock lock(screenMutex());
        startMemory.assign(VideoMemory.begin() + low, VideoMemory.begin() + high);
        startEntry = WindowTable[0];
    }
    // Restores the start state, sets the switch, prints under capture and copies the result. The
    // order matters: the switch must be set before t_Print, and the result copied before the next
    // run restores the memory.
    const auto run = [&](bool longPath) {
        {
            ScreenLock lock(screenMutex());
            // Memory and record go back together. Otherwise the second run would begin with the
            // first run's text on the screen and its cursor position.
            std::copy(startMemory.begin(), startMemory.end(), VideoMemory.begin() + low);
            WindowTable[0] = startEntry;
        }
        text::setLongPrintPath(longPath);
        testing::internal::CaptureStdout();
        t_Print(0, text);
        Outcome outcome;
        outcome.output = testing::internal::GetCapturedStdout();
        // The switch outlasts this call, so it is turned on again for whatever prints next.
        text::setLongPrintPath(true);
        ScreenLock lock(screenMutex());
        outcome.memory.assign(VideoMemory.begin() + low, VideoMemory.begin() + high);
        outcome.window = WindowTable[0];
        return outcome;
    };
    const std::int64_t before = text::longPrints();
    const Outcome fast = run(true);
    const std::int64_t afterFast = text::longPrints();
    // Any change of the counter means that the long path ran, for at least part of the text.
    const bool tookLongPath = afterFast != before;
    const Outcome plain = run(false);
    EXPECT_EQ(text::longPrints(), afterFast) << "the switch did not force the plain path";
    // Equal memory makes the sum exactly high. Otherwise it is an index into VideoMemory, to be
    // held against the block starts in the message: with low 1000 and the first difference at 250
    // it reports 1250.
    EXPECT_EQ(low + firstDifference(fast.memory, plain.memory), high)
        << "first differing byte; window pixels from " << plain.window.MemoryStart << ", text from "
        << plain.window.TextMemoryStart;
    EXPECT_EQ(textFields(fast.window), textFields(plain.window));
    // Compared as a single yes or no, so a failure here does not list the differing values as the
    // line above does.
    EXPECT_TRUE(otherFields(fast.window) == otherFields(plain.window));
    EXPECT_EQ(fast.output, plain.output);
    return tookLongPath;
}

std::string repeated(const std::string& s, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += s;
    return result;
}

// One row of the table. longPath is the path expected when the text is printed whole; the test
// that cuts texts into pieces does not check it.
struct Case {
    std::string name;
    Screen setup;
    std::string text;
    bool longPath;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = [] {
        // 43 carriage returns, far more than the eight lines of the default screen, so the text
        // outruns the area in each case that uses it.
        const std::string lines = repeated("Zeile 12\r", 3) + repeated("abc\rdefghijk\r", 20);
        Screen header; // lines 1 and 2 above the area
        header.firstLine = 3;
        Screen midLine;
        midLine.hpos = 5;
        midLine.vpos = 8;
        Screen inverse;
        inverse.inverse = true;
        Screen colour;
        colour.colour = 0x3A;
        Screen small; // codes outside the font's range draw no pixels
        small.fontStart = ' ';
        small.fontEnd = 'z';
        Screen noBlank; // nor does the blank: a scrolled line keeps what was drawn on it
        noBlank.fontStart = 'a';
        noBlank.fontEnd = 'z';
        Screen oneLine;
        oneLine.firstLine = 4;
        oneLine.lastLine = 4;
        Screen below;
        below.extraHeight = 3;
        below.lastLine = 7;
        Screen high;
        high.mode = 1;
        Screen alternate;
        alternate.mode = 2;
        // Modes 3 and 4 each appear twice below: with text free of control characters the long
        // path is expected, with the carriage returns of lines the plain one.
        Screen inverseControls;
        inverseControls.mode = 3;
        Screen colourControls;
        colourControls.mode = 4;
        Screen otherMode;
        otherMode.mode = 7;
        Screen narrow;
        narrow.left = 2;
        Screen held;
        held.scrollLock = true;
        Screen toStandardOutput;
        toStandardOutput.redirect = 2;
        Screen nowhere;
        nowhere.redirect = 0;
        Screen aboveArea;
        aboveArea.firstLine = 3;
        aboveArea.vpos = 1;
        Screen margin;
        margin.extraWidth = 8; // 18 columns of 3 and 2 pixels more
        Screen plainFont;
        plainFont.fontFormat = kFontFormatPlain;
        // Some literals are split after a hex escape because the escape takes in every hex digit
        // that follows: "\x1c" "b" is two characters, while "\x1cb" would be a single escape.
        return std::vector<Case> {
            { "short", {}, "Hallo", true },
            { "ends at the last column", {}, "ABCDEFGHIJKLMNOP", true },
            { "full line then return", {}, "ABCDEFGHIJKLMNOP\rX", true },
            { "one past the last column", {}, "ABCDEFGHIJKLMNOPQ", true },
            { "many more lines than the area", {}, lines, true },
            { "umlauts and beyond Latin-1", {}, repeated("Grüße 5€ ÄÖÜß\r", 9), true },
            { "line feeds keep the column", {}, repeated("ab\ncd\n", 8), true },
            { "empty lines", {}, repeated("\r", 15) + "x", true },
            { "no-op controls and cursor right", {}, repeated("a\x01\x09\x10\x15\x18\x1c" "b\r", 9), true },
            { "mode switches in the text", {}, repeated("A\x14" "A\x1f" "Aa\x13" "A\r", 9), true },
            { "area below the header", header, lines, true },
            { "starts mid-line on the last line", midLine, lines, true },
            { "inverse", inverse, lines, true },
            { "colour", colour, lines, true },
            { "font without some glyphs", small, lines, true },
            { "single-line area", oneLine, lines, true },
            { "rows below the last line", below, lines, true },
            { "high", high, lines + "\x7f", true },
            { "alternate", alternate, lines + "`@_", true },
            { "controls inverse, none printed", inverseControls, repeated("Zeile 3 ", 9), true },
            { "controls in colour, none printed", colourControls, repeated("Zeile 4 ", 9), true },
            { "mode that executes nothing", otherMode, repeated("a\rb\x07", 9), true },
            { "empty", {}, "", true },
            // The plain path only.
            { "controls inverse", inverseControls, lines, false },
            { "controls in colour", colourControls, lines + "€", false },
            { "escape", {}, lines + "\x1b" "A" + lines, false },
            { "cursor left", {}, lines + "\x08" + lines, false },
            { "form feed", {}, lines + "\x0c" + lines, false },
            { "inverse code", {}, lines + "\x0f" + lines, false },
            { "narrow area", narrow, lines, false },
            { "scroll lock", held, lines, false },
            { "standard output", toStandardOutput, lines, false },
            { "nowhere", nowhere, lines, false },
            { "cursor above the area", aboveArea, lines, false },
            { "pixels right of the cells", margin, lines, false },
            { "font not grey", plainFont, lines, false },
            { "font without a blank", noBlank, lines, false },
        };
    }();
    return table;
}

// The random tests index this with pick(0, 5), so those bounds must follow when a depth is added
// or removed.
constexpr int kDepths[] = { 1, 4, 8, 16, 24, 32 };

} // namespace

TEST(LongPrint, SameResultAsThePlainPathAtEveryDepth)
{
    for (const int depth : kDepths)
        for (const Case& c : cases()) {
            SCOPED_TRACE(c.name + " at " + std::to_string(depth) + " bits");
            // A copy, since the table is shared by the tests and must keep its own depth.
            Screen setup = c.setup;
            setup.depth = depth;
            prepare(setup, 7);
            EXPECT_EQ(expectSamePrint(c.text), c.longPath);
        }
}

// A long text goes out in pieces that end after a carriage return, each by whichever path fits it:
// cut small, every text of the table comes out as the plain path prints it whole.
TEST(LongPrint, PiecesGiveTheSameResult)
{
    // "Zeile 12" with its return is 9 bytes, so 7 falls inside such a line and 40 has room for
    // four of them.
    for (const std::size_t piece : { 1, 7, 40 }) {
        text::setLongPrintPieceBytes(piece);
        for (const int depth : { 4, 24 })
            for (const Case& c : cases()) {
                SCOPED_TRACE(c.name + " at " + std::to_string(depth) + " bits in pieces of " + std::to_string(piece));
                Screen setup = c.setup;
                setup.depth = depth;
                prepare(setup, 7);
                // The answer is left unused because pieces of one text may take different paths.
                // The comparisons inside still count.
                expectSamePrint(c.text);
            }
    }
    // The piece size outlasts the test, so without this line later tests would print in pieces of
    // 40. It becomes 4194304 bytes.
    text::setLongPrintPieceBytes(std::size_t { 4 } << 20);
}

// A queued key other than the pause key changes nothing at line ends and stays queued. (A queued
// pause key stops the output at the first line end: see Print.CarriageReturnWaitsWhileOutputIsPaused.)
TEST(LongPrint, QueuedKeyStaysQueued)
{
    prepare({}, 5);
    // The key queue is not among the things expectSamePrint restores, so this one key has to
    // survive both runs.
    t_PostText("x");
    EXPECT_TRUE(expectSamePrint(repeated("Zeile\r", 20)));
    // Had either run taken the key, this would not return it. The -1 that follows shows that the
    // queue is then empty.
    EXPECT_EQ(t_TakeKeyEvent(), 'x');
    EXPECT_EQ(t_TakeKeyEvent(), -1);
}

// Window 0 as the program sets it up, with the bundle's font, and an evaluation-like text.
TEST(LongPrint, ProgramWindowWithTheBundleFont)
{
    backend();
    // Has to be set before t_InitTextWindow, which asks for the font by file name.
    platform::setBundlePathForTesting(KL_BUNDLE_DIR);
    t_InitTextWindow(0, 24, 80, 25, 16, "MenloBold 16x32.font");
    waitForUpdateLoop();
    ASSERT_TRUE(entry(0).Initialized);
    ASSERT_EQ(entry(0).Font.Width, 16);
    t_Header(0, "Das Kennenlernen", "Probe");
    t_TextLine(0);
    t_Area(0, 1, 3, 80, 25);
    // Without a return at its end, this leaves the cursor in mid-line, and the compared text
    // starts from there.
    t_Print(0, "Auswertung");
    std::string text;
    // The dashes grow from 0 to 89, so some lines fit and others pass the edge: for i = 89 there
    // are 18 characters and 89 dashes, 107 on 80 columns.
    for (int i = 0; i < 300; ++i)
        text += "Teilnehmer " + std::to_string(i) + " äöü " + std::string(static_cast<std::size_t>(i % 90), '-')
            + "\r";
    EXPECT_TRUE(expectSamePrint(text));
}

TEST(LongPrint, RandomTextsOnRandomWindows)
{
    // The carriage return is listed twice to be drawn twice as often. Codes that the table sends
    // to the plain path, such as escape, cursor left and form feed, must stay out, as each round
    // is expected to take the long one.
    const std::vector<std::string> alphabet = { "a", "Z", " ", "0", "~", "ä", "ß", "Ö", "€", "\xF0\x9F\x98\x80",
                                                "\r", "\r", "\n", "\x1c", "\x01", "\x13", "\x14", "\x1f" };
    std::mt19937 random(20261218);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int longPaths = 0;
    for (int round = 0; round < 150; ++round) {
        Screen s;
        s.depth = kDepths[pick(0, 5)];
        s.fw = pick(2, 5);
        s.fh = pick(4, 8);
        // Widths stay at 32 pixels or more and in multiples of 8: 2 x 16 = 32, 3 x 16 = 48, 5 x 8
        // = 40, which is 5 bytes at 1 bit.
        s.columns = s.fw < 4 ? 16 : 8 * pick(1, 2); // whole bytes per row at every depth
        // Rounds up to at least 32 pixels: a height of 5 needs 7 lines, 35 pixels, before up to
        // two more are added.
        s.lines = (32 + s.fh - 1) / s.fh + pick(0, 2);
        // Each bound is drawn inside the one before, so first line, cursor line and last line keep
        // their order. A cursor above the area would go to the plain path.
        s.firstLine = pick(1, s.lines);
        s.lastLine = pick(static_cast<int>(s.firstLine), s.lines);
        s.hpos = pick(1, s.columns);
        s.vpos = pick(static_cast<int>(s.firstLine), static_cast<int>(s.lastLine));
        s.colour = static_cast<std::uint8_t>(pick(0, 255));
        s.inverse = pick(0, 1) == 1;
        // Modes 3 and 4 are left out because the alphabet has control characters, which those
        // modes send to the plain path.
        s.mode = pick(0, 2);
        std::string text;
        // From an empty text up to four characters for each cell of the window.
        const int length = pick(0, s.columns * s.lines * 4);
        for (int i = 0; i < length; ++i)
            text += alphabet[static_cast<std::size_t>(pick(0, static_cast<int>(alphabet.size()) - 1))];
        SCOPED_TRACE("round " + std::to_string(round));
        prepare(s, static_cast<std::uint32_t>(round));
        longPaths += expectSamePrint(text) ? 1 : 0;
    }
    // Every round has to take the long path; one that falls back to the plain path would compare
    // it with itself and prove nothing.
    EXPECT_EQ(longPaths, 150);
}

// Wide windows, where runs of printing bytes are long enough to be scanned many at a time: runs that
// end at every offset in such a block, on a control, a multibyte character or a line's end.
TEST(LongPrint, LongRunsOnWideWindows)
{
    const std::string run = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::vector<std::string> stops = { "\r", "\n", "ä", "€", "\x7f", "\x01", "\x1c", "\x14", "\x13" };
    std::mt19937 random(17);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 40; ++round) {
        Screen s;
        s.depth = kDepths[pick(0, 5)];
        s.fw = 2;
        s.fh = 4;
        // Four columns of 2 pixels make 8, so the rows are whole bytes even at 1 bit: 40 columns
        // give 10 bytes.
        s.columns = 4 * pick(10, 20); // 40 to 80
        s.lines = 8 + pick(0, 4);
        s.hpos = pick(1, s.columns);
        s.vpos = pick(1, s.lines);
        std::string text;
        // Each piece is 0 to 62 characters of the run and then one stop. A length of 0 puts two
        // stops side by side.
        for (int piece = pick(20, 200); piece > 0; --piece)
            text += run.substr(0, static_cast<std::size_t>(pick(0, static_cast<int>(run.size()))))
                + stops[static_cast<std::size_t>(pick(0, static_cast<int>(stops.size()) - 1))];
        SCOPED_TRACE("round " + std::to_string(round));
        prepare(s, static_cast<std::uint32_t>(round));
        EXPECT_TRUE(expectSamePrint(text));
    }
}
