// `kennenlernen --data FILE --evaluate [--format text|csv|pdf] [--output FILE]`: the evaluation
// without a window or a display, for scripts and remote sessions.
#pragma once

#include <optional>

// Runs the evaluation when the arguments ask for it (--evaluate, --format or --output among them,
// and neither --help nor --version) and returns the exit status; std::nullopt otherwise. Call
// before any QApplication exists.
std::optional<int> runEvaluateCommand(int argc, char** argv);
