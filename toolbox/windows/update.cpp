#include "toolbox/windows/update.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/windows/changes.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/window.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr std::int64_t kDefaultRate = 30;
// How long the loop waits for a writer to finish what it is writing before it shows a part.
constexpr std::int64_t kSettleMilliseconds = 2;
// How often the loop looks for bytes written into graphic memory without a note of the change:
// twice a second shows them within a second, and a look at window 0 costs about a third of a
// millisecond.
constexpr std::int64_t kLookMilliseconds = 500;

// Set from the moment t_InitWindow starts the loop until the loop ends, so two quick initialisations
// do not start two loops before the first has raised AutoUpdateRunning.
std::atomic<bool> loopStarting { false };

std::int64_t nowMilliseconds()
{
    return static_cast<std::int64_t>(platform::absoluteTime() * 1000.0);
}

std::string windowLabel(std::uint8_t n)
{
    return "Window #" + std::to_string(n);
}

} // namespace

void startAutoUpdate()
{
    if (!AutoUpdateRunning && !loopStarting.exchange(true))
        t_CallAsync(t_WindowAutoUpdateProcess);
}

void t_WindowAutoUpdateProcess()
{
    t_Log("t_WindowAutoUpdateProcess", "Start.");
    if (t_ThreadNumber() > 2)
        platform::setThreadName("t_WindowAutoUpdate");
    AutoUpdateRunning = true;
    std::int64_t lastLook = nowMilliseconds();
    while (MemoryInitDone && AutoUpdateRunning) {
        if (nowMilliseconds() - lastLook >= kLookMilliseconds) {
            findUnnotedWrites();
            lastLook = nowMilliseconds();
        }
        // Taken before the pass, so that a change made during it wakes the wait below at once.
        const std::uint64_t seen = changeGeneration();
        // Whether any window is served at all: without one the loop has nothing to look for.
        bool serving = false;
        // A changed window held back by its rate: the loop sleeps until the earliest is due, since
        // further changes cannot make it due sooner.
        std::int64_t untilDue = -1;
        // A changed window held by its view or without one is looked at again after 1 ms.
        bool retrySoon = false;
        bool settled = false;
        for (std::uint8_t n = 0; n < kGraphicWindowCount; ++n) {
            {
                ScreenLock lock(screenMutex());
                const t_Window& entry = WindowTable[n];
                if (!entry.Initialized || !entry.AutoUpdate)
                    continue;
                serving = true;
                if (!windowChanged(n))
                    continue;
                if (!entry.VerticalBlank) {
                    retrySoon = true;
                    continue;
                }
                // A rate of 0 or below counts as the default rather than dividing by it.
                const std::int64_t rate = entry.RefreshRate > 0 ? entry.RefreshRate : kDefaultRate;
                const std::int64_t interval = 1000 / rate;
                const std::int64_t waited = nowMilliseconds() - entry.UpdateStarted;
                if (waited < interval) {
                    const std::int64_t due = interval - waited;
                    untilDue = untilDue < 0 ? due : std::min(untilDue, due);
                    continue;
                }
            }
            if (!settled) {
                // The writer is usually a few microseconds from done (a key's echo is the cursor
                // taken away, the letter and the cursor again): shown in one piece, not the first
                // part now and the rest a refresh later.
                waitForSettledOutput(kSettleMilliseconds);
                settled = true;
            }
            const std::int64_t started = nowMilliseconds();
            // One trip to the UI thread: whether the view is there, and if so the change for it. The
            // change is taken there, so that a whole paint of the view that got there first (the
            // window being shown) has shown it and forgotten it, and it is not painted whole again.
            enum class Shown { Nothing, Marked, NoView };
            const Shown shown = t_MainResult([n] {
                if (!platform::backend().viewExists(n))
                    return Shown::NoView;
                const std::optional<platform::ImageRect> changed = takeWindowChange(n);
                if (!changed)
                    return Shown::Nothing;
                platform::backend().markViewRectForDisplay(n, *changed);
                return Shown::Marked;
            });
            if (shown == Shown::Marked) {
                ScreenLock lock(screenMutex());
                WindowTable[n].UpdateStarted = started;
            } else if (shown == Shown::NoView) {
                t_Log("t_WindowAutoUpdateProcess", windowLabel(n) + " view is nil, resource undefined.");
                retrySoon = true;
            }
        }
        if (retrySoon)
            waitForChange(seen, untilDue < 0 ? 1 : std::min<std::int64_t>(untilDue, 1));
        else if (untilDue > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(untilDue));
        else if (untilDue < 0) // nothing to show: sleep until something changes or it is time to look
            waitForChange(seen, serving ? std::max<std::int64_t>(1, lastLook + kLookMilliseconds - nowMilliseconds()) : -1);
    }
    AutoUpdateRunning = false;
    loopStarting = false;
    t_Log("t_WindowAutoUpdateProcess", "End.");
}

void t_WindowUpdate(std::uint8_t n, bool deferred)
{
    if (!MemoryInitDone)
        return;
    if (n >= kGraphicWindowCount) {
        t_Log("t_WindowUpdate", "Window is not a graphic window.");
        return;
    }
    if (t_GetView(n) == kAbsent) {
        t_Log("t_WindowUpdate", windowLabel(n) + " view is nil, resource undefined.");
        return;
    }
    t_MainWait([n, deferred] {
        if (deferred)
            platform::backend().markViewForDisplay(n);
        else
            platform::backend().displayViewNow(n);
    });
}
