/*
 * Converts rectangles between Qt's y-down coordinates and the toolbox's y-up ones, and finds the
 * screen and free area a rectangle belongs to. Windows are mirrored against a screen height,
 * children against their window's content height. The two directions of each pair undo each other
 * up to the rounding to whole pixels.
 */
#include "platform/qt/window_geometry.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

#include <cmath>

namespace platform::qt {

Rect toolboxFrame(const QRect& geometry, double screenHeight)
{
    // With a screen height of 1000, a geometry at y 100 and 300 high has its bottom edge at 1000 -
    // 100 - 300 = 600.
    return Rect { double(geometry.x()), screenHeight - geometry.y() - geometry.height(),
                  double(geometry.width()), double(geometry.height()) };
}

QRect qtGeometry(const Rect& frame, double screenHeight)
{
    return QRect(static_cast<int>(std::lround(frame.x)),
                 static_cast<int>(std::lround(screenHeight - frame.y - frame.height)),
                 static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
}

double primaryScreenHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0.0;
}

QScreen* screenOf(const QWidget* widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

namespace {

QScreen* screenUnder(const QRect& geometry)
{
    QScreen* screen = QGuiApplication::screenAt(geometry.center());
    if (!screen)
        screen = QGuiApplication::screenAt(geometry.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen;
}

} // namespace

QRect availableFor(const QRect& geometry)
{
    const QScreen* screen = screenUnder(geometry);
    // With no screen at all the geometry itself is the answer.
    return screen ? screen->availableGeometry() : geometry;
}

bool workAreaKnown(const QRect& geometry)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    const QScreen* screen = screenUnder(geometry);
    // Equal areas count as unknown, so an output that really has no panels is reported as unknown
    // too.
    return screen && screen->availableGeometry() != screen->geometry();
}

int titleHeightOf(const QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    // isHidden() tells an explicit hide; a bar in a window not yet shown still counts.
    if (!bar || bar->isHidden())
        return 0;
    // The entries may wrap in a narrow window, so the height depends on the width.
    return bar->heightForWidth(window.width()) > 0 ? bar->heightForWidth(window.width())
                                                  : bar->sizeHint().height();
}

int contentHeightOf(const QMainWindow& window)
{
    return window.height() - titleHeightOf(window);
}

QRect contentGeometry(const QMainWindow& window, const Rect& frame)
{
    const double contentHeight = contentHeightOf(window);
    return QRect(static_cast<int>(std::lround(frame.x)),
                 static_cast<int>(std::lround(contentHeight - frame.y - frame.height)),
                 static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
}

Rect contentFrame(const QMainWindow& window, const QRect& geometry)
{
    const double contentHeight = contentHeightOf(window);
    return Rect { double(geometry.x()), contentHeight - geometry.y() - geometry.height(),
                  double(geometry.width()), double(geometry.height()) };
}

} // namespace platform::qt
