// The real bundle on screens of different sizes: on a 1366 × 768 laptop screen the whole window lies
// on the screen at a zoom that fits, the screen text stays what it was, clicks report image pixels
// through the zoom (one per corner and border), resizing and the zoom keys work; fullscreen on
// 1920 × 1200, QT_SCALE_FACTOR=2 and 0.85. Screenshots of each go to the e2e output folder.
#include "xvfb_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace {

// Window 0: 1280 × 800 pixels inside a 16-pixel border.
constexpr int kContentWidth = 1312;
constexpr int kContentHeight = 832;

struct Geometry {
    int x { 0 }, y { 0 }, width { 0 }, height { 0 };
};

// Where the image lies in the window's content area, by the rule the window follows: the content
// scaled to fit at its aspect ratio and centred, the image 16 points inside.
struct ImagePlace {
    int x, y, width, height;
};

ImagePlace imagePlace(int areaWidth, int areaHeight)
{
    double scale = std::min(double(areaWidth) / kContentWidth, double(areaHeight) / kContentHeight);
    const double whole = std::round(scale);
    if (whole >= 1 && std::abs(scale - whole) * kContentWidth < 0.5)
        scale = whole;
    const int contentWidth = std::min(int(std::lround(kContentWidth * scale)), areaWidth);
    const int contentHeight = std::min(int(std::lround(kContentHeight * scale)), areaHeight);
    const int left = (areaWidth - contentWidth) / 2 + int(std::lround(16 * scale));
    const int top = (areaHeight - contentHeight) / 2 + int(std::lround(16 * scale));
    return { left, top, int(std::lround(1280 * scale)), int(std::lround(800 * scale)) };
}

// The first screen pixel (from the image's edge) whose centre shows image column or row `at` of
// `length`.
int pixelOf(int at, int shownLength, int length)
{
    // A window that has no size yet has no pixel to click: a failure below, not an endless loop here.
    if (shownLength <= 0 || length <= 0)
        return 0;
    int pixel = std::max(0, int(std::ceil(double(at) * shownLength / length - 0.5 - 1e-9)));
    while (int(std::floor((pixel + 0.5) * length / shownLength)) < at)
        ++pixel;
    return pixel;
}

int count(const std::string& text, const std::string& part)
{
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

class ScreenFit : public ::testing::Test {
protected:
    void start(XvfbSession& session)
    {
        ASSERT_TRUE(session.startApplication());
        ASSERT_TRUE(session.waitForOutput("t_InitWindow: GraphicWindow #1 End.")) << session.output();
        ASSERT_TRUE(eventually([&] {
            const auto found = session.visibleWindows("^Kennenlernen$");
            m_window = found.size() == 1 ? found.front() : 0;
            return m_window != 0;
        }));
        ASSERT_TRUE(session.focus(m_window));
        ASSERT_TRUE(eventually([&] { return screenText(session).find("<Esc> für Ende") != std::string::npos; }));
    }

    std::string screenText(XvfbSession& session)
    {
        session.key("ctrl+shift+c");
        return session.clipboard();
    }

    Geometry geometry(XvfbSession& session)
    {
        Geometry g;
        eventually([&] { return session.windowGeometry(m_window, g.x, g.y, g.width, g.height) && g.width > 0; });
        return g;
    }

    // Waits until the window's geometry is no longer `old`; the new one. A query the busy X tools did
    // not answer counts as no change.
    Geometry changedFrom(XvfbSession& session, const Geometry& old)
    {
        Geometry now = old;
        eventually([&] {
            Geometry asked;
            if (!session.windowGeometry(m_window, asked.x, asked.y, asked.width, asked.height) || asked.width <= 0)
                return false;
            now = asked;
            return now.x != old.x || now.y != old.y || now.width != old.width || now.height != old.height;
        });
        return now;
    }

    // Clicks at a screen position and waits for the toolbox's line for that click.
    std::string clickReport(XvfbSession& session, int x, int y, std::int64_t clickX, std::int64_t clickY)
    {
        const std::string line = "t_MouseEventHandler: Graphic #0 window, X = " + std::to_string(clickX)
            + ", Y = " + std::to_string(clickY) + "\n";
        const int before = count(session.output(), line);
        session.click(x, y);
        if (eventually([&] { return count(session.output(), line) > before; }, std::chrono::seconds(10)))
            return line;
        const std::string out = session.output();
        const auto last = out.rfind("t_MouseEventHandler: Graphic");
        return last == std::string::npos ? "no click reported" : out.substr(last, out.find('\n', last) - last);
    }

    // One click per image corner and border, and the centre, for a window content area at (left, top).
    // Below a zoom of 1 not every column has a screen pixel: beside a border the click goes to the
    // first pixel at or after column 300 (row 100) and expects the column (row) it shows.
    void checkClicks(XvfbSession& session, int left, int top, int areaWidth, int areaHeight, const char* when)
    {
        const ImagePlace image = imagePlace(areaWidth, areaHeight);
        auto column = [&](int at) { return left + image.x + pixelOf(at, image.width, 1280); };
        auto row = [&](int at) { return top + image.y + pixelOf(at, image.height, 800); };
        auto shownColumn = [&](int at) {
            return std::int64_t(std::floor((pixelOf(at, image.width, 1280) + 0.5) * 1280 / image.width));
        };
        auto shownRow = [&](int at) {
            return std::int64_t(std::floor((pixelOf(at, image.height, 800) + 0.5) * 800 / image.height));
        };
        struct Case {
            const char* where;
            int x, y;
            std::int64_t clickX, clickY;
        };
        const Case cases[] = {
            { "centre", column(640), row(400), 640, 400 },
            { "top-left pixel", column(0), row(0), 0, 0 },
            { "top-right pixel", column(1279), row(0), 1279, 0 },
            { "bottom-left pixel", column(0), row(799), 0, 799 },
            { "bottom-right pixel", column(1279), row(799), 1279, 799 },
            { "left border", left + image.x - 4, row(100), -1, shownRow(100) },
            { "right border", left + image.x + image.width + 3, row(100), -2, shownRow(100) },
            { "top border", column(300), top + image.y - 4, shownColumn(300), -1 },
            { "bottom border", column(300), top + image.y + image.height + 3, shownColumn(300), -2 },
        };
        for (const auto& c : cases) {
            const std::string expected = "t_MouseEventHandler: Graphic #0 window, X = " + std::to_string(c.clickX)
                + ", Y = " + std::to_string(c.clickY) + "\n";
            EXPECT_EQ(clickReport(session, c.x, c.y, c.clickX, c.clickY), expected) << c.where << ", " << when;
        }
        EXPECT_LE(std::abs(shownColumn(300) - 300), 1);
        EXPECT_LE(std::abs(shownRow(100) - 100), 1);
    }

    // The colour of a screenshot's pixel as "#RRGGBB".
    std::string pixel(XvfbSession& session, const std::string& path, int x, int y)
    {
        std::string out;
        session.run({ "convert", path, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8",
                      "txt:-" },
                    &out);
        const auto hash = out.find('#', out.find('\n'));
        return hash == std::string::npos ? out : out.substr(hash, 7);
    }

    // Takes the screenshot once the window shows the image whole where the rule puts it: black just
    // inside each corner of the image (the screen's background there), the border colour just outside.
    // Asked again while the X server has not yet drawn what the window painted.
    void screenshotOfWholeImage(XvfbSession& session, const std::string& name, int left, int top, int areaWidth,
                                int areaHeight)
    {
        const std::string path = std::string(KL_E2E_OUTPUT_DIR) + "/" + name;
        const ImagePlace image = imagePlace(areaWidth, areaHeight);
        const int x0 = left + image.x, y0 = top + image.y;
        const int x1 = x0 + image.width - 1, y1 = y0 + image.height - 1;
        std::string found;
        const bool whole = eventually([&] {
            session.screenshot(path);
            const std::string border = pixel(session, path, x0 - 3, y1 + 3);
            found.clear();
            for (const auto& [x, y, outsideX, outsideY] : { std::array { x0, y1, x0 - 3, y1 }, std::array { x1, y1, x1 + 3, y1 },
                                                           std::array { x1, y1 - 20, x1, y1 + 3 } }) {
                found += pixel(session, path, x, y) + "/" + pixel(session, path, outsideX, outsideY) + " ";
                if (pixel(session, path, x, y) != "#000000" || pixel(session, path, outsideX, outsideY) != border)
                    return false;
            }
            return border != "#000000";
        });
        EXPECT_TRUE(whole) << name << ": inside/outside " << found;
    }

    unsigned long m_window { 0 };
};

#define SESSION(session, screen)                                                                 \
    XvfbSession session(screen);                                                                 \
    if (!session.ok())                                                                           \
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();

TEST_F(ScreenFit, LaptopScreenShowsTheWholeWindowAndFollowsResizeZoomKeysAndFullScreen)
{
    SESSION(session, "1366x768x24");
    ASSERT_TRUE(session.germanLayout()) << session.error();
    start(session);
    const std::string text = screenText(session);
    ASSERT_NE(text.find("<Esc> für Ende"), std::string::npos) << text;

    // The whole window, menu bar and bottom line, lies on the screen.
    const Geometry first = geometry(session);
    EXPECT_GE(first.x, 0);
    EXPECT_GE(first.y, 0);
    EXPECT_LE(first.x + first.width, 1366);
    EXPECT_LE(first.y + first.height, 768);
    // At a zoom below 1 that keeps the aspect ratio: the menu bar is the difference.
    int strip = -1;
    double zoom = 0;
    for (int hundredths = 1; hundredths <= 100; ++hundredths)
        if (std::lround(kContentWidth * hundredths / 100.0) == first.width) {
            zoom = hundredths / 100.0;
            strip = first.height - int(std::lround(kContentHeight * zoom));
        }
    ASSERT_GT(zoom, 0.5) << first.width << " x " << first.height;
    EXPECT_LT(zoom, 1.0);
    EXPECT_GT(strip, 10);
    EXPECT_LT(strip, 60);
    EXPECT_DOUBLE_EQ(zoom, std::floor(std::min(1366.0 / kContentWidth, (768.0 - strip) / kContentHeight) * 100) / 100);
    screenshotOfWholeImage(session, "screen-fit-1366x768.png", first.x, first.y + strip, first.width,
                           first.height - strip);

    checkClicks(session, first.x, first.y + strip, first.width, first.height - strip, "at the start");

    // The zoom keys: smaller, larger again (no larger than the screen), the German Shift++, the keypad's
    // +, and Ctrl+0 back to the start size.
    ASSERT_TRUE(session.key("ctrl+minus"));
    const Geometry smaller = changedFrom(session, first);
    EXPECT_LT(smaller.width, first.width);
    ASSERT_TRUE(session.key("ctrl+plus"));
    EXPECT_EQ(changedFrom(session, smaller).width, first.width);
    ASSERT_TRUE(session.key("ctrl+minus"));
    ASSERT_EQ(changedFrom(session, first).width, smaller.width);
    ASSERT_TRUE(session.key("ctrl+shift+plus"));
    EXPECT_EQ(changedFrom(session, smaller).width, first.width);
    ASSERT_TRUE(session.key("ctrl+minus"));
    ASSERT_EQ(changedFrom(session, first).width, smaller.width);
    ASSERT_TRUE(session.key("ctrl+KP_Add"));
    EXPECT_EQ(changedFrom(session, smaller).width, first.width);
    ASSERT_TRUE(session.key("ctrl+minus"));
    ASSERT_EQ(changedFrom(session, first).width, smaller.width);
    ASSERT_TRUE(session.key("ctrl+0"));
    const Geometry reset = changedFrom(session, smaller);
    EXPECT_EQ(reset.width, first.width);
    EXPECT_EQ(reset.height, first.height);

    // F11: the whole screen, without the menu bar; again: back where it was.
    ASSERT_TRUE(session.key("F11"));
    const Geometry full = changedFrom(session, reset);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    EXPECT_EQ(full.width, 1366);
    EXPECT_EQ(full.height, 768);
    screenshotOfWholeImage(session, "screen-fit-1366x768-fullscreen.png", 0, 0, 1366, 768);
    checkClicks(session, 0, 0, 1366, 768, "in fullscreen");
    ASSERT_TRUE(session.key("F11"));
    const Geometry back = changedFrom(session, full);
    EXPECT_EQ(back.width, first.width);
    EXPECT_EQ(back.height, first.height);

    // Resized by hand, the image follows the window.
    ASSERT_TRUE(session.run({ "xdotool", "windowsize", std::to_string(m_window), "900", "700" }) == 0);
    const Geometry resized = changedFrom(session, back);
    ASSERT_EQ(resized.width, 900);
    ASSERT_EQ(resized.height, 700);
    checkClicks(session, resized.x, resized.y + strip, resized.width, resized.height - strip, "after the resize");
    screenshotOfWholeImage(session, "screen-fit-1366x768-resized.png", resized.x, resized.y + strip, resized.width,
                           resized.height - strip);

    // The screen's text never changed with all that.
    EXPECT_EQ(screenText(session), text);
}

TEST_F(ScreenFit, FullScreenOnALargeScreen)
{
    SESSION(session, "1920x1200x24");
    start(session);
    const std::string text = screenText(session);
    const Geometry first = geometry(session);
    EXPECT_EQ(first.width, kContentWidth); // a zoom of 1 where it fits
    ASSERT_TRUE(session.key("F11"));
    const Geometry full = changedFrom(session, first);
    EXPECT_EQ(full.width, 1920);
    EXPECT_EQ(full.height, 1200);
    screenshotOfWholeImage(session, "screen-fit-1920x1200-fullscreen.png", 0, 0, 1920, 1200);
    checkClicks(session, 0, 0, 1920, 1200, "in fullscreen");
    EXPECT_EQ(screenText(session), text);
}

TEST_F(ScreenFit, ScaleFactorTwoFitsTheScreen)
{
    SESSION(session, "1920x1200x24");
    session.setApplicationEnvironment("QT_SCALE_FACTOR", "2");
    start(session);
    const Geometry first = geometry(session);
    EXPECT_GE(first.x, 0);
    EXPECT_GE(first.y, 0);
    EXPECT_LE(first.x + first.width, 1920);
    EXPECT_LE(first.y + first.height, 1200);
    EXPECT_GT(first.width, 1920 / 2); // not shrunk to the unscaled size either
    // In device pixels: twice the window's logical size at its zoom, the menu bar above.
    int strip = -1;
    for (int hundredths = 1; hundredths <= 100; ++hundredths)
        if (2 * std::lround(kContentWidth * hundredths / 100.0) == first.width)
            strip = first.height - 2 * int(std::lround(kContentHeight * hundredths / 100.0));
    ASSERT_GT(strip, 0) << first.width << " x " << first.height;
    screenshotOfWholeImage(session, "screen-fit-scale-factor-2.png", first.x, first.y + strip, first.width,
                           first.height - strip);
    // Qt hands over mouse positions in logical pixels, two device pixels each: clicks at even device
    // pixels report the pixel shown there, at most one from the one aimed at.
    const ImagePlace image = imagePlace(first.width, first.height - strip);
    const int left = first.x + image.x, top = first.y + strip + image.y;
    auto even = [](int pixel) { return pixel - pixel % 2; };
    auto shown = [](int offset, int shownLength, int length) {
        return offset < 0 ? -1 : offset >= shownLength ? -2 : int(std::floor((offset + 0.5) * length / shownLength));
    };
    for (const auto& [column, row] : { std::pair { 0, 0 }, std::pair { 640, 400 }, std::pair { 1279, 799 },
                                       std::pair { -1, 400 }, std::pair { 1280, 400 }, std::pair { 640, -1 },
                                       std::pair { 640, 800 } }) {
        auto aim = [&](int at, int origin, int shownLength, int length) {
            if (at < 0)
                return even(origin - 4);
            if (at >= length)
                return even(origin + shownLength + 5);
            const int pixel = origin + pixelOf(at, shownLength, length);
            if (pixel % 2 == 0)
                return pixel;
            return pixel + 1 < origin + shownLength ? pixel + 1 : pixel - 1;
        };
        const int x = aim(column, left, image.width, 1280), y = aim(row, top, image.height, 800);
        const int clickX = shown(x - left, image.width, 1280), clickY = shown(y - top, image.height, 800);
        auto near = [](int reported, int aimed, int length) {
            if (aimed < 0)
                return reported == -1;
            if (aimed >= length)
                return reported == -2;
            return reported >= 0 && std::abs(reported - aimed) <= 1;
        };
        EXPECT_TRUE(near(clickX, column, 1280)) << clickX << " for " << column;
        EXPECT_TRUE(near(clickY, row, 800)) << clickY << " for " << row;
        EXPECT_EQ(clickReport(session, x, y, clickX, clickY),
                  "t_MouseEventHandler: Graphic #0 window, X = " + std::to_string(clickX) + ", Y = "
                      + std::to_string(clickY) + "\n")
            << column << "," << row;
    }
    EXPECT_NE(screenText(session).find("<Esc> für Ende"), std::string::npos);
}

// Qt would paint widgets unscaled below a factor of 1 and crop them: the factor becomes the zoom.
TEST_F(ScreenFit, ScaleFactorBelowOneShrinksTheWholeImage)
{
    SESSION(session, "1366x768x24");
    session.setApplicationEnvironment("QT_SCALE_FACTOR", "0.85");
    start(session);
    const Geometry first = geometry(session);
    EXPECT_EQ(first.width, int(std::lround(kContentWidth * 0.85)));
    EXPECT_LE(first.x + first.width, 1366);
    EXPECT_LE(first.y + first.height, 768);
    const int strip = first.height - int(std::lround(kContentHeight * 0.85));
    screenshotOfWholeImage(session, "screen-fit-scale-factor-0.85.png", first.x, first.y + strip, first.width,
                           first.height - strip);
    checkClicks(session, first.x, first.y + strip, first.width, first.height - strip, "at 0.85");
}

} // namespace
