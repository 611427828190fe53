#include "toolbox/windows/update.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/window.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr std::int64_t kDefaultRate = 30;
// Longest nap while no window wants a refresh soon, so that a window initialised meanwhile joins quickly.
constexpr std::int64_t kLongestNap = 10;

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
    while (MemoryInitDone && AutoUpdateRunning) {
        bool refreshed = false;
        // Milliseconds until the next window falls due; a window held by its view waits 1 ms.
        std::int64_t nap = kLongestNap;
        for (std::uint8_t n = 0; n < kGraphicWindowCount; ++n) {
            {
                ScreenLock lock(screenMutex());
                const t_Window& entry = WindowTable[n];
                if (!entry.Initialized || !entry.AutoUpdate)
                    continue;
                if (!entry.VerticalBlank) {
                    nap = 1;
                    continue;
                }
                // A rate of 0 or below counts as the default rather than dividing by it.
                const std::int64_t rate = entry.RefreshRate > 0 ? entry.RefreshRate : kDefaultRate;
                const std::int64_t interval = 1000 / rate;
                const std::int64_t waited = nowMilliseconds() - entry.UpdateStarted;
                if (waited < interval) {
                    nap = std::min(nap, interval - waited);
                    continue;
                }
            }
            if (t_GetView(n) == kAbsent) {
                t_Log("t_WindowAutoUpdateProcess", windowLabel(n) + " view is nil, resource undefined.");
                nap = 1;
                continue;
            }
            {
                ScreenLock lock(screenMutex());
                WindowTable[n].UpdateStarted = nowMilliseconds();
            }
            t_MainWait([n] { platform::backend().markViewForDisplay(n); });
            refreshed = true;
        }
        if (!refreshed)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max<std::int64_t>(nap, 1)));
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
