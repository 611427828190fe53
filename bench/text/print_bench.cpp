// Printing into window 0 as the program sets it up (24 bits, 1280 x 800, font 16 x 32, scrolling
// area from line 3): 2,000 lines of 80 characters, each line wrapping and scrolling the area once,
// and one string of 100,000 such lines printed with a single t_Print.
#include "platform/platform.h"
#include "platform/recording/recording_backend.h"
#include "toolbox/render/font.h"
#include "toolbox/runtime/log.h"
#include "toolbox/text/area.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/long_print.h"
#include "toolbox/text/print.h"
#include "toolbox/text/textwindow.h"
#include "toolbox/windows/window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 2000;
constexpr int kColumns = 80;

bool openWindowZero()
{
    static const bool ready = [] {
        platform::installRecordingBackend();
        platform::setBundlePathForTesting(KL_BUNDLE_DIR);
        LogLevel = 0;
        t_InitTextWindow(0, 24, kColumns, 25, 16, "MenloBold 16x32.font");
        ScreenLock lock(screenMutex());
        return !WindowTable.empty() && WindowTable[0].Initialized && !WindowTable[0].Font.Data.empty();
    }();
    if (ready) {
        t_FullArea(0);
        t_Header(0, "Das Kennenlernen", "Druckprobe");
        t_TextLine(0);
        t_Area(0, 1, 3, kColumns, 25);
    }
    return ready;
}

std::vector<std::string> lines()
{
    std::vector<std::string> result;
    const std::string text = "Grüße aus Köln: Übermut tut selten gut, aber ein Fragebogen schadet nie. ÄÖÜ äöü ß ";
    for (int i = 0; i < kLines; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d ", i);
        std::string line = number;
        for (const std::string& g : graphemes(text + text)) {
            if (static_cast<int>(graphemes(line).size()) == kColumns)
                break;
            line += g;
        }
        result.push_back(line);
    }
    return result;
}

using Clock = std::chrono::steady_clock;

void BM_Print2000Lines(benchmark::State& state)
{
    if (!openWindowZero()) {
        state.SkipWithError("window 0 could not be opened (is the bundle's font built?)");
        return;
    }
    const std::vector<std::string> text = lines();
    double printSeconds = 0;
    double scrollSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const std::string& line : text)
            t_Print(0, line); // 80 characters: the last one wraps and scrolls
        printSeconds += std::chrono::duration<double>(Clock::now() - start).count();

        // The same 2,000 scrolls alone, for their share of the printing time.
        state.PauseTiming();
        const auto scrollStart = Clock::now();
        for (int i = 0; i < kLines; ++i)
            t_ScrollUp(0);
        scrollSeconds += std::chrono::duration<double>(Clock::now() - scrollStart).count();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
    state.counters["chars_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLines * kColumns,
                                                       benchmark::Counter::kIsRate);
    state.counters["scroll_share"] = scrollSeconds / printSeconds;
}
BENCHMARK(BM_Print2000Lines)->Unit(benchmark::kMillisecond);

// The evaluation's case: one t_Print of far more lines than the area holds, through the long-print
// path (second argument 1) or character by character (0).
void BM_PrintLongText(benchmark::State& state)
{
    if (!openWindowZero()) {
        state.SkipWithError("window 0 could not be opened (is the bundle's font built?)");
        return;
    }
    const auto copies = static_cast<int>(state.range(0)) / kLines;
    const std::vector<std::string> block = lines();
    std::string text;
    for (int i = 0; i < copies; ++i)
        for (const std::string& line : block)
            text += line;
    text::setLongPrintPath(state.range(1) == 1);
    for (auto _ : state)
        t_Print(0, text);
    text::setLongPrintPath(true);
    state.SetItemsProcessed(state.iterations() * copies * kLines * kColumns);
}
BENCHMARK(BM_PrintLongText)->Args({ 100000, 1 })->Args({ 100000, 0 })->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScrollUpFullWidth(benchmark::State& state)
{
    if (!openWindowZero()) {
        state.SkipWithError("window 0 could not be opened (is the bundle's font built?)");
        return;
    }
    for (auto _ : state)
        t_ScrollUp(0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollUpFullWidth)->Unit(benchmark::kMicrosecond);

void BM_PrintCharacter(benchmark::State& state)
{
    if (!openWindowZero()) {
        state.SkipWithError("window 0 could not be opened (is the bundle's font built?)");
        return;
    }
    // One character with no scrolling: back to column 1 of the same line before the wrap.
    for (auto _ : state) {
        for (int i = 0; i < kColumns - 1; ++i)
            t_PrintChar(0, 'A');
        t_Htab(0, 1);
    }
    state.SetItemsProcessed(state.iterations() * (kColumns - 1));
}
BENCHMARK(BM_PrintCharacter)->Unit(benchmark::kMicrosecond);

} // namespace
