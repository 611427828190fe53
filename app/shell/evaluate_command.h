// `kennenlernen --data FILE --evaluate [--format text|csv|pdf] [--output FILE]`: the evaluation
// without a window or a display, for scripts and remote sessions.
#pragma once

#include "app/shell/command_line.h"

// Runs the evaluation the command line asks for and returns the exit status. Call before any
// QApplication exists.
int runEvaluateCommand(const CommandLine& options);
