// The window table, the video memory, t_InitWindow's allocation, compaction and messages.
#include "windows_fixture.h"
#include "tests/support/page_faults.h"

#include "toolbox/runtime/threads.h"
#include "toolbox/windows/menu_table.h"
#include "toolbox/windows/palette.h"
#include "toolbox/windows/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace windowstest;

namespace {

// Waits until the UI thread has run everything queued before (fire-and-forget titles).
void drainUi()
{
    // An empty job is enough: it is queued behind the earlier ones, and t_MainWait returns only
    // after it has run on the UI thread.
    t_MainWait([] { });
}

} // namespace

// At start a library forks a helper (the D-Bus autolaunch), after the video memory is filled: a child
// must not inherit it, or every page the program then writes first takes a copy-on-write fault.
TEST_F(WindowsTest, TheVideoMemoryIsNotInheritedByAChildAndStaysWritableAfterAFork)
{
    prepareVideoMemory();
    t_InitMemory();
    ASSERT_EQ(VideoMemory.size(), 0x100000Fu);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const auto start = reinterpret_cast<std::uintptr_t>(VideoMemory.data());
    // msync wants a page-aligned address. An unaligned one would fail with EINVAL, and the child
    // would take that failure for "not mapped". With 4 KiB pages, a start of 0x10010 is rounded
    // down to 0x10000.
    void* firstPage = reinterpret_cast<void*>(start & ~static_cast<std::uintptr_t>(pageSize - 1));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // msync fails with ENOMEM on an address that is not mapped.
        const bool mapped = msync(firstPage, static_cast<std::size_t>(pageSize), MS_ASYNC) == 0;
        // _exit ends the child at once, without exit handlers and without flushing the copy of the
        // parent's output buffers, so the test output does not appear twice. The result travels in
        // the exit code: 1 for mapped, 0 for not mapped.
        _exit(mapped ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // This has to come before WEXITSTATUS: for a child killed by a signal the exit code bits are
    // typically 0, which would read as "not mapped".
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child inherited the video memory";

    // The fork check above still counts under a sanitizer; just the fault count below is skipped.
    // Its limit of 4 lies under both page sizes: 16 MiB are about 4096 pages of 4 KiB or 8 of 2
    // MiB, so one copy-on-write fault per page would exceed it either way.
    if (screentest::kShadowFaults)
        GTEST_SKIP() << "page faults are not this program's own under a sanitizer";
    // Every page written once more (the same byte): no fault, where copy-on-write took one per page
    // (or per large page).
    EXPECT_LT(screentest::faultsWritingEveryPage(VideoMemory.data(), VideoMemory.size()), 4);
    EXPECT_TRUE(std::all_of(VideoMemory.begin(), VideoMemory.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// The second call must change nothing: the log holds a single Start/End pair, and the pasteboard
// text view is prepared a single time.
TEST_F(WindowsTest, InitMemoryCreatesTheMemoryAndDefaultTableOnce)
{
    LogCapture log;
    t_InitMemory();
    t_InitMemory();
    const auto lines = log.lines("t_InitMemory:");
    EXPECT_EQ(lines, (std::vector<std::string> { "t_InitMemory: Start.", "t_InitMemory: End." }));

    ASSERT_TRUE(MemoryInitDone);
    ASSERT_EQ(VideoMemory.size(), 0x100000Fu);
    EXPECT_TRUE(std::all_of(VideoMemory.begin(), VideoMemory.end(), [](std::uint8_t b) { return b == 0xFF; }));
    // HighMemory is an address, not a size: the highest byte still free. The array has 0x1000000 +
    // 0xF bytes, so 15 bytes lie above it.
    EXPECT_EQ(HighMemory, 0xFFFFFF);
    ASSERT_EQ(WindowTable.size(), 8u);
    for (const t_Window& w : WindowTable) {
        EXPECT_FALSE(w.Initialized);
        // -1 stands for "no block", because 0 would be a valid index into VideoMemory.
        EXPECT_EQ(w.MemoryStart, -1);
        EXPECT_EQ(w.MemoryEnd, -1);
        EXPECT_EQ(w.TextMemoryStart, -1);
        EXPECT_EQ(w.TextMemoryEnd, -1);
        EXPECT_EQ(w.RefreshRate, 30);
        EXPECT_TRUE(w.VerticalBlank);
        EXPECT_EQ(w.TextRedirectOutput, 1);
        EXPECT_EQ(w.RGBColorBorder, (t_RGBColor { 255, 0, 0, 0 }));
        EXPECT_EQ(w.Font.HeaderSize, 16);
        EXPECT_EQ(w.Font.Identifier, (Bytes { 'm', 'x', 'f', 'n' }));
        EXPECT_TRUE(w.Font.Data.empty());
    }
    // 255 means that no window has been chosen yet. The first t_InitWindow for a graphic window
    // replaces it.
    EXPECT_EQ(CurrentWindow.load(), 255);
    EXPECT_EQ(m_ui->window(8).text, "");
    const auto calls = m_ui->log();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "preparePasteboardTextView"), 1);
}

// The table is 32 entries for the tags 200 to 231 at index 0 to 31, followed by 5 for 110 to 114
// at index 32 to 36, which gives the 37. The cases probe both ends of each run and the tags just
// outside.
TEST_F(WindowsTest, MenuActionTableAfterInitMemory)
{
    // Before t_InitMemory has filled the table, a tag that exists later is also answered with -1.
    EXPECT_EQ(t_MenuActionIndex(200), -1);
    t_InitMemory();
    ASSERT_EQ(MenuActions.size(), 37u);
    const struct {
        std::int64_t tag;
        std::int64_t index;
    } cases[] = { { 0, -1 }, { 200, 0 }, { 231, 31 }, { 110, 32 }, { 114, 36 }, { 109, -1 }, { 232, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(t_MenuActionIndex(c.tag), c.index) << "tag " << c.tag;
    for (const t_MenuAction& action : MenuActions) {
        EXPECT_EQ(action.Tag, action.Action);
        EXPECT_TRUE(action.Title.empty() && action.FileName.empty() && action.FilePath.empty());
    }
    // The first entry with a tag wins.
    t_MenuAddAction(200);
    EXPECT_EQ(t_MenuActionIndex(200), 0);
}

// t_GraphicWindow returns the table entry, or logs the reason under the caller's name and returns
// nullptr. It has two refusals: a graphic window (0 to 7) that is not initialized, and a number
// that is no graphic window at all.
TEST_F(WindowsTest, GraphicWindowPreambleLogsAndRefuses)
{
    {
        LogCapture log;
        for (std::uint8_t n = 0; n < 8; ++n)
            EXPECT_EQ(t_GraphicWindow("t_Color", n), nullptr);
        EXPECT_EQ(t_GraphicWindow("t_Color", 9), nullptr);
        const auto lines = log.lines();
        // Eight lines from the loop and one for window 9. They come in call order, so index 3
        // belongs to window 3 and index 8 to window 9.
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines[3], "t_Color: Window #3 not initialized.");
        EXPECT_EQ(lines[8], "t_Color: Window is not a graphic window.");
    }
    // The block above ends the first capture, so the lines start-up logs are not mixed with those
    // expected below. Afterwards window 0 is initialized and window 2 still is not.
    startUpWindows();
    LogCapture log;
    EXPECT_EQ(t_GraphicWindow("t_Color", 0), &WindowTable[0]);
    EXPECT_EQ(t_GraphicWindow("t_Color", 2), nullptr);
    EXPECT_EQ(log.lines("t_Color"), (std::vector<std::string> { "t_Color: Window #2 not initialized." }));
}

// The backend here knows two windows, a graphic one (3) and a toolkit one (11). Looking up an
// absent window with t_GetWindow or t_GetView is silent; t_WindowObject logs it under the name it
// is given.
TEST_F(WindowsTest, WindowObjectPreambleAndLookups)
{
    auto* partial = new platform::RecordingBackend; // leaked like the fixture's
    partial->addWindow(3);
    partial->addWindow(11);
    platform::setBackend(partial);

    EXPECT_EQ(t_GetWindow(3), 3);
    EXPECT_EQ(t_GetView(3), 3);
    EXPECT_EQ(t_GetWindow(11), 11);
    // Window 11 exists but has no view, so the two look-ups differ for it.
    EXPECT_EQ(t_GetView(11), kAbsent);
    EXPECT_EQ(t_GetWindow(4), kAbsent);
    EXPECT_EQ(t_GetWindow(13), kAbsent);
    LogCapture log;
    EXPECT_EQ(t_WindowObject("t_WindowCenter", 12), kAbsent);
    EXPECT_EQ(t_WindowObject("t_WindowCenter", 255), kAbsent);
    EXPECT_EQ(t_WindowObject("t_WindowCenter", 11), 11);
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "t_WindowCenter: Window does not exist.",
                                                      "t_WindowCenter: Window does not exist." }));
}

// Blocks are handed out from HighMemory downward, the image first and the text block directly
// below it. Each allocation leaves HighMemory one byte under the lowest block.
TEST_F(WindowsTest, StartUpWindowsTakeTheirBlocksDownward)
{
    LogCapture log;
    startUpWindows();
    const auto lines = log.lines("t_InitWindow:");

    const t_Window w0 = entry(0);
    EXPECT_TRUE(w0.Initialized);
    // 1280 x 800 pixels at 3 bytes are 3,072,000 = 0x2EE000 bytes, and 0x1000000 - 0x2EE000 =
    // 0xD12000. MemoryEnd is inclusive.
    EXPECT_EQ(w0.MemoryStart, 0xD12000);
    EXPECT_EQ(w0.MemoryEnd, 0xFFFFFF);
    // 80 x 25 cells need a character and a colour byte each, 4000 bytes, which are rounded up to
    // 4096 = 0x1000. The block therefore starts at 0xD12000 - 0x1000.
    EXPECT_EQ(w0.TextMemoryStart, 0xD11000);
    EXPECT_EQ(w0.TextMemoryEnd, 0xD11FFF);
    EXPECT_EQ(w0.TextWidth, 80);
    EXPECT_EQ(w0.TextHeight, 25);
    EXPECT_EQ(w0.TextLastColumn, 80);
    EXPECT_EQ(w0.TextLastLine, 25);
    EXPECT_EQ(w0.TextHpos, 1);
    EXPECT_EQ(w0.TextColor, 0xC0);
    EXPECT_TRUE(w0.AutoUpdate);
    EXPECT_TRUE(w0.QuickUpdate);
    EXPECT_EQ(w0.TitleHeight, kTitleBar);
    EXPECT_EQ(w0.RGBColor, t_PaletteColor(0));
    EXPECT_EQ(w0.RGBColorBorder, (t_RGBColor { 255, 0x54, 0x54, 0x54 }));
    EXPECT_EQ(w0.Font.Width, 16);
    EXPECT_EQ(w0.View, 0);
    EXPECT_EQ(w0.Window, 0);

    const t_Window w1 = entry(1);
    EXPECT_TRUE(w1.Initialized);
    // 640 x 400 pixels at 4 bits are 128,000 bytes, but the block from 0xCF1400 to 0xD10FFF holds
    // 130,048. The spare 2048 bytes lie behind the image.
    EXPECT_EQ(w1.MemoryStart, 0xCF1400);
    EXPECT_EQ(w1.MemoryEnd, 0xD10FFF);
    // Window 1 is set up without text, so its text fields keep their defaults of -1, and the next
    // free byte lies directly below its image.
    EXPECT_EQ(w1.TextMemoryStart, -1);
    EXPECT_EQ(w1.TextMemoryEnd, -1);
    EXPECT_EQ(w1.TextWidth, -1);
    EXPECT_EQ(w1.TextHeight, -1);
    EXPECT_FALSE(w1.AutoUpdate);
    EXPECT_EQ(HighMemory, 0xCF13FF);
    EXPECT_EQ(CurrentWindow.load(), 0);

    // The K figure is the image's own size, not that of the rounded block: 128,000 / 1024 = 125,
    // although window 1 occupies 127K.
    EXPECT_EQ(lines, (std::vector<std::string> {
                         "t_InitWindow: GraphicWindow #0 Start.",
                         "t_InitWindow: GraphicWindow #0 = 1280 x 800 pixel x 24 bit = 3.000,00K video-memory = $00D12000.",
                         "t_InitWindow: GraphicWindow #0 End.",
                         "t_InitWindow: GraphicWindow #1 Start.",
                         "t_InitWindow: GraphicWindow #1 = 640 x 400 pixel x 4 bit = 125,00K video-memory = $00CF1400.",
                         "t_InitWindow: GraphicWindow #1 End.",
                     }));

    // Cleared: image rows zero, text cells blank in 0xC0 with the colour plane at the block's middle.
    EXPECT_TRUE(std::all_of(VideoMemory.begin() + 0xD12000, VideoMemory.begin() + 0xD12000 + 3072000,
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(VideoMemory[0xD11000], ' ');
    // Each plane has 2000 cells, so 1999 is the last one. The two planes start 0x800 = 2048 bytes
    // apart, and the 48 bytes behind each plane are not cleared: they keep the 0xFF of the initial
    // fill.
    EXPECT_EQ(VideoMemory[0xD11000 + 1999], ' ');
    EXPECT_EQ(VideoMemory[0xD11800], 0xC0);
    EXPECT_EQ(VideoMemory[0xD11800 + 1999], 0xC0);
    EXPECT_EQ(VideoMemory[0xD11800 + 2000], 0xFF);
    EXPECT_TRUE(std::all_of(VideoMemory.begin() + 0xCF1400, VideoMemory.begin() + 0xCF1400 + 128000,
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(VideoMemory[0xCF1400 + 128000], 0xFF); // rounded up, beyond the image's last row
    EXPECT_EQ(VideoMemory[0xD11000 + 2000], 0xFF);

    // The toolkit windows: titles, frames around image and border, grey border.
    drainUi();
    EXPECT_EQ(m_ui->window(0).title, "Kennenlernen");
    EXPECT_EQ(m_ui->window(1).title, "Kennenlernen-Grafik");
    // The border counts on both sides: 1280 + 2 x 16 = 1312 and 800 + 2 x 16 = 832, with the title
    // bar on top of the height.
    EXPECT_EQ(m_ui->window(0).frame.width, 1312);
    EXPECT_EQ(m_ui->window(0).frame.height, 832 + kTitleBar);
    EXPECT_EQ(m_ui->window(1).frame.width, 672);
    EXPECT_EQ(m_ui->window(0).viewFrame.x, 16);
    EXPECT_EQ(m_ui->window(0).viewFrame.width, 1280);
    EXPECT_EQ(m_ui->window(1).background, (std::array<std::uint8_t, 3> { 0x54, 0x54, 0x54 }));
}

// Initialising window 0 again first frees its old blocks, then shifts the window below up into the
// gap, and only then allocates anew. Window 0 thus ends up under window 1, and the order in memory
// is reversed.
TEST_F(WindowsTest, ReinitialisationMovesTheWindowsBelowUp)
{
    startUpWindows();
    // Window 1's image must survive the move byte for byte.
    for (std::int64_t a = 0xCF1400; a <= 0xD10FFF; ++a)
        VideoMemory[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a * 7);

    LogCapture log;
    t_InitWindow(0, 24, true, 1280, 800, 16, 16, textFont(), true);
    const auto lines = log.lines("t_InitWindow:");

    const t_Window w1 = entry(1);
    // The shift is the freed total of image and text block: 3,072,000 + 4096 = 3,076,096 =
    // 0x2EF000, and 0xCF1400 + 0x2EF000 = 0xFE0400.
    EXPECT_EQ(w1.MemoryStart, 0xFE0400);
    EXPECT_EQ(w1.MemoryEnd, 0xFFFFFF);
    bool intact = true;
    for (std::int64_t a = 0xCF1400; a <= 0xD10FFF; ++a)
        intact = intact && VideoMemory[static_cast<std::size_t>(a + 3076096)] == static_cast<std::uint8_t>(a * 7);
    EXPECT_TRUE(intact);

    const t_Window w0 = entry(0);
    EXPECT_TRUE(w0.Initialized);
    // The new image ends right below window 1 and starts at 0xFE0400 - 0x2EE000 = 0xCF2400. As the
    // same sizes were freed and taken again, HighMemory returns to 0xCF13FF and nothing is lost
    // between the blocks.
    EXPECT_EQ(w0.MemoryStart, 0xCF2400);
    EXPECT_EQ(w0.MemoryEnd, 0xFE03FF);
    EXPECT_EQ(w0.TextMemoryStart, 0xCF1400);
    EXPECT_EQ(w0.TextMemoryEnd, 0xCF23FF);
    EXPECT_EQ(HighMemory, 0xCF13FF);

    // Guards the reads of lines[1] to lines[3] below, which would run past the end of a shorter
    // log.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "t_InitWindow: GraphicWindow #0 high memory = $00FFFFFF, graphic block size to delete = $002EE000.");
    EXPECT_EQ(lines[2], "t_InitWindow: GraphicWindow #0 high memory = $00FFFFFF, text block size to delete = $00001000.");
    // The three logged pieces are printed back to back.
    EXPECT_EQ(lines[3], "t_InitWindow: GraphicWindow #0 moving graphic block for win #1$00CF1400...00D10FFF to00FE0400...00FFFFFF");
}

TEST_F(WindowsTest, CompactionMovesTextBlocksAndKeepsHigherWindows)
{
    // Three text windows: re-initialising the middle one moves only the lowest.
    t_InitWindow(0, 8, false, 320, 256, 0, 0, textFont(8, 8), true);
    t_InitWindow(1, 8, false, 320, 256, 0, 0, textFont(8, 8), true);
    t_InitWindow(2, 8, false, 320, 256, 0, 0, textFont(8, 8), true);
    const t_Window before0 = entry(0);
    const t_Window before1 = entry(1);
    const t_Window before2 = entry(2);
    // One marker byte in the text block shows that its contents move along and not just the
    // addresses in the table.
    VideoMemory[static_cast<std::size_t>(before2.TextMemoryStart)] = 'X';

    LogCapture log;
    t_InitWindow(1, 8, false, 320, 256, 0, 0, textFont(8, 8), true);
    const auto moves = log.lines("t_InitWindow: GraphicWindow #1 moving");

    // The text block lies directly under the image, so the span from TextMemoryStart to the
    // inclusive MemoryEnd covers both blocks of window 1.
    const std::int64_t freed = before1.MemoryEnd - before1.TextMemoryStart + 1;
    const t_Window after0 = entry(0);
    const t_Window after2 = entry(2);
    EXPECT_EQ(after0.MemoryStart, before0.MemoryStart);
    EXPECT_EQ(after2.MemoryStart, before2.MemoryStart + freed);
    EXPECT_EQ(after2.TextMemoryStart, before2.TextMemoryStart + freed);
    // The text block must stay attached to its image after the move, because the size to free is
    // taken from the pair.
    EXPECT_EQ(after2.TextMemoryEnd + 1, after2.MemoryStart);
    EXPECT_EQ(VideoMemory[static_cast<std::size_t>(after2.TextMemoryStart)], 'X');
    // Window 1 is allocated after the move, hence directly below window 2, where it previously lay
    // above it.
    EXPECT_EQ(entry(1).MemoryEnd + 1, after2.TextMemoryStart);
    // One line for the image and one for the text block of window 2. A line for window 0, which
    // lies above the gap, would make it more than two.
    ASSERT_EQ(moves.size(), 2u);
    auto range = [](std::int64_t start, std::int64_t end) { return t_HexText(start) + "..." + t_HexText(end); };
    EXPECT_EQ(moves[0], "t_InitWindow: GraphicWindow #1 moving graphic block for win #2$"
                            + range(before2.MemoryStart, before2.MemoryEnd) + " to"
                            + range(after2.MemoryStart, after2.MemoryEnd));
    // The text block's new range keeps its "$".
    EXPECT_EQ(moves[1], "t_InitWindow: GraphicWindow #1 moving text block for win #2$"
                            + range(before2.TextMemoryStart, before2.TextMemoryEnd) + " to$"
                            + range(after2.TextMemoryStart, after2.TextMemoryEnd));
}

TEST_F(WindowsTest, CompactionMovesTheHighestOfTwoLowerWindowsFirst)
{
    // Windows 1 and 2 (of different sizes) both lie below window 0; freeing window 0 moves both.
    // Moved lowest first, window 2 would overwrite window 1 before it had moved.
    t_InitWindow(0, 8, false, 320, 256, 0, 0, textFont(8, 8), true);
    t_InitWindow(1, 8, false, 256, 128, 0, 0, textFont(8, 8), true);
    // The image has 320 x 200 x 3 = 192,000 bytes, more than twice the 81,920 of window 0's image.
    // Its old and new ranges therefore overlap, and the move must cope with that too.
    t_InitWindow(2, 24, false, 320, 200, 0, 0, textFont(8, 8), true);
    const t_Window before0 = entry(0);
    const t_Window before1 = entry(1);
    const t_Window before2 = entry(2);
    // The test rests on this layout, 0 above 1 above 2. With another order, the moves below would
    // prove nothing.
    ASSERT_LT(before1.MemoryEnd, before0.TextMemoryStart);
    ASSERT_LT(before2.MemoryEnd, before1.TextMemoryStart);
    const std::int64_t low = before2.TextMemoryStart;
    const std::int64_t high = before1.MemoryEnd;
    // The a / 251 term keeps the pattern from repeating every 256 bytes, so a block that lands 256
    // bytes off is noticed as well.
    for (std::int64_t a = low; a <= high; ++a)
        VideoMemory[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a * 13 + a / 251);

    LogCapture log;
    t_InitWindow(0, 8, false, 320, 256, 0, 0, textFont(8, 8), true);
    const auto moves = log.lines("t_InitWindow: GraphicWindow #0 moving");

    const std::int64_t freed = before0.MemoryEnd - before0.TextMemoryStart + 1;
    EXPECT_EQ(entry(1).MemoryStart, before1.MemoryStart + freed);
    EXPECT_EQ(entry(1).TextMemoryStart, before1.TextMemoryStart + freed);
    EXPECT_EQ(entry(2).MemoryStart, before2.MemoryStart + freed);
    EXPECT_EQ(entry(2).TextMemoryStart, before2.TextMemoryStart + freed);
    // Wrong bytes are counted and checked once, as a check per byte could print a failure for each
    // of more than 200,000 addresses.
    std::int64_t damaged = 0;
    for (std::int64_t a = low; a <= high; ++a)
        damaged += VideoMemory[static_cast<std::size_t>(a + freed)] != static_cast<std::uint8_t>(a * 13 + a / 251);
    EXPECT_EQ(damaged, 0);
    // Window 1 goes first with image and then text, followed by window 2 in the same way: from the
    // highest block to the lowest, so that no block is written over before it has moved.
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_NE(moves[0].find("graphic block for win #1$"), std::string::npos) << moves[0];
    EXPECT_NE(moves[1].find("text block for win #1$"), std::string::npos) << moves[1];
    EXPECT_NE(moves[2].find("graphic block for win #2$"), std::string::npos) << moves[2];
    EXPECT_NE(moves[3].find("text block for win #2$"), std::string::npos) << moves[3];
}

// One call of t_InitWindow and its outcome. finalWidth and finalHeight are compared only if
// initialized is true; refused cases leave them at 0.
struct MessageCase {
    const char* name;
    std::int64_t depth;
    std::int64_t width;
    std::int64_t height;
    std::int64_t fontWidth; // 0: no font
    std::int64_t fontHeight;
    // Without the Start, End and allocation lines, in the order logged. An empty list demands that
    // the call has nothing to remark.
    std::vector<std::string> messages; // between Start and End (or the return)
    bool initialized;
    std::int64_t finalWidth;
    std::int64_t finalHeight;
    // GoogleTest finds this through the argument's type and prints the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

class InitWindowMessages : public WindowsTest, public ::testing::WithParamInterface<MessageCase> { };

TEST_P(InitWindowMessages, LogsAndAdjusts)
{
    const MessageCase& c = GetParam();
    LogCapture log;
    t_InitWindow(2, c.depth, false, c.width, c.height, 0, 0, c.fontWidth ? textFont(c.fontWidth, c.fontHeight) : emptyFont(), true);
    auto lines = log.lines("t_InitWindow:");
    // front() and the erase of the first line need at least one element.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "t_InitWindow: GraphicWindow #2 Start.");
    lines.erase(lines.begin());
    // The allocation line and the end line are checked by the start-up test.
    std::erase_if(lines, [](const std::string& l) {
        // Both parts are needed. The refusal "Displaying 8192 x 8192 pixel x 32 bit needs ..."
        // also contains " pixel x ", but not " bit = ", and has to stay in the list.
        return l.find(" pixel x ") != std::string::npos && l.find(" bit = ") != std::string::npos;
    });
    std::erase(lines, std::string("t_InitWindow: GraphicWindow #2 End."));
    EXPECT_EQ(lines, c.messages);
    const t_Window w = entry(2);
    EXPECT_EQ(w.Initialized, c.initialized);
    if (c.initialized) {
        EXPECT_EQ(w.Width, c.finalWidth);
        EXPECT_EQ(w.Height, c.finalHeight);
    } else {
        // A refusal must leave no part allocated, even if the image alone would fit. In
        // TextBelowZero it takes 4000 x 4000 = 16,000,000 of 16,777,216 bytes; the 777,216 left
        // cannot hold 2000 x 2000 x 2 = 8,000,000 bytes of text.
        EXPECT_EQ(HighMemory, 0xFFFFFF);
    }
    EXPECT_EQ(CurrentWindow.load(), 2);
}

// Prefix of the messages that name the window. The "Displaying ..." lines carry no window number
// and are written out in full.
const std::string P = "t_InitWindow: GraphicWindow #2";

// Unsuitable sizes are corrected with a message, not refused. At 4 bits the width 642 becomes 640
// and 643 becomes 644; at 1 bit 642 becomes 648, the next multiple of 8 and not the nearest. Sizes
// outside 32 to 8192 are replaced by 1280 for the width or 800 for the height, each on its own:
// 9000 x 100 becomes 1280 x 100. An unsupported depth or too little memory ends the call instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitWindowMessages,
    ::testing::Values(
        MessageCase { "Plain", 8, 640, 400, 0, 0, {}, true, 640, 400 },
        MessageCase { "FourBitWidth642", 4, 642, 100, 0, 0, { P + " width with 4 bit depth must be a multiple of 4." }, true, 640, 100 },
        MessageCase { "FourBitWidth643", 4, 643, 100, 0, 0, { P + " width with 4 bit depth must be a multiple of 4." }, true, 644, 100 },
        MessageCase { "OneBitWidth642", 1, 642, 100, 0, 0, { P + " width with 1 bit depth must be a multiple of 8." }, true, 648, 100 },
        MessageCase { "TooWide", 8, 9000, 100, 0, 0, { P + " cannot display 9000 horizontal pixel." }, true, 1280, 100 },
        MessageCase { "TooNarrow", 8, 31, 100, 0, 0, { P + " cannot display 31 horizontal pixel." }, true, 1280, 100 },
        MessageCase { "TooLow", 8, 100, 20, 0, 0, { P + " cannot display 20 vertical pixel." }, true, 100, 800 },
        MessageCase { "TooHigh", 8, 100, 8193, 0, 0, { P + " cannot display 8193 vertical pixel." }, true, 100, 800 },
        MessageCase { "Limits", 8, 8192, 32, 0, 0, {}, true, 8192, 32 },
        MessageCase { "DepthTwo", 2, 640, 400, 0, 0, { P + " unsupported 2 bit depth." }, false, 0, 0 },
        MessageCase { "GraphicTooLarge", 32, 8192, 8192, 0, 0,
                      { P + " has not enough graphic-video-memory (16319K available).",
                        "t_InitWindow: Displaying 8192 x 8192 pixel x 32 bit needs 262.144,00K video-memory." },
                      false, 0, 0 },
        MessageCase { "TextTooLarge", 8, 4000, 4000, 1, 1,
                      { P + " has not enough text-video-memory (16319K available).",
                        "t_InitWindow: Displaying 4000 x 4000 characters needs 31.250,00K text-video-memory." },
                      false, 0, 0 },
        // The text block fits the free amount but no longer fits below the graphic block.
        MessageCase { "TextBelowZero", 8, 4000, 4000, 2, 2,
                      { P + " has not enough text-video-memory (16319K available).",
                        "t_InitWindow: Displaying 2000 x 2000 characters needs 7.812,50K text-video-memory." },
                      false, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// Window 8 is turned away before anything else happens: the memory is not set up, and
// CurrentWindow stays at 255.
TEST_F(WindowsTest, NotAGraphicWindow)
{
    LogCapture log;
    t_InitWindow(8, 24, false, 640, 400, 0, 0, emptyFont(), true);
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "t_InitWindow: Window is not a graphic window." }));
    EXPECT_FALSE(MemoryInitStarted);
    EXPECT_EQ(CurrentWindow.load(), 255);
}

// The unsupported depth of 2 makes the first call fail, yet it has already claimed CurrentWindow.
// The later successes for windows 0 and 1 do not take it over.
TEST_F(WindowsTest, CurrentWindowNamesTheFirstWindowEvenWhenItFailed)
{
    t_InitWindow(3, 2, false, 640, 400, 0, 0, emptyFont(), true);
    EXPECT_EQ(CurrentWindow.load(), 3);
    startUpWindows();
    EXPECT_EQ(CurrentWindow.load(), 3);
}

// The toolkit objects are looked up after the allocation, so a missing one leaves the entry
// uninitialized without giving the memory back.
TEST_F(WindowsTest, MissingViewLeavesTheEntryUninitialisedWithItsMemory)
{
    auto* partial = new platform::RecordingBackend;
    partial->addWindow(0);
    platform::setBackend(partial);
    LogCapture log;
    t_InitWindow(4, 24, false, 640, 400, 0, 0, textFont(), true);
    const auto lines = log.lines("t_InitWindow:");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "t_InitWindow: GraphicWindow #4 could not be initialized, resource undefined.");
    EXPECT_EQ(lines.back(), "t_InitWindow: GraphicWindow #4 End.");
    const t_Window w = entry(4);
    EXPECT_FALSE(w.Initialized);
    EXPECT_TRUE(w.Font.Data.empty());
    // The image alone takes 640 x 400 x 3 = 768,000 bytes; the text block below it makes the
    // comparison a strict one.
    EXPECT_LT(HighMemory, 0xFFFFFF - 640 * 400 * 3);
}

TEST_F(WindowsTest, InvisibleTitleAndDerivedBorders)
{
    // Has to be set before t_InitWindow, which derives the borders given as -1 from the screen:
    // 1920 - 640 = 1280 and 1080 - 400 = 680.
    m_ui->setScreenSize({ 1920, 1080 });
    LogCapture log;
    t_InitWindow(2, 8, false, 640, 400, -1, -1, emptyFont(), false);
    const auto lines = log.lines("t_InitWindow:");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "t_InitWindow: GraphicWindow #2 title will be invisible."), lines.end());
    const t_Window w = entry(2);
    EXPECT_EQ(w.TitleHeight, 0);
    EXPECT_EQ(w.BorderWidth, 1280);
    EXPECT_EQ(w.BorderHeight, 680);
    EXPECT_FALSE(m_ui->window(2).titleVisible);
    EXPECT_EQ(m_ui->window(2).frame.height, 400 + 2 * 680);
}

TEST_F(WindowsTest, ClearingAThirtyTwoBitWindowMakesOpaqueBlack)
{
    t_InitWindow(5, 32, false, 64, 32, 0, 0, textFont(8, 8), true);
    const t_Window w = entry(5);
    // A pixel has four bytes with alpha first, so every fourth byte is 0xFF and the rest are 0.
    // ASSERT stops at the first wrong one of the 8192 bytes.
    for (std::int64_t a = w.MemoryStart; a < w.MemoryStart + 64 * 32 * 4; ++a)
        ASSERT_EQ(VideoMemory[static_cast<std::size_t>(a)], (a - w.MemoryStart) % 4 == 0 ? 0xFF : 0) << "at " << a;
    EXPECT_EQ(w.TextWidth, 8);
    EXPECT_EQ(w.TextHeight, 4);
}

// The title is the last part of the bundle path without ".app", in either case of letters.
// "-Grafik" is added for a window without text, but not if the path had no ".app": "kennenlernen"
// stays as it is.
TEST(WindowTitleRule, BundleNameWithoutApp)
{
    const struct {
        const char* bundle;
        bool text;
        const char* title;
    } cases[] = {
        { "/opt/Kennenlernen.app", true, "Kennenlernen" },
        { "/opt/Kennenlernen.APP", false, "Kennenlernen-Grafik" },
        { "/usr/lib/kennenlernen", false, "kennenlernen" },
    };
    for (const auto& c : cases) {
        auto* ui = new platform::RecordingBackend;
        ui->addAllWindows();
        platform::setBackend(ui);
        platform::setBundlePathForTesting(c.bundle);
        // A different title beforehand proves that t_InitWindow sets its own, rather than finding
        // the right one already there.
        t_WindowTitle(3, "old");
        // Re-initialising window 3 sets its title again by the rule.
        t_InitWindow(3, 8, false, 64, 64, 0, 0, c.text ? textFont(8, 8) : emptyFont(), true);
        // Titles are set without waiting, so this empty job lets the UI thread catch up before the
        // title is read.
        t_MainWait([] { });
        EXPECT_EQ(ui->window(3).title, c.title) << c.bundle;
    }
}

// Higher bits are dropped, so 0x1234567890 loses its 0x12, and -1 shows as its two's complement
// pattern.
TEST(HexText, EightUpperCaseDigitsOfTheLow32Bits)
{
    const struct {
        std::int64_t value;
        const char* text;
    } cases[] = { { 0, "00000000" }, { 0xD12000, "00D12000" }, { 0xABCDEF12, "ABCDEF12" },
                  { 0x1234567890, "34567890" }, { -1, "FFFFFFFF" } };
    for (const auto& c : cases)
        EXPECT_EQ(t_HexText(c.value), c.text) << c.value;
}

TEST(FormatNumber, CommaGroupingFillAndCutFraction)
{
    // The width covers only the part before the comma, including sign and grouping points:
    // "-1.234" has 6 characters, so a width of 8 adds two fill characters, and ",5" follows on
    // top. Further decimals are cut. 1e21 is beyond the range of a 64-bit integer, so the digits
    // cannot be obtained through one.
    const struct {
        std::int64_t fill;
        std::int64_t width;
        std::int64_t decimals;
        bool grouping;
        double value;
        const char* text;
    } cases[] = {
        { ' ', 1, 2, true, 3072000.0 / 1024, "3.000,00" },
        { ' ', 1, 2, true, 4000.0 / 1024, "3,90" }, // cut, not rounded: 3,90625
        { ' ', 1, 2, true, 128000.0 / 1024, "125,00" },
        { ' ', 1, 2, true, 1234567.891, "1.234.567,89" },
        { ' ', 1, 2, false, 1234567.891, "1234567,89" },
        { '*', 8, 1, true, -1234.5, "**-1.234,5" },
        { ' ', 6, 0, false, 42.0, "    42" },
        { ' ', 1, -3, false, 2.5, "2,5" },   // negative: trailing zeros dropped
        { ' ', 1, -3, false, 7.0, "7" },
        { ' ', 1, 2, true, 1e21, "1.000.000.000.000.000.000.000,00" },
        { ' ', 1, 3, false, 1.5e-7, "0,000" },
        { ' ', 1, 9, false, 1.5e-7, "0,000000150" },
        { ' ', 1, 2, true, -0.0, "-0,00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_FormatNumber(c.fill, c.width, c.decimals, c.grouping, c.value), c.text) << c.value;
    // Values that are no number come back as their text.
    const std::string infinity = t_FormatNumber(' ', 10, 2, true, std::numeric_limits<double>::infinity());
    // Compared with t_RealToText instead of a fixed string: the two functions have to agree on the
    // text, and width and grouping play no part.
    EXPECT_EQ(infinity, t_RealToText(std::numeric_limits<double>::infinity()));
}
