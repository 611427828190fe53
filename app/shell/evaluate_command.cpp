#include "app/shell/evaluate_command.h"

#include "app/program/datafile_access.h"
#include "app/program/datafile_messages.h"
#include "app/program/datafile_place.h"
#include "app/program/entry.h"
#include "app/program/program.h"
#include "app/program/state.h"
#include "app/shell/result_export.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"

#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Options {
    bool Evaluate { false };
    std::optional<std::string> Data;
    std::optional<std::string> Format;
    std::optional<std::string> Output;
};

int fail(const std::string& message, int status = 1)
{
    std::fprintf(stderr, "kennenlernen: %s\n", message.c_str());
    return status;
}

// `--name VALUE` or `--name=VALUE`; true when the argument at i was this option.
bool optionValue(int argc, char** argv, int& i, std::string_view name, std::optional<std::string>& value,
                 std::string& error)
{
    const std::string_view argument = argv[i];
    if (argument == name) {
        if (i + 1 >= argc)
            error = std::string(name) + " braucht einen Wert.";
        else
            value = argv[++i];
        return true;
    }
    if (argument.size() > name.size() && argument.substr(0, name.size()) == name && argument[name.size()] == '=') {
        value = std::string(argument.substr(name.size() + 1));
        return true;
    }
    return false;
}

bool asksForEvaluation(int argc, char** argv)
{
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // --help and --version win over everything else.
        if (argument == "--help" || argument == "--version")
            return false;
        for (const std::string_view option : { "--evaluate", "--format", "--output" })
            if (argument == option || argument.substr(0, option.size() + 1) == std::string(option) + "=")
                asked = true;
        // The value of an option is no option of its own ("--output --help" names a file).
        if ((argument == "--data" || argument == "--format" || argument == "--output") && i + 1 < argc)
            ++i;
    }
    return asked;
}

} // namespace

std::optional<int> runEvaluateCommand(int argc, char** argv)
{
    if (!asksForEvaluation(argc, argv))
        return std::nullopt;

    Options options;
    std::string error;
    for (int i = 1; i < argc && error.empty(); ++i) {
        if (std::string_view(argv[i]) == "--evaluate")
            options.Evaluate = true;
        else if (!optionValue(argc, argv, i, "--data", options.Data, error)
                 && !optionValue(argc, argv, i, "--format", options.Format, error)
                 && !optionValue(argc, argv, i, "--output", options.Output, error))
            error = "Unbekannte Option: " + std::string(argv[i]);
    }
    if (!error.empty())
        return fail(error, 2);
    if (!options.Evaluate)
        return fail("--format und --output gelten nur zusammen mit --evaluate.", 2);
    const std::optional<ExportFormat> format = exportFormatNamed(options.Format.value_or("text"));
    if (!format)
        return fail("Unbekanntes Format \"" + *options.Format + "\": text, csv oder pdf.", 2);

    // Standard output carries the result alone: the store's log lines would end up in it.
    LogLevel = 0;
    if (options.Data)
        setDataFileOverride(*options.Data);
    resolveDataFilePath();
    if (const int readError = dataFileReadError(DataFilePath))
        return fail("Die Datendatei kann nicht gelesen werden: " + DataFilePath + "\nGrund: "
                    + readErrorReason(readError));
    struct stat info {};
    if (::stat(DataFilePath.c_str(), &info) != 0)
        return fail("Die Datendatei gibt es nicht: " + DataFilePath);

    // Read as the program reads it; what it could not read is said, the result is made all the same.
    const DataFileReport report = loadParticipantFile(DataFilePath);
    for (const std::string& line : describeLoad(report))
        std::fprintf(stderr, "kennenlernen: %s\n", line.c_str());
    const std::vector<Participant> participants = currentParticipants();
    if (participants.size() < 2)
        return fail(kTooFewParticipants);

    std::string bytes;
    if (*format == ExportFormat::Pdf) {
        // Fonts and painting need a GUI application; the offscreen platform needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        char* qtArgv[] = { argv[0], nullptr };
        QGuiApplication application(qtArgc, qtArgv);
        bytes = exportBytes(participants, *format);
    } else {
        bytes = exportBytes(participants, *format);
    }

    if (options.Output) {
        if (const int writeError = writePrivateFile(*options.Output, bytes))
            return fail("Die Ausgabedatei kann nicht geschrieben werden: " + *options.Output + "\nGrund: "
                        + saveErrorReason(writeError));
        return 0;
    }
    if (const int writeError = writeAllBytes(STDOUT_FILENO, bytes))
        return fail("Die Standardausgabe kann nicht geschrieben werden: " + saveErrorReason(writeError));
    return 0;
}
