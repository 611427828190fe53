#include "app/shell/evaluate_command.h"

#include "app/program/datafile_access.h"
#include "app/program/datafile_messages.h"
#include "app/program/datafile_place.h"
#include "app/program/event_details.h"
#include "app/program/event_files.h"
#include "app/program/state.h"
#include "app/program/terminal_text.h"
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
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fail(const std::string& message, int status = 1)
{
    // A name or path with control characters must not steer the terminal.
    const std::string shown = ::isatty(STDERR_FILENO) ? terminalSafe(message) : message;
    std::fprintf(stderr, "kennenlernen: %s\n", shown.c_str());
    return status;
}

} // namespace

int runEvaluateCommand(const CommandLine& options)
{
    const std::optional<ExportFormat> format = exportFormatNamed(options.Format);
    if (!format)
        return fail("Unbekanntes Format \"" + options.Format + "\": text, csv oder pdf.", 2);

    // Standard output carries the result alone: the store's log lines would end up in it.
    LogLevel = 0;
    if (options.Data)
        setDataFileOverride(*options.Data);
    resolveDataFilePath();
    // Where the participants are read from: the data file, or the one an earlier version left
    // beside a bundle that cannot keep it (the program reads it there too until it saves).
    const std::string path = dataFilePlaceInUse().loadPath();
    if (const int readError = dataFileReadError(path))
        return fail("Die Datendatei kann nicht gelesen werden: " + path + "\nGrund: "
                    + readErrorReason(readError));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return fail("Die Datendatei gibt es nicht: " + path);

    // Read as the program reads it; what it could not read is said, the result is made all the same.
    // It never writes the data file, so it keeps no copy of it either.
    const DataFileReport report = loadParticipantFile(path, Copies::None);
    if (report.ReadError != 0)
        return fail("Die Datendatei kann nicht gelesen werden: " + path + "\nGrund: "
                    + readFailureReason(report.ReadError, report.ReadRefusal, report.ReadOwner));
    for (const std::string& line : describeLoad(report))
        fail(line);
    const std::vector<Participant> participants = currentParticipants();
    if (participants.size() < 2)
        return fail(kTooFewParticipants);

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
                return fail("Einen Teilnehmer \"" + *options.Participant + "\" gibt es in der Datendatei nicht.");
            cards.Cards = { *found };
        }
        if (options.Overview) {
            const std::string overview = matchCardsPdf({ &evening, cards.Event, {}, true }).toStdString();
            if (const WriteOutcome written = writeFile(*options.Overview, overview, WriteMode::Private);
                written.Error != 0)
                return fail("Die Übersicht kann nicht geschrieben werden: " + *options.Overview + "\nGrund: "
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
            return fail("Die Ausgabedatei kann nicht geschrieben werden: " + *options.Output + "\nGrund: "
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
        return fail("Die Standardausgabe kann nicht geschrieben werden: " + saveErrorReason(writeError));
    return 0;
}
