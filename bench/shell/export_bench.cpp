// What the organiser waits for after choosing an export: the ranking, the CSV table and the match
// cards as PDF, each written to a file as the menu and the command line write it.
#include "app/program/ranking.h"
#include "app/shell/result_export.h"
#include "bench/program/generated_participants.h"
#include "toolbox/runtime/files.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Safe to call from each export benchmark: the statics are initialised once, on the first call,
// and later calls do nothing. The platform variable is set before the application is constructed,
// because Qt chooses its platform there. QGuiApplication keeps references to argc and argv, so
// these are static too, and the application is never deleted.
void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "shell_export_bench";
    static char* argv[] = { name, nullptr };
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    (void)offscreen;
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}

void BM_Ranking(benchmark::State& state)
{
    // Generated before the loop, so only the ranking is timed.
    const std::vector<Participant> participants = generatedParticipants(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rankParticipants(participants));
}

void exportToFile(benchmark::State& state, ExportFormat format, const char* name)
{
    ensureGuiApplication();
    const std::vector<Participant> participants = generatedParticipants(static_cast<int>(state.range(0)));
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Both steps are timed: building the content in memory and writing it out. A nonzero
        // result from the write marks the benchmark as failed.
        const std::string content = exportBytes(participants, format);
        bytes = content.size();
        if (writePrivateFile(path, content) != 0)
            state.SkipWithError("the export could not be written");
    }
    // The size comes from the last iteration, not a sum over all of them.
    state.counters["bytes"] = static_cast<double>(bytes);
    std::filesystem::remove(path);
}

void BM_ExportCsv(benchmark::State& state)
{
    exportToFile(state, ExportFormat::Csv, "kl-bench-export.csv");
}

void BM_ExportPdf(benchmark::State& state)
{
    exportToFile(state, ExportFormat::Pdf, "kl-bench-export.pdf");
}

} // namespace

BENCHMARK(BM_Ranking)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsv)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPdf)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
