// What the commands without a window (--evaluate, --list, --remove, --erase) share: their messages,
// safe on a terminal, and the data file the command line names, read without writing.
#pragma once

#include "app/shell/command_line.h"

#include <string>

// `text` as it may go to `fd`: a name or path with control characters must not steer a terminal.
std::string shownOn(int fd, const std::string& text);

// "kennenlernen: <message>" on standard error; returns `status` for the caller to return.
int commandFailed(const std::string& message, int status = 1);

// The data file of this call (--data, else where the program keeps it) in DataFilePath, the store
// quiet so that standard output carries the command's result alone.
void useCommandDataFile(const CommandLine& options);

// Whether the data file at `path` is there and readable: 0, or the exit status after saying why.
int checkCommandDataFile(const std::string& path);

// Loads the participants from `path` as the program reads them, keeping no copy; what it could not
// read is said. 0, or the exit status when the file could not be read at all.
int loadCommandDataFile(const std::string& path);
