// The delegate's windows built from the interface files, as at start, with the real Qt backend on the
// offscreen platform: every window a start builds (the printer's and the console's wait for their
// first use), and beside it the same with those two built as well. Warm: the first build of the
// process (fontconfig, the style's caches) is left out by the benchmark's own repetitions.
#include "app/shell/app_delegate.h"
#include "platform/qt/qt_backend.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_LoadInterface(benchmark::State& state)
{
    const bool everyWindow = state.range(0) != 0;
    for (auto _ : state) {
        platform::qt::QtBackend backend;
        platform::setBackend(&backend);
        {
            AppDelegate delegate(backend);
            delegate.loadInterface();
            if (everyWindow) {
                backend.window(9);
                backend.window(10);
            }
            benchmark::DoNotOptimize(backend.window(12));
            state.PauseTiming();
        }
        platform::setBackend(nullptr);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(everyWindow ? "with the printer's and the console's windows" : "as at start");
}

} // namespace

BENCHMARK(BM_LoadInterface)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
