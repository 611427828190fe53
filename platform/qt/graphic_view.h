// The Qt widget behind a graphic view (View00 … View07): paints the image the view client builds,
// scaled to the window's zoom, and hands keys and mouse presses to it.
#pragma once

#include "platform/platform.h"
#include "platform/qt/area_scaler.h"
#include "platform/qt/compose.h"
#include "platform/qt/zoom.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace platform::qt {

class GraphicView : public QWidget {
    Q_OBJECT
public:
    explicit GraphicView(QWidget* parent = nullptr);

    int number() const { return m_number; }
    void setNumber(int number) { m_number = number; }
    // The client is owned by the backend and outlives every view.
    void setClient(const ViewClient* client) { m_client = client; }

    // Repaints the part of the view that shows these image pixels, at once.
    void updateImageRect(const ImageRect& rect);
    // Where the view lies in its window: the content area (logical pixels), the toolbox's content size
    // and the view's rectangle in points (y down). The view takes the geometry of its zoomed image.
    void setZoomGeometry(const QSize& area, const QSizeF& content, const QRectF& view, bool integerOnly);
    // The layout at the view's own device pixel ratio (without a zoom geometry: the view as it is,
    // one point per logical pixel).
    ImageLayout imageLayout() const;
    // The window point (content points, origin bottom-left, y up) under a position in this view.
    QPointF windowPointAt(const QPointF& position) const;

    // A press at `position` in this view's Qt coordinates (also from outside the view: the border).
    void forwardMousePress(const QPointF& position, Qt::MouseButton button, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers modifiers);

    // The text screen as assistive technology gets it: the text, the caret in UTF-16 units, the grid.
    struct AccessibleScreen {
        QString text;
        int caret { 0 };
        int columns { 0 };
        int rows { 0 };
        int cellWidth { 0 };
        int cellHeight { 0 };
        friend bool operator==(const AccessibleScreen&, const AccessibleScreen&) = default;
    };
    // The screen as last announced: the events told of what was shown. Read afresh where nothing
    // was announced yet (empty where the view shows no text screen).
    const AccessibleScreen& accessibleScreen();
    // Image pixels in view coordinates, and back, where the last paint put the image.
    QRect viewRectOfImageRect(const QRect& pixels) const;
    QPoint imagePointOfViewPoint(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct ZoomGeometry {
        QSize area;
        QSizeF content;
        QRectF view;
        bool integerOnly { false };
    };
    ZoomGeometry zoomGeometry() const;
    ImageLayout layoutAt(double ratio) const;
    // The image pixels that a paint of `part` (device pixels of the view) shows, where the image lies
    // at `target`; the whole image when the kept one is not a build of the window.
    ImageRect imageArea(const QRect& part, const QRect& target) const;
    // What building the part of the image that a paint shows tells: the image pixels built, whether
    // the scaler need look only at them, and where the drawing lies (device pixels of the view).
    struct BuiltPart {
        ImageRect area;
        bool onlyArea { false };
        QRectF drawn;
    };
    // Builds the image pixels a paint of `part` shows, the image lying at `target` (device pixels of
    // the view); nothing (and no image kept) when the client has no image.
    std::optional<BuiltPart> buildPart(const QRect& part, const QRect& target);
    // The image scaled to `target`, scaled again only where the part was built.
    const QImage& scaledImage(const QRect& target, const BuiltPart& built);
    AccessibleScreen readScreen() const;
    // Paints a part of the view (logical pixels) as a paint event would, straight into the window's
    // backing store, and shows it: Qt's repaint of a widget costs more than the part's pixels (its
    // dirty regions, the paint event through the widgets, a painter). False where that cannot be
    // done the same way (a pixel ratio other than 1, the border around the image, a backing store
    // not yet sized to the window, Wayland); the part is then repainted.
    bool paintPartDirectly(const QRect& part);
    // After a paint while assistive technology listens: tells it what changed on the text screen,
    // once for all the paints before the event loop comes round.
    void screenShown();
    void announceScreen();

    int m_number { 0 };
    const ViewClient* m_client { nullptr };
    Image m_image; // kept between paints: its storage is reused and only the painted part is built
    bool m_imageValid { false }; // whether m_image is the window's image from the last paint
    bool m_scaledKept { false }; // whether the scaler's last source is m_image as it is now
    QRectF m_target; // where the last paint put the image, in view coordinates
    Composer m_composer; // dead keys and compose sequences typed into this view
    std::optional<ZoomGeometry> m_zoom;
    AreaScaler m_scaler; // keeps the scaled image: an unchanged screen is not scaled again
    std::optional<AccessibleScreen> m_screen; // as last announced
    bool m_announcePending { false };
};

// Whether a key could be a shortcut of the program's windows: with Control, Alt or Meta, or a
// function key. Every other key goes to the view without a search of Qt's shortcut map.
bool canBeShortcut(const QKeyEvent& event);

// The modifier bits of the toolbox (17 Shift, 18 Control, 19 Option, 20 Command) for Qt's modifiers.
std::uint64_t modifierFlagsFrom(Qt::KeyboardModifiers modifiers);

} // namespace platform::qt
