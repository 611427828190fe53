// The zoom rules of the graphic windows: fitting a window to its screen at every pixel ratio, the
// zoom steps and the placement, positions mapped back to window points, and the area scaling that
// paints the zoomed image.
#include "platform/qt/area_scaler.h"
#include "platform/qt/zoom.h"

#include <QImage>
#include <QMargins>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Window 0 of the program: 1280 × 800 pixels in a 16-pixel border, under a 24-pixel menu bar.
const QSizeF kContent(1312, 832);
const QRectF kView(16, 16, 1280, 800);
constexpr int kStrip = 24;

TEST(ZoomRules, ScreensAndPixelRatiosGiveZoomFrameImageAndLetterbox)
{
    struct Case {
        const char* screen;
        int width, height; // the available area in logical pixels
        double ratio;
        QMargins frame;    // the window manager's
        bool integerOnly;
        double zoom;
        QSize window;      // the Qt window: zoomed content and the menu bar
        QRect content;     // image and border in device pixels; the rest is letterbox
        QRect image;
    };
    const Case cases[] = {
        { "1366x768", 1366, 768, 1, {}, false, 0.89, QSize(1168, 764), QRect(0, 0, 1167, 740), QRect(14, 14, 1138, 712) },
        { "1366x768 with a frame", 1366, 768, 1, { 1, 30, 1, 1 }, false, 0.85, QSize(1115, 731), QRect(0, 0, 1115, 707),
          QRect(14, 14, 1088, 680) },
        { "1024x600", 1024, 600, 1, {}, false, 0.69, QSize(905, 598), QRect(0, 0, 905, 574), QRect(11, 11, 883, 552) },
        { "1280x800", 1280, 800, 1, {}, false, 0.93, QSize(1220, 798), QRect(0, 0, 1220, 774), QRect(15, 15, 1190, 744) },
        { "2560x1600 at 2", 1280, 800, 2, {}, false, 0.93, QSize(1220, 798), QRect(0, 0, 2440, 1547),
          QRect(30, 30, 2380, 1488) },
        { "1920x1200", 1920, 1200, 1, {}, false, 1, QSize(1312, 856), QRect(0, 0, 1312, 832), QRect(16, 16, 1280, 800) },
        { "1920x1080 at 1.25", 1536, 864, 1.25, {}, false, 1, QSize(1312, 856), QRect(0, 0, 1640, 1040),
          QRect(20, 20, 1600, 1000) },
        { "1920x1080 at 1.25, whole factors", 1536, 864, 1.25, {}, true, 1, QSize(1312, 856), QRect(164, 104, 1312, 832),
          QRect(180, 120, 1280, 800) },
        { "2880x1800 at 1.5", 1920, 1200, 1.5, {}, false, 1, QSize(1312, 856), QRect(0, 0, 1968, 1248),
          QRect(24, 24, 1920, 1200) },
        { "2880x1800 at 1.5, whole factors", 1920, 1200, 1.5, {}, true, 1, QSize(1312, 856), QRect(328, 208, 1312, 832),
          QRect(344, 224, 1280, 800) },
        { "3840x2160 at 2", 1920, 1080, 2, {}, false, 1, QSize(1312, 856), QRect(0, 0, 2624, 1664),
          QRect(32, 32, 2560, 1600) },
    };
    for (const auto& c : cases) {
        const QRect available(0, 0, c.width, c.height);
        const double zoom = platform::qt::fitZoom(kContent, kStrip, c.frame, available, 1.0);
        EXPECT_DOUBLE_EQ(zoom, c.zoom) << c.screen;
        const QSize window(int(std::lround(kContent.width() * zoom)), int(std::lround(kContent.height() * zoom)) + kStrip);
        EXPECT_EQ(window, c.window) << c.screen;
        // Menu bar and frame included, the window lies wholly on the screen.
        const QRect placed = platform::qt::placedOnScreen(QRect(QPoint(27, -42), window), c.frame, available);
        EXPECT_EQ(placed.size(), window) << c.screen;
        EXPECT_TRUE(available.contains(placed.marginsAdded(c.frame))) << c.screen;

        const auto layout = platform::qt::imageLayout(QSize(window.width(), window.height() - kStrip), c.ratio,
                                                      kContent, kView, c.integerOnly);
        EXPECT_EQ(layout.content, c.content) << c.screen;
        EXPECT_EQ(layout.image, c.image) << c.screen;
        // The aspect ratio within a pixel, and the letterbox shared evenly.
        EXPECT_NEAR(layout.image.width() / 1.6, layout.image.height(), 1.0) << c.screen;
        const int areaWidth = int(std::floor(window.width() * c.ratio + 1e-6));
        EXPECT_LE(std::abs(layout.content.left() - (areaWidth - layout.content.right() - 1)), 1) << c.screen;
        if (c.integerOnly) {
            EXPECT_EQ(layout.scale, std::floor(layout.scale)) << c.screen;
        }
    }
}

TEST(ZoomRules, StepsAndPlacement)
{
    EXPECT_DOUBLE_EQ(platform::qt::zoomStep(1, 1), 1.25);
    EXPECT_DOUBLE_EQ(platform::qt::zoomStep(1, -1), 0.9);
    EXPECT_DOUBLE_EQ(platform::qt::zoomStep(0.89, 1), 0.9);
    EXPECT_DOUBLE_EQ(platform::qt::zoomStep(0.89, -1), 0.8);
    EXPECT_DOUBLE_EQ(platform::qt::zoomStep(platform::qt::kLargestZoom, 1), platform::qt::kLargestZoom);
    EXPECT_DOUBLE_EQ(platform::qt::zoomStep(platform::qt::kSmallestZoom, -1), platform::qt::kSmallestZoom);
    // Too large for the screen: shrunk to it and put at its top left corner.
    const QRect screen(1366, 0, 1024, 768); // a second screen right of the first
    EXPECT_EQ(platform::qt::placedOnScreen(QRect(1300, 700, 2000, 1000), {}, screen), screen);
    EXPECT_EQ(platform::qt::placedOnScreen(QRect(2000, 600, 500, 300), { 2, 20, 2, 2 }, screen),
              QRect(1366 + 1024 - 2 - 500, 768 - 2 - 300, 500, 300));
}

// Window points of a press: the border's points lie outside the view, the letterbox's beyond them.
TEST(ZoomRules, PositionsMapToWholeWindowPoints)
{
    const auto layout = platform::qt::imageLayout(QSize(1312 * 2, 832 * 2), 1, kContent, kView, false); // zoom 2
    struct Case {
        QPointF position;
        QPointF point;
    };
    const Case cases[] = {
        { { 32, 32 }, { 16, 816 } },         // the top-left pixel's first device pixel
        { { 33.9, 33.9 }, { 16, 816 } },     // and its last
        { { 34, 34 }, { 17, 815 } },
        { { 2591.5, 1631.5 }, { 1295, 17 } }, // the bottom-right pixel
        { { 10, 200 }, { 5, 732 } },          // the left border
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::qt::windowPoint(layout, 1, kContent, kView, c.position), c.point)
            << c.position.x() << "," << c.position.y();
}

TEST(ZoomRules, AreaScalingIsSharpEvenAndFollowsOnlyTheChangedPart)
{
    constexpr std::uint32_t a = 0xFF000000u, b = 0xFFFFFFFFu, grey = 0xFF808080u;
    struct Case {
        const char* what;
        std::vector<std::uint32_t> source; // one row
        int width;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        { "whole factor: blocks", { a, b }, 6, { a, a, a, b, b, b } },
        { "1.5: even columns, one blended between", { a, b }, 3, { a, 0xFF808080u, b } },
        { "below 1: averaged", { a, b, a, b }, 2, { 0xFF808080u, 0xFF808080u } },
        { "a flat colour stays exact", { grey, grey, grey, grey, grey }, 3, { grey, grey, grey } },
    };
    for (const auto& c : cases) {
        platform::qt::AreaScaler scaler;
        const QImage& scaled = scaler.scale(c.source.data(), int(c.source.size()), 1, QSize(c.width, 1));
        std::vector<std::uint32_t> row(reinterpret_cast<const std::uint32_t*>(scaled.constScanLine(0)),
                                       reinterpret_cast<const std::uint32_t*>(scaled.constScanLine(0)) + c.width);
        EXPECT_EQ(row, c.expected) << c.what;
    }
    // A screen changed in a few rows comes out as if it were scaled afresh.
    std::vector<std::uint32_t> screen(64 * 40);
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    for (const QSize size : { QSize(96, 60), QSize(48, 30), QSize(128, 80) }) {
        platform::qt::AreaScaler kept;
        kept.scale(screen.data(), 64, 40, size);
        std::vector<std::uint32_t> changed = screen;
        for (int x = 0; x < 64; ++x)
            changed[17 * 64 + x] = 0xFFFF0000u;
        const QImage incremental = kept.scale(changed.data(), 64, 40, size).copy();
        platform::qt::AreaScaler fresh;
        EXPECT_EQ(incremental, fresh.scale(changed.data(), 64, 40, size)) << size.width();
    }
    // And one changed in a rectangle the caller names, at its edges too: exactly that rectangle.
    for (const QSize size : { QSize(96, 60), QSize(48, 30), QSize(128, 80), QSize(61, 37) })
        for (const QRect part : { QRect(5, 7, 3, 2), QRect(0, 0, 1, 1), QRect(63, 39, 1, 1), QRect(20, 0, 9, 40),
                                  QRect(0, 11, 64, 1), QRect(62, 3, 2, 5) }) {
            platform::qt::AreaScaler kept;
            kept.scale(screen.data(), 64, 40, size);
            std::vector<std::uint32_t> changed = screen;
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x)
                    changed[static_cast<std::size_t>(y * 64 + x)] ^= 0x00FFFFFFu;
            const QImage incremental = kept.scale(changed.data(), 64, 40, size, part).copy();
            platform::qt::AreaScaler fresh;
            EXPECT_EQ(incremental, fresh.scale(changed.data(), 64, 40, size)) << size.width() << " " << part.x() << ","
                                                                                << part.y();
        }
}

} // namespace
