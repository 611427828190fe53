/*
 * Sends mouse presses at known positions and checks the events, log lines and handler calls they
 * cause. A press enters through viewMouseDown, which turns away uninitialised and ignoring
 * windows, and goes on to t_MouseEventHandler, which queues an event in MouseEventQueue and starts
 * ProgramMouseHandler on another thread. One test calls t_MouseEventHandler directly to reach
 * failures that the view would hold back. Queue and flags can be checked at once, the handler's
 * counter has to be waited for.
 */
#include "input_fixture.h"

#include "toolbox/input/mouse.h"
#include "toolbox/input/view_client.h"

#include <atomic>

using namespace inputtest;

namespace {

// Window 0: a 160 x 32 image inside a 16-pixel border, so the view is 192 x 64 points.
void openBorderedWindow()
{
    backend();
    t_InitWindow(0, 24, false, 160, 32, 16, 16, squareFont(), true);
}

// Positions are points in the view with y counted upwards from its bottom edge, so the top of the
// image has the larger y.
platform::MousePress pressAt(double x, double y, bool right = false, std::uint64_t flags = 0)
{
    platform::MousePress press;
    press.x = x;
    press.y = y;
    press.rightButton = right;
    // A bit mask: 1 is the left button, 2 the right one.
    press.buttons = right ? 2 : 1;
    press.modifierFlags = flags;
    return press;
}

// Never set back to zero here, so the exact counts below need a process in which no earlier test
// has raised it.
std::atomic<int> handlerCalls { 0 };
std::atomic<bool> handlerNamed { false };

void installCountingHandler()
{
    ProgramMouseHandler = [] {
        // Set before the count is raised, so whoever sees the new count also sees this result.
        handlerNamed = platform::threadName() == "t_EventMouse";
        ++handlerCalls;
    };
}

} // namespace

TEST(MouseClick, ImagePositionsAndBorders)
{
    // The image's top row starts at y = 64 - 16 = 48, so ClickX = x - 16 and ClickY = 48 - y after
    // both are truncated: (175, 17) gives (159, 31). Off the image an axis gets a marker instead,
    // -1 for left or top and -2 for right or bottom, while the other axis keeps its position. x =
    // 176 is the first column past the image, because 176 - 16 = 160.
    const struct {
        const char* where;
        double x, y;
        std::int64_t clickX, clickY;
    } cases[] = {
        { "top-left image pixel", 16, 48, 0, 0 },
        { "bottom-right image pixel", 175, 17, 159, 31 },
        { "fraction truncated", 20.9, 40.7, 4, 8 },
        { "left border", 5, 40, -1, 8 },
        { "right border", 176, 40, -2, 8 },
        { "top border", 20, 60, 4, -1 },
        { "bottom border", 20, 5, 4, -2 },
    };
    openBorderedWindow();
    for (const auto& c : cases) {
        // Emptied for each case, so that the size of 1 speaks for this press alone.
        MouseEventQueue.clear();
        viewMouseDown(0, pressAt(c.x, c.y), false);
        ASSERT_EQ(MouseEventQueue.size(), 1u) << c.where;
        const t_Event e = *MouseEventQueue.newest();
        EXPECT_EQ(e.ClickX, c.clickX) << c.where;
        EXPECT_EQ(e.ClickY, c.clickY) << c.where;
        // The window position keeps the border and the upward y; it is the press with its fraction
        // cut off.
        EXPECT_EQ(e.WindowX, static_cast<std::int64_t>(c.x)) << c.where;
        EXPECT_EQ(e.WindowY, static_cast<std::int64_t>(c.y)) << c.where;
        EXPECT_EQ(e.Kind, 2);
        EXPECT_EQ(e.Window, 0);
        EXPECT_TRUE(MouseEventPending);
    }
    EXPECT_TRUE(KeyEventQueue.empty()); // clicks have their own queue
}

TEST(MouseClick, RightButtonAndModifiers)
{
    openBorderedWindow();
    viewMouseDown(0, pressAt(16, 48), false);
    viewMouseDown(0, pressAt(16, 48, true, (1u << 23) | (1u << 17)), true);
    const std::vector<t_Event> events = MouseEventQueue.events();
    ASSERT_EQ(events.size(), 2u);
    // For clicks, Index holds the button: 1 left, 2 right.
    EXPECT_EQ(events[0].Index, 1);
    EXPECT_EQ(events[1].Index, 2);
    EXPECT_TRUE(events[1].FnPressed);
    EXPECT_TRUE(events[1].ShiftPressed);
    // The flags moved down by 16 bits: 1 << 23 becomes 0x80 and 1 << 17 becomes 0x02.
    EXPECT_EQ(events[1].Mods, 0x82);
    // Holding Fn is a modifier and must not make the click look like a function or cursor key.
    EXPECT_FALSE(events[1].FunctionKeyPressed);
    EXPECT_FALSE(events[1].CursorKeyPressed);
    EXPECT_EQ(events[0].ClickX, events[1].ClickX);
    EXPECT_EQ(events[0].ClickY, events[1].ClickY);
}

TEST(MouseClick, LogsAndStartsTheProgramHandlerOnItsOwnThread)
{
    openBorderedWindow();
    installCountingHandler();
    LogCapture log;
    // Logged as image position: 26 - 16 = 10 and 48 - 28 = 20.
    viewMouseDown(0, pressAt(26, 28), false);
    ASSERT_TRUE(eventually([] { return handlerCalls == 1; }));
    EXPECT_TRUE(handlerNamed);
    EXPECT_EQ(log.lines("t_MouseEventHandler"), (std::vector<std::string> {
                               "t_MouseEventHandler: Graphic #0 window, X = 10, Y = 20",
                               "t_MouseEventHandler: Calling program mouse handler asynchronously.",
                           }));
}

TEST(MouseClick, FailuresQueueNothingButStillCallTheHandler)
{
    openBorderedWindow();
    installCountingHandler();
    LogCapture log;
    // Called past the view's checks: 9 is no graphic window and 5 was never initialised. No image
    // position is worked out for either, so both log -3 for X and Y. The raw position is cut
    // towards zero, 3.7 to 3 and -4.2 to -4.
    t_MouseEventHandler(9, pressAt(3.7, -4.2), 3.7, -4.2);
    t_MouseEventHandler(5, pressAt(1, 1), 1, 1);
    ASSERT_TRUE(eventually([] { return handlerCalls == 2; }));
    EXPECT_TRUE(MouseEventQueue.empty());
    EXPECT_FALSE(MouseEventPending);
    EXPECT_EQ(log.lines("t_MouseEventHandler"), (std::vector<std::string> {
                               "t_MouseEventHandler: Unknown window, AbsX = 3, AbsY = -4",
                               "t_MouseEventHandler:  window, X = -3, Y = -3",
                               "t_MouseEventHandler: Calling program mouse handler asynchronously.",
                               "t_MouseEventHandler: Window #5 not initialized.",
                               "t_MouseEventHandler:  window, X = -3, Y = -3",
                               "t_MouseEventHandler: Calling program mouse handler asynchronously.",
                           }));
}

TEST(MouseClick, ViewGatesUninitialisedAndIgnoringWindows)
{
    openBorderedWindow();
    installCountingHandler();
    {
        LogCapture log;
        viewMouseDown(4, pressAt(1, 1), false);
        EXPECT_EQ(log.lines("viewMouseDown"), std::vector<std::string> { "viewMouseDown: Graphic window (4) not initialized." });
    }
    {
        // WindowTable is shared with other threads and is changed under this lock, which ends with
        // the block, before the next press is delivered.
        ScreenLock lock(screenMutex());
        WindowTable[0].IgnoreEvents = true;
    }
    // A second capture, so the line logged for window 4 does not count. An ignoring window is
    // passed over without any log line.
    LogCapture log;
    viewMouseDown(0, pressAt(16, 48), false);
    EXPECT_TRUE(log.lines("viewMouseDown").empty());
    EXPECT_TRUE(log.lines("t_MouseEventHandler").empty());
    EXPECT_TRUE(MouseEventQueue.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a handler would have been started by now
    EXPECT_EQ(handlerCalls, 0);
}

TEST(MouseClick, ViewClientDeliversClicksAndKeys)
{
    openBorderedWindow();
    const platform::ViewClient client = t_ViewClient();
    client.mouseDown(0, pressAt(16, 48, true));
    client.keyDown(0, key(0, U"a"));
    client.keyDown(9, key(0, U"b")); // not a view
    ASSERT_EQ(MouseEventQueue.size(), 1u);
    EXPECT_EQ(MouseEventQueue.newest()->Index, 2);
    // The key sent to 9 must be dropped, leaving the one sent to view 0.
    EXPECT_EQ(queuedValues(), std::vector<std::int64_t> { 'a' });
    EXPECT_TRUE(static_cast<bool>(client.image));
}

TEST(CloseBox, HidesTheWindowAndKeepsItsText)
{
    openBorderedWindow();
    backend().setTextViewText(9, "Druckzeile");
    backend().setWindowVisible(9, true);
    LogCapture log;
    // Closing hides the window without emptying it, so its text is there when it is shown again.
    t_MouseEventPostCloseBoxClick(9);
    EXPECT_EQ(log.lines("t_MouseEventPostCloseBoxClick"), std::vector<std::string> { "t_MouseEventPostCloseBoxClick: Window = 9" });
    EXPECT_FALSE(backend().window(9).visible);
    EXPECT_EQ(backend().textViewText(9), "Druckzeile");
}
