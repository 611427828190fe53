/*
 * Turns the program's arguments into a checked CommandLine or an error message, and runs the modes
 * that need no window. One option table feeds the parser, the choice of mode, the scope checks and
 * the help, while fill() copies the values by option name. runWithoutWindow() takes the parsed
 * result and returns an exit code, or nothing when the window is to open.
 * reportDisplayFailureInGerman() and restoreMessageHandling() enclose the start of the platform:
 * Qt's messages in between are held under a mutex, then printed with the failure notice or passed
 * on to the previous handler.
 */
#include "app/shell/command_line.h"

#include "app/program/datafile_place.h"
#include "app/shell/evaluate_command.h"
#include "app/shell/event_commands.h"
#include "platform/platform.h"

#include <QCommandLineParser>
#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// One option of the command line. The first name is the one the code asks the parser for; the
// last is the one messages and the help show.
struct OptionRow {
    std::vector<const char*> Names;
    // The value's name in the help ("DATEI"); nullptr for a switch.
    const char* Value;
    // What --help says, German, lines separated by '\n'; nullptr for Qt's own options (not shown).
    const char* Help;
    // A mode option selects its mode; the others belong to the modes in Within (empty: to all).
    std::optional<RunMode> Selects;
    std::vector<RunMode> Within;
};

// Every option, in the order --help shows them.
const std::vector<OptionRow>& optionTable()
{
    // Built on the first call and kept until the program ends, so the row pointers that
    // parseCommandLine() collects stay valid.
    static const std::vector<OptionRow> table {
        { { "data" }, "DATEI", "die Teilnehmerdaten in DATEI speichern und von dort lesen", {}, {} },
        { { "evaluate" }, nullptr,
          "ohne Fenster auswerten: die Auswertung (so wie sie in die Zwischenablage\n"
          "kommt) auf die Standardausgabe schreiben",
          RunMode::Evaluate, {} },
        { { "format" }, "FORMAT", "mit --evaluate: Format der Auswertung: text (Vorgabe), csv oder pdf", {},
          { RunMode::Evaluate } },
        { { "output" }, "DATEI", "mit --evaluate: die Auswertung in DATEI schreiben statt auf die\nStandardausgabe",
          {}, { RunMode::Evaluate } },
        { { "participant" }, "NAME", "mit --format pdf: nur die Karte des Teilnehmers NAME", {}, { RunMode::Evaluate } },
        { { "event-name" }, "TEXT", "mit --format pdf: der Name der Veranstaltung über jeder Karte\n"
          "(ohne: der zuletzt im Programm für diese Datendatei angegebene)", {}, { RunMode::Evaluate } },
        { { "event-date" }, "DATUM", "mit --format pdf: das Datum der Veranstaltung (TT.MM.JJJJ)", {},
          { RunMode::Evaluate } },
        { { "overview" }, "DATEI", "mit --format pdf: die Übersicht für die Veranstalter in DATEI", {},
          { RunMode::Evaluate } },
        { { "list" }, nullptr, "ohne Fenster die gespeicherten Namen zeigen, einen je Zeile; die Anzahl\nauf der Standardfehlerausgabe",
          RunMode::List, {} },
        { { "remove" }, "NAME", "ohne Fenster den Teilnehmer NAME entfernen (Groß- und Kleinschreibung\negal), auch während Stationen laufen",
          RunMode::Remove, {} },
        { { "erase" }, nullptr,
          "die Veranstaltung abschließen: die Datendatei, ihre Kopien, Sperr- und\nAnwesenheitsdateien und die Exporte "
          "löschen; fragt vorher (J/N)",
          RunMode::Erase, {} },
        { { "yes" }, nullptr, "mit --erase: ohne Rückfrage löschen", {}, { RunMode::Erase } },
        { { "h", "help" }, nullptr, "diese Hilfe zeigen und beenden", RunMode::Help, {} },
        { { "v", "version" }, nullptr, "die Versionsnummer zeigen und beenden", RunMode::Version, {} },
        // Qt's own options, taken out by the QApplication.
        { { "platform" }, "NAME", nullptr, {}, {} },
        { { "platformpluginpath" }, "PFAD", nullptr, {}, {} },
        { { "platformtheme" }, "NAME", nullptr, {}, {} },
        { { "plugin" }, "NAME", nullptr, {}, {} },
        { { "qwindowgeometry" }, "WERT", nullptr, {}, {} },
        { { "geometry" }, "WERT", nullptr, {}, {} },
        { { "qwindowtitle" }, "TITEL", nullptr, {}, {} },
        { { "title" }, "TITEL", nullptr, {}, {} },
        { { "qwindowicon" }, "SYMBOL", nullptr, {}, {} },
        { { "icon" }, "SYMBOL", nullptr, {}, {} },
        { { "display" }, "ANZEIGE", nullptr, {}, {} },
        { { "name" }, "NAME", nullptr, {}, {} },
        { { "style" }, "STIL", nullptr, {}, {} },
        { { "stylesheet" }, "DATEI", nullptr, {}, {} },
        { { "session" }, "SITZUNG", nullptr, {}, {} },
        { { "qmljsdebugger" }, "WERT", nullptr, {}, {} },
        { { "reverse" }, nullptr, nullptr, {}, {} },
        { { "widgetcount" }, nullptr, nullptr, {}, {} },
        { { "nograb" }, nullptr, nullptr, {}, {} },
        { { "dograb" }, nullptr, nullptr, {}, {} },
        { { "sync" }, nullptr, nullptr, {}, {} },
        { { "testability" }, nullptr, nullptr, {}, {} },
    };
    return table;
}

// The default data file scripts/run.sh names for the program it starts.
std::optional<std::string> dataFileFromScript()
{
    // An empty variable counts as unset, so it does not turn into an empty path.
    const char* named = std::getenv("KENNENLERNEN_DATA");
    return named && named[0] != '\0' ? std::optional<std::string>(named) : std::nullopt;
}

// The fields of CommandLine from what the parser found; mode and checks are done by then.
void fill(CommandLine& line, const QCommandLineParser& parser)
{
    // When an option is repeated, the parser returns its last value.
    const auto value = [&](const char* name) { return parser.value(QString::fromLatin1(name)).toStdString(); };
    // What the user typed beats the environment: with KENNENLERNEN_DATA=b and the argument a, Data
    // is a. A file named both ways does not get here, as parseCommandLine() has refused it.
    if (parser.isSet(QStringLiteral("data")))
        line.Data = value("data");
    else if (!parser.positionalArguments().isEmpty())
        line.Data = parser.positionalArguments().front().toStdString();
    else
        line.Data = dataFileFromScript();
    if (parser.isSet(QStringLiteral("remove")))
        line.RemoveName = value("remove");
    line.Yes = parser.isSet(QStringLiteral("yes"));
    if (parser.isSet(QStringLiteral("format")))
        line.Format = value("format");
    if (parser.isSet(QStringLiteral("output")))
        line.Output = value("output");
    if (parser.isSet(QStringLiteral("participant")))
        line.Participant = value("participant");
    if (parser.isSet(QStringLiteral("event-name")))
        line.EventName = value("event-name");
    if (parser.isSet(QStringLiteral("event-date")))
        line.EventDate = value("event-date");
    if (parser.isSet(QStringLiteral("overview")))
        line.Overview = value("overview");
    // Tells runWithoutWindow() to skip its display check, since a platform named here may need no
    // display.
    line.PlatformNamed = parser.isSet(QStringLiteral("platform"));
}

// 14.06.2027 (or 14.6.2027) or 2027-06-14 as 2027-06-14; empty when it is no date.
std::string isoDateOf(const std::string& text)
{
    // Blanks around the date are ignored. A day the calendar lacks, such as 31.02.2027, is invalid
    // in both formats and ends in the empty result.
    const QString given = QString::fromStdString(text).trimmed();
    for (const char* format : { "d.M.yyyy", "yyyy-MM-dd" }) {
        const QDate date = QDate::fromString(given, QString::fromLatin1(format));
        if (date.isValid())
            return date.toString(Qt::ISODate).toStdString();
    }
    return {};
}

// One letter takes one dash, a longer name two: "h" gives "-h", "help" gives "--help".
std::string dashed(const char* name)
{
    return std::string(std::strlen(name) == 1 ? "-" : "--").append(name);
}

// The option's name in messages and the help: its long form.
std::string shownName(const OptionRow& row)
{
    return dashed(row.Names.back());
}

// Finds the option that selects a mode. Rows that select none compare unequal to every mode, and a
// mode without an option, such as Window, gives an empty string.
std::string shownName(RunMode mode)
{
    for (const OptionRow& row : optionTable())
        if (row.Selects == mode)
            return shownName(row);
    return {};
}

// Qt's messages are English until a translation is loaded, which needs the application: ours.
std::string germanParseError(const QCommandLineParser& parser)
{
    // Unknown options come first because the parser lists them by name, with no message text to
    // take apart. Only the first is reported; its dashes are put back by its length.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return std::string("Unbekannte Option: ")
            .append(unknown.front().size() == 1 ? "-" : "--")
            .append(unknown.front().toStdString());
    // The other mistakes are told apart by the start of Qt's English text, with the option taken
    // from between the quotes: "Missing value after '--data'." becomes "--data braucht einen
    // Wert."
    const QString error = parser.errorText();
    static const QRegularExpression quoted(QStringLiteral("'(.*)'"));
    const QRegularExpressionMatch match = quoted.match(error);
    const std::string name = match.hasMatch() ? match.captured(1).toStdString() : std::string {};
    if (error.startsWith(QLatin1String("Missing value")))
        return name + " braucht einen Wert.";
    if (error.startsWith(QLatin1String("Unexpected value")))
        return name + " nimmt keinen Wert.";
    // A message with neither beginning is passed on as Qt wrote it.
    return error.toStdString();
}

// One name stands alone, two give "a oder b", three "a, b oder c". The test for the first name
// comes before the one for the last, so a single name gets no "oder".
std::string joinedWithOr(const std::vector<std::string>& names)
{
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i)
        joined += (i == 0 ? "" : i + 1 == names.size() ? " oder " : ", ") + names[i];
    return joined;
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's options have one dash (-platform); ours answer to one or two.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt's options are registered along with ours. Without their rows "-platform offscreen" would
    // be reported as unknown, and "offscreen" would be taken for the data file.
    for (const OptionRow& row : optionTable()) {
        QStringList names;
        for (const char* name : row.Names)
            names << QString::fromLatin1(name);
        QCommandLineOption option(names);
        // The value name is also what makes the parser expect a value; an option without one is a
        // switch.
        if (row.Value)
            option.setValueName(QString::fromUtf8(row.Value));
        parser.addOption(option);
    }
    // parse() only records mistakes, where process() would print them and exit. The result is kept
    // for later, so that the options that win over a mistake can be looked for first.
    const bool parsed = parser.parse(arguments);

    CommandLine line;
    line.ProgramPath = arguments.isEmpty() ? std::string("kennenlernen") : arguments.front().toStdString();
    // --help and --version win over everything else, a mistake beside them too.
    for (const RunMode first : { RunMode::Help, RunMode::Version }) {
        for (const OptionRow& row : optionTable())
            if (row.Selects == first && parser.isSet(QString::fromLatin1(row.Names[0]))) {
                // Returned before fill() runs: apart from ProgramPath and Mode the fields keep
                // their defaults. Help is looked for first, so it wins when both options are
                // given.
                line.Mode = first;
                return { line, {} };
            }
    }
    if (!parsed)
        return { std::nullopt, germanParseError(parser) };
    // One file may be named without --data, as the desktop entry passes it.
    const QStringList positional = parser.positionalArguments();
    // Both "a b" and "--data a b" are refused, and the message names b, the last argument.
    if (positional.size() > 1 || (positional.size() == 1 && parser.isSet(QStringLiteral("data"))))
        return { std::nullopt, std::string("Unerwartetes Argument: ").append(positional.back().toStdString()) };

    // Rows are counted, not occurrences, so giving --list twice is no conflict. Two different
    // modes are reported in table order: "--list --evaluate" names --evaluate first.
    std::vector<const OptionRow*> modes;
    for (const OptionRow& row : optionTable())
        if (row.Selects && parser.isSet(QString::fromLatin1(row.Names[0])))
            modes.push_back(&row);
    if (modes.size() > 1)
        return { std::nullopt, shownName(*modes[0]) + " und " + shownName(*modes[1]) + " lassen sich nicht verbinden." };
    // Without a mode option, Mode keeps the default that CommandLine gives it.
    if (!modes.empty())
        line.Mode = *modes.front()->Selects;

    // The mode must be settled by now, as each option is checked against it. With --yes but no
    // --erase, the owners are just "--erase" and the message is "--yes gilt nur zusammen mit
    // --erase."
    for (const OptionRow& row : optionTable()) {
        if (row.Within.empty() || !parser.isSet(QString::fromLatin1(row.Names[0])))
            continue;
        if (std::find(row.Within.begin(), row.Within.end(), line.Mode) != row.Within.end())
            continue;
        std::vector<std::string> owners;
        for (const RunMode mode : row.Within)
            owners.push_back(shownName(mode));
        return { std::nullopt, shownName(row) + " gilt nur zusammen mit " + joinedWithOr(owners) + "." };
    }
    // The parser misses a value only when nothing follows the option. "--data=" or an empty quoted
    // argument passes it with an empty value and is caught here.
    for (const OptionRow& row : optionTable())
        if (row.Value && parser.isSet(QString::fromLatin1(row.Names[0]))
            && parser.value(QString::fromLatin1(row.Names[0])).isEmpty())
            return { std::nullopt, shownName(row) + " braucht einen Wert." };
    fill(line, parser);
    // This needs Format and so comes after fill(). The table ties these options to --evaluate
    // only, so "--evaluate --overview x.pdf" gets this far and is refused here for lack of
    // --format pdf.
    if (line.Format != "pdf")
        for (const char* name : { "participant", "event-name", "event-date", "overview" })
            if (parser.isSet(QString::fromLatin1(name)))
                return { std::nullopt, dashed(name) + " gilt nur zusammen mit --format pdf." };
    if (line.EventDate) {
        // From here on the date has one form: "14.6.2027" is stored as "2027-06-14". The message
        // still quotes what was typed.
        const std::string date = isoDateOf(*line.EventDate);
        if (date.empty())
            return { std::nullopt, "--event-date: \"" + *line.EventDate + "\" ist kein Datum (TT.MM.JJJJ)." };
        line.EventDate = date;
    }
    return { line, {} };
}

ParsedCommandLine parseCommandLine(int argc, char** argv)
{
    QStringList arguments;
    // argv is in the locale's encoding; fill() later hands the values on as UTF-8.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return parseCommandLine(arguments);
}

std::string helpText(const std::string& defaultDataFile)
{
    std::string text = "Aufruf: kennenlernen [OPTION …] [DATEI]\n"
                       "\n"
                       "Das Kennenlernen: ein Fragebogen für ein Partnertreffen. Die Teilnehmer geben nacheinander\n"
                       "ihre Antworten ein; die Auswertung vergleicht jeden mit jedem.\n"
                       "\n"
                       "Optionen:\n";
    // The help texts start after 24 characters, on the first line of an entry and on the ones that
    // follow.
    constexpr std::size_t kColumn = 24;
    for (const OptionRow& row : optionTable()) {
        if (!row.Help)
            continue;
        std::string names;
        for (const char* name : row.Names)
            names.append(names.empty() ? "" : ", ").append(dashed(name));
        // Four blanks stand in for a short form such as "-h, ", so that the long names line up.
        if (std::strlen(row.Names.front()) > 1)
            names = "    " + names;
        if (row.Value)
            names.append(" ").append(row.Value);
        // Built by appending: GCC 12 takes "literal" + std::string&& for an overlapping copy.
        std::string entry = "  " + names;
        // "--data DATEI" makes an entry of 18 characters and is padded with 6 blanks.
        // "--participant NAME" makes 24, so its help begins on the next line. Entries of up to 22
        // fit, which leaves at least two blanks before the text.
        const auto newLine = [&entry] { entry.append("\n").append(kColumn, ' '); };
        // The column counts characters, not bytes: the names are ASCII.
        if (entry.size() + 1 < kColumn)
            entry.append(kColumn - entry.size(), ' ');
        else
            newLine();
        // Going byte by byte is fine for the umlauts too: no byte of a longer UTF-8 sequence
        // equals '\n'.
        for (const char* c = row.Help; *c; ++c) {
            if (*c == '\n')
                newLine();
            else
                entry += *c;
        }
        // The default path is known only at run time, so it is added here and not kept in the
        // table.
        if (std::string_view(row.Names.front()) == "data") {
            newLine();
            entry.append("(ohne --data: ").append(defaultDataFile).append(")");
        }
        text.append(entry).append("\n");
    }
    text += "\n"
            "Rückgabewert: 0 bei Erfolg, 1 bei einem Fehler (keine Anzeige, Datei nicht lesbar oder\n"
            "nicht schreibbar, zu wenige Teilnehmer), 2 bei einem falschen Aufruf.\n"
            "Mehr in der Handbuchseite: man kennenlernen\n";
    return text;
}

namespace {

// The two places take what printNoDisplay() knows of DISPLAY and stay empty when it is not set.
constexpr const char* kNoDisplay =
    "kennenlernen: Es ist keine grafische Anzeige erreichbar%s%s.\n"
    "Das Programm braucht eine Arbeitsfläche (X11 oder Wayland). Bitte in einer grafischen Sitzung\n"
    "starten, bei ssh mit \"ssh -X\", oder für eine Auswertung ohne Fenster: kennenlernen --evaluate\n";

// Set but empty counts as absent, the same rule as in dataFileFromScript().
bool present(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

void printNoDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const bool named = display && display[0] != '\0';
    // With DISPLAY=:1 the first line ends in " (DISPLAY=:1)." The temporary string lives until
    // fprintf() has returned, so its c_str() is valid for the call.
    std::fprintf(stderr, kNoDisplay, named ? " (DISPLAY=" : "", named ? (std::string(display) + ")").c_str() : "");
}

// Filled by reportDisplayFailureInGerman(), which must therefore run before
// restoreMessageHandling().
QtMessageHandler g_previousHandler = nullptr;
// Qt's messages while the platform starts (its threads among them); shown after ours when it fails,
// passed on when it works.
std::mutex g_heldMutex;
std::vector<std::pair<QtMsgType, QString>> g_heldMessages;

void displayFailureHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Qt may log from several threads. On a fatal message the lock is kept until the process ends,
    // so the list cannot change while it is printed.
    std::lock_guard lock(g_heldMutex);
    if (type != QtFatalMsg) {
        g_heldMessages.emplace_back(type, message);
        return;
    }
    // Qt's own advice ("Reinstalling the application may fix this problem") is wrong here.
    std::fflush(stdout);
    // Our explanation comes first, then the held messages as details. The fatal text itself is
    // left out.
    printNoDisplay();
    std::fputs("Meldungen von Qt:\n", stderr);
    for (const auto& [heldType, held] : g_heldMessages)
        std::fprintf(stderr, "  %s\n", held.toLocal8Bit().constData());
    std::fflush(stderr);
    // Qt would abort the process if a fatal message's handler returned, so this ends it with exit
    // code 1 instead. _Exit() runs no destructors and need not flush streams, hence the explicit
    // flushes before it.
    std::_Exit(1);
}

} // namespace

std::string versionText()
{
    return std::string("Kennenlernen ") + KL_VERSION;
}

std::optional<int> runWithoutWindow(const ParsedCommandLine& parsed)
{
    // A wrong call ends here with exit code 2; below, Line holds a value.
    if (!parsed.Line) {
        std::fprintf(stderr, "kennenlernen: %s\nkennenlernen --help zeigt alle Optionen.\n", parsed.Error.c_str());
        return 2;
    }
    const CommandLine& line = *parsed.Line;
    switch (line.Mode) {
    case RunMode::Help: {
        // The help names the data file from the environment when there is one, as fill() does, and
        // otherwise the default path.
        const std::string text = helpText(dataFileFromScript().value_or(defaultDataFilePath(platform::bundlePath())));
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    case RunMode::Version:
        std::printf("%s\n", versionText().c_str());
        return 0;
    case RunMode::Evaluate:
        return runEvaluateCommand(line);
    case RunMode::List:
        return runListCommand(line);
    case RunMode::Remove:
        return runRemoveCommand(line);
    case RunMode::Erase:
        return runEraseCommand(line);
    // The only mode that goes on to the display check below.
    case RunMode::Window:
        break;
    }
    // Qt picks the platform itself when it is named; an X or Wayland session names its display.
    if (!line.PlatformNamed && !present("QT_QPA_PLATFORM") && !present("DISPLAY") && !present("WAYLAND_DISPLAY")) {
        // Reached only when nothing names a platform or display. A display that is named but
        // cannot be reached passes this check; Qt's fatal message then goes to
        // displayFailureHandler(), if that is installed.
        printNoDisplay();
        return 1;
    }
    // No exit code: the caller goes on and opens the window.
    return std::nullopt;
}

void reportDisplayFailureInGerman()
{
    g_previousHandler = qInstallMessageHandler(displayFailureHandler);
}

void restoreMessageHandling()
{
    // The old handler goes back in before the lock is taken, so new messages reach it directly and
    // the held list stops growing.
    qInstallMessageHandler(g_previousHandler);
    std::lock_guard lock(g_heldMutex);
    // Only type and text were held, so the messages are passed on with an empty context, without
    // source file or line.
    const QMessageLogContext context;
    for (const auto& [type, message] : g_heldMessages)
        g_previousHandler(type, context, message);
    g_heldMessages.clear();
}
