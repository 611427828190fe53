// The evaluation from Esc to the finished screen and clipboard, and its parts: the scoring of every
// pair, the result text, and printing it into window 0 with and without the scrolling.
#include "app/program/evaluation.h"
#include "app/program/state.h"
#include "bench/program/evaluation_measure.h"
#include "bench/program/generated_participants.h"
#include "tests/program/program_window.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/text/print.h"
#include "toolbox/windows/window.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Window 0 as the program builds it, and the participant table filled with `count` participants.
void prepareScreenAndStore(int count)
{
    programtest::programWindow();
    programtest::storeParticipants(generatedParticipants(count));
}

void BM_Scoring(benchmark::State& state)
{
    const std::vector<Participant> participants = generatedParticipants(static_cast<int>(state.range(0)));
    std::vector<MatchProfile> profiles;
    for (const Participant& p : participants)
        profiles.push_back(matchProfile(p.Answers));
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const MatchProfile& i : profiles)
            for (const MatchProfile& j : profiles)
                if (&i != &j && !isExcluded(i, j))
                    sum += matchScore(i, j).total();
        benchmark::DoNotOptimize(sum);
    }
}

void BM_EvaluationText(benchmark::State& state)
{
    const std::vector<Participant> participants = generatedParticipants(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluationText(participants));
}

// Printing the result with the text area's scroll held: the cursor stays on the last line.
void BM_PrintWithoutScrolling(benchmark::State& state)
{
    prepareScreenAndStore(static_cast<int>(state.range(0)));
    const std::string text = evaluationText(generatedParticipants(static_cast<int>(state.range(0))));
    {
        ScreenLock lock(screenMutex());
        WindowTable[0].ScrollLock = true;
    }
    for (auto _ : state)
        t_Print(0, text);
    ScreenLock lock(screenMutex());
    WindowTable[0].ScrollLock = false;
}

// Printing the result as the evaluation does: the long print's dry run over the whole text, one move
// of the old screen, the last lines drawn.
void BM_PrintResult(benchmark::State& state)
{
    prepareScreenAndStore(static_cast<int>(state.range(0)));
    const std::string text = evaluationText(generatedParticipants(static_cast<int>(state.range(0))));
    for (auto _ : state)
        t_Print(0, text);
}

// The result's line ends made LF for the clipboard, in place, as EvaluateParticipants does it.
void BM_LinuxLineEnds(benchmark::State& state)
{
    const std::string text = evaluationText(generatedParticipants(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = text;
        state.ResumeTiming();
        benchmark::DoNotOptimize(withLinuxLineEnds(std::move(copy)));
    }
    state.counters["result_MB"] = static_cast<double>(text.size()) / 1e6;
}

// What the operator waits for after Esc: the store read, the text, one t_Print and the clipboard,
// here the recording backend's (shell_evaluation_qt_bench measures the same with Qt's).
void BM_EvaluateParticipants(benchmark::State& state)
{
    prepareScreenAndStore(static_cast<int>(state.range(0)));
    evaluationbench::measureEvaluation(state);
}

} // namespace

BENCHMARK(BM_Scoring)->Arg(50)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluationText)->Arg(50)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintResult)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinuxLineEnds)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintWithoutScrolling)->Arg(50)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EvaluateParticipants)->Arg(50)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
