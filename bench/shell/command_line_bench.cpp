// Peak memory of `kennenlernen --evaluate`: the real executable on a data file of generated
// participants, its output written to a file; the child's peak resident size from wait4.
#include "bench/program/generated_participants.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds the whole data file in memory: a table line and two field lines, then one record per
// participant. Every line ends in a carriage return alone, with no newline. Records are numbered
// from 1, so the first participant yields R1, then an f0 line with the name and an f1 line with
// the answers.
std::string dataFile(int count)
{
    std::string file = "T0          :Kennenlernen\rF0         S:Name\rF1         S:Attribute\r";
    int number = 1;
    for (const Participant& p : generatedParticipants(count))
        file.append("R").append(std::to_string(number++)).append("\r f0        S:").append(p.Name)
            .append("\r f1        S:").append(p.Answers).append("\r");
    return file;
}

// Runs the executable; its peak resident size in bytes, or -1 when it failed.
double peakOfRun(const std::vector<std::string>& arguments)
{
    const std::string program = std::string(KL_BUNDLE_DIR) + "/kennenlernen";
    std::vector<std::string> all { program };
    all.insert(all.end(), arguments.begin(), arguments.end());
    // argv holds pointers into the strings of `all`, so that vector must neither grow nor go away
    // before execve. The null entry ends the list.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // The child gets a small fixed environment instead of the caller's. execve returns only on
    // failure; the exit code 127 then makes the parent return -1.
    if (pid == 0) {
        char* envp[] = { const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("LC_ALL=C.UTF-8"), nullptr };
        ::execve(program.c_str(), argv.data(), envp);
        ::_exit(127);
    }
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    // Linux gives ru_maxrss in kilobytes: 2048 becomes 2,097,152 bytes.
    return static_cast<double>(usage.ru_maxrss) * 1024;
}

void evaluateCommand(benchmark::State& state, const char* format)
{
    const fs::path folder = fs::temp_directory_path() / "kl-bench-evaluate";
    fs::create_directories(folder);
    const fs::path data = folder / "Kennenlernen-Daten.txt";
    const fs::path output = folder / "Auswertung";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the child opens it. Binary mode keeps the carriage returns as they are.
    std::ofstream(data, std::ios::binary) << dataFile(static_cast<int>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        peak = peakOfRun({ "--data", data.string(), "--evaluate", "--format", format, "--output", output.string() });
        // The benchmarks are registered with UseManualTime, so this span, from before the fork
        // until the child is reaped, is the time reported.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (peak < 0)
            state.SkipWithError("the evaluation failed");
    }
    state.counters["peak_rss_MB"] = peak / (1 << 20);
    // Must be read before the folder is removed; a missing output counts as 0.
    state.counters["output_MB"] = static_cast<double>(fs::exists(output) ? fs::file_size(output) : 0) / (1 << 20);
    fs::remove_all(folder);
}

void BM_EvaluateCommandText(benchmark::State& state)
{
    evaluateCommand(state, "text");
}

void BM_EvaluateCommandCsv(benchmark::State& state)
{
    evaluateCommand(state, "csv");
}

} // namespace

// 4,500 participants: about a gigabyte of text.
BENCHMARK(BM_EvaluateCommandText)->Arg(1000)->Arg(4500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateCommandCsv)->Arg(1000)->Arg(4500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
