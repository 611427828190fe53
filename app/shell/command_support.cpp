/*
 * Gives the commands without a window their common steps: settling which data file applies,
 * checking or loading it, and reporting failures. A command settles the path first; the check and
 * the load then return 0 or a status it can hand straight back as its exit status.
 */
#include "app/shell/command_support.h"

#include "app/program/datafile_access.h"
#include "app/program/datafile_messages.h"
#include "app/program/datafile_place.h"
#include "app/program/state.h"
#include "app/program/terminal_text.h"
#include "toolbox/runtime/log.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

std::string shownOn(int fd, const std::string& text)
{
    return ::isatty(fd) ? terminalSafe(text) : text;
}

int commandFailed(const std::string& message, int status)
{
    std::fprintf(stderr, "kennenlernen: %s\n", shownOn(STDERR_FILENO, message).c_str());
    return status;
}

void useCommandDataFile(const CommandLine& options)
{
    LogLevel = 0;
    // The override has to be set before the path is resolved, or --data would come too late to
    // count.
    if (options.Data)
        setDataFileOverride(*options.Data);
    resolveDataFilePath();
}

int checkCommandDataFile(const std::string& path)
{
    if (const int readError = dataFileReadError(path))
        return commandFailed("Die Datendatei kann nicht gelesen werden: " + path + "\nGrund: " + readErrorReason(readError));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return commandFailed("Die Datendatei gibt es nicht: " + path);
    return 0;
}

int loadCommandDataFile(const std::string& path)
{
    const DataFileReport report = loadParticipantFile(path, Copies::None);
    if (report.ReadError != 0)
        return commandFailed("Die Datendatei kann nicht gelesen werden: " + path + "\nGrund: "
                             + readFailureReason(report.ReadError, report.ReadRefusal, report.ReadOwner));
    // These lines report partial trouble only: the status from commandFailed is dropped and the
    // load still returns 0, so the caller goes on with what was read.
    for (const std::string& line : describeLoad(report))
        commandFailed(line);
    return 0;
}
