#include "app/shell/evaluate_command.h"

#include "app/program/datafile_access.h"
#include "app/program/datafile_messages.h"
#include "app/program/datafile_place.h"
#include "app/program/event_details.h"
#include "app/program/event_files.h"
#include "app/program/state.h"
#include "app/program/terminal_text.h"
#include "app/shell/command_support.h"
#include "app/shell/match_cards.h"
#include "app/shell/result_export.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"

#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>

int runEvaluateCommand(const CommandLine& options)
{
    const std::optional<ExportFormat> format = exportFormatNamed(options.Format);
    if (!format)
        return commandFailed("Unbekanntes Format \"" + options.Format + "\": text, csv oder pdf.", 2);

    // Standard output carries the result alone: the store's log lines would end up in it.
    useCommandDataFile(options);
    // Where the participants are read from: the data file, or the one an earlier version left
    // beside a bundle that cannot keep it (the program reads it there too until it saves).
    const std::string path = dataFilePlaceInUse().loadPath();
    if (const int status = checkCommandDataFile(path))
        return status;

    // Read as the program reads it; what it could not read is said, the result is made all the same.
    // It never writes the data file, so it keeps no copy of it either.
    if (const int status = loadCommandDataFile(path))
        return status;
    const std::vector<Participant> participants = currentParticipants();
    if (participants.size() < 2)
        return commandFailed(kTooFewParticipants);

    std::string bytes;
    if (*format == ExportFormat::Pdf) {
        // Fonts and painting need a GUI application; the offscreen platform needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        std::string programPath = options.ProgramPath;
        char* qtArgv[] = { programPath.data(), nullptr };
        QGuiApplication application(qtArgc, qtArgv);
        const MatchEvening evening(participants);
        EventDetails event = rememberedEvent(DataFilePath);
        if (options.EventName)
            event.Name = eventNameLine(*options.EventName);
        if (options.EventDate)
            event.Date = *options.EventDate;
        CardSet cards = CardSet::all(evening, cardEvent(event), false);
        if (options.Participant) {
            const std::optional<std::size_t> found = evening.find(*options.Participant);
            if (!found)
                return commandFailed("Einen Teilnehmer \"" + *options.Participant + "\" gibt es in der Datendatei nicht.");
            cards.Cards = { *found };
        }
        if (options.Overview) {
            const std::string overview = matchCardsPdf({ &evening, cards.Event, {}, true }).toStdString();
            if (const WriteOutcome written = writeFile(*options.Overview, overview, WriteMode::Private);
                written.Error != 0)
                return commandFailed("Die Übersicht kann nicht geschrieben werden: " + *options.Overview + "\nGrund: "
                            + writeFailureReason(written));
            recordEventFile(DataFilePath, *options.Overview);
        }
        bytes = matchCardsPdf(cards).toStdString();
    }

    // The text and the table are written as they are made: for thousands of participants they are
    // gigabytes, which the disk may hold and the memory need not. The cards come whole.
    const auto content = [&](const std::function<int(std::string_view)>& put) {
        return *format == ExportFormat::Pdf ? put(bytes) : streamExport(participants, *format, put);
    };
    if (options.Output) {
        if (const WriteOutcome written = writeFile(*options.Output, FileContent(content), WriteMode::Private);
            written.Error != 0)
            return commandFailed("Die Ausgabedatei kann nicht geschrieben werden: " + *options.Output + "\nGrund: "
                        + writeFailureReason(written));
        // An export of the event: erasing the event deletes it too.
        recordEventFile(DataFilePath, *options.Output);
        return 0;
    }
    // A terminal gets names with control characters in a visible, harmless form; a pipe or a file
    // the bytes as stored.
    const bool terminal = ::isatty(STDOUT_FILENO);
    if (const int writeError = content([terminal](std::string_view piece) {
            if (terminal)
                return writeAllBytes(STDOUT_FILENO, terminalSafe(piece));
            return writeAllBytes(STDOUT_FILENO, piece);
        }))
        return commandFailed("Die Standardausgabe kann nicht geschrieben werden: " + saveErrorReason(writeError));
    return 0;
}
