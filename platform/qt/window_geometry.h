// Where the toolbox's frames lie in Qt's geometry, and the screen a window is on. The toolbox's origin
// is the bottom left of the primary screen, y up; Qt's is the top left, y down.
#pragma once

#include "platform/platform.h"

#include <QRect>

class QMainWindow;
class QScreen;
class QWidget;

namespace platform::qt {

// The toolbox frame (origin bottom-left of the screen, y up) of a Qt geometry (origin top-left).
Rect toolboxFrame(const QRect& geometry, double screenHeight);
QRect qtGeometry(const Rect& frame, double screenHeight);
// The toolbox's y axis starts at the bottom of the primary screen, whichever screen shows the window.
double primaryScreenHeight();

// The screen a widget is on; the primary screen when it has none.
QScreen* screenOf(const QWidget* widget);
// The available area of the screen under `geometry` (its centre, else its top-left corner, else the
// primary screen).
QRect availableFor(const QRect& geometry);
// Whether the platform says how much of the screen under `geometry` is free of panels. A Wayland
// compositor does not: there the available area is the whole output.
bool workAreaKnown(const QRect& geometry);

// The height of the strip above a window's content: its menu bar, which stands in for the title bar.
int titleHeightOf(const QMainWindow& window);
// The content height as the main window's layout will make it, also while the window is hidden and
// its layout has not run yet.
int contentHeightOf(const QMainWindow& window);
// A rectangle in the content area, origin bottom-left and y up, as Qt geometry of a child of the
// central widget, and back. Uses the content height the window's layout gives, also while hidden.
QRect contentGeometry(const QMainWindow& window, const Rect& frame);
Rect contentFrame(const QMainWindow& window, const QRect& geometry);

} // namespace platform::qt
