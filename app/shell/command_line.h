// The program's command line: one parser for every option, the German help, and what the program
// does before it opens a window (the modes that need none, the check that there is a display).
//
// A new option is added in command_line.cpp only: its entry in the option table (names, value, help
// text, the mode it selects or the modes it belongs to), its field in CommandLine below, and the line
// that fills the field. A new mode also gets its case in runWithoutWindow.
#pragma once

#include <QStringList>

#include <optional>
#include <string>

// What the program was started to do. At most one mode option is given; none opens the window.
enum class RunMode {
    Window,
    Help,
    Version,
    Evaluate,
    List,
    Remove,
    Erase,
};

struct CommandLine {
    RunMode Mode { RunMode::Window };
    // --data FILE, or the one FILE argument (the desktop entry's %f); otherwise $KENNENLERNEN_DATA when set (scripts/run.sh sets it), else the default place.
    std::optional<std::string> Data;
    // --evaluate: --format (text, csv or pdf) and --output FILE.
    std::string Format { "text" };
    std::optional<std::string> Output;
    // With --format pdf: --participant NAME (that card alone), --event-name TEXT and --event-date
    // (ISO 8601 once parsed) over the event remembered for the data file, --overview FILE.
    std::optional<std::string> Participant;
    std::optional<std::string> EventName;
    std::optional<std::string> EventDate;
    std::optional<std::string> Overview;
    // --remove NAME.
    std::string RemoveName;
    // --erase --yes: no question before deleting.
    bool Yes { false };
    // A Qt option naming the platform (-platform NAME): Qt then picks the display itself.
    bool PlatformNamed { false };
    // The program's own name (argv[0]), for Qt when a mode needs a GUI application.
    std::string ProgramPath;
};

// A command line that parsed, or the German reason why not (the program ends with status 2).
struct ParsedCommandLine {
    std::optional<CommandLine> Line;
    std::string Error;
};

// Parses the arguments (the program's name first). Qt's own options (-platform, -style, …) are
// accepted and left for the QApplication. Needs no QCoreApplication.
ParsedCommandLine parseCommandLine(const QStringList& arguments);
ParsedCommandLine parseCommandLine(int argc, char** argv);

// The German usage text of --help: every option with what it does, and the data file that this
// start would use without --data.
std::string helpText(const std::string& defaultDataFile);

// "Kennenlernen <version>".
std::string versionText();

// Runs what needs no window: a bad command line (message, 2), --help and --version (standard
// output, 0), --evaluate (its status). When the window is to open, makes sure one can be: without a
// display a German message goes to standard error and the program ends with 1 instead of Qt's
// abort. Returns the exit status when the program should end now. Call before any QApplication.
std::optional<int> runWithoutWindow(const ParsedCommandLine& parsed);

// While the QApplication is made: a fatal platform message (the display named by DISPLAY cannot be
// reached) ends the program with the German message and 1. Other messages pass through.
void reportDisplayFailureInGerman();
// After the QApplication is made: Qt's own message handling again.
void restoreMessageHandling();
