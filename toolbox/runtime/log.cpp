#include "toolbox/runtime/log.h"

#include <cstdio>
#include <mutex>
#include <string>

std::atomic<int> LogLevel { 1 };

namespace {

std::mutex logMutex;

// Pieces wait here until their line ends, so another thread's line never lands inside them.
thread_local std::string pendingPieces;

void writeLine(const std::string& line)
{
    std::lock_guard lock(logMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace

void t_Log(std::string_view name, std::string_view message)
{
    if (LogLevel.load() < 1)
        return;
    // Pieces this thread has logged so far come first: they are printed back to back with the line.
    std::string line = std::move(pendingPieces);
    pendingPieces.clear();
    line.reserve(line.size() + name.size() + message.size() + 3);
    line.append(name).append(": ").append(message).push_back('\n');
    writeLine(line);
}

void t_LogPiece(std::string_view text, bool lineEnd)
{
    if (LogLevel.load() >= 1)
        pendingPieces.append(text);
    if (!lineEnd)
        return;
    std::string line = std::move(pendingPieces);
    pendingPieces.clear();
    if (LogLevel.load() >= 1) {
        line.push_back('\n');
        writeLine(line);
    }
}
