// Esc to clipboard as the operator waits for it: EvaluateParticipants on the participants stored,
// with the peak of resident memory above what was resident before, per byte of the result text.
// Shared by the benchmark on the recording backend and the one on the Qt backend.
#pragma once

#include "app/program/evaluation.h"
#include "app/program/questionnaire.h"
#include "app/program/state.h"
#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace evaluationbench {

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline double statusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) * 1024;
    return 0;
}

inline void measureEvaluation(benchmark::State& state)
{
    double peak = 0;
    for (auto _ : state) {
        platform::backend().setClipboardText({});
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const double before = statusBytes("VmRSS");
        EvaluateParticipants();
        peak = std::max(peak, statusBytes("VmHWM") - before);
        ParticipantName.clear();
    }
    const double resultBytes = static_cast<double>(platform::backend().clipboardText().size());
    state.counters["result_MB"] = resultBytes / 1e6;
    state.counters["peak_bytes_per_result_byte"] = peak / resultBytes;
}

} // namespace evaluationbench
