#include "platform/qt/qt_backend.h"

#include "platform/qt/graphic_view.h"
#include "platform/qt/window_geometry.h"
#include "platform/qt/zoom.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QScreen>
#include <QSettings>
#include <QThread>

#include <cmath>

namespace platform::qt {

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Plain text kept as the UTF-8 it came in. Each reader gets its own copy, in the form it asks for:
// bytes (what the window system hands to other programs) or a string (QClipboard::text).
class Utf8TextData : public QMimeData {
public:
    explicit Utf8TextData(std::string text) : m_text(std::move(text)) {}
    QStringList formats() const override { return { textPlain() }; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == textPlain(); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (mimeType != textPlain())
            return {};
        const auto size = static_cast<qsizetype>(m_text.size());
        if (type.id() == QMetaType::QString)
            return QString::fromUtf8(m_text.data(), size);
        return QByteArray(m_text.data(), size);
    }

private:
    static QString textPlain() { return QStringLiteral("text/plain"); }
    std::string m_text;
};

std::string plainTitle(const QString& title)
{
    QString plain = title;
    plain.remove(QLatin1Char('&'));
    return plain.toStdString();
}

// Shows a window at once with what its widgets asked for while being shown: Qt queues their
// repaints and would take them only after the window's first exposure has painted it, so that the
// whole window (a whole graphic screen) went to the display server twice.
void showNow(QWidget& window)
{
    const bool hidden = !window.isVisible();
    window.show();
    if (hidden)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

QStringList patternsFor(const std::vector<std::string>& types)
{
    QStringList patterns;
    for (const auto& type : types)
        if (!type.empty())
            patterns << QStringLiteral("*.") + qs(type);
    return patterns;
}

void addMessage(QFileDialog& dialog, const std::string& message)
{
    if (message.empty())
        return;
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* label = new QLabel(qs(message), &dialog);
    label->setWordWrap(true);
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
}

// The path exactly as the file system has it: a normalised spelling might name no file on Linux.
std::string chosenPath(const QString& path)
{
    return path.toStdString();
}

} // namespace

std::optional<QtBackend::ZoomCommand> zoomCommandOf(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    if (event.key() == Qt::Key_F11 && modifiers == Qt::NoModifier)
        return QtBackend::ZoomCommand::FullScreen;
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return std::nullopt;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (event.key()) {
    case Qt::Key_Plus:
        return QtBackend::ZoomCommand::In;
    case Qt::Key_Asterisk:
        if (shift && !keypad)
            return QtBackend::ZoomCommand::In;
        break;
    case Qt::Key_Minus:
        return QtBackend::ZoomCommand::Out;
    case Qt::Key_0:
        if (!shift && !keypad)
            return QtBackend::ZoomCommand::Reset;
        break;
    default:
        break;
    }
    return std::nullopt;
}

QtBackend::QtBackend()
    : m_client(std::make_unique<ViewClient>())
{
    m_rememberLater.setSingleShot(true);
    m_rememberLater.setInterval(500);
    connect(&m_rememberLater, &QTimer::timeout, this, [this] { remember(); });
    // The program ends without destructors: what is still to be remembered is written now.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { remember(); });
}

QtBackend::~QtBackend()
{
    forgetInterface();
    if (hasBackend() && &platform::backend() == this)
        setBackend(nullptr);
}

QtBackend::Slot* QtBackend::slot(int window)
{
    if (window < 0 || window >= static_cast<int>(m_slots.size()))
        return nullptr;
    return &m_slots[static_cast<std::size_t>(window)];
}

void QtBackend::registerWindow(int window, QMainWindow* mainWindow)
{
    Slot* s = slot(window);
    if (!s || !mainWindow)
        return;
    s->window = mainWindow;
    s->watchedWindow = mainWindow;
    mainWindow->installEventFilter(this);
    if (QWidget* content = mainWindow->centralWidget()) {
        s->content = content;
        content->installEventFilter(this);
    }
}

void QtBackend::registerView(int view, GraphicView* graphicView)
{
    Slot* s = slot(view);
    if (!s || view > 7 || !graphicView)
        return;
    s->view = graphicView;
    s->watchedView = graphicView;
    graphicView->setNumber(view);
    graphicView->setClient(m_client.get());
    // For the zoom keys, which never reach the program.
    graphicView->installEventFilter(this);
}

void QtBackend::registerTextView(int window, QPlainTextEdit* textView, QWidget* scrollView)
{
    Slot* s = slot(window);
    if (!s || window < 8 || window > 10)
        return;
    s->textView = textView;
    s->scrollView = scrollView;
}

void QtBackend::registerMenus(std::vector<QMenu*> menus)
{
    m_menus.clear();
    for (QMenu* menu : menus)
        m_menus.emplace_back(menu);
}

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
    m_menus.clear();
}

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
    return m_slots[static_cast<std::size_t>(window)].window.data();
}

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
                m_lastMain = number;
                break;
            case QEvent::Resize:
                placeView(s);
                if (s.logicalFrame && !s.fullScreen && s.window && s.window->isVisible()) {
                    const QSize area(s.window->width(), s.window->height() - titleHeightOf(*s.window));
                    const QSizeF content = logicalContent(s);
                    if (area != s.appliedArea && !content.isEmpty()) {
                        // Resized by hand: that is the window's zoom now.
                        s.zoom = std::min(area.width() / content.width(), area.height() / content.height());
                        s.appliedArea = area;
                        m_rememberLater.start();
                    }
                }
                if (m_resizeHandler)
                    m_resizeHandler(number);
                break;
            case QEvent::Show:
                // The window manager's frame is known only once the window is shown; it may take a
                // moment.
                for (int delay : { 0, 400 })
                    QTimer::singleShot(delay, this, [this, number] { keepOnScreen(number); });
                break;
            case QEvent::ScreenChangeInternal:
                placeView(s);
                break;
            case QEvent::Hide:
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
                zoomWindow(number, *command);
                return true;
            }
        } else if (watched == s.content) {
            if (event->type() == QEvent::Resize) {
                placeView(s);
            } else if (event->type() == QEvent::MouseButtonPress && s.view) {
                // A press on the border around the view still belongs to the view.
                auto* mouse = static_cast<QMouseEvent*>(event);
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
    if (onUiThread()) {
        task();
        return;
    }
    QMetaObject::invokeMethod(this, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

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
        Result result {};
        runOnUiWait([&] { result = work(); });
        return result;
    }
}

bool QtBackend::windowExists(int n)
{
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
        const Slot& s = *slot(n);
        if (!s.logicalFrame)
            return toolboxFrame(w->geometry(), primaryScreenHeight());
        // The toolbox's own size, whatever the zoom; the window's top left corner where it is.
        const QRect geometry = w->geometry();
        return Rect { double(geometry.x()), primaryScreenHeight() - geometry.y() - s.logicalFrame->height(),
                      s.logicalFrame->width(), s.logicalFrame->height() };
    });
}

void QtBackend::setWindowFrame(int n, const Rect& frame)
{
    ui([&] {
        QMainWindow* w = window(n);
        if (!w)
            return;
        Slot& s = *slot(n);
        QRect geometry = qtGeometry(frame, primaryScreenHeight());
        const QRect available = availableFor(geometry);
        const QMargins margins = frameMarginsOf(*w);
        if (n > 7) {
            w->setGeometry(placedOnScreen(geometry, margins, available));
            return;
        }
        const bool first = !s.logicalFrame;
        s.logicalFrame = QSizeF(frame.width, frame.height);
        s.logicalTitle = titleHeightOf(*w);
        bool rememberedFullScreen = false;
        if (first) {
            s.zoom = m_startZoom;
            if (m_settings) {
                const QString group = QStringLiteral("graphicWindow%1/").arg(n);
                s.zoom = std::clamp(m_settings->value(group + QStringLiteral("zoom"), m_startZoom).toDouble(),
                                    kSmallestZoom, kLargestZoom);
                rememberedFullScreen = m_settings->value(group + QStringLiteral("fullScreen"), false).toBool();
            }
        }
        if (s.fullScreen) {
            placeView(s);
            return;
        }
        // At most the zoom it had (or was remembered with), and no larger than its screen allows.
        const double zoom = fitZoom(logicalContent(s), s.logicalTitle, margins, available, s.zoom);
        w->setMinimumSize(1, 1);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->setGeometry(geometry);
        applyZoom(s, zoom);
        if (rememberedFullScreen)
            setFullScreen(s, true);
    });
}

QSizeF QtBackend::logicalContent(const Slot& s) const
{
    if (s.logicalFrame)
        return { s.logicalFrame->width(), s.logicalFrame->height() - s.logicalTitle };
    if (!s.window)
        return {};
    return QSizeF(s.window->width(), s.window->height() - titleHeightOf(*s.window));
}

QMargins QtBackend::frameMarginsOf(const QMainWindow& window)
{
    if (window.isVisible()) {
        const QRect frame = window.frameGeometry();
        const QRect inner = window.geometry();
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                               frame.bottom() - inner.bottom());
        if (!margins.isNull())
            m_knownMargins = margins;
    }
    // Before a window is shown its frame is unknown: the one the window manager gave the others.
    return m_knownMargins;
}

void QtBackend::applyZoom(Slot& s, double zoom)
{
    QMainWindow& w = *s.window;
    if (w.isMaximized())
        w.setWindowState(w.windowState() & ~Qt::WindowMaximized);
    const QSizeF content = logicalContent(s);
    const int strip = titleHeightOf(w);
    QRect geometry = w.geometry();
    geometry.setSize(QSize(int(std::lround(content.width() * zoom)), int(std::lround(content.height() * zoom)) + strip));
    geometry = placedOnScreen(geometry, frameMarginsOf(w), availableFor(geometry));
    s.zoom = zoom;
    s.appliedArea = QSize(geometry.width(), geometry.height() - strip);
    w.setGeometry(geometry);
    placeView(s);
}

void QtBackend::setFullScreen(Slot& s, bool on)
{
    if (!s.window || s.fullScreen == on)
        return;
    QMainWindow& w = *s.window;
    s.fullScreen = on;
    if (on) {
        s.normalGeometry = w.geometry();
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
        s.appliedArea = QSize(s.normalGeometry.width(), s.normalGeometry.height() - titleHeightOf(w));
        w.setGeometry(s.normalGeometry);
    }
    placeView(s);
}

void QtBackend::keepOnScreen(int n)
{
    Slot* s = slot(n);
    if (!s || !s->window || !s->window->isVisible() || s->fullScreen || s->window->isMaximized())
        return;
    QMainWindow& w = *s->window;
    const QMargins margins = frameMarginsOf(w);
    const QRect available = availableFor(w.geometry());
    if (s->logicalFrame) {
        const double zoom = fitZoom(logicalContent(*s), titleHeightOf(w), margins, available, s->zoom);
        if (zoom < s->zoom - 0.005) {
            applyZoom(*s, zoom);
            return;
        }
    }
    const QRect placed = placedOnScreen(w.geometry(), margins, available);
    if (placed != w.geometry())
        w.setGeometry(placed);
}

void QtBackend::zoomWindow(int n, ZoomCommand command)
{
    Slot* s = slot(n);
    if (!s || n > 7 || !s->window || !s->logicalFrame)
        return;
    QMainWindow& w = *s->window;
    switch (command) {
    case ZoomCommand::FullScreen:
        setFullScreen(*s, !s->fullScreen);
        break;
    case ZoomCommand::Reset:
        setFullScreen(*s, false);
        applyZoom(*s, fitZoom(logicalContent(*s), titleHeightOf(w), frameMarginsOf(w), availableFor(w.geometry()),
                              m_startZoom));
        break;
    case ZoomCommand::In:
    case ZoomCommand::Out: {
        if (s->fullScreen)
            return;
        const bool in = command == ZoomCommand::In;
        double zoom = zoomStep(s->zoom, in ? 1 : -1);
        if (in) {
            // The step, or as far as the screen allows.
            zoom = fitZoom(logicalContent(*s), titleHeightOf(w), frameMarginsOf(w), availableFor(w.geometry()), zoom);
            if (zoom <= s->zoom + 0.005)
                return;
        }
        applyZoom(*s, zoom);
        break;
    }
    }
    remember();
}

int QtBackend::zoomTarget() const
{
    const int active = windowNumberOf(QApplication::activeWindow());
    if (active <= 7)
        return active;
    return m_lastMain <= 7 ? m_lastMain : 0;
}

double QtBackend::windowZoom(int n) const
{
    if (n < 0 || n > 7)
        return 0;
    return m_slots[static_cast<std::size_t>(n)].zoom;
}

bool QtBackend::windowFullScreen(int n) const
{
    return n >= 0 && n <= 7 && m_slots[static_cast<std::size_t>(n)].fullScreen;
}

void QtBackend::setIntegerZoom(bool on)
{
    m_integerZoom = on;
    for (Slot& s : m_slots)
        placeView(s);
    remember();
}

void QtBackend::setStartZoom(double zoom)
{
    m_startZoom = std::clamp(zoom, kSmallestZoom, kLargestZoom);
}

void QtBackend::setSettings(std::unique_ptr<QSettings> settings)
{
    m_settings = std::move(settings);
    if (m_settings)
        m_integerZoom = m_settings->value(QStringLiteral("integerZoom"), false).toBool();
}

void QtBackend::remember()
{
    m_rememberLater.stop();
    if (!m_settings)
        return;
    for (int n = 0; n <= 7; ++n) {
        const Slot& s = m_slots[static_cast<std::size_t>(n)];
        if (!s.logicalFrame)
            continue;
        const QString group = QStringLiteral("graphicWindow%1/").arg(n);
        m_settings->setValue(group + QStringLiteral("zoom"), s.zoom);
        m_settings->setValue(group + QStringLiteral("fullScreen"), s.fullScreen);
    }
    m_settings->setValue(QStringLiteral("integerZoom"), m_integerZoom);
    m_settings->sync();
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
        if (!screen)
            screen = w ? screenOf(w) : QGuiApplication::primaryScreen();
        return screen ? toolboxFrame(screen->geometry(), primaryScreenHeight()) : Rect {};
    });
}

Rect QtBackend::visibleScreenFrame()
{
    return ui([&] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return Rect {};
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
        if (n <= 7 && m_slots[static_cast<std::size_t>(n)].fullScreen)
            return;
        // The frame the window manager adds is centred with it, and all of it stays on the screen.
        const QMargins margins = frameMarginsOf(*w);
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
        for (Slot& s : m_slots)
            if (s.view)
                s.view->update();
    });
}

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
        s->viewFrame = frame;
        placeView(*s);
    });
}

void QtBackend::placeView(Slot& s)
{
    if (!s.window || !s.view || !s.viewFrame)
        return;
    // The content area as the window's layout makes it, also while hidden.
    const QSize area(s.window->width(), contentHeightOf(*s.window));
    const QSizeF content = logicalContent(s);
    const Rect& frame = *s.viewFrame;
    const QRectF view(frame.x, content.height() - frame.y - frame.height, frame.width, frame.height);
    s.view->setZoomGeometry(area, content, view, m_integerZoom);
}

std::string QtBackend::clipboardText()
{
    return ui([&] { return QGuiApplication::clipboard()->text().toStdString(); });
}

void QtBackend::setClipboardText(std::string text)
{
    // Valid UTF-8 stays as it is, owned by the clipboard's data: nothing is copied or converted
    // now, however long the text (the evaluation's tens of megabytes), and what other programs ask
    // for (UTF8_STRING) is handed over unchanged. Anything else goes as a string, U+FFFD for bad bytes.
    if (!QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8()) {
        ui([&] { QGuiApplication::clipboard()->setText(qs(text)); });
        return;
    }
    ui([&] { QGuiApplication::clipboard()->setMimeData(new Utf8TextData(std::move(text))); });
}

void QtBackend::setClipboardImage(const Image& image)
{
    ui([&] {
        if (image.width <= 0 || image.height <= 0
            || image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
            return;
        const QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                          image.width * 4, QImage::Format_ARGB32);
        QGuiApplication::clipboard()->setImage(view.copy());
    });
}

std::vector<std::string> QtBackend::openDialog(const std::string& title, const std::string& message,
                                               const std::vector<std::string>& types, bool multiple,
                                               bool files, bool folders, const std::string& buttonText)
{
    return ui([&] {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (folders && !files)
            dialog.setFileMode(QFileDialog::Directory);
        else
            dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setWindowTitle(qs(title));
        dialog.setLabelText(QFileDialog::Accept, qs(buttonText));
        const QStringList patterns = patternsFor(types);
        if (!patterns.isEmpty())
            dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
        addMessage(dialog, message);
        std::vector<std::string> paths;
        if (dialog.exec() == QDialog::Accepted)
            for (const QString& path : dialog.selectedFiles())
                paths.push_back(chosenPath(path));
        return paths;
    });
}

std::string QtBackend::saveDialog(const std::string& proposedName, const std::string& title,
                                  const std::string& message, const std::vector<std::string>& types,
                                  const std::string& buttonText, const std::string& nameLabel)
{
    return ui([&] {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setWindowTitle(qs(title));
        dialog.setLabelText(QFileDialog::Accept, qs(buttonText));
        dialog.setLabelText(QFileDialog::FileName, qs(nameLabel));
        // The listed types come first, but any other type may be chosen as well.
        QStringList filters;
        const QStringList patterns = patternsFor(types);
        if (!patterns.isEmpty()) {
            filters << patterns.join(QLatin1Char(' '));
            dialog.setDefaultSuffix(qs(types.front()));
        }
        filters << QStringLiteral("*");
        dialog.setNameFilters(filters);
        dialog.selectFile(qs(proposedName));
        addMessage(dialog, message);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string {};
        return chosenPath(dialog.selectedFiles().front());
    });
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
    return ui([&] { return m_beep.available(name) && m_beep.playing(); });
}

void QtBackend::systemBeep()
{
    ui([] { QApplication::beep(); });
}

QMenu* QtBackend::findMenu(const std::string& title) const
{
    for (const auto& menu : m_menus)
        if (menu && plainTitle(menu->title()) == title)
            return menu.data();
    return nullptr;
}

bool QtBackend::menuExists(const std::string& menuTitle)
{
    return ui([&] { return findMenu(menuTitle) != nullptr; });
}

std::vector<std::string> QtBackend::menuItemTitles(const std::string& menuTitle)
{
    return ui([&] {
        std::vector<std::string> titles;
        if (QMenu* menu = findMenu(menuTitle))
            for (QAction* action : menu->actions())
                titles.push_back(plainTitle(action->text()));
        return titles;
    });
}

void QtBackend::removeMenuItem(const std::string& menuTitle, int index)
{
    ui([&] {
        QMenu* menu = findMenu(menuTitle);
        if (!menu)
            return;
        const auto actions = menu->actions();
        if (index >= 0 && index < actions.size())
            menu->removeAction(actions[index]);
    });
}

std::vector<std::int64_t> QtBackend::menuItemTags(const std::string& menuTitle)
{
    return ui([&] {
        std::vector<std::int64_t> tags;
        if (QMenu* menu = findMenu(menuTitle))
            for (QAction* action : menu->actions())
                tags.push_back(action->property("tag").toLongLong());
        return tags;
    });
}

int QtBackend::mainWindowNumber()
{
    return ui([&] {
        const int active = windowNumberOf(QApplication::activeWindow());
        if (active != 255)
            return active;
        // The last activated window stays the main window while the application is in the background.
        QMainWindow* last = window(m_lastMain);
        return last && last->isVisible() ? m_lastMain : 255;
    });
}

bool QtBackend::textViewExists(int n)
{
    return ui([&] {
        Slot* s = slot(n);
        return s && n >= 8 && n <= 10 && s->textView;
    });
}

std::string QtBackend::textViewText(int n)
{
    return ui([&] {
        Slot* s = slot(n);
        return s && n >= 8 && s->textView ? s->textView->toPlainText().toStdString() : std::string {};
    });
}

void QtBackend::setTextViewText(int n, const std::string& text)
{
    ui([&] {
        if (Slot* s = slot(n); s && n >= 8 && s->textView)
            s->textView->setPlainText(qs(text));
    });
}

void QtBackend::preparePasteboardTextView()
{
    ui([&] {
        Slot* s = slot(8);
        if (!s || !s->textView)
            return;
        // Plain text without substitutions is all a QPlainTextEdit does; it needs only its font.
        // "Menlo" 12 where it exists, else the desktop's monospace face.
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setFamilies({ QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono"), font.family() });
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        font.setPointSize(12);
        s->textView->setFont(font);
        s->textView->setPlainText(QString());
        s->textView->viewport()->update();
    });
}

void QtBackend::markTextViewForDisplay(int n)
{
    ui([&] {
        if (Slot* s = slot(n); s && n >= 8 && s->textView)
            s->textView->viewport()->update();
    });
}

Rect QtBackend::scrollViewFrame(int n)
{
    return ui([&] {
        Slot* s = slot(n);
        if (!s || !s->window || !s->scrollView)
            return Rect {};
        return contentFrame(*s->window, s->scrollView->geometry());
    });
}

void QtBackend::setScrollViewFrame(int n, const Rect& frame)
{
    ui([&] {
        Slot* s = slot(n);
        if (s && s->window && s->scrollView)
            s->scrollView->setGeometry(contentGeometry(*s->window, frame));
    });
}

} // namespace platform::qt
