/*
 * Decides at which zoom each graphic window is shown and moves windows back onto their screens.
 * setFrame() turns a frame in points into pixels at the zoom held so far; showFitted() and
 * applyZoom() then choose the zoom that fits, store it in the window's record and have the view
 * laid out through the callback. Key commands and resizes by hand change the same record.
 * remember() writes the records to the settings, and a window's first setFrame() reads them back.
 */
#include "platform/qt/window_zoom.h"

#include "platform/qt/window_geometry.h"
#include "platform/qt/zoom.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace platform::qt {

std::optional<WindowZoom::Command> zoomCommandOf(const QKeyEvent& event)
{
    using Command = WindowZoom::Command;
    if (event.type() != QEvent::KeyPress)
        return std::nullopt;
    // The keypad and group-switch bits are no held command keys; left in, they would make the
    // comparison with NoModifier fail for F11.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    if (event.key() == Qt::Key_F11 && modifiers == Qt::NoModifier)
        return Command::FullScreen;
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return std::nullopt;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (event.key()) {
    case Qt::Key_Plus:
        return Command::In;
    // The keypad has a * of its own, which is not the shifted + and so gives no command.
    case Qt::Key_Asterisk:
        if (shift && !keypad)
            return Command::In;
        break;
    case Qt::Key_Minus:
        return Command::Out;
    case Qt::Key_0:
        if (!shift && !keypad)
            return Command::Reset;
        break;
    default:
        break;
    }
    return std::nullopt;
}

WindowZoom::WindowZoom(std::function<void(int)> placeView)
    : m_placeView(std::move(placeView))
{
    // Each start() begins the 500 ms anew, so a drag with many resizes ends in one write.
    m_rememberLater.setSingleShot(true);
    m_rememberLater.setInterval(500);
    connect(&m_rememberLater, &QTimer::timeout, this, [this] { remember(); });
    // The program ends without destructors: what is still to be remembered is written now.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { remember(); });
}

WindowZoom::~WindowZoom() = default;

WindowZoom::Record* WindowZoom::record(int window)
{
    if (window < 0 || window >= static_cast<int>(m_records.size()))
        return nullptr;
    return &m_records[static_cast<std::size_t>(window)];
}

void WindowZoom::addWindow(int window, QMainWindow* mainWindow)
{
    if (Record* r = record(window))
        r->window = mainWindow;
}

void WindowZoom::forget()
{
    // This clears logicalFrame too, so the next setFrame() counts as the window's first and reads
    // the remembered zoom again.
    for (Record& r : m_records)
        r = Record {};
}

void WindowZoom::setSettings(std::unique_ptr<QSettings> settings)
{
    // Has to come before the first frames: a window's remembered zoom is read only at its first
    // setFrame().
    m_settings = std::move(settings);
    if (m_settings)
        m_integerZoom = m_settings->value(QStringLiteral("integerZoom"), false).toBool();
}

void WindowZoom::setStartZoom(double zoom)
{
    m_startZoom = std::clamp(zoom, kSmallestZoom, kLargestZoom);
}

void WindowZoom::setIntegerZoom(bool on)
{
    m_integerZoom = on;
    // The callback gets every index from 0 to 12, also those without a window.
    for (std::size_t n = 0; n < m_records.size(); ++n)
        m_placeView(static_cast<int>(n));
    remember();
}

void WindowZoom::setFrame(int n, const Rect& frame)
{
    Record* r = record(n);
    if (!r || n > 7 || !r->window)
        return;
    QMainWindow& w = *r->window;
    // The frame is in the points the toolbox was shown, at the zoom the window had until now.
    const double scale = pointScale(n);
    const double screenHeight = primaryScreenHeight();
    // Pixels, not points, choose the screen: at zoom 2 a frame at x 1200 begins at pixel 2400,
    // perhaps on another screen.
    const QRect available = availableFor(
        qtGeometry(Rect { frame.x * scale, frame.y * scale, frame.width * scale, frame.height * scale }, screenHeight));
    const QMargins margins = frameMargins(w);
    const bool first = !r->logicalFrame;
    r->logicalFrame = QSizeF(frame.width, frame.height);
    // The strip is part of the frame but is not zoomed. A frame 420 high with a strip of 20 leaves
    // 400 points of content, and at zoom 2 the window becomes 800 + 20 pixels high.
    r->logicalTitle = titleHeightOf(w);
    bool rememberedFullScreen = false;
    if (first) {
        r->zoom = m_startZoom;
        if (m_settings) {
            const QString group = QStringLiteral("graphicWindow%1/").arg(n);
            r->zoom = std::clamp(m_settings->value(group + QStringLiteral("zoom"), m_startZoom).toDouble(),
                                 kSmallestZoom, kLargestZoom);
            rememberedFullScreen = m_settings->value(group + QStringLiteral("fullScreen"), false).toBool();
        }
    }
    // In fullscreen only the recorded size changes; normalGeometry stays, so leaving fullscreen
    // goes back to the earlier geometry.
    if (r->fullScreen) {
        m_placeView(n);
        return;
    }
    // At most the zoom it had (or was remembered with), and no larger than its screen allows.
    const QSizeF content = contentSize(n);
    const double wanted = r->zoom;
    const double zoom = fitZoom(content, r->logicalTitle, margins, available, wanted);
    // Qt clamps setGeometry() to the window's minimum and maximum size, so older limits would cut
    // the zoomed size.
    w.setMinimumSize(1, 1);
    w.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The bottom-left corner where the toolbox puts it (its origin); the zoom keeps the top-left one.
    const QSize size(int(std::lround(content.width() * zoom)), int(std::lround(content.height() * zoom)) + r->logicalTitle);
    const int bottom = int(std::lround(screenHeight - frame.y * scale));
    w.setGeometry(QRect(QPoint(int(std::lround(frame.x * scale)), bottom - size.height()), size));
    // Gets the wanted zoom, not the fitted one, because it compares the two to decide whether to
    // maximise.
    showFitted(n, wanted);
    // Comes last, since setFullScreen() saves the geometry just given as the one to return to.
    if (rememberedFullScreen)
        setFullScreen(n, true);
}

double WindowZoom::pointScale(int n) const
{
    if (n < 0 || n > 7)
        return 1;
    const Record& r = m_records[static_cast<std::size_t>(n)];
    // Never 0, so frame() can divide by it.
    return r.logicalFrame && r.zoom > 0 ? r.zoom : 1;
}

std::optional<Rect> WindowZoom::frame(int n) const
{
    if (n < 0 || n > 7)
        return std::nullopt;
    const Record& r = m_records[static_cast<std::size_t>(n)];
    if (!r.logicalFrame || !r.window)
        return std::nullopt;
    const double scale = pointScale(n);
    const QRect geometry = r.window->geometry();
    const double bottom = primaryScreenHeight() - (geometry.y() + geometry.height());
    // The size is the recorded one, so pixel rounding and resizes by hand do not reach the
    // toolbox. The corner is converted: x 300 at zoom 1.5 is 200 points.
    return Rect { geometry.x() / scale, bottom / scale, r.logicalFrame->width(), r.logicalFrame->height() };
}

QSizeF WindowZoom::contentSize(int n) const
{
    if (n < 0 || n >= static_cast<int>(m_records.size()))
        return {};
    const Record& r = m_records[static_cast<std::size_t>(n)];
    // Uses the strip recorded with the frame, not the present one, so hiding the menu bar in
    // fullscreen leaves the content size as it was.
    if (r.logicalFrame)
        return { r.logicalFrame->width(), r.logicalFrame->height() - r.logicalTitle };
    if (!r.window)
        return {};
    return QSizeF(r.window->width(), r.window->height() - titleHeightOf(*r.window));
}

QMargins WindowZoom::frameMargins(const QMainWindow& window)
{
    if (window.isVisible()) {
        const QRect frame = window.frameGeometry();
        const QRect inner = window.geometry();
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                               frame.bottom() - inner.bottom());
        // Margins of zero may only mean that the frame has not been reported yet, so they do not
        // replace known ones.
        if (!margins.isNull())
            m_knownMargins = margins;
    }
    // Before a window is shown its frame is unknown: the one the window manager gave the others.
    return m_knownMargins;
}

void WindowZoom::applyZoom(int n, double zoom)
{
    // Needs a valid window number and a live window; the callers check both.
    Record& r = *record(n);
    QMainWindow& w = *r.window;
    if (w.isMaximized())
        w.setWindowState(w.windowState() & ~Qt::WindowMaximized);
    const QSizeF content = contentSize(n);
    const int strip = titleHeightOf(w);
    QRect geometry = w.geometry();
    geometry.setSize(QSize(int(std::lround(content.width() * zoom)), int(std::lround(content.height() * zoom)) + strip));
    geometry = placedOnScreen(geometry, frameMargins(w), availableFor(geometry));
    // The zoom and the area are stored before setGeometry(), which can report the new size at
    // once; resized() would otherwise take it for a resize by hand.
    r.zoom = zoom;
    r.appliedArea = QSize(geometry.width(), geometry.height() - strip);
    w.setGeometry(geometry);
    m_placeView(n);
}

void WindowZoom::showFitted(int n, double wanted)
{
    QMainWindow& w = *record(n)->window;
    const double zoom = fitZoom(contentSize(n), titleHeightOf(w), frameMargins(w), availableFor(w.geometry()), wanted);
    applyZoom(n, zoom);
    // The whole output is no measure where panels take part of it: the compositor knows the rest.
    if (zoom < wanted - 0.005 && !workAreaKnown(w.geometry()))
        w.setWindowState(w.windowState() | Qt::WindowMaximized);
}

void WindowZoom::setFullScreen(int n, bool on)
{
    Record& r = *record(n);
    // Reset asks for false whether or not the window is fullscreen. Going on with an unchanged
    // state would overwrite normalGeometry or restore an outdated one.
    if (!r.window || r.fullScreen == on)
        return;
    QMainWindow& w = *r.window;
    // Set before the geometry changes, so that resized() ignores the sizes fullscreen brings.
    r.fullScreen = on;
    if (on) {
        r.normalGeometry = w.geometry();
        // The whole screen for the image: the menus stay on their shortcuts and come back with F11.
        w.menuBar()->hide();
        // The screen's geometry also where no window manager takes care of it; first, because a new
        // geometry ends the fullscreen state.
        if (const QScreen* screen = screenOf(&w))
            w.setGeometry(screen->geometry());
        w.setWindowState(w.windowState() | Qt::WindowFullScreen);
    } else {
        w.setWindowState(w.windowState() & ~Qt::WindowFullScreen);
        if (!(w.windowFlags() & Qt::FramelessWindowHint))
            w.menuBar()->show();
        // Measured after the menu bar is back, so the area matches what the restored window will
        // have and resized() keeps the zoom.
        r.appliedArea = QSize(r.normalGeometry.width(), r.normalGeometry.height() - titleHeightOf(w));
        w.setGeometry(r.normalGeometry);
    }
    m_placeView(n);
}

void WindowZoom::keepOnScreen(int n)
{
    Record* r = record(n);
    if (!r || !r->window || !r->window->isVisible() || r->fullScreen || r->window->isMaximized())
        return;
    QMainWindow& w = *r->window;
    const QMargins margins = frameMargins(w);
    const QRect available = availableFor(w.geometry());
    if (r->logicalFrame) {
        const double zoom = fitZoom(contentSize(n), titleHeightOf(w), margins, available, r->zoom);
        // Differences up to 0.005 count as none: at zoom 1.5 a fit of 1.497 changes nothing, one
        // of 1.49 shrinks the window. applyZoom() also places the window, so the move below is not
        // needed then.
        if (zoom < r->zoom - 0.005) {
            applyZoom(n, zoom);
            return;
        }
    }
    const QRect placed = placedOnScreen(w.geometry(), margins, available);
    if (placed != w.geometry())
        w.setGeometry(placed);
}

void WindowZoom::apply(int n, Command command)
{
    Record* r = record(n);
    if (!r || n > 7 || !r->window || !r->logicalFrame)
        return;
    QMainWindow& w = *r->window;
    switch (command) {
    case Command::FullScreen:
        setFullScreen(n, !r->fullScreen);
        break;
    case Command::Reset:
        // Fullscreen ends first, because the fit needs the menu strip back and setFullScreen()
        // would otherwise restore the old geometry over the new one.
        setFullScreen(n, false);
        showFitted(n, m_startZoom);
        break;
    case Command::In:
    case Command::Out: {
        if (r->fullScreen)
            return;
        const bool in = command == Command::In;
        double zoom = zoomStep(r->zoom, in ? 1 : -1);
        if (in) {
            // The step, or as far as the screen allows.
            zoom = fitZoom(contentSize(n), titleHeightOf(w), frameMargins(w), availableFor(w.geometry()), zoom);
            // The fit can even lie below the present zoom, for example on a smaller screen;
            // zooming in must not shrink the window.
            if (zoom <= r->zoom + 0.005)
                return;
        }
        applyZoom(n, zoom);
        break;
    }
    }
    remember();
}

double WindowZoom::zoom(int n) const
{
    if (n < 0 || n > 7)
        return 0;
    return m_records[static_cast<std::size_t>(n)].zoom;
}

bool WindowZoom::fullScreen(int n) const
{
    return n >= 0 && n <= 7 && m_records[static_cast<std::size_t>(n)].fullScreen;
}

void WindowZoom::resized(int n)
{
    Record* r = record(n);
    if (!r || !r->logicalFrame || r->fullScreen || !r->window || !r->window->isVisible())
        return;
    const QSize area(r->window->width(), r->window->height() - titleHeightOf(*r->window));
    const QSizeF content = contentSize(n);
    // An area equal to appliedArea came from the zoom itself. Otherwise the smaller ratio counts,
    // so that all of the content fits: 400 × 300 points in 1000 × 600 pixels give min(2.5, 2) = 2.
    // The check for empty content keeps the division from meeting zero.
    if (area != r->appliedArea && !content.isEmpty()) {
        // Resized by hand: that is the window's zoom now.
        r->zoom = std::min(area.width() / content.width(), area.height() / content.height());
        r->appliedArea = area;
        m_rememberLater.start();
    }
}

// keepOnScreen() runs once the event loop is back and again after 400 ms. It checks the window
// each time, so one closed or hidden meanwhile is skipped.
void WindowZoom::shown(int n)
{
    // The window manager's frame is known only once the window is shown; it may take a moment.
    for (int delay : { 0, 400 })
        QTimer::singleShot(delay, this, [this, n] { keepOnScreen(n); });
}

void WindowZoom::remember()
{
    // This write covers a pending one as well.
    m_rememberLater.stop();
    if (!m_settings)
        return;
    for (int n = 0; n <= 7; ++n) {
        const Record& r = m_records[static_cast<std::size_t>(n)];
        // A window without a frame in this run keeps what the settings hold; its zoom of 0 would
        // overwrite that.
        if (!r.logicalFrame)
            continue;
        const QString group = QStringLiteral("graphicWindow%1/").arg(n);
        m_settings->setValue(group + QStringLiteral("zoom"), r.zoom);
        m_settings->setValue(group + QStringLiteral("fullScreen"), r.fullScreen);
    }
    m_settings->setValue(QStringLiteral("integerZoom"), m_integerZoom);
    // QSettings otherwise holds changes back until the event loop or its destructor writes them.
    m_settings->sync();
}

} // namespace platform::qt
