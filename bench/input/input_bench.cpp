// How fast a key gets from the UI thread to a program thread waiting in t_GetKey (the polling design
// allowed up to 10 ms), and the cost of translating and taking one key.
#include "platform/recording/recording_backend.h"
#include "toolbox/events/events.h"
#include "toolbox/input/keywait.h"
#include "toolbox/render/font.h"
#include "toolbox/runtime/log.h"
#include "toolbox/windows/memory.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

void openWindow()
{
    static bool opened = [] {
        platform::installRecordingBackend();
        LogLevel = 0;
        t_Font font;
        font.Format = kFontFormatGrey;
        font.End = 255;
        font.Width = 8;
        font.Height = 8;
        font.Data.assign(256 * 64, 255);
        t_InitWindow(0, 24, false, 160, 32, 0, 0, font, true);
        return true;
    }();
    benchmark::DoNotOptimize(opened);
}

void KeyToWaitingProgramThread(benchmark::State& state)
{
    openWindow();
    std::atomic<std::int64_t> received { 0 };
    std::atomic<bool> stop { false };
    std::thread program([&] {
        while (!stop) {
            if (t_GetKey(0) == "a")
                ++received;
        }
    });
    const platform::KeyPress key { 0, U"a", 0 };
    std::int64_t sent = 0;
    for (auto _ : state) {
        t_KeyEventHandler(0, key);
        ++sent;
        while (received.load() != sent)
            ; // the program thread wakes from its wait and takes the key
    }
    stop = true;
    t_KeyEventHandler(0, { 0, U"b", 0 });
    program.join();
}
BENCHMARK(KeyToWaitingProgramThread)->UseRealTime();

void TranslateAndTake(benchmark::State& state)
{
    openWindow();
    const platform::KeyPress keys[] = {
        { 0, U"a", 0 }, { 14, U"€", 1u << 19 }, { 123, U"", 0 }, { 122, U"\uF704", 0 }, { 24, U"", 0 },
    };
    for (auto _ : state) {
        for (const auto& key : keys)
            t_KeyEventHandler(0, key);
        for (std::int64_t v; (v = t_TakeKeyEvent()) >= 0;)
            benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(TranslateAndTake);

} // namespace
