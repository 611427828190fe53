// How a graphic window is shown at a zoom. The toolbox keeps its geometry in its own points (one image
// pixel per point); the Qt window shows the image with its border scaled to the window, at its aspect
// ratio, and fills the rest with the border colour. These are the rules, free of any widget.
#pragma once

#include <QMargins>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

namespace platform::qt {

constexpr double kSmallestZoom = 0.5;
constexpr double kLargestZoom = 4.0;

// The next zoom step above (direction > 0) or below `zoom`; `zoom` itself at either end.
double zoomStep(double zoom, int direction);

// The largest zoom up to `limit` at which `content` points, with a strip of `titleHeight` pixels
// above (the menu bar) and the window manager's `margins` around, fit into `available`.
double fitZoom(const QSizeF& content, int titleHeight, const QMargins& margins, const QRect& available,
               double limit);

// `geometry` (a window without its frame) moved, and if need be shrunk, so that it and its `margins`
// lie wholly inside `available`.
QRect placedOnScreen(const QRect& geometry, const QMargins& margins, const QRect& available);

// Where the image and its border lie in a content area, in device pixels of that area.
struct ImageLayout {
    double scale { 1 };  // device pixels per point
    QRect content;       // the image with its border (the letterbox is the rest of the area)
    QRect image;         // the image alone: the view's part of the content
    QRect viewGeometry;  // the image rounded outward to logical pixels: the view widget's geometry
};

// `area` is the content area in logical pixels at device pixel `ratio`; `content` the toolbox's
// content size and `view` the view's rectangle in points, y down from the content's top. With
// `integerOnly` a scale of 1 or more is rounded down to whole device pixels per point.
ImageLayout imageLayout(const QSize& area, double ratio, const QSizeF& content, const QRectF& view,
                        bool integerOnly);

// The window point (content coordinates in whole points, origin bottom-left, y up) of the image
// pixel under `position` (logical pixels in the content area, y down), sampled at the centre of the
// device pixel there: the border and the letterbox map to points outside the view.
QPointF windowPoint(const ImageLayout& layout, double ratio, const QSizeF& content, const QRectF& view,
                    const QPointF& position);

} // namespace platform::qt
