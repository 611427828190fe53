#include "platform/qt/zoom.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform::qt {

namespace {

constexpr std::array kZoomSteps { 0.5, 0.6, 0.67, 0.75, 0.8, 0.9, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0 };

// Less than this apart counts as the same zoom (a fitted zoom is rounded to whole pixels).
constexpr double kZoomTolerance = 0.005;

int roundedDown(double value)
{
    // A hair below a whole number is that number: 1366 × 0.75 may come out as 1024.4999….
    return static_cast<int>(std::floor(value + 1e-6));
}

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

double zoomStep(double zoom, int direction)
{
    if (direction > 0) {
        for (double step : kZoomSteps)
            if (step > zoom + kZoomTolerance)
                return step;
    } else {
        for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
            if (*it < zoom - kZoomTolerance)
                return *it;
    }
    return zoom;
}

double fitZoom(const QSizeF& content, int titleHeight, const QMargins& margins, const QRect& available,
               double limit)
{
    if (content.width() <= 0 || content.height() <= 0)
        return limit;
    const double width = available.width() - margins.left() - margins.right();
    const double height = available.height() - margins.top() - margins.bottom() - titleHeight;
    double zoom = std::min({ limit, width / content.width(), height / content.height() });
    // In hundredths, so that the window rounded to whole pixels still fits.
    zoom = std::floor(zoom * 100 + 1e-6) / 100;
    return std::max(zoom, 0.01);
}

QRect placedOnScreen(const QRect& geometry, const QMargins& margins, const QRect& available)
{
    const QRect inner = available.marginsRemoved(margins);
    QRect placed = geometry;
    placed.setWidth(std::min(placed.width(), std::max(inner.width(), 1)));
    placed.setHeight(std::min(placed.height(), std::max(inner.height(), 1)));
    placed.moveLeft(std::clamp(placed.left(), inner.left(), inner.left() + inner.width() - placed.width()));
    placed.moveTop(std::clamp(placed.top(), inner.top(), inner.top() + inner.height() - placed.height()));
    return placed;
}

ImageLayout imageLayout(const QSize& area, double ratio, const QSizeF& content, const QRectF& view,
                        bool integerOnly)
{
    ImageLayout layout;
    const int areaWidth = roundedDown(area.width() * ratio);
    const int areaHeight = roundedDown(area.height() * ratio);
    if (content.width() <= 0 || content.height() <= 0 || areaWidth <= 0 || areaHeight <= 0) {
        layout.scale = ratio;
        layout.content = layout.image = QRect(0, 0, std::max(areaWidth, 0), std::max(areaHeight, 0));
        layout.viewGeometry = QRect(QPoint(0, 0), area);
        return layout;
    }
    double scale = std::min(areaWidth / content.width(), areaHeight / content.height());
    const double whole = std::round(scale);
    if (integerOnly && scale >= 1)
        scale = std::floor(scale + 1e-9);
    else if (whole >= 1 && std::abs(scale - whole) * std::max(content.width(), content.height()) < 0.5)
        scale = whole; // within half a device pixel of a whole factor: take the sharp one
    layout.scale = scale;

    const int contentWidth = std::min(rounded(content.width() * scale), areaWidth);
    const int contentHeight = std::min(rounded(content.height() * scale), areaHeight);
    layout.content = QRect((areaWidth - contentWidth) / 2, (areaHeight - contentHeight) / 2, contentWidth,
                           contentHeight);
    layout.image = QRect(layout.content.x() + rounded(view.x() * scale), layout.content.y() + rounded(view.y() * scale),
                         rounded(view.width() * scale), rounded(view.height() * scale));

    const int left = static_cast<int>(std::floor(layout.image.x() / ratio + 1e-9));
    const int top = static_cast<int>(std::floor(layout.image.y() / ratio + 1e-9));
    const int right = static_cast<int>(std::ceil((layout.image.x() + layout.image.width()) / ratio - 1e-9));
    const int bottom = static_cast<int>(std::ceil((layout.image.y() + layout.image.height()) / ratio - 1e-9));
    layout.viewGeometry = QRect(left, top, right - left, bottom - top);
    return layout;
}

QPointF windowPoint(const ImageLayout& layout, double ratio, const QSizeF& content, const QRectF& view,
                    const QPointF& position)
{
    // The centre of the device pixel under the position: below a zoom of 1 that reaches the image's
    // last column and row too.
    const double x = std::floor(position.x() * ratio + 1e-9) + 0.5 - layout.image.x();
    const double y = std::floor(position.y() * ratio + 1e-9) + 0.5 - layout.image.y();
    const double pointsPerPixelX = layout.image.width() > 0 ? view.width() / layout.image.width() : 1.0 / layout.scale;
    const double pointsPerPixelY = layout.image.height() > 0 ? view.height() / layout.image.height() : 1.0 / layout.scale;
    // The point whose pixel is under the position: whole points, so that the toolbox's truncation
    // cannot move a click into the neighbouring pixel.
    const double column = std::floor(x * pointsPerPixelX + 1e-9);
    const double row = std::floor(y * pointsPerPixelY + 1e-9);
    return { view.x() + column, content.height() - (view.y() + row) };
}

} // namespace platform::qt
