/*
 * Turns a mouse press in a graphic view into a queued event and a run of the program's handler.
 * viewMouseDown filters the press and passes it to t_MouseEventHandler, which works out the image
 * position under the screen lock, appends to MouseEventQueue and then starts ProgramMouseHandler.
 * That start happens even when no event was queued, so a handler can't take its call as proof of a
 * new click.
 */
#include "toolbox/input/mouse.h"

#include "toolbox/events/events.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/windows/placement.h"
#include "toolbox/windows/window.h"

#include <algorithm>
#include <cmath>
#include <string>

t_Hook ProgramMouseHandler { [] { } };

namespace {

// Truncates toward zero; positions far outside any window (or not numbers) must not overflow.
std::int64_t truncated(double value)
{
    // NaN and infinities give 0, not the limit; casting them to an integer would be undefined.
    if (!std::isfinite(value))
        return 0;
    // Below 2^53, so whole numbers up to it are exact in a double and fit std::int64_t.
    constexpr double limit = 9.0e15;
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -limit, limit)));
}

} // namespace

void viewMouseDown(std::uint8_t window, const platform::MousePress& press, bool right)
{
    if (!viewTakesEvents("viewMouseDown", window))
        return;
    platform::MousePress click = press;
    // t_MouseEventHandler looks at this flag only when press.buttons is 0.
    click.rightButton = right;
    t_MouseEventHandler(window, click, press.x, press.y);
}

void t_MouseEventHandler(std::uint8_t window, const platform::MousePress& press, double x, double y)
{
    std::int64_t clickX = -3;
    std::int64_t clickY = -3;
    std::string label;
    if (window >= kGraphicWindowCount) {
        t_Log("t_MouseEventHandler", "Unknown window, AbsX = " + std::to_string(truncated(x))
                                         + ", AbsY = " + std::to_string(truncated(y)));
    } else {
        t_Event event;
        bool initialized = false;
        {
            ScreenLock lock(screenMutex());
            if (MemoryInitDone && window < WindowTable.size() && WindowTable[window].Initialized) {
                const t_Window& entry = WindowTable[window];
                initialized = true;
                event.WindowX = truncated(x);
                event.WindowY = truncated(y);
                clickX = event.WindowX - entry.BorderWidth;
                if (clickX < 0)
                    clickX = -1;
                else if (clickX >= entry.Width)
                    clickX = -2;
                // Flips y so that rows count down from the image's top: with border 10 and height
                // 200, y = 210 gives 0 and y = 211 gives -1.
                clickY = entry.BorderHeight + entry.Height - event.WindowY;
                if (clickY < 0)
                    clickY = -1;
                else if (clickY >= entry.Height)
                    clickY = -2;
            }
        }
        if (initialized) {
            event.Kind = 2;
            // A nonzero button field wins, cut to its low 16 bits; otherwise 2 stands for right
            // and 1 for left.
            event.Index = press.buttons != 0 ? static_cast<std::int64_t>(press.buttons & 0xFFFF)
                                             : (press.rightButton ? 2 : 1);
            event.ClickX = clickX;
            event.ClickY = clickY;
            setModifiers(event, press.modifierFlags);
            event.Window = window;
            event.Time = t_EventTime();
            MouseEventQueue.append(event);
            label = "Graphic #" + std::to_string(window);
        } else {
            t_Log("t_MouseEventHandler", "Window #" + std::to_string(window) + " not initialized.");
        }
    }
    t_Log("t_MouseEventHandler",
          label + " window, X = " + std::to_string(clickX) + ", Y = " + std::to_string(clickY));
    MouseEventQueue.recompute();
    // Started after the append, so the handler can already find the click in the queue.
    t_CallAsync([] {
        if (t_ThreadNumber() >= 3)
            platform::setThreadName("t_EventMouse");
        ProgramMouseHandler();
    });
    t_Log("t_MouseEventHandler", "Calling program mouse handler asynchronously.");
}

void t_MouseEventPostCloseBoxClick(std::uint8_t window)
{
    t_WindowVisible(window, false);
    t_Log("t_MouseEventPostCloseBoxClick", "Window = " + std::to_string(window));
}
