/*
 * Answers the options that end the program at once and turns a missing display into a readable
 * message. handleEarlyOptions goes first and only checks whether a display is named, not whether
 * it answers. A display that is named but unreachable shows up while Qt starts, so
 * reportDisplayFailureInGerman and restoreMessageHandling must enclose the making of the
 * QApplication, in that order. Between the two calls Qt's messages collect in a list shared under
 * a mutex; they are printed if the start fails and replayed if it works.
 */
#include "app/shell/command_line.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kHelp =
    "Aufruf: kennenlernen [OPTION …]\n"
    "\n"
    "Das Kennenlernen: ein Fragebogen für ein Partnertreffen. Die Teilnehmer geben nacheinander\n"
    "ihre Antworten ein; die Auswertung vergleicht jeden mit jedem.\n"
    "\n"
    "Optionen:\n"
    "  --data DATEI     die Teilnehmerdaten in DATEI speichern und von dort lesen\n"
    "                   (sonst Kennenlernen-Daten.txt neben dem Programm oder, wo dieser Ordner\n"
    "                   nicht beschreibbar ist, in ~/.local/share/kennenlernen/)\n"
    "  --evaluate       ohne Fenster auswerten: die Auswertung (so wie sie in die Zwischenablage\n"
    "                   kommt) auf die Standardausgabe schreiben\n"
    "  --format FORMAT  Format der Auswertung: text (Vorgabe), csv oder pdf\n"
    "  --output DATEI   die Auswertung in DATEI schreiben statt auf die Standardausgabe\n"
    "  --help           diese Hilfe zeigen und beenden\n"
    "  --version        die Versionsnummer zeigen und beenden\n";

// The two %s take " (DISPLAY=" and the value with its closing bracket, or two empty strings when
// DISPLAY is unset or empty.
constexpr const char* kNoDisplay =
    "kennenlernen: Es ist keine grafische Anzeige erreichbar%s%s.\n"
    "Das Programm braucht eine Arbeitsfläche (X11 oder Wayland). Bitte in einer grafischen Sitzung\n"
    "starten, bei ssh mit \"ssh -X\", oder für eine Auswertung ohne Fenster: kennenlernen --evaluate\n";

// A variable that is set but empty counts as absent.
bool present(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

void printNoDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const bool named = display && display[0] != '\0';
    std::fprintf(stderr, kNoDisplay, named ? " (DISPLAY=" : "", named ? (std::string(display) + ")").c_str() : "");
}

QtMessageHandler g_previousHandler = nullptr;
// Qt's messages while the platform starts (its threads among them); shown after ours when it fails,
// passed on when it works.
std::mutex g_heldMutex;
std::vector<std::pair<QtMsgType, QString>> g_heldMessages;

// Messages below fatal are only stored. A fatal one prints the German text, then the stored
// messages, and ends the process here, because Qt aborts once a handler returns from a fatal
// message.
void displayFailureHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    std::lock_guard lock(g_heldMutex);
    if (type != QtFatalMsg) {
        g_heldMessages.emplace_back(type, message);
        return;
    }
    // Qt's own advice ("Reinstalling the application may fix this problem") is wrong here.
    std::fflush(stdout);
    printNoDisplay();
    std::fputs("Meldungen von Qt:\n", stderr);
    for (const auto& [heldType, held] : g_heldMessages)
        std::fprintf(stderr, "  %s\n", held.toLocal8Bit().constData());
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers and does not flush the streams, hence the
    // explicit flushes above.
    std::_Exit(1);
}

} // namespace

std::string helpText()
{
    return std::string(kHelp);
}

std::string versionText()
{
    return std::string("Kennenlernen ") + KL_VERSION;
}

std::optional<int> handleEarlyOptions(int argc, char** argv)
{
    bool windowless = false;
    bool platformNamed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            // data() can be passed as a C string only because the view covers a whole literal with
            // its terminating zero.
            std::fputs(kHelp.data(), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("%s\n", versionText().c_str());
            return 0;
        }
        if (argument == "--evaluate")
            windowless = true;
        if (argument == "-platform")
            platformNamed = true;
        // The value of an option is no option of its own ("--data --help" names a file).
        if ((argument == "--data" || argument == "--format" || argument == "--output") && i + 1 < argc)
            ++i;
    }
    // Qt picks the platform itself when it is named; an X or Wayland session names its display.
    if (!windowless && !platformNamed && !present("QT_QPA_PLATFORM") && !present("DISPLAY") && !present("WAYLAND_DISPLAY")) {
        printNoDisplay();
        return 1;
    }
    return std::nullopt;
}

void reportDisplayFailureInGerman()
{
    g_previousHandler = qInstallMessageHandler(displayFailureHandler);
}

void restoreMessageHandling()
{
    // The former handler goes back in before the replay, so new messages reach it directly. The
    // lock is still needed for a thread that is already inside displayFailureHandler.
    qInstallMessageHandler(g_previousHandler);
    std::lock_guard lock(g_heldMutex);
    const QMessageLogContext context;
    for (const auto& [type, message] : g_heldMessages)
        g_previousHandler(type, context, message);
    g_heldMessages.clear();
}
