#include "platform/qt/graphic_view.h"

#include "platform/qt/keymap.h"
#include "platform/qt/screen_accessible.h"

#include <QAccessible>
#include <QBackingStore>
#include <QGuiApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>

#include <cmath>
#include <cstring>

namespace platform::qt {

std::uint64_t modifierFlagsFrom(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= 1u << 17;
    if (modifiers & Qt::ControlModifier)
        flags |= 1u << 18;
    if (modifiers & (Qt::AltModifier | Qt::GroupSwitchModifier))
        flags |= 1u << 19;
    if (modifiers & Qt::MetaModifier)
        flags |= 1u << 20;
    if (modifiers & Qt::KeypadModifier)
        flags |= 1u << 21;
    return flags;
}

bool canBeShortcut(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    return event.key() >= Qt::Key_F1 && event.key() <= Qt::Key_F35;
}

namespace {

// Device pixels per logical pixel of what the painter paints on (a screen, or an image in tests).
double paintRatio(const QPainter& painter)
{
    const double scale = painter.deviceTransform().m11();
    return scale > 0 ? scale : 1.0;
}

} // namespace

GraphicView::GraphicView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The image covers the whole view; Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    installScreenAccessibility();
}

void GraphicView::setZoomGeometry(const QSize& area, const QSizeF& content, const QRectF& view, bool integerOnly)
{
    m_zoom = ZoomGeometry { area, content, view, integerOnly };
    setGeometry(layoutAt(devicePixelRatioF()).viewGeometry);
    update();
}

GraphicView::ZoomGeometry GraphicView::zoomGeometry() const
{
    if (m_zoom)
        return *m_zoom;
    // Placed by hand: one point per logical pixel where the view is.
    const QSize area = parentWidget() ? parentWidget()->size() : size();
    return { area, QSizeF(area), QRectF(geometry()), false };
}

ImageLayout GraphicView::layoutAt(double ratio) const
{
    const ZoomGeometry g = zoomGeometry();
    if (m_zoom)
        return platform::qt::imageLayout(g.area, ratio, g.content, g.view, g.integerOnly);
    ImageLayout layout;
    layout.scale = ratio;
    layout.content = QRect(0, 0, int(std::lround(g.area.width() * ratio)), int(std::lround(g.area.height() * ratio)));
    layout.image = QRect(int(std::lround(g.view.x() * ratio)), int(std::lround(g.view.y() * ratio)),
                         int(std::lround(g.view.width() * ratio)), int(std::lround(g.view.height() * ratio)));
    layout.viewGeometry = geometry();
    return layout;
}

ImageLayout GraphicView::imageLayout() const
{
    return layoutAt(devicePixelRatioF());
}

QPointF GraphicView::windowPointAt(const QPointF& position) const
{
    const ZoomGeometry g = zoomGeometry();
    const double ratio = devicePixelRatioF();
    return windowPoint(layoutAt(ratio), ratio, g.content, g.view, position + QPointF(pos()));
}

ImageRect GraphicView::imageArea(const QRect& part, const QRect& target) const
{
    const ImageRect whole { 0, 0, m_image.width, m_image.height };
    if (!m_imageValid || m_image.width <= 0 || m_image.height <= 0 || target.isEmpty())
        return whole;
    const double sx = double(m_image.width) / target.width();
    const double sy = double(m_image.height) / target.height();
    // Two pixels more on each side: scaling between whole factors blends a pixel with its neighbour,
    // and the edges of the part need not fall on whole image pixels.
    const int left = std::max(0, int(std::floor((part.left() - target.x()) * sx)) - 2);
    const int top = std::max(0, int(std::floor((part.top() - target.y()) * sy)) - 2);
    const int right = std::min(m_image.width, int(std::ceil((part.right() + 1 - target.x()) * sx)) + 2);
    const int bottom = std::min(m_image.height, int(std::ceil((part.bottom() + 1 - target.y()) * sy)) + 2);
    if (left >= right || top >= bottom)
        return {};
    return { left, top, right - left, bottom - top };
}

void GraphicView::paintEvent(QPaintEvent* event)
{
    screenShown();
    QPainter painter(this);
    // Painted in whole device pixels of this view.
    const double ratio = paintRatio(painter);
    const ImageLayout layout = layoutAt(ratio);
    const QRect target = layout.image.translated(-QPoint(int(std::floor(x() * ratio + 0.5)),
                                                        int(std::floor(y() * ratio + 0.5))));
    const QRect part = QTransform::fromScale(ratio, ratio).mapRect(QRectF(event->rect())).toAlignedRect();

    const std::optional<BuiltPart> built = buildPart(part, target);
    // Nothing to show, and any part of the view beside the image: the window's background, which is
    // the border colour.
    const QBrush background = parentWidget() ? parentWidget()->palette().window() : palette().window();
    if (!built) {
        painter.fillRect(event->rect(), background);
        return;
    }
    // The toolbox's pixels are always opaque: as RGB32 Qt copies them without blending.
    const QImage image(reinterpret_cast<const uchar*>(m_image.pixels.data()), m_image.width, m_image.height,
                       m_image.width * 4, QImage::Format_RGB32);

    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    QRegion outside(QRect(0, 0, int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))));
    outside -= target;
    for (const QRect& rect : outside)
        painter.fillRect(rect, background);

    const QRectF& drawn = built->drawn;
    m_target = QRectF(drawn.x() / ratio, drawn.y() / ratio, drawn.width() / ratio, drawn.height() / ratio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (drawn != QRectF(target) || target.size() == image.size()) {
        m_scaledKept = false;
        painter.drawImage(drawn, image);
        return;
    }
    painter.drawImage(target.topLeft(), scaledImage(target, *built));
}

std::optional<GraphicView::BuiltPart> GraphicView::buildPart(const QRect& part, const QRect& target)
{
    const ZoomGeometry g = zoomGeometry();
    Rect drawingRect { 0, 0, g.view.width(), g.view.height() };
    // The image is kept between paints: only the part this paint shows is built again, and only its
    // rows can differ from what the scaler last saw (when it saw the kept image).
    BuiltPart built;
    built.area = imageArea(part, target);
    const bool keptScaled = m_imageValid && m_scaledKept;
    const int keptWidth = m_image.width;
    const int keptHeight = m_image.height;
    m_imageValid = m_client && m_client->image
        && m_client->image(m_number, m_image, built.area, drawingRect, g.view.width(), g.view.height())
        && m_image.width > 0 && m_image.height > 0
        && m_image.pixels.size() >= static_cast<std::size_t>(m_image.width) * static_cast<std::size_t>(m_image.height);
    if (!m_imageValid) {
        m_scaledKept = false;
        return std::nullopt;
    }
    built.onlyArea = keptScaled && keptWidth == m_image.width && keptHeight == m_image.height;
    // The drawing rectangle is in view points with y up; Qt's y runs down.
    const double sx = g.view.width() > 0 ? target.width() / g.view.width() : 1;
    const double sy = g.view.height() > 0 ? target.height() / g.view.height() : 1;
    built.drawn = QRectF(target.x() + drawingRect.x * sx,
                         target.y() + (g.view.height() - drawingRect.y - drawingRect.height) * sy,
                         drawingRect.width * sx, drawingRect.height * sy);
    return built;
}

const QImage& GraphicView::scaledImage(const QRect& target, const BuiltPart& built)
{
    m_scaledKept = true;
    return built.onlyArea ? m_scaler.scale(m_image.pixels.data(), m_image.width, m_image.height, target.size(),
                                           QRect(built.area.x, built.area.y, built.area.width, built.area.height))
                          : m_scaler.scale(m_image.pixels.data(), m_image.width, m_image.height, target.size());
}

void GraphicView::updateImageRect(const ImageRect& rect)
{
    if (m_image.width <= 0 || m_image.height <= 0 || m_target.isEmpty()) {
        update();
        return;
    }
    const double sx = m_target.width() / m_image.width;
    const double sy = m_target.height() / m_image.height;
    // Widened to whole view points, and by two more for the smooth scaling of a zoom between whole
    // factors, which blends neighbouring pixels.
    const QRectF mapped(m_target.x() + rect.x * sx, m_target.y() + rect.y * sy, rect.width * sx, rect.height * sy);
    // Painted now rather than on the next round of the event loop: the update loop already keeps
    // to the window's rate, and a key's echo should not wait behind other events.
    const QRect part = mapped.toAlignedRect().adjusted(-2, -2, 2, 2);
    if (!paintPartDirectly(part))
        repaint(part);
}

bool GraphicView::paintPartDirectly(const QRect& part)
{
    // Where the backing store is an image of the window's pixels that a flush shows as it is: X11,
    // and the offscreen platform of the tests. Elsewhere (Wayland) the widget paints.
    static const bool storeTakesPixels = QGuiApplication::platformName() == QLatin1String("xcb")
        || QGuiApplication::platformName() == QLatin1String("offscreen");
    QWidget* top = window();
    QBackingStore* store = top->backingStore();
    QWindow* handle = top->windowHandle();
    if (!storeTakesPixels || !store || !handle || !handle->isExposed() || !isVisible() || !updatesEnabled() || !m_imageValid
        || devicePixelRatioF() != 1.0 || store->size() != top->size())
        return false;
    auto image32 = [](QPaintDevice* device) -> QImage* {
        if (!device || device->devType() != QInternal::Image)
            return nullptr;
        auto* image = static_cast<QImage*>(device);
        const QImage::Format format = image->format();
        return image->devicePixelRatio() == 1.0
                && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
                    || format == QImage::Format_ARGB32_Premultiplied)
            ? image
            : nullptr;
    };
    const QImage* storeImage = image32(store->paintDevice());
    const QRegion region = QRegion(part) & visibleRegion();
    const QPoint offset = mapTo(top, QPoint(0, 0));
    // At a pixel ratio of 1 the image lies where a paint event puts it: in whole pixels.
    const QRect target = layoutAt(1.0).image.translated(-pos());
    if (region.isEmpty())
        return true; // nothing of it shows
    if (!storeImage || !QRect(QPoint(0, 0), storeImage->size()).contains(region.boundingRect().translated(offset))
        || !target.contains(region.boundingRect()))
        return false; // also a part of the border around the image: a paint event fills that

    // The same image pixels and scaling as a paint event of the part (paintEvent), so that both
    // leave the same bytes in the backing store.
    const std::optional<BuiltPart> built = buildPart(region.boundingRect(), target);
    if (!built || built->drawn != QRectF(target)) {
        m_scaledKept = false;
        return false;
    }
    m_target = built->drawn;
    const std::uint32_t* source = m_image.pixels.data();
    int sourceWidth = m_image.width;
    if (target.size() == QSize(m_image.width, m_image.height)) {
        m_scaledKept = false;
    } else {
        const QImage& scaled = scaledImage(target, *built);
        source = reinterpret_cast<const std::uint32_t*>(scaled.constBits());
        sourceWidth = static_cast<int>(scaled.bytesPerLine() / 4);
    }

    const QRegion inWindow = region.translated(offset);
    store->beginPaint(inWindow);
    QImage* pixels = image32(store->paintDevice());
    if (pixels && pixels->size() == storeImage->size()) {
        for (const QRect& rect : region)
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                const std::uint32_t* from = source + static_cast<std::ptrdiff_t>(y - target.y()) * sourceWidth
                    + (rect.x() - target.x());
                auto* to = reinterpret_cast<std::uint32_t*>(pixels->scanLine(offset.y() + y)) + offset.x() + rect.x();
                std::memcpy(to, from, static_cast<std::size_t>(rect.width()) * 4);
            }
    }
    store->endPaint();
    if (!pixels || pixels->size() != storeImage->size()) {
        m_scaledKept = false;
        return false;
    }
    store->flush(inWindow, handle);
    screenShown();
    return true;
}

namespace {

// The UTF-16 index of the character `scalars` code points into `text` (its end when it is shorter).
int utf16Offset(const QString& text, std::size_t scalars)
{
    qsizetype i = 0;
    for (; i < text.size() && scalars > 0; --scalars)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return int(i);
}

} // namespace

GraphicView::AccessibleScreen GraphicView::readScreen() const
{
    ScreenText screen;
    if (!m_client || !m_client->screenText || !m_client->screenText(m_number, screen))
        return {};
    AccessibleScreen readable;
    readable.text = QString::fromStdString(screen.text);
    readable.caret = utf16Offset(readable.text, screen.caret);
    readable.columns = screen.columns;
    readable.rows = screen.rows;
    readable.cellWidth = screen.cellWidth;
    readable.cellHeight = screen.cellHeight;
    return readable;
}

const GraphicView::AccessibleScreen& GraphicView::accessibleScreen()
{
    if (!m_screen)
        m_screen = readScreen();
    return *m_screen;
}

void GraphicView::screenShown()
{
    // Nobody listens: nothing is read, and what was kept would be stale when someone starts to.
    if (!QAccessible::isActive()) {
        m_screen.reset();
        return;
    }
    if (m_announcePending)
        return;
    m_announcePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_announcePending = false;
            announceScreen();
        },
        Qt::QueuedConnection);
}

void GraphicView::announceScreen()
{
    const std::optional<AccessibleScreen> before = m_screen;
    m_screen = readScreen();
    const AccessibleScreen& now = *m_screen;
    if (!QAccessible::isActive() || (before && *before == now))
        return;
    if (const auto change = screenChange(before ? before->text : QString(), now.text)) {
        QAccessibleTextUpdateEvent update(this, change->position, change->removed, change->inserted);
        update.setCursorPosition(now.caret);
        QAccessible::updateAccessibility(&update);
    }
    if (!before || before->caret != now.caret) {
        QAccessibleTextCursorEvent moved(this, now.caret);
        QAccessible::updateAccessibility(&moved);
    }
}

QRect GraphicView::viewRectOfImageRect(const QRect& pixels) const
{
    if (m_target.isEmpty() || m_image.width <= 0 || m_image.height <= 0)
        return pixels;
    const double sx = m_target.width() / m_image.width;
    const double sy = m_target.height() / m_image.height;
    return QRectF(m_target.x() + pixels.x() * sx, m_target.y() + pixels.y() * sy, pixels.width() * sx,
                  pixels.height() * sy)
        .toAlignedRect();
}

QPoint GraphicView::imagePointOfViewPoint(const QPoint& point) const
{
    if (m_target.isEmpty() || m_image.width <= 0 || m_image.height <= 0)
        return point;
    const double x = (point.x() + 0.5 - m_target.x()) * m_image.width / m_target.width();
    const double y = (point.y() + 0.5 - m_target.y()) * m_image.height / m_target.height();
    return QPoint(int(std::floor(x)), int(std::floor(y)));
}

bool GraphicView::event(QEvent* event)
{
    // A key that no shortcut can be (every shortcut of the windows holds Control, Alt or Meta, or
    // is a function key) comes straight to the view: Qt then skips its search of the shortcut map,
    // a fifth of the processor time a typed letter cost the UI thread.
    if (event->type() == QEvent::ShortcutOverride && !canBeShortcut(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    // Tab and Backtab are keys of the program, not focus moves.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void GraphicView::keyPressEvent(QKeyEvent* event)
{
    if (!keyEventQueues(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A dead key waits for the next key; nativeVirtualKey() is the X keysym (0 offscreen).
    const std::vector<KeyPress> presses = m_composer.feed(keyPressFromEvent(*event), event->nativeVirtualKey());
    if (m_client && m_client->keyDown)
        for (const KeyPress& press : presses)
            m_client->keyDown(m_number, press);
}

void GraphicView::focusInEvent(QFocusEvent* event)
{
    // Not QWidget's: it repaints the whole view for a focus frame the view does not draw, and the
    // window gets the focus just as its first paint shows the screen.
    event->accept();
}

void GraphicView::focusOutEvent(QFocusEvent* event)
{
    // A sequence begun here does not end in another widget's keys.
    if (event->reason() != Qt::PopupFocusReason)
        m_composer.reset();
    // QWidget's own handler repaints the whole view for a focus frame the view does not draw.
    event->accept();
}

void GraphicView::mousePressEvent(QMouseEvent* event)
{
    forwardMousePress(event->position(), event->button(), event->buttons(), event->modifiers());
    event->accept();
}

void GraphicView::forwardMousePress(const QPointF& position, Qt::MouseButton button, Qt::MouseButtons buttons,
                                    Qt::KeyboardModifiers modifiers)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    setFocus(Qt::MouseFocusReason);
    // The toolbox wants the point of its window under the mouse, whatever the zoom.
    const QPointF point = windowPointAt(position);
    MousePress press;
    press.x = point.x();
    press.y = point.y();
    press.rightButton = button == Qt::RightButton;
    if (buttons & Qt::LeftButton)
        press.buttons |= 1;
    if (buttons & Qt::RightButton)
        press.buttons |= 2;
    press.modifierFlags = modifierFlagsFrom(modifiers);
    if (m_client && m_client->mouseDown)
        m_client->mouseDown(m_number, press);
}

} // namespace platform::qt
