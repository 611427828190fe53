#include "platform/qt/graphic_view.h"

#include "platform/qt/keymap.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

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

GraphicView::GraphicView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The image covers the whole view; Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphicView::paintEvent(QPaintEvent* event)
{
    Rect drawingRect { 0, 0, double(width()), double(height()) };
    const bool haveImage = m_client && m_client->image
        && m_client->image(m_number, m_image, drawingRect, width(), height()) && m_image.width > 0
        && m_image.height > 0
        && m_image.pixels.size() >= static_cast<std::size_t>(m_image.width) * static_cast<std::size_t>(m_image.height);
    if (!haveImage) {
        // Nothing to show: the window's background shows through, as behind a view that draws nothing.
        QPainter painter(this);
        painter.fillRect(event->rect(), parentWidget() ? parentWidget()->palette().window() : palette().window());
        return;
    }
    // The toolbox's pixels are always opaque: as RGB32 Qt copies them without blending.
    const QImage image(reinterpret_cast<const uchar*>(m_image.pixels.data()), m_image.width, m_image.height,
                       m_image.width * 4, QImage::Format_RGB32);
    // The drawing rectangle is in view points with y up; Qt's y runs down.
    const QRectF target(drawingRect.x, height() - drawingRect.y - drawingRect.height, drawingRect.width,
                        drawingRect.height);
    QPainter painter(this);
    // Nearest-neighbour scaling keeps every emulated pixel a sharp square on a HiDPI screen.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image);
}

bool GraphicView::event(QEvent* event)
{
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

void GraphicView::focusOutEvent(QFocusEvent* event)
{
    // A sequence begun here does not end in another widget's keys.
    if (event->reason() != Qt::PopupFocusReason)
        m_composer.reset();
    QWidget::focusOutEvent(event);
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
    MousePress press;
    press.x = position.x();
    press.y = height() - position.y();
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
