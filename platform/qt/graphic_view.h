// The Qt widget behind a graphic view (View00 … View07): paints the image the view client builds
// and hands keys and mouse presses to it.
#pragma once

#include "platform/platform.h"
#include "platform/qt/compose.h"

#include <QWidget>

namespace platform::qt {

class GraphicView : public QWidget {
    Q_OBJECT
public:
    explicit GraphicView(QWidget* parent = nullptr);

    int number() const { return m_number; }
    void setNumber(int number) { m_number = number; }
    // The client is owned by the backend and outlives every view.
    void setClient(const ViewClient* client) { m_client = client; }

    // A press at `position` in this view's Qt coordinates (also from outside the view: the border).
    void forwardMousePress(const QPointF& position, Qt::MouseButton button, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    int m_number { 0 };
    const ViewClient* m_client { nullptr };
    Image m_image; // kept between paints so its storage is reused
    Composer m_composer; // dead keys and compose sequences typed into this view
};

// The modifier bits of the toolbox (17 Shift, 18 Control, 19 Option, 20 Command) for Qt's modifiers.
std::uint64_t modifierFlagsFrom(Qt::KeyboardModifiers modifiers);

} // namespace platform::qt
