// The window image of the program's 1280 x 800 24-bit screen and glyph drawing, each against a
// memcpy of the bytes it produces, measured in the same run.
#include "platform/recording/recording_backend.h"
#include "toolbox/render/font.h"
#include "toolbox/render/glyph.h"
#include "toolbox/render/image.h"
#include "toolbox/runtime/log.h"
#include "toolbox/windows/memory.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Window 0 as the program makes it (24 bits, 80 x 25 cells of the bold font) and window 1 at 4 bits.
void setUpScreen()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    auto* ui = new platform::RecordingBackend; // lives as long as the update loop
    platform::setBackend(ui);
    ui->addAllWindows();
    platform::setBundlePathForTesting(KL_BUNDLE_DIR);
    LogLevel = 0;
    t_InitTextWindow(0, 24, 80, 25, 16, "MenloBold 16x32.font");
    t_InitWindow(1, 4, false, 640, 400, 16, 16, t_LoadFontResource("MenloBold 16x32.font"), true);
    ScreenLock lock(screenMutex());
    std::mt19937 random(1);
    t_Window& w = WindowTable[0];
    for (std::int64_t a = w.MemoryStart; a <= w.MemoryEnd; ++a)
        VideoMemory[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(random());
    w.Visible = true;
    // Keep the update loop from asking for images while we measure.
    w.AutoUpdate = false;
}

void WindowImage24(benchmark::State& state)
{
    setUpScreen();
    platform::Image image;
    for (auto _ : state) {
        if (!t_WindowImage(0, image))
            state.SkipWithError("no image");
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 1280 * 800 * 4);
}
BENCHMARK(WindowImage24)->Unit(benchmark::kMicrosecond);

void MemcpyImageBytes(benchmark::State& state)
{
    std::vector<std::uint8_t> from(4'096'000, 1);
    std::vector<std::uint8_t> to(4'096'000);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 4'096'000);
}
BENCHMARK(MemcpyImageBytes)->Unit(benchmark::kMicrosecond);

// One glyph per iteration, walking the screen so that every cell's memory is touched in turn.
void PrintSymbol(benchmark::State& state)
{
    setUpScreen();
    const auto n = static_cast<std::uint8_t>(state.range(0));
    const std::int64_t columns = n == 0 ? 80 : 40;
    const std::int64_t lines = n == 0 ? 25 : 12;
    // Counted rather than divided out of a cell number: two divisions cost a tenth of a glyph.
    std::int64_t column = 1;
    std::int64_t line = 1;
    std::uint8_t code = 33;
    for (auto _ : state) {
        t_PrintSymbol(n, code, 0xC0, column, line);
        if (++column > columns) {
            column = 1;
            line = line == lines ? 1 : line + 1;
        }
        code = code == 126 ? 33 : static_cast<std::uint8_t>(code + 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PrintSymbol)->Arg(0)->ArgName("window0_24bit")->Unit(benchmark::kNanosecond);
BENCHMARK(PrintSymbol)->Arg(1)->ArgName("window1_4bit")->Unit(benchmark::kNanosecond);

// Every call a colour pair other than the last one's: the cells drawn before are of no use and each
// glyph is blended anew.
void PrintSymbolChangingColours(benchmark::State& state)
{
    setUpScreen();
    std::int64_t cell = 0;
    std::uint8_t code = 33;
    std::uint8_t colour = 0;
    for (auto _ : state) {
        t_PrintSymbol(0, code, colour, cell % 80 + 1, cell / 80 % 25 + 1);
        ++cell;
        code = code == 126 ? 33 : static_cast<std::uint8_t>(code + 1);
        colour = static_cast<std::uint8_t>(colour + 37);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PrintSymbolChangingColours)->Unit(benchmark::kNanosecond);

// The same glyph into the same cell: the drawing itself, with the cell's memory in the cache.
void PrintSymbolSameCell(benchmark::State& state)
{
    setUpScreen();
    const auto n = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state)
        t_PrintSymbol(n, 'W', 0xC0, 2, 2);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PrintSymbolSameCell)->Arg(0)->ArgName("window0_24bit")->Unit(benchmark::kNanosecond);
BENCHMARK(PrintSymbolSameCell)->Arg(1)->ArgName("window1_4bit")->Unit(benchmark::kNanosecond);

// A glyph cell's bytes: 16 x 32 pixels are 1,536 bytes at 24 bits and 256 bytes at 4 bits.
void MemcpyCellBytes(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> from(bytes, 1);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MemcpyCellBytes)->Arg(1536)->Arg(256)->Unit(benchmark::kNanosecond);

// The reference for PrintSymbol/window0_24bit: a cell's 1,536 bytes copied into the screen's
// memory where that benchmark draws, cell after cell, as its 32 rows of 48 bytes lie there.
void MemcpyIntoScreenCells(benchmark::State& state)
{
    setUpScreen();
    std::vector<std::uint8_t> cell(1536, 1);
    std::int64_t column = 0;
    std::int64_t line = 0;
    std::uint8_t* screen = nullptr;
    {
        ScreenLock lock(screenMutex());
        screen = VideoMemory.data() + WindowTable[0].MemoryStart;
    }
    for (auto _ : state) {
        std::uint8_t* to = screen + line * 32 * 3840 + column * 48;
        for (int r = 0; r < 32; ++r)
            std::memcpy(to + r * 3840, cell.data() + r * 48, 48);
        benchmark::ClobberMemory();
        if (++column == 80) {
            column = 0;
            line = line == 24 ? 0 : line + 1;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MemcpyIntoScreenCells)->Unit(benchmark::kNanosecond);

} // namespace
