// The organiser's event from the command line, without a window: --list, --remove NAME and
// --erase [--yes]. Each returns the exit status: 0 done, 1 refused or failed (German message on
// standard error), 2 a wrong call.
#pragma once

#include "app/shell/command_line.h"

int runListCommand(const CommandLine& options);
int runRemoveCommand(const CommandLine& options);
int runEraseCommand(const CommandLine& options);
