#include "toolbox/windows/update.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/windows/changes.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kDefaultRate = 30;
// How long a change waits for its writer to finish what it is writing before it is shown anyway.
constexpr std::int64_t kSettleNs = 2'000'000;
// A change held by its view (building an image) or without a view is looked at again after 1 ms.
constexpr std::int64_t kRetryNs = 1'000'000;
// Bytes written into graphic memory without a note are looked for this long after a toolbox thread
// started, stopped or last had its writes looked at, so that they show within a second.
constexpr std::int64_t kLookDelayNs = 900'000'000;
// A look due within this long is made by a trip to the UI thread that is under way anyway. Each
// look starts the next one's delay, so while keys come a look is made every 0.6 to 0.9 s (with
// 0.6 s, every other key at a quick typist's pace), and keys less than 0.3 s apart always bring
// a trip in time, so that typing wakes the loop for none.
constexpr std::int64_t kLookEarlyNs = 300'000'000;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// Set from the moment t_InitWindow starts the loop until the loop ends, so two quick initialisations
// do not start two loops before the first has raised AutoUpdateRunning.
std::atomic<bool> loopStarting { false };

std::int64_t nowMilliseconds()
{
    return static_cast<std::int64_t>(platform::absoluteTime() * 1000.0);
}

std::int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string windowLabel(std::uint8_t n)
{
    return "Window #" + std::to_string(n);
}

// The loop sleeps on a timer that any thread can set to a moment without waking it now: a change is
// scheduled for when it is due, and a writer that settles first shows it itself and moves the timer
// on (a key's echo costs the loop no wake-up at all). Only one thread reads it: the loop.
class Alarm {
public:
    Alarm() : m_fd(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) { }

    // Rings at `at` (steady-clock nanoseconds) or earlier if already set so.
    void atOrBefore(std::int64_t at)
    {
        std::lock_guard lock(m_mutex);
        if (rung() || at >= m_at)
            return;
        set(at);
    }
    // Rings at `at` and not before (kNever: not at all); the loop's own, and a settling writer's,
    // which knows every window's state.
    void exactly(std::int64_t at)
    {
        std::lock_guard lock(m_mutex);
        if (rung() || at == m_at)
            return;
        set(at);
    }
    // Sleeps until it rings.
    void wait()
    {
        std::uint64_t expirations = 0;
        if (m_fd < 0) {
            // No timer to be had (out of descriptors): the loop looks every millisecond instead.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            while (::read(m_fd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
            }
        }
        std::lock_guard lock(m_mutex);
        m_at = kNever;
    }

private:
    // A time already past has rung, or is about to: the loop will look at every window once it
    // wakes, and moving the timer now could only take that wake-up away.
    bool rung() const { return m_at != kNever && m_at <= steadyNow(); }
    void set(std::int64_t at)
    {
        m_at = at;
        itimerspec due {};
        if (at != kNever) {
            const std::int64_t when = std::max<std::int64_t>(at, 1);
            due.it_value.tv_sec = static_cast<time_t>(when / 1'000'000'000);
            due.it_value.tv_nsec = static_cast<long>(when % 1'000'000'000);
        }
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &due, nullptr);
    }

    int m_fd;
    std::mutex m_mutex;
    std::int64_t m_at { kNever };
};

Alarm& alarm()
{
    // Never destroyed: the loop may still sleep on it while the process exits.
    static auto* a = new Alarm;
    return *a;
}

// When the loop looks for unnoted writes next (kNever: not until a toolbox thread runs). Guarded by
// the screen lock.
std::int64_t lookAt = kNever;
// Counts every start and stop of a toolbox thread, so that a look knows whether one ran during it.
std::atomic<std::uint64_t> activity { 0 };
// Toolbox threads waiting for input now; the loop counts itself among them.
std::atomic<std::int64_t> waitingThreads { 0 };

bool writersRunning()
{
    return t_ToolboxThreadsRunning() > waitingThreads.load();
}

// A toolbox thread started or stopped writing: its writes are looked for within a second.
void noteActivity()
{
    activity.fetch_add(1);
    ScreenLock lock(screenMutex());
    if (lookAt == kNever && AutoUpdateRunning) {
        lookAt = steadyNow() + kLookDelayNs;
        alarm().atOrBefore(lookAt);
    }
}

void observeToolboxThread(bool)
{
    noteActivity();
}

const bool observing = [] {
    t_SetToolboxThreadObserver(observeToolboxThread);
    return true;
}();

// Looks for unnoted writes if one is due within `early` ns (0: only when due); whether it looked.
bool lookIfDue(std::int64_t early = 0)
{
    {
        ScreenLock lock(screenMutex());
        if (lookAt == kNever || lookAt > steadyNow() + early)
            return false;
    }
    const std::uint64_t seen = activity.load();
    findUnnotedWrites();
    ScreenLock lock(screenMutex());
    // Again while a writer runs, or when one started or stopped during this look; else not until one does.
    lookAt = writersRunning() || activity.load() != seen ? steadyNow() + kLookDelayNs : kNever;
    return true;
}

void showDueChanges(bool writerSettled);

struct HandOver {
    std::uint8_t window { 0 };
    std::int64_t previousStart { 0 };
};

// On the UI thread: whether the view is there, and if so the change for it. The change is taken
// here, so that a whole paint of the view that got there first (the window being shown) has shown
// it and forgotten it, and it is not painted whole again.
void showOnUiThread(const HandOver& hand)
{
    const std::uint8_t n = hand.window;
    if (!platform::backend().viewExists(n)) {
        {
            ScreenLock lock(screenMutex());
            setHandedOver(n, false);
            WindowTable[n].UpdateStarted = hand.previousStart;
        }
        t_Log("t_WindowAutoUpdateProcess", windowLabel(n) + " view is nil, resource undefined.");
        alarm().atOrBefore(steadyNow() + kRetryNs);
        return;
    }
    if (const std::optional<platform::ImageRect> changed = takeWindowChange(n))
        platform::backend().markViewRectForDisplay(n, *changed);
    // A look due soon is made now, after the paint, in this trip: typing then wakes the loop for
    // none. The loop's timer is set again for what is left.
    if (lookIfDue(kLookEarlyNs))
        showDueChanges(false);
}

// Hands each auto-updated window's change that is due to the UI thread, without waiting for it, and
// sets the alarm for the next one due. A change is due once its writer settled (or had 2 ms to),
// its view is not building an image, and 1000 / RefreshRate ms have passed since it was last shown.
void showDueChanges(bool writerSettled)
{
    std::array<HandOver, kGraphicWindowCount> hands;
    std::size_t handCount = 0;
    {
        ScreenLock lock(screenMutex());
        const std::int64_t now = steadyNow();
        const std::int64_t nowMs = nowMilliseconds();
        const bool settled = writerSettled || outputSettled();
        std::int64_t next = lookAt;
        for (std::uint8_t n = 0; n < kGraphicWindowCount && n < WindowTable.size(); ++n) {
            t_Window& entry = WindowTable[n];
            if (!entry.Initialized || !entry.AutoUpdate)
                continue;
            const PendingChange change = pendingChange(n);
            if (!change.changed || change.handedOver)
                continue;
            if (!settled && now < change.since + kSettleNs) {
                next = std::min(next, change.since + kSettleNs);
                continue;
            }
            if (!entry.VerticalBlank) {
                next = std::min(next, now + kRetryNs);
                continue;
            }
            // A rate of 0 or below counts as the default rather than dividing by it.
            const std::int64_t rate = entry.RefreshRate > 0 ? entry.RefreshRate : kDefaultRate;
            const std::int64_t waited = nowMs - entry.UpdateStarted;
            if (waited < 1000 / rate) {
                next = std::min(next, now + (1000 / rate - waited) * 1'000'000);
                continue;
            }
            hands[handCount++] = { n, entry.UpdateStarted };
            entry.UpdateStarted = nowMs;
            setHandedOver(n, true);
        }
        alarm().exactly(next);
    }
    // Outside the screen lock, and without waiting: the writer goes on to wait for its next key, and
    // the UI thread paints in the same trip that takes the change.
    for (std::size_t i = 0; i < handCount; ++i) {
        if (platform::backend().onUiThread())
            showOnUiThread(hands[i]);
        else
            t_MainAsync([hand = hands[i]] { showOnUiThread(hand); });
    }
}

} // namespace

void scheduleChange(std::uint8_t n, std::int64_t since, bool byWriter)
{
    if (n >= WindowTable.size() || !AutoUpdateRunning)
        return;
    const t_Window& entry = WindowTable[n];
    if (!entry.Initialized || !entry.AutoUpdate)
        return;
    const std::int64_t rate = entry.RefreshRate > 0 ? entry.RefreshRate : kDefaultRate;
    const std::int64_t dueIn = std::max<std::int64_t>(0, 1000 / rate - (nowMilliseconds() - entry.UpdateStarted));
    // A writer usually settles within microseconds and shows the change itself; the alarm is for
    // one that does not.
    alarm().atOrBefore(std::max(byWriter ? since + kSettleNs : since, steadyNow() + dueIn * 1'000'000));
}

void showSettledChanges()
{
    if (AutoUpdateRunning)
        showDueChanges(true);
}

void noteWaitingForInput(bool waiting)
{
    if (!t_OnToolboxThread())
        return;
    waitingThreads.fetch_add(waiting ? 1 : -1);
    noteActivity();
}

void wakeChangeWaiters()
{
    alarm().atOrBefore(steadyNow());
}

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
    // The loop writes no graphic memory: it counts as a thread that waits.
    noteWaitingForInput(true);
    AutoUpdateRunning = true;
    {
        // Whatever was written before the loop ran is looked at once.
        ScreenLock lock(screenMutex());
        lookAt = steadyNow();
    }
    while (MemoryInitDone && AutoUpdateRunning) {
        lookIfDue();
        showDueChanges(false);
        alarm().wait();
    }
    AutoUpdateRunning = false;
    loopStarting = false;
    noteWaitingForInput(false);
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
