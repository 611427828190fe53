/*
 * Lists participants, removes one, or erases a whole event from the command line. Each command
 * first settles DataFilePath; listing and removing also insist that the file is there and
 * readable, while erasing goes by the list of event files instead. Results go to standard output
 * and failures to standard error, and the return value becomes the exit status.
 */
#include "app/shell/event_commands.h"

#include "app/program/datafile_access.h"
#include "app/program/datafile_messages.h"
#include "app/program/datafile_place.h"
#include "app/program/event_files.h"
#include "app/program/state.h"
#include "app/shell/command_support.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string& message)
{
    std::fprintf(stdout, "%s\n", shownOn(STDOUT_FILENO, message).c_str());
}

// The data file of this call, which must be there and readable; 0 or the exit status.
int useDataFile(const CommandLine& options)
{
    useCommandDataFile(options);
    return checkCommandDataFile(DataFilePath);
}

std::string counted(std::size_t count)
{
    return std::to_string(count) + " Teilnehmer";
}

} // namespace

int runListCommand(const CommandLine& options)
{
    if (const int status = useDataFile(options))
        return status;
    // Read only: no copy of a damaged file, nothing written.
    if (const int status = loadCommandDataFile(DataFilePath))
        return status;
    const std::vector<Participant> participants = currentParticipants();
    std::string text;
    for (const Participant& participant : participants)
        text += participant.Name + "\r";
    text = withLinuxLineEnds(std::move(text));
    // A pipe gets the names as stored; shownOn changes the text only when standard output is a
    // terminal.
    if (const int error = writeAllBytes(STDOUT_FILENO, shownOn(STDOUT_FILENO, text)))
        return commandFailed("Die Standardausgabe kann nicht geschrieben werden: " + saveErrorReason(error));
    // The count beside the names, not among them: a script reads the names alone.
    std::fprintf(stderr, "%s\n", shownOn(STDERR_FILENO, counted(participants.size()) + " in " + DataFilePath).c_str());
    return 0;
}

int runRemoveCommand(const CommandLine& options)
{
    if (const int status = useDataFile(options))
        return status;
    // As a station: its presence, the lock and the merge, beside the stations running.
    openDataFile(DataFilePath);
    // openDataFile hands nothing back here, so a failed read is asked for separately, before a
    // removal is tried on participants that were not loaded.
    if (const std::optional<std::string> failure = dataFileReadFailure())
        return commandFailed("Die Datendatei kann nicht gelesen werden: " + DataFilePath + "\nGrund: " + *failure);
    const ChangeOutcome outcome = removeParticipant(options.RemoveName);
    switch (outcome.Result) {
    case ChangeResult::Done:
        say("Entfernt: " + outcome.StoredName + " (" + counted(static_cast<std::size_t>(participantCount()))
            + " bleiben in " + DataFilePath + ")");
        return 0;
    case ChangeResult::NotStored:
    case ChangeResult::NameTaken:
        return commandFailed("Ein Teilnehmer \"" + options.RemoveName + "\" ist nicht gespeichert in " + DataFilePath);
    case ChangeResult::NotSaved:
        return commandFailed("Die Datendatei konnte nicht gespeichert werden: " + DataFilePath + "\nGrund: " + outcome.Reason
                    + "\nNichts wurde entfernt.");
    }
    // Reached only if Result holds none of the values listed above; that counts as a failure.
    return 1;
}

int runEraseCommand(const CommandLine& options)
{
    // Unlike the other two commands, this one does not require a readable data file: the count of
    // deletable files below decides whether there is anything to do.
    useCommandDataFile(options);
    std::vector<EventFile> files = eventFiles(DataFilePath);
    // Only files without a KeptBecause reason count. Three files, one of them with a reason, give
    // 2.
    std::size_t toDelete = 0;
    for (const EventFile& file : files)
        toDelete += file.KeptBecause.empty() ? 1 : 0;
    if (toDelete == 0)
        return commandFailed("Zu dieser Datendatei gibt es nichts zu löschen: " + DataFilePath);
    say("Die Veranstaltung " + DataFilePath + " wird abgeschlossen. Gelöscht werden:");
    for (const EventFile& file : files)
        if (file.KeptBecause.empty())
            say("  " + file.Path);
    for (const EventFile& file : files)
        if (!file.KeptBecause.empty())
            say("Nicht gelöscht (" + file.KeptBecause + "): " + file.Path);
    // Without --yes somebody at a terminal must answer. A script ends here with status 2, after
    // the plan was printed but before anything is deleted.
    if (!options.Yes) {
        if (!::isatty(STDIN_FILENO))
            return commandFailed("Ohne Rückfrage wird nur mit --yes gelöscht.", 2);
        // The prompt ends without a newline, so it is flushed by hand to be visible before fgets
        // waits.
        std::fputs("Alle diese Dateien endgültig löschen? (J/N) ", stdout);
        std::fflush(stdout);
        char answer[64] {};
        // Only the first character decides: "ja" and "Yes" go on to delete, while "nein", an empty
        // line, a leading space or the end of input delete nothing.
        if (!std::fgets(answer, sizeof answer, stdin) || (answer[0] != 'j' && answer[0] != 'J' && answer[0] != 'y' && answer[0] != 'Y'))
            return commandFailed("Nichts gelöscht.");
    }
    const EraseOutcome outcome = eraseEvent(DataFilePath);
    if (!outcome.Refused.empty())
        return commandFailed(outcome.Refused + "\nNichts gelöscht.");
    for (const std::string& path : outcome.Deleted)
        say("Gelöscht: " + path);
    // One file that could not be deleted does not hide the others: each is reported, the limits
    // still follow, and the exit status becomes 1 at the end.
    for (const std::string& failed : outcome.Failed)
        commandFailed("Nicht gelöscht: " + failed);
    for (const std::string& line : eraseLimits())
        say(line);
    return outcome.Failed.empty() ? 0 : 1;
}
