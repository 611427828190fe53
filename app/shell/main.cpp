// "Das Kennenlernen": hands over to the Qt application, which runs the delegate's launch sequence.
#include "app/program/datafile_place.h"
#include "app/program/program.h"
#include "app/shell/app_delegate.h"
#include "app/shell/quit_guard.h"
#include "app/shell/command_line.h"
#include "app/shell/desktop_identity.h"
#include "app/shell/translations.h"
#include "platform/qt/warm_up.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/style.h"
#include "toolbox/runtime/filelock.h"
#include "toolbox/windows/memory.h"

#include <QApplication>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] { -1, -1 };

extern "C" void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop reads the byte and quits.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void watchTerminationSignals(QObject* receiver, const std::function<void()>& quit)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, receiver);
    QObject::connect(notifier, &QSocketNotifier::activated, receiver, [quit] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A closed terminal (SIGHUP) and Ctrl+Backslash (SIGQUIT) end the program as SIGTERM and SIGINT do.
    for (const int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT })
        sigaction(signal, &action, nullptr);
}

std::atomic<bool> g_eventLoopEnded { false };

// Qt ends the process with exit() when the connection to the display server breaks (the X server
// died): the unsaved participants are saved or copied then too. The program thread still runs, so
// the process ends here, before any static object is destroyed under its feet.
extern "C" void onExitWithoutEventLoop()
{
    if (g_eventLoopEnded)
        return;
    std::fputs("main: The program ends without its event loop (display connection lost?).\n", stdout);
    saveOrKeepEmergencyCopy();
    withdrawPresence();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    // Read before any window exists: a mistake, --help, --version and the evaluation need no display.
    const ParsedCommandLine commandLine = parseCommandLine(argc, argv);
    try {
        if (const std::optional<int> status = runWithoutWindow(commandLine))
            return *status;
    } catch (const std::bad_alloc&) {
        // A large evaluation under a memory limit: said in German instead of an abort.
        std::fputs("kennenlernen: Der Arbeitsspeicher reicht für die Auswertung nicht aus.\n"
                   "Bitte mehr Speicher erlauben (ulimit -v) oder weniger Teilnehmer auswerten.\n",
                   stderr);
        return 1;
    }
    if (commandLine.Line->Data)
        setDataFileOverride(*commandLine.Line->Data);
    reportDisplayFailureInGerman();
    // Qt paints widgets unscaled below a device pixel ratio of 1 while it scales their geometry, which
    // crops every window: a scale factor below 1 becomes the graphic windows' start zoom instead.
    double startZoom = 1;
    if (const QByteArray factor = qgetenv("QT_SCALE_FACTOR"); !factor.isEmpty()) {
        bool number = false;
        const double value = factor.toDouble(&number);
        if (number && value > 0 && value < 1) {
            startZoom = value;
            qunsetenv("QT_SCALE_FACTOR");
        }
    }
    // With shared memory (MIT-SHM) Qt's X11 backing store makes a round trip to the X server before it
    // paints over a part it flushed before, which is every key's echo: two more wake-ups a key and
    // some 0.1 ms. Over the connection a key's cell is a few kilobytes; the title screen's 4.4 MB cost
    // the start-up a few milliseconds. Unless the user chose. Set before any other thread runs.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // Started before the toolkit, so that each runs beside its start-up instead of after it.
    platform::qt::warmUpToolkit();
    prepareVideoMemory();
    prepareMainRoutine();
    preferNativeWayland();
    QApplication application(argc, argv);
    restoreMessageHandling();
    installQtTranslations(application);
    // The style the platform or the user chose, with the menu bars' icons loaded when shown.
    QApplication::setStyle(new platform::qt::DeferredIconStyle(QApplication::style()->name()));
    application.setApplicationName(QStringLiteral("Kennenlernen"));
    setDesktopIdentity();
    application.setQuitOnLastWindowClosed(false);
    // Every window carries its menu bar as its title strip (the toolbox measures it), whatever the
    // desktop: no global menu bar. That also spares each menu bar's look-up of one over the session
    // bus, which the first one waits for (some 7 ms at start).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);

    platform::qt::warmUpFontDatabase();
    platform::qt::QtBackend backend;
    // Each graphic window's zoom and fullscreen state, kept between starts.
    backend.setSettings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                    QStringLiteral("Kennenlernen"), QStringLiteral("Kennenlernen")));
    backend.setStartZoom(startZoom);
    platform::setBackend(&backend);
    AppDelegate delegate(backend);
    delegate.loadInterface();

    // Beenden saves first and asks when that fails; every way out ends with the unsaved
    // participants saved or in an emergency copy.
    TerminationRoutine = saveOrKeepEmergencyCopy;
    auto quit = [] { QCoreApplication::exit(0); };
    QObject::connect(&delegate, &AppDelegate::quitRequested, &application, [] {
        if (mayQuitFromMenu(nullptr))
            QCoreApplication::exit(0);
    });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    watchTerminationSignals(&application, quit);
    std::atexit(onExitWithoutEventLoop);

    delegate.applicationWillFinishLaunching();
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(MainRoutine); });
    application.exec();
    g_eventLoopEnded = true;

    // The last station to leave takes its presence file along.
    withdrawPresence();
    // The program thread may still be waiting for a key and uses the toolbox's globals: end the
    // process here instead of joining it or running destructors under its feet.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}
