// Esc to clipboard with the real Qt backend on the offscreen platform: the shell's own windows and
// views, the program on its own thread as the launch sequence starts it, window 0 as the program
// builds it, and the result handed to the Qt clipboard. Beside it, in the same iterations, the
// command line's evaluation of the same participants from a data file (`--evaluate >/dev/null`,
// the whole process), the reference the window is measured against.
#include "app/program/questionnaire.h"
#include "app/program/state.h"
#include "app/shell/app_delegate.h"
#include "bench/program/evaluation_measure.h"
#include "bench/program/generated_participants.h"
#include "platform/qt/qt_backend.h"
#include "store/datafile.h"
#include "store/store.h"
#include "toolbox/render/font.h"
#include "toolbox/text/area.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The participant table filled with `count` participants, as the entry loop leaves it.
void storeParticipants(int count)
{
    d_DeleteTableRecords(ParticipantTable);
    for (const Participant& p : generatedParticipants(count)) {
        const std::int64_t record = d_CreateRecord(ParticipantTable);
        d_SetData(ParticipantTable, record, NameField, p.Name);
        d_SetData(ParticipantTable, record, AttributeField, p.Answers);
    }
    ParticipantCount = d_RecordsInTable(ParticipantTable);
}

void BM_EvaluateParticipantsQt(benchmark::State& state)
{
    storeParticipants(static_cast<int>(state.range(0)));
    evaluationbench::measureEvaluation(state);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// `kennenlernen --data <file> --evaluate` with its output to /dev/null: milliseconds from the start
// of the process to its end, and the process's peak resident memory in bytes; none on failure.
struct CommandRun {
    double ms { 0 };
    double peakBytes { 0 };
};
std::optional<CommandRun> evaluateCommand(const std::string& dataFile)
{
    const std::string program = std::string(KL_BUNDLE_DIR) + "/kennenlernen";
    std::vector<std::string> arguments { program, "--data", dataFile, "--evaluate" };
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return CommandRun { std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                        static_cast<double>(usage.ru_maxrss) * 1024 };
}

// Esc to clipboard in the window beside `--evaluate >/dev/null` of the same participants, one after
// the other in every iteration; the ratio of their medians and the median of the iterations' own
// ratios, and the window's peak memory per byte of the text.
void BM_EvaluationBesideCommandLine(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    storeParticipants(count);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kl-evaluation-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string dataFile = (folder / "Kennenlernen-Daten.txt").string();
    std::ofstream(dataFile, std::ios::binary) << d_DumpDatabase(true, true, false);
    std::vector<double> window, command, ratios;
    double peak = 0;
    double commandPeak = 0;
    for (auto _ : state) {
        const std::optional<CommandRun> run = evaluateCommand(dataFile);
        if (!run) {
            state.SkipWithError("kennenlernen --evaluate failed");
            break;
        }
        platform::backend().setClipboardText({});
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const double before = evaluationbench::statusBytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        EvaluateParticipants();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, evaluationbench::statusBytes("VmHWM") - before);
        ParticipantName.clear();
        state.SetIterationTime(ms / 1000);
        window.push_back(ms);
        command.push_back(run->ms);
        ratios.push_back(ms / run->ms);
        commandPeak = std::max(commandPeak, run->peakBytes);
    }
    std::filesystem::remove_all(folder);
    const double resultBytes = static_cast<double>(platform::backend().clipboardText().size());
    state.counters["window_median_ms"] = median(window);
    state.counters["command_line_median_ms"] = median(command);
    state.counters["ratio_of_medians"] = median(command) > 0 ? median(window) / median(command) : 0;
    // The program evaluates once: its first evaluation is the one an operator waits for, with the
    // result's storage fresh from the kernel; later ones may find it in the allocator's hands.
    state.counters["first_window_ms"] = window.empty() ? 0 : window.front();
    state.counters["first_ratio"] = ratios.empty() ? 0 : ratios.front();
    state.counters["median_ratio"] = median(ratios);
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_min"] = ratios.empty() ? 0 : ratios.front();
    state.counters["ratio_max"] = ratios.empty() ? 0 : ratios.back();
    state.counters["result_MB"] = resultBytes / 1e6;
    state.counters["peak_bytes_per_result_byte"] = resultBytes > 0 ? peak / resultBytes : 0;
    state.counters["command_line_peak_MB"] = commandPeak / 1e6;
}

} // namespace

BENCHMARK(BM_EvaluateParticipantsQt)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EvaluationBesideCommandLine)->Arg(1000)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    platform::setBundlePathForTesting(KL_BUNDLE_DIR);
    platform::qt::QtBackend backend;
    platform::setBackend(&backend);
    AppDelegate delegate(backend);
    delegate.loadInterface();
    delegate.applicationWillFinishLaunching();
    QTimer::singleShot(0, &delegate, [&delegate] {
        delegate.applicationDidFinishLaunching([] {
            t_InitTextWindow(0, 24, 80, 25, 16, "MenloBold 16x32.font");
            t_Area(0, 1, 3, 80, 25);
            DataFilePath = "/nonexistent/Kennenlernen-Daten.txt";
            SetUpQuestionnaire();
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            std::fflush(stdout);
            // The toolbox's threads and globals are still in use: end here, as the program does.
            std::_Exit(0);
        });
    });
    application.exec();
    return 0;
}
