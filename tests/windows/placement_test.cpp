// Window placement, size, title, visibility and border colour on the recording backend.
#include "windows_fixture.h"

#include "toolbox/runtime/threads.h"
#include "toolbox/windows/palette.h"
#include "toolbox/windows/placement.h"

#include <algorithm>

using namespace windowstest;

namespace {

std::int64_t count(const std::vector<std::string>& calls, const std::string& call)
{
    // Whole entries are compared, so "setWindowFrame 4" does not count a call for another window
    // whose text merely begins alike.
    return std::count(calls.begin(), calls.end(), call);
}

} // namespace

// For an initialized graphic window the text and image sizes come from its table entry, while
// position and screen size come from the toolkit.
TEST_F(WindowsTest, WindowPosOfAGraphicWindowReadsTheTable)
{
    m_ui->setScreenSize({ 1920, 1200 });
    startUpWindows();
    // The frame is set on the UI thread, and t_MainWait returns after that, so the queries below
    // see it.
    t_MainWait([] { platform::backend().setWindowFrame(0, { 100, 50, 1312, 832 + kTitleBar }); });
    // Sizes grow from the image (1280, 800) to image plus borders (1312, 832) and then the title
    // bar. Selector 20 gives the toolkit's y, counted from the bottom; 14 converts it to the
    // distance from the top of the screen. Unknown selectors give 0 without a log line.
    const struct {
        std::int64_t selector;
        std::int64_t value;
    } cases[] = {
        { 0, 1 }, { 1, 1 }, { 2, 80 }, { 3, 25 }, { 4, 80 }, { 5, 25 }, { 6, 80 }, { 7, 25 },
        { 8, 1280 }, { 9, 800 }, { 10, 1312 }, { 11, 832 }, { 12, 832 + kTitleBar },
        { 13, 100 }, { 14, 1200 - 50 - (832 + kTitleBar) }, { 15, 1920 }, { 16, 1200 },
        { 17, kTitleBar }, { 18, 16 }, { 19, 16 }, { 20, 50 }, { 21, 0 }, { -1, 0 },
    };
    LogCapture log;
    for (const auto& c : cases)
        EXPECT_EQ(t_WindowPos(0, c.selector), c.value) << "selector " << c.selector;
    EXPECT_TRUE(log.lines("t_WindowPos").empty());
    // A window without text memory answers its defaults of -1.
    EXPECT_EQ(t_WindowPos(1, 6), -1);
    EXPECT_EQ(t_WindowPos(1, 10), 672);
}

TEST_F(WindowsTest, WindowPosOfToolkitWindowsReadsTheFrame)
{
    m_ui->setScreenSize({ 1600, 900 });
    t_MainWait([] { platform::backend().setWindowFrame(11, { 10.7, 20.9, 500.5, 400.2 }); });
    // Each frame value is cut to an integer before any arithmetic. Selector 14 gives 900 - 20 -
    // 400 = 480, whereas 900 - 20.9 - 400.2 would end at 478. Selectors 2 and 3 are one less than
    // the size.
    const struct {
        std::int64_t selector;
        std::int64_t value;
    } cases[] = {
        { 0, 0 }, { 1, 0 }, { 2, 499 }, { 3, 399 }, { 4, 500 }, { 5, 400 }, { 6, 500 }, { 7, 400 },
        { 8, 500 }, { 9, 400 - kTitleBar }, { 10, 500 }, { 11, 400 - kTitleBar }, { 12, 400 },
        { 13, 10 }, { 14, 900 - 20 - 400 }, { 15, 1600 }, { 16, 900 }, { 17, kTitleBar },
        { 18, 0 }, { 19, 0 }, { 20, 20 }, { 21, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_WindowPos(11, c.selector), c.value) << "selector " << c.selector;

    // Before the memory exists a graphic window answers like these, but 0 for its text geometry.
    t_MainWait([] { platform::backend().setWindowFrame(2, { 0, 0, 300, 200 }); });
    // Here the text geometry is 0, not the -1 of a table entry without text memory, because no
    // table has been created yet.
    EXPECT_EQ(t_WindowPos(2, 4), 0);
    EXPECT_EQ(t_WindowPos(2, 8), 300);
    EXPECT_EQ(t_WindowPos(2, 9), 200 - kTitleBar);
    // A mere query must not trigger the creation of the video memory.
    EXPECT_FALSE(MemoryInitStarted);
}

TEST_F(WindowsTest, OperationsOnAMissingWindowLogAndDoNothing)
{
    auto* partial = new platform::RecordingBackend;
    platform::setBackend(partial);
    LogCapture log;
    EXPECT_EQ(t_WindowPos(12, 8), 0);
    t_WindowCenter(3);
    t_WindowFront(13);
    t_WindowSize(11, 0, 0, 10, 10);
    t_WindowTitle(2, "x");
    t_WindowTitleVisible(0, false);
    t_WindowVisible(12, true);
    EXPECT_EQ(log.lines(), (std::vector<std::string> {
                               "t_WindowPos: Window does not exist.",
                               "t_WindowCenter: Window does not exist.",
                               "t_WindowFront: Window does not exist.",
                               "t_WindowSize: Window does not exist.",
                               "t_WindowTitle: Window does not exist.",
                               "t_WindowTitleVisible: Window does not exist.",
                               "t_WindowVisible: Window does not exist.",
                           }));
    // The calls must stop before reaching the toolkit, not just log.
    EXPECT_TRUE(partial->log().empty());
}

TEST_F(WindowsTest, WindowSizeKeepsOrReplacesTheFrame)
{
    startUpWindows();
    // -1 for the size takes the window's own image size, and -1 for the position, as in the next
    // call, keeps the current one.
    t_WindowSize(1, 40, 30, -1, -1);
    const auto before = m_ui->window(1).frame;
    EXPECT_EQ(before.x, 40);
    EXPECT_EQ(before.y, 30);
    t_WindowSize(1, -1, -1, -1, -1);
    const auto after = m_ui->window(1).frame;
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, 640 + 32);
    EXPECT_EQ(after.height, 400 + 32 + kTitleBar);

    // Without a title bar the frame has no room for one.
    t_WindowTitleVisible(1, false);
    EXPECT_EQ(entry(1).TitleHeight, 0);
    EXPECT_FALSE(m_ui->window(1).titleVisible);
    t_WindowSize(1, -1, -1, 320, 200);
    const auto small = m_ui->window(1).frame;
    // TitleHeight is 0 now, so just the two borders of 16 are added: 200 + 32.
    EXPECT_EQ(small.height, 200 + 32);
    EXPECT_EQ(small.width, 320 + 32);
    const auto view = m_ui->window(1).viewFrame;
    EXPECT_EQ(view.x, 16);
    EXPECT_EQ(view.y, 16);
    EXPECT_EQ(view.width, 320);
    EXPECT_EQ(view.height, 200);
    t_WindowTitleVisible(1, true);
    EXPECT_EQ(entry(1).TitleHeight, kTitleBar);
}

TEST_F(WindowsTest, WindowSizeOfUninitialisedAndAuxiliaryWindows)
{
    t_InitMemory();
    LogCapture log;
    t_WindowSize(4, 0, 0, 100, 100);
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "t_WindowSize: Window #4 not initialized." }));
    // The refusal comes before any toolkit call, so the frame is not touched.
    EXPECT_EQ(count(m_ui->log(), "setWindowFrame 4"), 0);

    // A 1 x 1 scroll view shows what t_WindowSize changes: its origin stays at 10, while its size
    // is derived from the new window size, 600 - 40 = 560 and 377 - 77 = 300.
    t_MainWait([] { platform::backend().setScrollViewFrame(9, { 10, 10, 1, 1 }); });
    t_WindowSize(9, 5, 6, 600, 377);
    const auto printer = m_ui->window(9);
    EXPECT_EQ(printer.frame.x, 5);
    EXPECT_EQ(printer.frame.y, 6);
    EXPECT_EQ(printer.frame.width, 600);
    EXPECT_EQ(printer.frame.height, 377 + kTitleBar);
    EXPECT_EQ(printer.scrollViewFrame.x, 10);
    EXPECT_EQ(printer.scrollViewFrame.width, 560);
    EXPECT_EQ(printer.scrollViewFrame.height, 300);
    EXPECT_FALSE(printer.visible); // a hidden window is not brought forward

    t_WindowSize(12, 1, 2, 300, 200);
    EXPECT_EQ(m_ui->window(12).frame.height, 200 + kTitleBar);
}

TEST_F(WindowsTest, VisibilityOfGraphicAndAuxiliaryWindows)
{
    startUpWindows();
    {
        // The UI thread uses the table as well, so the entry is written under the screen lock. The
        // inner block releases it before the calls below.
        ScreenLock lock(screenMutex());
        WindowTable[0].UpdateDuration = 1234;
    }
    // A graphic window is shown or hidden when the call returns, and in front and the key window
    // when t_WindowFront returns (each time: the UI thread is a thread of its own).
    for (int i = 0; i < 20; ++i) {
        t_WindowVisible(0, true);
        ASSERT_TRUE(m_ui->window(0).visible) << i;
        EXPECT_TRUE(entry(0).Visible);
        // Showing leaves UpdateDuration alone, so the 1234 survives the first pass. Hiding resets
        // it, so later passes start from 0.
        EXPECT_EQ(entry(0).UpdateDuration, i == 0 ? 1234 : 0);
        t_WindowVisible(0, false);
        ASSERT_FALSE(m_ui->window(0).visible) << i;
        EXPECT_FALSE(entry(0).Visible);
        EXPECT_EQ(entry(0).UpdateDuration, 0);
        const int fronted = m_ui->window(0).fronted;
        t_WindowFront(0);
        EXPECT_TRUE(entry(0).Visible);
        ASSERT_TRUE(m_ui->window(0).visible) << i;
        // "At least", because the queued key window step may already have run by now and counted a
        // second time.
        EXPECT_GE(m_ui->window(0).fronted, fronted + 1) << i; // shown in front
        // The key window follows without waiting; a waiting call comes after it.
        t_MainWait([] {});
        EXPECT_EQ(m_ui->window(0).fronted, fronted + 2) << i;
        EXPECT_EQ(count(m_ui->log(), "makeKeyWindow 0"), i + 1);
        // Hides the window again so that the next pass starts from the same state.
        t_WindowVisible(0, false);
    }

    // The pasteboard window shows the clipboard's text, or nothing.
    m_ui->setClipboardText("Hallo Welt");
    t_WindowVisible(8, true);
    EXPECT_TRUE(m_ui->window(8).visible);
    EXPECT_EQ(m_ui->window(8).text, "Hallo Welt");
    EXPECT_GE(m_ui->window(8).textViewDisplays, 1);
    // An empty clipboard must also clear the text left from the previous display.
    m_ui->setClipboardText("");
    t_WindowVisible(8, true);
    EXPECT_EQ(m_ui->window(8).text, "");
    t_WindowVisible(8, false);
    EXPECT_FALSE(m_ui->window(8).visible);
}

// The windows 8 to 10 have messages of their own instead of the general "Window does not exist",
// and hiding a missing one beeps just like showing it.
TEST_F(WindowsTest, MissingAuxiliaryWindowsLogTheirOwnLineAndBeep)
{
    auto* partial = new platform::RecordingBackend;
    platform::setBackend(partial);
    LogCapture log;
    t_WindowVisible(8, true);
    t_WindowVisible(9, true);
    t_WindowVisible(10, false);
    EXPECT_EQ(log.lines(), (std::vector<std::string> {
                               "t_WindowVisible: Pasteboard window is nil, resource undefined.",
                               "t_WindowVisible: Virtual printer window is nil, resource undefined.",
                               "t_WindowVisible: System console window is nil, resource undefined.",
                           }));
    EXPECT_EQ(partial->systemBeeps(), 3); // no beep sound: the alert beep each time
}

TEST_F(WindowsTest, TitleFromABackgroundThreadArrivesLater)
{
    t_WindowTitle(11, "Einstellungen");
    t_MainWait([] { });
    EXPECT_EQ(m_ui->window(11).title, "Einstellungen");
    // On the UI thread the title is set at once.
    std::string seen;
    // Capturing by reference is possible because t_MainWait does not return before the lambda has
    // finished. The title is read inside the same job, so a merely queued change would not be
    // seen.
    t_MainWait([&] {
        t_WindowTitle(12, "Hauptfenster");
        seen = m_ui->window(12).title;
    });
    EXPECT_EQ(seen, "Hauptfenster");
    t_WindowCenter(12);
    // Read without waiting for the UI thread: unlike the title, centring must be done when the
    // call returns.
    EXPECT_EQ(m_ui->window(12).centred, 1);
}

TEST_F(WindowsTest, ColorBorderSetsEntryAndBackground)
{
    startUpWindows();
    // Indexes above 15 are accepted: 29 gives yellow and does not fall back to black.
    const struct {
        std::int64_t index;
        t_RGBColor colour;
    } cases[] = {
        { 1, { 255, 0xFF, 0, 0 } }, { 16, { 255, 0, 0, 0 } }, { 29, { 255, 0xFF, 0xFF, 0 } },
        { 10, { 255, 0xA8, 0xA8, 0xA8 } },
    };
    for (const auto& c : cases) {
        t_ColorBorder(1, c.index);
        EXPECT_EQ(entry(1).RGBColorBorder, c.colour) << c.index;
        // Background and table entry have to agree as soon as t_ColorBorder returns; there is no
        // wait in between.
        EXPECT_EQ(m_ui->window(1).background, (std::array<std::uint8_t, 3> { c.colour.Red, c.colour.Green, c.colour.Blue }));
    }
    LogCapture log;
    t_ColorBorder(6, 1);
    t_ColorBorder(8, 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "t_ColorBorder: Window #6 not initialized.",
                                                      "t_ColorBorder: Window is not a graphic window." }));
}

TEST(Palette, ColoursAndOutOfRange)
{
    EXPECT_EQ(t_PaletteColor(0), (t_RGBColor { 255, 0, 0, 0 }));
    EXPECT_EQ(t_PaletteColor(5), (t_RGBColor { 255, 0x54, 0x54, 0x54 }));
    EXPECT_EQ(t_PaletteColor(8), (t_RGBColor { 255, 0x80, 0x40, 0x00 }));
    EXPECT_EQ(t_PaletteColor(12), (t_RGBColor { 255, 0x00, 0xFF, 0x00 }));
    EXPECT_EQ(t_PaletteColor(15), (t_RGBColor { 255, 0xFF, 0xFF, 0xFF }));
    // Indexes on either side of 0 to 15 give opaque black, the same as entry 0, instead of reading
    // past the tables.
    EXPECT_EQ(t_PaletteColor(16), (t_RGBColor { 255, 0, 0, 0 }));
    EXPECT_EQ(t_PaletteColor(-1), (t_RGBColor { 255, 0, 0, 0 }));
    // The four greys.
    for (const int i : { 0, 5, 10, 15 })
        EXPECT_TRUE(PaletteRed[i] == PaletteGreen[i] && PaletteGreen[i] == PaletteBlue[i]) << i;
}
