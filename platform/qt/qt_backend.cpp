/*
 * Carries out the toolbox's requests on numbered windows, views, menus, text views, dialogs,
 * sounds and the clipboard with Qt widgets. The requests go through ui(), which runs the work on
 * the thread this object lives in and lets the caller wait for the result; the registration calls
 * and handler setters run directly on the calling thread. A window number is an index into
 * m_slots, and a slot may hold just a builder until the first lookup creates the window. In the
 * other direction, eventFilter() receives the events of the registered widgets and passes them to
 * the zoom, the handlers and placeView().
 */
#include "platform/qt/qt_backend.h"

#include "platform/qt/graphic_view.h"
#include "platform/qt/window_geometry.h"
#include "platform/qt/zoom.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QSettings>
#include <QThread>

#include <cmath>
#include <utility>

namespace platform::qt {

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Shows a window at once with what its widgets asked for while being shown: Qt queues their
// repaints and would take them only after the window's first exposure has painted it, so that the
// whole window (a whole graphic screen) went to the display server twice.
void showNow(QWidget& window)
{
    // Read before show(), which changes the answer. A window that was visible already has no first
    // exposure ahead, so its repaints stay queued. The null receiver below means that pending
    // update events of all widgets are delivered, not just this window's.
    const bool hidden = !window.isVisible();
    window.show();
    if (hidden)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

} // namespace

// The zoom gets placeView() as a callback, so that it can have a window's view laid out again.
QtBackend::QtBackend()
    : m_client(std::make_unique<ViewClient>())
    , m_zoom([this](int window) { placeView(window); })
{
}

QtBackend::~QtBackend()
{
    // Widgets may outlive the backend, so its event filters and the client pointer are taken back
    // before the members go.
    forgetInterface();
    // The global backend is cleared only if it is still this object; one installed in the meantime
    // stays in place.
    if (hasBackend() && &platform::backend() == this)
        setBackend(nullptr);
}

// The lookup for everything that needs more than the window itself. It can create the window as a
// side effect, and it gives null only for a number outside m_slots; a slot without a window or
// view is still returned, so callers check those themselves.
QtBackend::Slot* QtBackend::slot(int window)
{
    if (window < 0 || window >= static_cast<int>(m_slots.size()))
        return nullptr;
    buildWindow(window);
    return &m_slots[static_cast<std::size_t>(window)];
}

// The builder is kept until the first slot() or window() call for this number. A second
// registration before that replaces it, and a number out of range is ignored.
void QtBackend::registerWindowBuilder(int window, std::function<void()> build)
{
    if (window >= 0 && window < static_cast<int>(m_slots.size()))
        m_slots[static_cast<std::size_t>(window)].builder = std::move(build);
}

// Runs a waiting builder at most once, since the exchange leaves an empty function behind. The
// number is not checked here: the callers have done so.
void QtBackend::buildWindow(int window) const
{
    // Taken out first: the builder registers the window through this backend.
    std::function<void()> build = std::exchange(m_slots[static_cast<std::size_t>(window)].builder, nullptr);
    if (build)
        build();
}

void QtBackend::registerWindow(int window, QMainWindow* mainWindow)
{
    Slot* s = slot(window);
    if (!s || !mainWindow)
        return;
    s->window = mainWindow;
    s->watchedWindow = mainWindow;
    m_zoom.addWindow(window, mainWindow);
    mainWindow->installEventFilter(this);
    // The central widget must be set before the window is registered; one set later would not be
    // watched for resizes and border presses.
    if (QWidget* content = mainWindow->centralWidget()) {
        s->content = content;
        content->installEventFilter(this);
    }
}

void QtBackend::registerView(int view, GraphicView* graphicView)
{
    // Views belong to the numbers 0 to 7 only; the check below also refuses a higher number that
    // has a slot.
    Slot* s = slot(view);
    if (!s || view > 7 || !graphicView)
        return;
    s->view = graphicView;
    s->watchedView = graphicView;
    graphicView->setNumber(view);
    // Every view is given the address of the same client object. setViewClient() later changes
    // that object in place and does not hand it out again, so the object must stay where it is.
    graphicView->setClient(m_client.get());
    // For the zoom keys, which never reach the program.
    graphicView->installEventFilter(this);
}

void QtBackend::registerTextView(int window, QPlainTextEdit* textView, QWidget* scrollView)
{
    m_textViews.add(window, textView, scrollView);
}

void QtBackend::registerMenus(std::vector<QMenu*> menus)
{
    m_menus.setMenus(menus);
}

// Detaches from all widgets while the slots still know them, then empties the slots, including
// builders that have not run. The handlers, the client and m_lastMain are kept, so a new interface
// can be registered afterwards.
void QtBackend::forgetInterface()
{
    for (Slot& s : m_slots) {
        if (s.watchedWindow)
            s.watchedWindow->removeEventFilter(this);
        if (s.content)
            s.content->removeEventFilter(this);
        if (s.view) {
            s.view->removeEventFilter(this);
            s.view->setClient(nullptr);
        }
        s = Slot {};
    }
    m_zoom.forget();
    m_menus.forget();
    m_textViews.forget();
}

// The handler returns whether the close may go ahead: false refuses the event. Without a handler
// the close goes through.
void QtBackend::setCloseHandler(std::function<bool(int)> handler)
{
    m_closeHandler = std::move(handler);
}

void QtBackend::setResizeHandler(std::function<void(int)> handler)
{
    m_resizeHandler = std::move(handler);
}

void QtBackend::setHideHandler(std::function<void(int)> handler)
{
    m_hideHandler = std::move(handler);
}

QMainWindow* QtBackend::window(int window) const
{
    if (window < 0 || window >= static_cast<int>(m_slots.size()))
        return nullptr;
    buildWindow(window);
    return m_slots[static_cast<std::size_t>(window)].window.data();
}

// The number of the registered window that contains the widget, or 255 for none. It reads the
// slots directly instead of through window(), so asking does not build a waiting window.
int QtBackend::windowNumberOf(const QWidget* widget) const
{
    if (!widget)
        return 255;
    const QWidget* top = widget->window();
    for (std::size_t n = 0; n < m_slots.size(); ++n)
        if (!m_slots[n].watchedWindow.isNull() && m_slots[n].watchedWindow == top)
            return static_cast<int>(n);
    return 255;
}

// Sees the events of windows, views and central widgets before they do. True ends the event here;
// whatever is not consumed falls through to QObject::eventFilter() and reaches the widget as
// usual.
bool QtBackend::eventFilter(QObject* watched, QEvent* event)
{
    for (std::size_t n = 0; n < m_slots.size(); ++n) {
        Slot& s = m_slots[n];
        if (s.watchedWindow.isNull())
            continue;
        const int number = static_cast<int>(n);
        if (watched == s.watchedWindow) {
            // A window being destroyed still sends events (hide, children removed); they are none of ours.
            if (!qobject_cast<QMainWindow*>(watched))
                break;
            switch (event->type()) {
            case QEvent::Close:
                // Windows are hidden, never closed: the handler decides what a close box does.
                if (m_closeHandler && !m_closeHandler(number)) {
                    event->ignore();
                    return true;
                }
                break;
            case QEvent::WindowActivate:
                // Remembered for zoomTarget() and mainWindowNumber(), which need an answer while
                // none of our windows is active.
                m_lastMain = number;
                break;
            case QEvent::Resize:
                // The view is placed first, so that the resize handler finds it laid out for the
                // new size.
                placeView(number);
                m_zoom.resized(number);
                if (m_resizeHandler)
                    m_resizeHandler(number);
                break;
            case QEvent::Show:
                m_zoom.shown(number);
                m_unmanaged.shown(*static_cast<QWidget*>(watched));
                break;
            case QEvent::ScreenChangeInternal:
                // Another screen may have another pixel ratio, so the view is placed again even if
                // the window kept its size.
                placeView(number);
                break;
            case QEvent::Hide:
                // Spontaneous hides come from the window system, for example on minimising; the
                // handler hears only of hides the application made.
                if (m_hideHandler && !event->spontaneous())
                    m_hideHandler(number);
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::KeyPress && watched == s.watchedView) {
            // Compared as a plain object: a view being destroyed (it still sends events) is no
            // GraphicView any more.
            if (const auto command = zoomCommandOf(*static_cast<QKeyEvent*>(event))) {
                m_zoom.apply(number, *command);
                return true;
            }
        } else if (watched == s.content) {
            // The central widget can change size while the window does not, for example when the
            // menu bar appears or disappears.
            if (event->type() == QEvent::Resize) {
                placeView(number);
            } else if (event->type() == QEvent::MouseButtonPress && s.view) {
                // A press on the border around the view still belongs to the view.
                auto* mouse = static_cast<QMouseEvent*>(event);
                // The result may lie outside the view: with the view at (10, 10), a press at (4,
                // 30) arrives as (-6, 20). mapFrom() requires the central widget to be an ancestor
                // of the view.
                const QPointF inView = s.view->mapFrom(s.content.data(), mouse->position());
                s.view->forwardMousePress(inView, mouse->button(), mouse->buttons(), mouse->modifiers());
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool QtBackend::onUiThread() const
{
    return QThread::currentThread() == thread();
}

void QtBackend::runOnUiWait(const Task& task)
{
    // A blocking queued call to the own thread would wait for itself forever, so work already on
    // the UI thread runs directly. This also lets one request call another.
    if (onUiThread()) {
        task();
        return;
    }
    // Capturing the task by reference works because the caller is blocked until it has run.
    QMetaObject::invokeMethod(this, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

// Takes the task by value, as the caller goes on at once. Even on the UI thread the task runs
// later, from the event loop.
void QtBackend::runOnUiAsync(Task task)
{
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

template <typename F>
auto QtBackend::ui(F&& work) -> std::invoke_result_t<F&>
{
    using Result = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<Result>) {
        runOnUiWait([&] { work(); });
    } else {
        // The result type needs a default constructor: the value is created here and assigned on
        // the UI thread while this thread waits.
        Result result {};
        runOnUiWait([&] { result = work(); });
        return result;
    }
}

bool QtBackend::windowExists(int n)
{
    // Asking is enough to build a window that is still waiting for its builder.
    return ui([&] { return window(n) != nullptr; });
}

bool QtBackend::viewExists(int n)
{
    return ui([&] {
        Slot* s = slot(n);
        return s && n <= 7 && s->window && s->view;
    });
}

Rect QtBackend::windowFrame(int n)
{
    return ui([&] {
        QMainWindow* w = window(n);
        if (!w)
            return Rect {};
        // A graphic window in the points of its zoom, with the size the toolbox set.
        if (const std::optional<Rect> frame = m_zoom.frame(n))
            return *frame;
        // For a window the zoom has no frame for, Qt's own geometry is converted.
        return toolboxFrame(w->geometry(), primaryScreenHeight());
    });
}

void QtBackend::setWindowFrame(int n, const Rect& frame)
{
    ui([&] {
        QMainWindow* w = window(n);
        if (!w)
            return;
        // Graphic windows leave their size and place to the zoom.
        if (n <= 7) {
            m_zoom.setFrame(n, frame);
            return;
        }
        // The available area is looked up for the new geometry, not for where the window is now,
        // so a window can be moved to another screen.
        const QRect geometry = qtGeometry(frame, primaryScreenHeight());
        w->setGeometry(placedOnScreen(geometry, m_zoom.frameMargins(*w), availableFor(geometry)));
    });
}

void QtBackend::setSettings(std::unique_ptr<QSettings> settings)
{
    m_zoom.setSettings(std::move(settings));
}

// The active graphic window, else the last activated one if it was graphic, else 0. With a dialog
// active (255) and window 3 activated last the answer is 3; with text window 9 active and last it
// is 0.
int QtBackend::zoomTarget() const
{
    const int active = windowNumberOf(QApplication::activeWindow());
    if (active <= 7)
        return active;
    return m_lastMain <= 7 ? m_lastMain : 0;
}

Size QtBackend::screenSize()
{
    return ui([&] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? Size { double(screen->geometry().width()), double(screen->geometry().height()) }
                      : Size {};
    });
}

Rect QtBackend::screenFrameOf(int n)
{
    return ui([&] {
        const QMainWindow* w = window(n);
        // The screen under the window's centre, also right after a move the window system has not
        // reported back yet.
        const QScreen* screen = w ? QGuiApplication::screenAt(w->geometry().center()) : nullptr;
        // The centre may lie off every screen; then the window's own screen counts, and without a
        // window the primary one.
        if (!screen)
            screen = w ? screenOf(w) : QGuiApplication::primaryScreen();
        if (!screen)
            return Rect {};
        // In the points the window is seen in: W × H pixels at zoom z are W/z × H/z points.
        const Rect frame = toolboxFrame(screen->geometry(), primaryScreenHeight());
        // The position is scaled along with the size: a 1920 × 1080 screen at scale 2 becomes 960
        // × 540.
        const double scale = m_zoom.pointScale(n);
        return Rect { frame.x / scale, frame.y / scale, frame.width / scale, frame.height / scale };
    });
}

Rect QtBackend::visibleScreenFrame()
{
    return ui([&] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return Rect {};
        // Leaves out what panels and docks occupy. Unlike screenFrameOf(), this is not divided by
        // a zoom.
        return toolboxFrame(screen->availableGeometry(), screen->geometry().height());
    });
}

void QtBackend::setWindowTitle(int n, const std::string& title)
{
    ui([&] {
        if (QMainWindow* w = window(n))
            w->setWindowTitle(qs(title));
    });
}

void QtBackend::setWindowTitleVisible(int n, bool visible)
{
    ui([&] {
        QMainWindow* w = window(n);
        if (!w)
            return;
        // setWindowFlags() hides the window and may move it, so geometry and visibility are read
        // first and restored at the end.
        const QRect geometry = w->geometry();
        const bool shown = w->isVisible();
        Qt::WindowFlags flags = Qt::Window;
        if (visible)
            flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                | Qt::WindowCloseButtonHint;
        else
            flags |= Qt::FramelessWindowHint;
        w->setWindowFlags(flags);
        // The menu bar is this window's title strip: without a title there is none.
        w->menuBar()->setVisible(visible);
        w->setGeometry(geometry);
        if (shown)
            showNow(*w);
    });
}

bool QtBackend::windowVisible(int n)
{
    return ui([&] {
        QMainWindow* w = window(n);
        return w && w->isVisible();
    });
}

void QtBackend::setWindowVisible(int n, bool visible)
{
    ui([&] {
        QMainWindow* w = window(n);
        if (!w)
            return;
        if (visible) {
            showNow(*w);
            w->raise();
        } else {
            w->hide();
        }
    });
}

// Also shows a hidden window, but does not activate it; that is left to makeKeyWindow().
void QtBackend::windowToFront(int n)
{
    ui([&] {
        if (QMainWindow* w = window(n)) {
            showNow(*w);
            w->raise();
        }
    });
}

void QtBackend::makeKeyWindow(int n)
{
    ui([&] {
        QMainWindow* w = window(n);
        if (!w)
            return;
        w->activateWindow();
        // Set at once, because the WindowActivate event comes later or, if the window system
        // refuses, not at all.
        m_lastMain = n;
        if (Slot* s = slot(n); s && s->view)
            s->view->setFocus(Qt::ActiveWindowFocusReason);
    });
}

void QtBackend::centerWindow(int n)
{
    ui([&] {
        QMainWindow* w = window(n);
        if (!w)
            return;
        const QScreen* screen = screenOf(w);
        if (!screen)
            return;
        // A maximised window is where the compositor puts it.
        if (m_zoom.fullScreen(n) || w->isMaximized())
            return;
        // The frame the window manager adds is centred with it, and all of it stays on the screen.
        const QMargins margins = m_zoom.frameMargins(*w);
        // Adding the margins gives the outer frame: a 400 × 300 content under a 30 pixel title
        // strip is centred as 400 × 330.
        QRect geometry = w->geometry().marginsAdded(margins);
        geometry.moveCenter(screen->availableGeometry().center());
        geometry = placedOnScreen(geometry.marginsRemoved(margins), margins, screen->availableGeometry());
        w->move(geometry.topLeft());
    });
}

void QtBackend::setWindowBackground(int n, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    ui([&] {
        QMainWindow* w = window(n);
        if (!w || !w->centralWidget())
            return;
        QWidget* content = w->centralWidget();
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, QColor(red, green, blue));
        content->setPalette(palette);
        // A plain child widget does not fill its background by itself, so without this the palette
        // colour would not show.
        content->setAutoFillBackground(true);
        content->update();
    });
}

double QtBackend::backingScaleFactor(int n)
{
    return ui([&] {
        QMainWindow* w = window(n);
        return w ? w->devicePixelRatioF() : 0.0;
    });
}

void QtBackend::setViewClient(ViewClient client)
{
    ui([&] {
        *m_client = std::move(client);
        // The views read the client while painting, so each is asked to repaint with the new one.
        for (Slot& s : m_slots)
            if (s.view)
                s.view->update();
    });
}

// update() only queues a repaint, and Qt merges several into one; displayViewNow() paints before
// it returns.
void QtBackend::markViewForDisplay(int n)
{
    ui([&] {
        if (Slot* s = slot(n); s && n <= 7 && s->view)
            s->view->update();
    });
}

void QtBackend::markViewRectForDisplay(int n, const ImageRect& rect)
{
    ui([&] {
        if (Slot* s = slot(n); s && n <= 7 && s->view)
            s->view->updateImageRect(rect);
    });
}

void QtBackend::displayViewNow(int n)
{
    ui([&] {
        if (Slot* s = slot(n); s && n <= 7 && s->view)
            s->view->repaint();
    });
}

void QtBackend::setViewFrame(int n, const Rect& frame)
{
    ui([&] {
        Slot* s = slot(n);
        if (!s || n > 7 || !s->view)
            return;
        // Stored as well as applied, since every later resize, screen change or zoom places the
        // view from it again.
        s->viewFrame = frame;
        placeView(n);
    });
}

// Lays out a view from its stored frame and does nothing until window, view and frame are all
// there. The number must be a valid index; it is not checked.
void QtBackend::placeView(int n)
{
    const Slot& s = m_slots[static_cast<std::size_t>(n)];
    if (!s.window || !s.view || !s.viewFrame)
        return;
    // The content area as the window's layout makes it, also while hidden.
    const QSize area(s.window->width(), contentHeightOf(*s.window));
    const QSizeF content = m_zoom.contentSize(n);
    const Rect& frame = *s.viewFrame;
    // The frame's y counts upwards from the bottom of the content, Qt's downwards from the top:
    // with a content height of 342, y 20 and height 300 the view starts at 342 - 20 - 300 = 22.
    const QRectF view(frame.x, content.height() - frame.y - frame.height, frame.width, frame.height);
    s.view->setZoomGeometry(area, content, view, m_zoom.integerZoom());
}

std::string QtBackend::clipboardText()
{
    return ui([&] { return m_clipboard.text(); });
}

void QtBackend::setClipboardText(std::string text)
{
    // The text can be moved out of the parameter because ui() returns only after the work has run.
    ui([&] { m_clipboard.setText(std::move(text)); });
}

bool QtBackend::replaceOwnClipboardText(std::string text)
{
    return ui([&] { return m_clipboard.replaceOwnText(std::move(text)); });
}

void QtBackend::setClipboardImage(const Image& image)
{
    ui([&] { m_clipboard.setImage(image); });
}

std::vector<std::string> QtBackend::openDialog(const std::string& title, const std::string& message,
                                               const std::vector<std::string>& types, bool multiple,
                                               bool files, bool folders, const std::string& buttonText)
{
    // The calling thread stays blocked until the dialog call returns with its result.
    return ui([&] { return m_dialogs.open(title, message, types, multiple, files, folders, buttonText); });
}

std::string QtBackend::saveDialog(const std::string& proposedName, const std::string& title,
                                  const std::string& message, const std::vector<std::string>& types,
                                  const std::string& buttonText, const std::string& nameLabel)
{
    return ui([&] { return m_dialogs.save(proposedName, title, message, types, buttonText, nameLabel); });
}

bool QtBackend::namedSoundAvailable(const std::string& name)
{
    return ui([&] { return m_beep.available(name); });
}

void QtBackend::playNamedSound(const std::string& name)
{
    ui([&] { m_beep.play(name); });
}

bool QtBackend::namedSoundPlaying(const std::string& name)
{
    // All names share the one m_beep, whose playing() takes no name.
    return ui([&] { return m_beep.available(name) && m_beep.playing(); });
}

void QtBackend::systemBeep()
{
    ui([] { QApplication::beep(); });
}

bool QtBackend::menuExists(const std::string& menuTitle)
{
    // Menus are widgets, which Qt allows to be used on the UI thread only, so even plain queries
    // go through ui().
    return ui([&] { return m_menus.exists(menuTitle); });
}

std::vector<std::string> QtBackend::menuItemTitles(const std::string& menuTitle)
{
    return ui([&] { return m_menus.itemTitles(menuTitle); });
}

void QtBackend::removeMenuItem(const std::string& menuTitle, int index)
{
    ui([&] { m_menus.removeItem(menuTitle, index); });
}

std::vector<std::int64_t> QtBackend::menuItemTags(const std::string& menuTitle)
{
    return ui([&] { return m_menus.itemTags(menuTitle); });
}

int QtBackend::mainWindowNumber()
{
    return ui([&] {
        const int active = windowNumberOf(QApplication::activeWindow());
        // 255 covers both no active window and an active one that is not registered, such as a
        // dialog.
        if (active != 255)
            return active;
        // The last activated window stays the main window while the application is in the background.
        QMainWindow* last = window(m_lastMain);
        // A last window that was hidden or destroyed since does not count, and the answer is 255.
        return last && last->isVisible() ? m_lastMain : 255;
    });
}

bool QtBackend::textViewExists(int n)
{
    return ui([&] { return window(n) && m_textViews.exists(n); });
}

std::string QtBackend::textViewText(int n)
{
    return ui([&] {
        // Called for its side effect: a waiting builder runs now and can register the text view
        // before it is asked for.
        window(n);
        return m_textViews.text(n);
    });
}

void QtBackend::setTextViewText(int n, const std::string& text)
{
    ui([&] {
        window(n);
        m_textViews.setText(n, text);
    });
}

void QtBackend::preparePasteboardTextView()
{
    ui([&] { m_textViews.preparePasteboard(); });
}

void QtBackend::markTextViewForDisplay(int n)
{
    ui([&] {
        window(n);
        m_textViews.markForDisplay(n);
    });
}

Rect QtBackend::scrollViewFrame(int n)
{
    // The argument is evaluated before the call, so the window is built by then; for a missing
    // window a null pointer is passed on.
    return ui([&] { return m_textViews.scrollFrame(n, window(n)); });
}

void QtBackend::setScrollViewFrame(int n, const Rect& frame)
{
    ui([&] { m_textViews.setScrollFrame(n, window(n), frame); });
}

} // namespace platform::qt
