// The toolbox's log: one line per message on standard output, "name: message",
// printed only while LogLevel is at least 1. Whole lines stay whole when threads log at once.
#pragma once

#include <atomic>
#include <string_view>

extern std::atomic<int> LogLevel;

// Prints "name: message" and a line end.
void t_Log(std::string_view name, std::string_view message);

// Prints a piece without a line end (for the few lines assembled from pieces); `lineEnd` ends the line.
// A t_Log line of the same thread in between continues the pieces, back to back.
void t_LogPiece(std::string_view text, bool lineEnd = false);
