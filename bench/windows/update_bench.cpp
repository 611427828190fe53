// Processor use of the automatic update loop while the screen does not change: CPU time of the whole
// process (loop, UI thread, this thread asleep) per second of wall time.
#include "platform/recording/recording_backend.h"
#include "toolbox/runtime/log.h"
#include "toolbox/windows/changes.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/update.h"
#include "toolbox/windows/window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

double processSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

platform::RecordingBackend& ui()
{
    static auto* backend = [] {
        auto* b = &platform::installRecordingBackend();
        LogLevel = 0;
        t_InitWindow(0, 24, false, 1280, 800, 16, 16, emptyFont(), true);
        while (!AutoUpdateRunning)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return b;
    }();
    return *backend;
}

void setAutoUpdate(std::uint8_t n, bool on)
{
    {
        ScreenLock lock(screenMutex());
        WindowTable[n].AutoUpdate = on;
    }
    wakeChangeWaiters(); // as t_InitWindow does: the loop serves the window from now on
}

void measure(benchmark::State& state)
{
    double cpu = 0;
    double wall = 0;
    const int before = ui().window(0).displayRequests;
    for (auto _ : state) {
        const double cpuStart = processSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpu += processSeconds() - cpuStart;
        wall += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["cpu_per_wall_s"] = cpu / wall;
    state.counters["displays_per_s"] = (ui().window(0).displayRequests - before) / wall;
}

// No window wants automatic updates: the loop only naps.
void BM_UpdateLoopNoAutoUpdateWindow(benchmark::State& state)
{
    ui();
    setAutoUpdate(0, false);
    measure(state);
}

// Window 0 (1280 x 800, 24 bits) refreshed at 30 per second while its memory stays the same: no
// toolbox thread runs, so the loop does not even look for bytes written without a note.
void BM_UpdateLoopOneWindowAt30(benchmark::State& state)
{
    ui();
    setAutoUpdate(0, true);
    measure(state);
    setAutoUpdate(0, false);
}

// One look for bytes written without a note over window 0's memory (1280 x 800, 24 bits), as the
// loop makes it within a second of a toolbox thread's running.
void BM_FindUnnotedWritesWindow0(benchmark::State& state)
{
    ui();
    setAutoUpdate(0, true);
    findUnnotedWrites();
    for (auto _ : state)
        findUnnotedWrites();
    setAutoUpdate(0, false);
}

// All eight windows refreshed at 30 per second.
void BM_UpdateLoopEightWindowsAt30(benchmark::State& state)
{
    ui();
    for (std::uint8_t n = 1; n < 8; ++n)
        t_InitWindow(n, 8, true, 64, 64, 0, 0, emptyFont(), true);
    setAutoUpdate(0, true);
    measure(state);
}

} // namespace

BENCHMARK(BM_UpdateLoopNoAutoUpdateWindow)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateLoopOneWindowAt30)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindUnnotedWritesWindow0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateLoopEightWindowsAt30)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
