// A stand-in for the program in the keyboard test under Xvfb: the real shell, backend and toolbox,
// and a main routine that logs every key the program thread takes from the queue.
#include "app/shell/app_delegate.h"
#include "platform/qt/qt_backend.h"
#include "toolbox/events/events.h"
#include "toolbox/input/keywait.h"
#include "toolbox/render/font.h"
#include "toolbox/render/image.h"
#include "toolbox/runtime/log.h"
#include "toolbox/text/print.h"
#include "toolbox/windows/placement.h"

#include <QApplication>
#include <QPaintEvent>
#include <QWidget>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

// Paints of the whole of view 0 so far: each one sends the whole screen to the X server.
std::atomic<int> wholePaints { 0 };

class PaintCounter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("t_View00")
            && static_cast<QPaintEvent*>(event)->rect() == static_cast<QWidget*>(watched)->rect())
            ++wholePaints;
        return false;
    }
};

void writeImageAndHold(const std::string& path)
{
    const std::optional<platform::Image> image = t_WindowImage(0);
    if (!image)
        return;
    {
        std::ofstream out(path + ".part", std::ios::binary);
        out << "P6\n" << image->width << " " << image->height << "\n255\n";
        for (const std::uint32_t pixel : image->pixels) {
            const char rgb[] = { static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel) };
            out.write(rgb, 3);
        }
    }
    std::filesystem::rename(path + ".part", path);
    t_Log("keys_probe", "image written");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(path + ".seen") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void probeRoutine()
{
    // KL_PROBE_SIZE "80x25" opens the program's window size instead (the zoom test).
    std::int64_t columns = 40, lines = 10;
    if (const char* size = std::getenv("KL_PROBE_SIZE"); size && std::sscanf(size, "%ldx%ld", &columns, &lines) != 2)
        columns = 40, lines = 10;
    t_InitTextWindow(0, 24, columns, lines, 16, "MenloBold 16x32.font");
    t_WindowCenter(0);
    t_WindowFront(0);
    t_Print(0, "Tasten:");
    t_Log("keys_probe", "ready");
    for (;;) {
        t_GetKey(0);
        const t_Event& e = LastKeyEvent;
        t_Log("keys_probe", "Value = " + std::to_string(e.Value) + ", Index = " + std::to_string(e.Index)
                                + ", Shift = " + std::to_string(e.ShiftPressed) + ", Window = "
                                + std::to_string(e.Window));
        // F6 writes the window image (binary PPM) where KL_PROBE_IMAGE says and holds the screen, cursor
        // off, until the test has compared it with what the X server shows (it creates <path>.seen).
        if (e.Value == 134)
            if (const char* path = std::getenv("KL_PROBE_IMAGE"))
                writeImageAndHold(path);
        // F7 asks how often the whole view has been painted.
        if (e.Value == 135)
            t_Log("keys_probe", "whole paints = " + std::to_string(wholePaints.load()));
        // F9 places the window at (100, 50); F8 and F9 then tell its frame and its screen.
        if (e.Value == 137)
            t_WindowSize(0, 100, 50, -1, -1);
        if (e.Value == 136 || e.Value == 137)
            t_Log("keys_probe", "Frame 13 = " + std::to_string(t_WindowPos(0, 13)) + ", 20 = "
                                    + std::to_string(t_WindowPos(0, 20)) + ", 15 = " + std::to_string(t_WindowPos(0, 15))
                                    + ", 16 = " + std::to_string(t_WindowPos(0, 16)));
        // F5 asks where the window is: the selectors that answer for the screen showing it.
        if (e.Value == 133)
            t_Log("keys_probe", "WindowPos 14 = " + std::to_string(t_WindowPos(0, 14)) + ", 15 = "
                                    + std::to_string(t_WindowPos(0, 15)) + ", 16 = " + std::to_string(t_WindowPos(0, 16)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    application.installEventFilter(new PaintCounter(&application));
    platform::qt::QtBackend backend;
    platform::setBackend(&backend);
    AppDelegate delegate(backend);
    delegate.loadInterface();
    delegate.applicationWillFinishLaunching();
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(probeRoutine); });
    // A forgotten probe must not outlive its test.
    QTimer::singleShot(60000, &application, [] { QCoreApplication::exit(3); });
    const int status = application.exec();
    // The program thread still waits for a key: end without running destructors under its feet.
    std::fflush(stdout);
    std::_Exit(status);
}
