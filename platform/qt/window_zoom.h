// The zoom of the graphic windows (0–7) and keeping every window on its screen. The toolbox sees a
// zoomed window and its screen in points of that zoom: a screen of W × H pixels at zoom z is W/z × H/z
// points, the frame keeps the size the toolbox set, and the window shows it at its zoom, letterboxed
// in the border colour.
// The backend owns one, hands it its windows and forwards the zoom commands and its windows' resizes
// and showings; all of it runs on the UI thread.
#pragma once

#include "platform/platform.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QMainWindow;
class QSettings;

namespace platform::qt {

class WindowZoom : public QObject {
    Q_OBJECT
public:
    enum class Command { In, Out, Reset, FullScreen };

    // `placeView` lays window n's view out anew: its zoom, its content or the integer setting changed.
    explicit WindowZoom(std::function<void(int)> placeView);
    ~WindowZoom() override;

    void addWindow(int window, QMainWindow* mainWindow); // windows 0–12
    // Lets go of every window and forgets their zoom (not what is remembered).
    void forget();

    // Where each window's zoom and fullscreen state are kept between starts (none: not kept).
    void setSettings(std::unique_ptr<QSettings> settings);
    // The zoom a window starts at where it fits and none is remembered (1 unless told).
    void setStartZoom(double zoom);
    // Only whole device pixels per image pixel from a zoom of 1 on.
    void setIntegerZoom(bool on);
    bool integerZoom() const { return m_integerZoom; }

    // The toolbox sets graphic window n's frame (points, origin bottom-left, y up). The first one
    // takes the remembered zoom or the start zoom; every one shows the window at the largest zoom up
    // to that which fits its screen.
    void setFrame(int window, const Rect& frame);
    // Pixels per toolbox point of window n: its zoom once the toolbox has set its frame, else 1.
    double pointScale(int window) const;
    // The toolbox's frame of graphic window n in its points: the size it set, the bottom-left corner
    // where the window is now (the menu strip is not zoomed, so the window's top lies strip × (1/z − 1)
    // points above the frame's); none before its first frame.
    std::optional<Rect> frame(int window) const;
    // The toolbox's content size of window n: its frame without the menu strip, else the window's own.
    QSizeF contentSize(int window) const;

    // Ctrl++, Ctrl+-, Ctrl+0 and F11 on graphic window n. Zooming in stops where the window would
    // no longer fit its screen; Ctrl+0 goes back to the start size, also from fullscreen.
    void apply(int window, Command command);
    double zoom(int window) const; // the window's size over the toolbox's; 0 for none
    bool fullScreen(int window) const;

    // Told after window n changed its size: one the zoom did not give was the user's, and is its zoom now.
    void resized(int window);
    // Told after window n was shown: once its frame is known it is moved (and, for a graphic window,
    // zoomed down) wholly onto its screen.
    void shown(int window);

    // The window manager's frame around `window`, as far as a shown window has told it.
    QMargins frameMargins(const QMainWindow& window);

private:
    struct Record {
        QPointer<QMainWindow> window;
        // Graphic windows: the frame size the toolbox set (points) and the menu strip it included.
        std::optional<QSizeF> logicalFrame;
        int logicalTitle { 0 };
        double zoom { 0 };    // 0 until the first frame decides it
        QSize appliedArea;    // the content size the zoom gave; any other was the user's resize
        bool fullScreen { false };
        QRect normalGeometry; // where the window was before fullscreen
    };

    Record* record(int window);
    void applyZoom(int window, double zoom);
    // The window at `wanted` where it fits its screen, else at the largest zoom that fits; where the
    // platform does not tell the room the panels leave, a window that does not fit is maximised
    // instead, and the compositor's work area decides its size (the image is fitted into it).
    void showFitted(int window, double wanted);
    void setFullScreen(int window, bool on);
    // Moves (and, for a graphic window, zooms down) a window whose frame is off its screen.
    void keepOnScreen(int window);
    void remember();

    std::function<void(int)> m_placeView;
    std::array<Record, 13> m_records;
    std::unique_ptr<QSettings> m_settings;
    QTimer m_rememberLater; // a resize by hand is remembered once the user has let go
    bool m_integerZoom { false };
    double m_startZoom { 1 };
    QMargins m_knownMargins; // the window manager's frame, once a shown window has told it
};

// Which zoom command a key asks for: Ctrl++ (also Ctrl+Shift++ and the keypad +; on German keyboards
// Shift++ is *), Ctrl+-, Ctrl+0 and F11. None of these reaches the program.
std::optional<WindowZoom::Command> zoomCommandOf(const QKeyEvent& event);

} // namespace platform::qt
