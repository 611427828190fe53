#include "toolbox/windows/changes.h"

#include "toolbox/windows/window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

struct Pending {
    bool changed { false };
    std::int64_t left { 0 };
    std::int64_t top { 0 };
    std::int64_t right { 0 };  // exclusive
    std::int64_t bottom { 0 }; // exclusive
    std::int64_t since { 0 }; // steady-clock nanoseconds of the first change since the last take
    bool handedOver { false }; // a trip to the UI thread that takes the change is under way
};

// Guarded by the screen lock, like the window table they describe. Only a window's first change after
// a take schedules its showing, so that printing costs no system call per glyph.
std::array<Pending, kGraphicWindowCount> pending;

// A digest of each row of a window's graphic memory as it was when the row was last handed to the
// view (or last compared), for findUnnotedWrites. Guarded by the screen lock too, and never
// destroyed: the update loop may still compare while the process exits.
struct RowDigests {
    std::int64_t start { -1 };
    std::int64_t rowBytes { 0 };
    std::vector<std::uint64_t> rows;
};
std::array<RowDigests, kGraphicWindowCount>& digests = *new std::array<RowDigests, kGraphicWindowCount>;

// Four independent lanes of xor and multiply by an odd constant: each step is a bijection of its
// lane, so a change of one 8-byte word always changes the digest. The lanes are locals, not an
// array: kept in registers the four multiplies overlap (in an array each step waited for the last
// one's store, half the speed).
std::uint64_t rowDigest(const std::uint8_t* bytes, std::size_t count)
{
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15u;
    std::uint64_t lane0 = 1, lane1 = 2, lane2 = 3, lane3 = 4;
    auto word = [bytes](std::size_t at) {
        std::uint64_t value;
        std::memcpy(&value, bytes + at, 8);
        return value;
    };
    std::size_t at = 0;
    for (; at + 32 <= count; at += 32) {
        lane0 = (lane0 ^ word(at)) * kOdd;
        lane1 = (lane1 ^ word(at + 8)) * kOdd;
        lane2 = (lane2 ^ word(at + 16)) * kOdd;
        lane3 = (lane3 ^ word(at + 24)) * kOdd;
    }
    std::uint64_t lane[4] = { lane0, lane1, lane2, lane3 };
    for (int k = 0; at < count; ++at, k = (k + 1) % 4)
        lane[k] = (lane[k] ^ bytes[at]) * kOdd;
    std::uint64_t digest = count;
    for (const std::uint64_t value : lane)
        digest = (digest ^ (value ^ (value >> 29))) * kOdd;
    return digest;
}

// Whether the digests of window n describe its current block. The caller holds the screen lock.
bool digestsFit(const t_Window& w, const RowDigests& d)
{
    return d.start == w.MemoryStart && d.rowBytes == bytesPerRow(w.BitDepth, w.Width)
        && static_cast<std::int64_t>(d.rows.size()) == w.Height;
}

// Takes rows [top, bottom) of window n as shown as they are now; all rows when the window's block
// is no longer the one the digests were made of. The caller holds the screen lock.
void digestRows(std::uint8_t n, std::int64_t top, std::int64_t bottom)
{
    const t_Window& w = WindowTable[n];
    RowDigests& d = digests[n];
    const std::int64_t rowBytes = bytesPerRow(w.BitDepth, w.Width);
    if (!w.AutoUpdate || w.MemoryStart < 0 || rowBytes <= 0)
        return; // only the windows the loop serves are compared
    if (!digestsFit(w, d)) {
        d = { w.MemoryStart, rowBytes, std::vector<std::uint64_t>(static_cast<std::size_t>(w.Height)) };
        top = 0;
        bottom = w.Height;
    }
    const std::uint8_t* row = VideoMemory.data() + w.MemoryStart + top * rowBytes;
    for (std::int64_t r = top; r < bottom; ++r, row += rowBytes)
        d.rows[static_cast<std::size_t>(r)] = rowDigest(row, static_cast<std::size_t>(rowBytes));
}

// Every change a writer notes counts here, not only a window's first; `settledWrites` is the count
// when a writer last settled, so the two are equal while nothing has been written since.
std::atomic<std::uint64_t> writes { 0 };
std::atomic<std::uint64_t> settledWrites { 0 };

std::int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Grows window n's pending change by the rectangle (clamped to the window); true when it was the
// window's first change since the last take, which schedules its showing. `byWriter` is false for
// what a look found: that is complete, no writer is in the middle of it. The caller holds the
// screen lock.
bool addChange(std::uint8_t n, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
               bool byWriter = true)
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
    if (byWriter)
        writes.fetch_add(1, std::memory_order_relaxed);
    Pending& p = pending[n];
    if (p.changed) {
        // The loop already knows; it takes the grown rectangle with the change.
        p.left = std::min(p.left, left);
        p.top = std::min(p.top, top);
        p.right = std::max(p.right, right);
        p.bottom = std::max(p.bottom, bottom);
        return false;
    }
    p.changed = true;
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    p.since = steadyNow();
    scheduleChange(n, p.since, byWriter);
    return true;
}

} // namespace

void noteWindowChange(std::uint8_t n, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    ScreenLock lock(screenMutex());
    addChange(n, x, y, width, height);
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
    p.handedOver = false;
    if (!p.changed)
        return std::nullopt;
    p.changed = false;
    digestRows(n, p.top, p.bottom);
    return platform::ImageRect { static_cast<int>(p.left), static_cast<int>(p.top), static_cast<int>(p.right - p.left),
                                 static_cast<int>(p.bottom - p.top) };
}

void forgetWindowChange(std::uint8_t n)
{
    if (n >= kGraphicWindowCount)
        return;
    ScreenLock lock(screenMutex());
    pending[n].changed = false;
    if (n < WindowTable.size())
        digestRows(n, 0, WindowTable[n].Height);
}

void findUnnotedWrites()
{
    for (std::uint8_t n = 0; n < kGraphicWindowCount; ++n) {
        {
            // One window at a time, so that a writer waits for no more than one window's pass.
            ScreenLock lock(screenMutex());
            if (WindowTable.size() <= n)
                break;
            const t_Window& w = WindowTable[n];
            const std::int64_t rowBytes = bytesPerRow(w.BitDepth, w.Width);
            if (!w.Initialized || !w.AutoUpdate || w.MemoryStart < 0 || rowBytes <= 0)
                continue;
            const Pending& p = pending[n];
            RowDigests& d = digests[n];
            if (!digestsFit(w, d)) {
                // Not compared before in this place: nothing tells what was shown, so all of it.
                digestRows(n, 0, w.Height);
                addChange(n, 0, 0, w.Width, w.Height, false);
            } else {
                // Rows of the pending change are digested when it is taken.
                std::int64_t top = -1;
                std::int64_t bottom = -1;
                const std::uint8_t* row = VideoMemory.data() + w.MemoryStart;
                for (std::int64_t r = 0; r < w.Height; ++r, row += rowBytes) {
                    if (p.changed && r >= p.top && r < p.bottom)
                        continue;
                    const std::uint64_t digest = rowDigest(row, static_cast<std::size_t>(rowBytes));
                    std::uint64_t& kept = d.rows[static_cast<std::size_t>(r)];
                    if (digest == kept)
                        continue;
                    kept = digest;
                    top = top < 0 ? r : top;
                    bottom = r + 1;
                }
                if (top >= 0)
                    addChange(n, 0, top, w.Width, bottom - top, false);
            }
        }
    }
}

bool windowChanged(std::uint8_t n)
{
    if (n >= kGraphicWindowCount)
        return false;
    ScreenLock lock(screenMutex());
    return pending[n].changed;
}

PendingChange pendingChange(std::uint8_t n)
{
    if (n >= kGraphicWindowCount)
        return {};
    const Pending& p = pending[n];
    return { p.changed, p.since, p.handedOver };
}

void setHandedOver(std::uint8_t n, bool handedOver)
{
    if (n < kGraphicWindowCount)
        pending[n].handedOver = handedOver;
}

bool outputSettled()
{
    return settledWrites.load() == writes.load();
}

void noteOutputSettled()
{
    settledWrites = writes.load();
    showSettledChanges();
}
