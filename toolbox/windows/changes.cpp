#include "toolbox/windows/changes.h"

#include "toolbox/windows/window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct Pending {
    bool changed { false };
    std::int64_t left { 0 };
    std::int64_t top { 0 };
    std::int64_t right { 0 };  // exclusive
    std::int64_t bottom { 0 }; // exclusive
};

// Guarded by the screen lock, like the window table they describe. Only a window's first change after
// a take wakes the loop, so that printing costs no wake-up per glyph.
std::array<Pending, kGraphicWindowCount> pending;

std::atomic<std::uint64_t> generation { 0 };
// Every change counts here, not only a window's first; `settledWrites` is the count when a writer
// last settled, so the two are equal while nothing has been written since.
std::atomic<std::uint64_t> writes { 0 };
std::atomic<std::uint64_t> settledWrites { 0 };
std::atomic<int> sleepers { 0 }; // threads waiting on wakeSignal

std::mutex& wakeMutex()
{
    // Never destroyed: the update loop may still wait on it while the process exits.
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& wakeSignal()
{
    static auto* signal = new std::condition_variable;
    return *signal;
}

void signalChange()
{
    generation.fetch_add(1);
    // Only a sleeping loop needs the syscall; a change while it works is seen by its next pass.
    if (sleepers.load() > 0) {
        std::lock_guard lock(wakeMutex());
        wakeSignal().notify_all();
    }
}

// Grows window n's pending change by the rectangle (clamped to the window); true when it was the
// window's first change since the last take. The caller holds the screen lock.
bool addChange(std::uint8_t n, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    if (n >= kGraphicWindowCount || width <= 0 || height <= 0 || WindowTable.size() <= n)
        return false;
    const t_Window& w = WindowTable[n];
    const std::int64_t left = std::clamp<std::int64_t>(x, 0, w.Width);
    const std::int64_t top = std::clamp<std::int64_t>(y, 0, w.Height);
    const std::int64_t right = std::clamp<std::int64_t>(x + width, 0, w.Width);
    const std::int64_t bottom = std::clamp<std::int64_t>(y + height, 0, w.Height);
    if (left >= right || top >= bottom)
        return false;
    writes.fetch_add(1);
    Pending& p = pending[n];
    if (p.changed) {
        // The loop already knows; it takes the grown rectangle with the change.
        p.left = std::min(p.left, left);
        p.top = std::min(p.top, top);
        p.right = std::max(p.right, right);
        p.bottom = std::max(p.bottom, bottom);
        return false;
    }
    p = { true, left, top, right, bottom };
    return true;
}

} // namespace

void noteWindowChange(std::uint8_t n, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    bool first = false;
    {
        ScreenLock lock(screenMutex());
        first = addChange(n, x, y, width, height);
    }
    if (first)
        signalChange();
}

void noteWindowChange(std::uint8_t n)
{
    std::int64_t width = 0;
    std::int64_t height = 0;
    {
        ScreenLock lock(screenMutex());
        if (n >= kGraphicWindowCount || WindowTable.size() <= n)
            return;
        width = WindowTable[n].Width;
        height = WindowTable[n].Height;
    }
    noteWindowChange(n, 0, 0, width, height);
}

void noteMemoryChange(std::int64_t start, std::int64_t count)
{
    if (count <= 0)
        return;
    ScreenLock lock(screenMutex());
    for (std::size_t n = 0; n < kGraphicWindowCount && n < WindowTable.size(); ++n) {
        const t_Window& w = WindowTable[n];
        const std::int64_t rowBytes = bytesPerRow(w.BitDepth, w.Width);
        if (!w.Initialized || w.MemoryStart < 0 || rowBytes <= 0)
            continue;
        const std::int64_t from = std::max(start, w.MemoryStart);
        const std::int64_t to = std::min(start + count, w.MemoryStart + rowBytes * w.Height);
        if (from >= to)
            continue;
        const std::int64_t firstRow = (from - w.MemoryStart) / rowBytes;
        const std::int64_t lastRow = (to - 1 - w.MemoryStart) / rowBytes;
        noteWindowChange(static_cast<std::uint8_t>(n), 0, firstRow, w.Width, lastRow - firstRow + 1);
    }
}

std::optional<platform::ImageRect> takeWindowChange(std::uint8_t n)
{
    if (n >= kGraphicWindowCount)
        return std::nullopt;
    ScreenLock lock(screenMutex());
    Pending& p = pending[n];
    if (!p.changed)
        return std::nullopt;
    p.changed = false;
    return platform::ImageRect { static_cast<int>(p.left), static_cast<int>(p.top), static_cast<int>(p.right - p.left),
                                 static_cast<int>(p.bottom - p.top) };
}

void forgetWindowChange(std::uint8_t n)
{
    if (n >= kGraphicWindowCount)
        return;
    ScreenLock lock(screenMutex());
    pending[n].changed = false;
}

bool windowChanged(std::uint8_t n)
{
    if (n >= kGraphicWindowCount)
        return false;
    ScreenLock lock(screenMutex());
    return pending[n].changed;
}

std::uint64_t changeGeneration()
{
    return generation.load();
}

void waitForChange(std::uint64_t seen, std::int64_t timeoutMs)
{
    std::unique_lock lock(wakeMutex());
    sleepers.fetch_add(1);
    const auto changed = [seen] { return generation.load() != seen; };
    if (timeoutMs < 0)
        wakeSignal().wait(lock, changed);
    else
        wakeSignal().wait_for(lock, std::chrono::milliseconds(timeoutMs), changed);
    sleepers.fetch_sub(1);
}

void noteOutputSettled()
{
    // Once per wait for input, so the lock and the notification cost nothing worth saving.
    std::lock_guard lock(wakeMutex());
    settledWrites = writes.load();
    wakeSignal().notify_all();
}

void waitForSettledOutput(std::int64_t timeoutMs)
{
    std::unique_lock lock(wakeMutex());
    sleepers.fetch_add(1);
    wakeSignal().wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [] { return settledWrites.load() == writes.load(); });
    sleepers.fetch_sub(1);
}

void wakeChangeWaiters()
{
    signalChange();
}
