// Esc to clipboard with the real Qt backend on the offscreen platform: the shell's own windows and
// views, the program on its own thread as the launch sequence starts it, window 0 as the program
// builds it, and the result handed to the Qt clipboard. Beside it, in the same iterations, the
// command line's evaluation of the same participants from a data file (`--evaluate >/dev/null`,
// the whole process), the reference the window is measured against.
//
// Each of those runs either back to back or after a pause of some seconds, as an organiser's one
// evaluation of the evening comes: on a virtual machine that hands free memory back to its host,
// memory freed seconds ago is backed anew at its first touch.
//
// With `--x11` the program runs on a private Xvfb instead (the xcb platform), and the benchmark
// ToX11Reader measures Esc until another client, `xclip -o -selection clipboard`, has read the whole
// text, and the peak memory while the reader is served, beside the command line in the same
// iterations; and, before them, the same read of the same bytes served by xclip itself.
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

#ifdef KL_WITH_XVFB
#include "xvfb_session.h"
#endif

#include <algorithm>
#include <optional>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <thread>

#include <csignal>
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

// What posix_spawn takes: the arguments' own strings, ending in null.
std::vector<char*> argvOf(std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// `kennenlernen --data <file> --evaluate` with its output to /dev/null: milliseconds from the start
// of the process to its end; none on failure. Its peak memory is not taken here: a child started
// from this process counts the resident memory of this one at its exec (shell_command_line_bench
// measures it from a small parent).
struct CommandRun {
    double ms { 0 };
};
std::optional<CommandRun> evaluateCommand(const std::string& dataFile)
{
    const std::string program = std::string(KL_BUNDLE_DIR) + "/kennenlernen";
    std::vector<std::string> arguments { program, "--data", dataFile, "--evaluate" };
    std::vector<char*> argv = argvOf(arguments);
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
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return CommandRun { std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() };
}

// Reads the clipboard as another client: `xclip -o -selection clipboard`, its output read here to
// the end through a small buffer (the text is not held twice in this process, whose peak memory
// is measured) and compared with `expected` as it comes. True when it read exactly that.
bool clipboardReadByAnotherClient(const std::string& expected)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    std::vector<std::string> arguments { "xclip", "-o", "-selection", "clipboard" };
    std::vector<char*> argv = argvOf(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "xclip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    std::size_t used = 0;
    bool same = true;
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const auto count = static_cast<std::size_t>(got);
        same = same && used + count <= expected.size() && std::memcmp(expected.data() + used, buffer.data(), count) == 0;
        used += count;
    }
    close(pipeEnds[0]);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && same
        && used == expected.size();
}

void pause(benchmark::State& state)
{
    if (state.range(1) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(1)));
}

// Esc to clipboard in the window beside `--evaluate >/dev/null` of the same participants, one after
// the other in every iteration; the ratio of their medians and the median of the iterations' own
// ratios, and the window's peak memory per byte of the text. Arguments: participants and the pause
// in milliseconds before each of the two runs (0: back to back). With `reader`, Esc lasts until
// another client has read the whole clipboard text.
void evaluationBesideCommandLine(benchmark::State& state, bool reader)
{
    const int count = static_cast<int>(state.range(0));
    storeParticipants(count);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kl-evaluation-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string dataFile = (folder / "Kennenlernen-Daten.txt").string();
    std::ofstream(dataFile, std::ios::binary) << d_DumpDatabase(true, true, false);
    // What the clipboard must hand out, for the reader's check.
    std::string expected;
    // The reference for the reader: the same bytes served by another client, xclip itself.
    std::vector<double> served;
    if (reader) {
        EvaluateParticipants();
        ParticipantName.clear();
        expected = platform::backend().clipboardText();
        const std::string textFile = (folder / "text").string();
        std::ofstream(textFile, std::ios::binary) << expected;
        // xclip -i returns once its child owns the clipboard; the child serves it until the
        // program takes it back.
        if (std::system(("xclip -selection clipboard -i '" + textFile + "'").c_str()) != 0) {
            state.SkipWithError("xclip -i failed");
            return;
        }
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!clipboardReadByAnotherClient(expected)) {
                state.SkipWithError("xclip could not read what xclip served");
                return;
            }
            served.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::vector<double> window, command, ratios, returned;
    double peak = 0;
    for (auto _ : state) {
        pause(state);
        const std::optional<CommandRun> run = evaluateCommand(dataFile);
        if (!run) {
            state.SkipWithError("kennenlernen --evaluate failed");
            break;
        }
        platform::backend().setClipboardText({});
        pause(state);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const double before = evaluationbench::statusBytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        EvaluateParticipants();
        if (reader) {
            returned.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (!clipboardReadByAnotherClient(expected)) {
                state.SkipWithError("xclip failed or read another text");
                break;
            }
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, evaluationbench::statusBytes("VmHWM") - before);
        ParticipantName.clear();
        state.SetIterationTime(ms / 1000);
        window.push_back(ms);
        command.push_back(run->ms);
        ratios.push_back(ms / run->ms);
    }
    std::filesystem::remove_all(folder);
    const double resultBytes = static_cast<double>(reader ? expected.size() : platform::backend().clipboardText().size());
    state.counters["window_median_ms"] = median(window);
    state.counters["command_line_median_ms"] = median(command);
    state.counters["ratio_of_medians"] = median(command) > 0 ? median(window) / median(command) : 0;
    // The program evaluates once: its first evaluation is the one an operator waits for, with the
    // result's storage fresh from the kernel; later ones may find it in the allocator's hands.
    state.counters["first_window_ms"] = window.empty() ? 0 : window.front();
    state.counters["first_ratio"] = ratios.empty() ? 0 : ratios.front();
    state.counters["median_ratio"] = median(ratios);
    if (reader) {
        state.counters["window_returned_median_ms"] = median(returned);
        state.counters["xclip_served_read_median_ms"] = median(served);
    }
    auto spread = [&state](std::vector<double> values, const std::string& name) {
        std::sort(values.begin(), values.end());
        state.counters[name + "_min"] = values.empty() ? 0 : values.front();
        state.counters[name + "_max"] = values.empty() ? 0 : values.back();
    };
    spread(ratios, "ratio");
    spread(window, "window_ms");
    spread(command, "command_line_ms");
    state.counters["result_MB"] = resultBytes / 1e6;
    state.counters["peak_bytes_per_result_byte"] = resultBytes > 0 ? peak / resultBytes : 0;
}

void BM_EvaluationBesideCommandLine(benchmark::State& state)
{
    evaluationBesideCommandLine(state, false);
}

void BM_EvaluationToX11Reader(benchmark::State& state)
{
    evaluationBesideCommandLine(state, true);
}

// Participants and the pause before each run: back to back, then after 4 s (longer than the 2 s
// after which free memory is reported to the host).
void evaluationCases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "participants", "pause_ms" });
    for (const int pause : { 0, 4000 })
        for (const int count : { 1000, 2000 })
            b->Args({ count, pause });
}

} // namespace

BENCHMARK(BM_EvaluateParticipantsQt)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EvaluationBesideCommandLine)->Apply(evaluationCases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char** argv)
{
    const bool x11 = argc > 1 && std::string_view(argv[1]) == "--x11";
#ifdef KL_WITH_XVFB
    std::optional<XvfbSession> session;
    if (x11) {
        session.emplace("1920x1200x24");
        if (!session->ok()) {
            std::fprintf(stderr, "no X server: %s\n", session->error().c_str());
            return 1;
        }
        qputenv("DISPLAY", QByteArray::fromStdString(session->display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        argv[1] = argv[0];
        --argc;
        ++argv;
        benchmark::RegisterBenchmark("BM_EvaluationToX11Reader", BM_EvaluationToX11Reader)
            ->Apply(evaluationCases)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7);
    } else
#endif
    {
        if (x11) {
            std::fprintf(stderr, "built without Xvfb support\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    platform::setBundlePathForTesting(KL_BUNDLE_DIR);
    platform::qt::QtBackend backend;
    platform::setBackend(&backend);
    AppDelegate delegate(backend);
    delegate.loadInterface();
    delegate.applicationWillFinishLaunching();
    QTimer::singleShot(0, &delegate, [&] {
        delegate.applicationDidFinishLaunching([&] {
            t_InitTextWindow(0, 24, 80, 25, 16, "MenloBold 16x32.font");
            t_Area(0, 1, 3, 80, 25);
            DataFilePath = "/nonexistent/Kennenlernen-Daten.txt";
            SetUpQuestionnaire();
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            std::fflush(stdout);
#ifdef KL_WITH_XVFB
            // _Exit runs no destructor: the X server is ended here, just before, so that Qt's
            // connection has no time to report it gone.
            if (session) {
                std::error_code ignored;
                std::filesystem::remove_all(session->folder(), ignored);
                ::kill(session->serverPid(), SIGTERM);
            }
#endif
            // The toolbox's threads and globals are still in use: end here, as the program does.
            std::_Exit(0);
        });
    });
    application.exec();
    return 0;
}
