// The zoom of the graphic windows on the real windows of the interface files on the offscreen screen
// (800 × 600, smaller than window 0): fit at start, letterbox, the zoom keys, clicks mapped back to
// image pixels, remembered states. The rules themselves: tests/platform_qt/zoom_rules_test.cpp.
#include "app/shell/app_delegate.h"
#include "platform/qt/graphic_view.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/window_geometry.h"
#include "platform/qt/zoom.h"
#include "tests/support/qt_support.h"
#include "toolbox/events/events.h"
#include "toolbox/input/view_client.h"
#include "toolbox/render/image.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/windows/changes.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/placement.h"

#include <QBackingStore>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using platform::qt::GraphicView;
using platform::qt::QtBackend;
using Zoom = platform::qt::QtBackend::ZoomCommand;

namespace {

class ZoomedWindowTest : public ::testing::Test {
protected:
    ZoomedWindowTest()
    {
        qtApplication();
        platform::setBackend(&backend);
        delegate.loadInterface();
        backend.setViewClient(t_ViewClient());
        TitleBarHeight = delegate.measureTitleBarHeight();
        available = QGuiApplication::primaryScreen()->availableGeometry();
    }
    ~ZoomedWindowTest() override { platform::setBackend(nullptr); }

    // Window 0 as the program opens it: 1280 × 800, centred and in front.
    void openProgramWindow(bool autoUpdate = false)
    {
        runOnWorker([autoUpdate] {
            t_InitMemory();
            t_InitWindow(0, 24, autoUpdate, 1280, 800, 16, 16, t_Font {}, true);
            t_WindowCenter(0);
            t_WindowFront(0);
        });
        ASSERT_TRUE(serveUntil([&] { return backend.window(0)->isVisible(); }));
    }

    // A press at a position of the view (logical pixels), with the event the toolbox queued for it.
    t_Event clickAt(const QPointF& position, Qt::MouseButton button = Qt::LeftButton)
    {
        MouseEventQueue.clear();
        QWidget* view = delegate.t_View00;
        QMouseEvent press(QEvent::MouseButtonPress, position, view->mapToGlobal(position), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
        return MouseEventQueue.newest().value_or(t_Event {});
    }

    // The view position of the centre of image pixel (column, row); -1 and the width or height for
    // the middle of the border on that side.
    QPointF centreOf(double column, double row) const
    {
        const auto layout = delegate.t_View00->imageLayout();
        const double ratio = delegate.t_View00->devicePixelRatioF();
        const double scale = layout.image.width() / 1280.0;
        auto along = [&](double at, int origin, int size, int length) {
            if (at < 0)
                return (origin - 8 * scale) / ratio;
            if (at >= length)
                return (origin + size + 8 * scale) / ratio;
            return (origin + (at + 0.5) * scale) / ratio;
        };
        return QPointF(along(column, layout.image.x(), layout.image.width(), 1280),
                       along(row, layout.image.y(), layout.image.height(), 800))
            - QPointF(delegate.t_View00->pos());
    }

    void sendKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(delegate.t_View00, &event);
    }

    // The frame in Qt's terms, with the menu bar: it must lie on the screen.
    QRect windowGeometry() { return backend.window(0)->geometry(); }

    platform::qt::QtBackend backend;
    AppDelegate delegate { backend };
    QRect available;
};

TEST_F(ZoomedWindowTest, OpensWhollyOnTheScreenAtTheLargestZoomThatFits)
{
    openProgramWindow();
    const double strip = platform::qt::titleHeightOf(*backend.window(0));
    const double expected = std::floor(std::min({ 1.0, available.width() / 1312.0,
                                                  (available.height() - strip) / 832.0 }) * 100) / 100;
    EXPECT_DOUBLE_EQ(backend.windowZoom(0), expected);
    EXPECT_LT(expected, 1.0); // the offscreen screen is smaller than the window
    EXPECT_TRUE(available.contains(windowGeometry())) << windowGeometry().x() << "," << windowGeometry().y();
    // The toolbox's sizes are its own, unscaled; its positions are points of the zoom (the menu strip
    // is not zoomed: the window's top lies strip × (1/z − 1) points above the frame's).
    std::int64_t contentWidth = 0, frameHeight = 0, top = 0;
    runOnWorker([&] {
        contentWidth = t_WindowPos(0, 10);
        frameHeight = t_WindowPos(0, 12);
        top = t_WindowPos(0, 14);
    });
    EXPECT_EQ(contentWidth, 1312);
    EXPECT_EQ(frameHeight, 832 + TitleBarHeight.load());
    EXPECT_NEAR(top, windowGeometry().y() / expected + strip * (1 / expected - 1), 1);
    // The image is whole, at its aspect ratio.
    const auto layout = delegate.t_View00->imageLayout();
    EXPECT_NEAR(layout.image.width(), 1280 * expected, 1);
    EXPECT_NEAR(layout.image.height(), 800 * expected, 1);
}

// A zoomed window and its screen are one coordinate system in the toolbox's points: the screen of
// W × H pixels is W/z × H/z points, positions asked are the window's real ones in points, and a
// window placed from the answers lands where they say, on the screen.
TEST_F(ZoomedWindowTest, PositionsAndSizesAreInThePointsOfTheZoomedScreen)
{
    openProgramWindow();
    // Smaller than the screen, so that there is room to place it.
    sendKey(Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    sendKey(Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    const double zoom = backend.windowZoom(0);
    ASSERT_LT(zoom, 0.6);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto ask = [](std::initializer_list<std::int64_t> selectors) {
        std::vector<std::int64_t> answers;
        runOnWorker([&] {
            for (const std::int64_t selector : selectors)
                answers.push_back(t_WindowPos(0, selector));
        });
        return answers;
    };
    // Left and bottom edges of the real window, in toolbox pixels (origin bottom-left, y up).
    auto left = [&] { return double(windowGeometry().x()); };
    auto bottom = [&] { return double(screen.height() - windowGeometry().y() - windowGeometry().height()); };

    const auto answers = ask({ 15, 16, 13, 20 });
    EXPECT_NEAR(answers[0], screen.width() / zoom, 1);
    EXPECT_NEAR(answers[1], screen.height() / zoom, 1);
    EXPECT_NEAR(answers[2], left() / zoom, 1);
    EXPECT_NEAR(answers[3], bottom() / zoom, 1);

    struct Case {
        const char* where;
        std::int64_t x, y;
    };
    const auto size = ask({ 15, 16, 10, 12 });
    const Case cases[] = {
        { "at (100, 50)", 100, 50 },
        { "near the top right corner", size[0] - size[2] - 60, size[1] - size[3] - 60 },
        { "centred", (size[0] - size[2]) / 2, (size[1] - size[3]) / 2 },
    };
    for (const Case& c : cases) {
        runOnWorker([&] { t_WindowSize(0, c.x, c.y, -1, -1); });
        EXPECT_NEAR(left(), c.x * zoom, 1) << c.where;
        EXPECT_NEAR(bottom(), c.y * zoom, 1) << c.where;
        EXPECT_TRUE(available.contains(windowGeometry())) << c.where;
        const auto placed = ask({ 13, 20 });
        EXPECT_NEAR(placed[0], c.x, 1) << c.where;
        EXPECT_NEAR(placed[1], c.y, 1) << c.where;
        EXPECT_DOUBLE_EQ(backend.windowZoom(0), zoom) << c.where;
    }
    // 60 points from the right edge are 60 points from the screen's right edge.
    runOnWorker([&] { t_WindowSize(0, size[0] - size[2] - 60, 100, -1, -1); });
    EXPECT_NEAR(screen.width() - windowGeometry().x() - windowGeometry().width(), 60 * zoom, 1);
}

TEST_F(ZoomedWindowTest, ClicksReportTheImagePixelUnderTheMouse)
{
    openProgramWindow();
    struct Case {
        const char* where;
        double column, row;
        std::int64_t clickX, clickY;
    };
    const Case cases[] = {
        { "top-left pixel", 0, 0, 0, 0 },
        { "bottom-right pixel", 1279, 799, 1279, 799 },
        { "centre", 640, 400, 640, 400 },
        { "left border", -1, 100, -1, 100 },
        { "right border", 1280, 100, -2, 100 },
        { "top border", 300, -1, 300, -1 },
        { "bottom border", 300, 800, 300, -2 },
    };
    // At the fitted zoom, a zoom of 1 on a larger window, and enlarged by hand to twice the size.
    for (double zoom : { 0.0, 1.0, 2.0 }) {
        if (zoom > 0)
            backend.window(0)->resize(int(1312 * zoom), int(832 * zoom) + platform::qt::titleHeightOf(*backend.window(0)));
        for (const auto& c : cases) {
            const t_Event e = clickAt(centreOf(c.column, c.row));
            EXPECT_EQ(e.Kind, 2) << c.where;
            EXPECT_EQ(e.ClickX, c.clickX) << c.where << " at zoom " << zoom;
            EXPECT_EQ(e.ClickY, c.clickY) << c.where << " at zoom " << zoom;
            // Window coordinates: the image lies at (16, 16) of the 1312 × 832 content area, y up.
            if (c.clickX >= 0) {
                EXPECT_EQ(e.WindowX, 16 + c.clickX) << c.where;
            }
            if (c.clickY >= 0) {
                EXPECT_EQ(e.WindowY, 816 - c.clickY) << c.where;
            }
        }
    }
}

TEST_F(ZoomedWindowTest, ResizedWindowLetterboxesTheImageInTheBorderColour)
{
    openProgramWindow();
    runOnWorker([] { t_ColorBorder(0, 9); });
    const QColor border = delegate.t_View00->parentWidget()->palette().color(QPalette::Window);
    QMainWindow* window = backend.window(0);
    const int strip = platform::qt::titleHeightOf(*window);
    for (const QSize area : { QSize(700, 300), QSize(400, 500) }) {
        window->resize(area.width(), area.height() + strip);
        ASSERT_TRUE(serveUntil([&] { return window->centralWidget()->size() == area; }));
        const auto layout = delegate.t_View00->imageLayout();
        EXPECT_NEAR(layout.content.width() / double(layout.content.height()), 1312.0 / 832, 0.01);
        EXPECT_TRUE(layout.content.width() == area.width() || layout.content.height() == area.height());
        EXPECT_EQ(delegate.t_View00->geometry(), layout.viewGeometry);
        // The letterbox is the content area, drawn in the border colour.
        const QImage shown = window->centralWidget()->grab().toImage();
        const QPoint outside = layout.content.width() < area.width() ? QPoint(2, area.height() / 2)
                                                                     : QPoint(area.width() / 2, 2);
        EXPECT_EQ(shown.pixelColor(outside), border) << area.width() << "x" << area.height();
        // The zoom is now the one the user chose.
        EXPECT_NEAR(backend.windowZoom(0), layout.scale, 0.001);
    }
}

TEST_F(ZoomedWindowTest, ZoomKeysAndFullScreenChangeTheWindowButNeitherThePointsNorTheKeys)
{
    openProgramWindow();
    const double fitted = backend.windowZoom(0);
    auto frame = [] {
        std::vector<std::int64_t> answers;
        runOnWorker([&] {
            for (std::int64_t selector : { 8, 9, 10, 11, 12 })
                answers.push_back(t_WindowPos(0, selector));
        });
        return answers;
    };
    const auto before = frame();
    KeyEventQueue.clear();

    sendKey(Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    const double smaller = backend.windowZoom(0);
    EXPECT_LT(smaller, fitted);
    sendKey(Qt::Key_Plus, Qt::ControlModifier, QStringLiteral("+"));
    EXPECT_DOUBLE_EQ(backend.windowZoom(0), fitted);
    // No larger than the screen allows.
    sendKey(Qt::Key_Plus, Qt::ControlModifier, QStringLiteral("+"));
    EXPECT_DOUBLE_EQ(backend.windowZoom(0), fitted);
    EXPECT_TRUE(available.contains(windowGeometry()));
    // Ctrl++ as it also comes on a German keyboard: Shift++ (which is *) and the keypad's +; the
    // keypad's - as well.
    sendKey(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("-"));
    EXPECT_DOUBLE_EQ(backend.windowZoom(0), smaller);
    sendKey(Qt::Key_Asterisk, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("*"));
    EXPECT_DOUBLE_EQ(backend.windowZoom(0), fitted);
    sendKey(Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    sendKey(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("+"));
    EXPECT_DOUBLE_EQ(backend.windowZoom(0), fitted);
    sendKey(Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    sendKey(Qt::Key_0, Qt::ControlModifier, QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(backend.windowZoom(0), fitted); // the start size

    sendKey(Qt::Key_F11, Qt::NoModifier);
    EXPECT_TRUE(backend.windowFullScreen(0));
    EXPECT_TRUE(backend.window(0)->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(backend.window(0)->menuBar()->isHidden());
    const auto layout = delegate.t_View00->imageLayout();
    EXPECT_NEAR(layout.image.width() / double(layout.image.height()), 1.6, 0.01);
    EXPECT_GT(layout.image.width(), 1280 * fitted); // enlarged, rows and columns kept
    EXPECT_EQ(frame(), before);
    sendKey(Qt::Key_F11, Qt::NoModifier);
    EXPECT_FALSE(backend.windowFullScreen(0));
    EXPECT_FALSE(backend.window(0)->menuBar()->isHidden());
    EXPECT_DOUBLE_EQ(backend.windowZoom(0), fitted);

    EXPECT_EQ(frame(), before);
    EXPECT_TRUE(KeyEventQueue.empty()); // none of them reached the program
    sendKey(Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
    sendKey(Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    EXPECT_EQ(KeyEventQueue.size(), 2u); // without Control they are the program's
}

TEST_F(ZoomedWindowTest, TheWindowMenuHasTheSameItems)
{
    openProgramWindow();
    auto item = [&](const char* text) -> QAction* {
        for (QAction* action : delegate.menus()[2]->actions())
            if (action->text() == QString::fromUtf8(text))
                return action;
        ADD_FAILURE() << "no item " << text;
        return nullptr;
    };
    const double fitted = backend.windowZoom(0);
    item("Verkleinern")->trigger();
    EXPECT_LT(backend.windowZoom(0), fitted);
    item("Vergrößern")->trigger();
    EXPECT_DOUBLE_EQ(backend.windowZoom(0), fitted);
    item("Verkleinern")->trigger();
    item("Originalgröße")->trigger();
    EXPECT_DOUBLE_EQ(backend.windowZoom(0), fitted);
    item("Vollbild")->trigger();
    EXPECT_TRUE(backend.windowFullScreen(0));
    item("Vollbild")->trigger();
    EXPECT_FALSE(backend.windowFullScreen(0));
    item("Nur ganzzahlig vergrößern")->trigger();
    EXPECT_TRUE(backend.integerZoom());
    // The window menu's own clean-up takes out a "Vollbildmodus" item; these stay.
    const std::vector<std::string> titles = backend.menuItemTitles("Fenster");
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Vollbild"), titles.end());
}

TEST_F(ZoomedWindowTest, WholeFactorsGiveEvenSharpColumnsAtEveryPixelRatio)
{
    openProgramWindow();
    // Columns alternately black and white, so that every column's width can be seen.
    runOnWorker([] {
        ScreenLock lock(screenMutex());
        const t_Window& entry = WindowTable[0];
        for (std::int64_t row = 0; row < entry.Height; ++row)
            for (std::int64_t column = 0; column < entry.Width; ++column)
                for (int byte = 0; byte < 3; ++byte)
                    VideoMemory[static_cast<std::size_t>(entry.MemoryStart + (row * entry.Width + column) * 3 + byte)]
                        = column % 2 ? 0xFF : 0x00;
    });
    QMainWindow* window = backend.window(0);
    backend.setIntegerZoom(true);
    window->resize(1312 * 2 + 40, 832 * 2 + platform::qt::titleHeightOf(*window));
    GraphicView& view = *delegate.t_View00;
    for (double ratio : { 1.0, 1.25, 1.5, 2.0 }) {
        QImage painted(int(view.width() * ratio), int(view.height() * ratio), QImage::Format_RGB32);
        painted.setDevicePixelRatio(ratio);
        painted.fill(Qt::magenta);
        view.render(&painted);
        const int row = painted.height() / 2;
        // Runs of equal colour along a row, leaving out the view's edges.
        std::vector<int> runs { 1 };
        for (int x = 1; x < painted.width(); ++x) {
            if (painted.pixel(x, row) == painted.pixel(x - 1, row))
                ++runs.back();
            else
                runs.push_back(1);
        }
        ASSERT_GT(runs.size(), 1000u) << ratio;
        const int factor = runs[runs.size() / 2];
        EXPECT_EQ(factor, int(std::floor(2 * ratio))) << ratio;
        for (std::size_t i = 2; i + 2 < runs.size(); ++i)
            ASSERT_EQ(runs[i], factor) << "ratio " << ratio << ", column run " << i;
        for (int x = 0; x < painted.width(); ++x)
            ASSERT_NE(painted.pixel(x, row), QColor(Qt::magenta).rgb()) << "unpainted at " << x << ", ratio " << ratio;
    }
}

// A change the update loop names by its image pixels repaints the part of the zoomed view that shows
// them, and little more: straight into the window's backing store, without a paint event through the
// widgets (the backing store's bytes are a whole paint's: SmallRepaintsLeaveTheSameScreenAsAWholeRepaint).
TEST_F(ZoomedWindowTest, AChangedCellRepaintsOnlyItsPartOfTheView)
{
    openProgramWindow();
    QMainWindow* window = backend.window(0);
    GraphicView& view = *delegate.t_View00;
    struct PaintWatch : QObject {
        int paints { 0 };
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } watch;
    view.repaint(); // the whole view once, so that it knows where its image lies
    view.installEventFilter(&watch);
    ASSERT_NE(window->backingStore(), nullptr);
    QPaintDevice* device = window->backingStore()->paintDevice();
    ASSERT_EQ(device->devType(), QInternal::Image);
    QImage& store = *static_cast<QImage*>(device);
    const QRect inWindow(view.mapTo(window, QPoint(0, 0)), view.size());
    const QRgb marker = qRgb(255, 0, 255);
    for (int y = inWindow.top(); y <= inWindow.bottom(); ++y)
        for (int x = inWindow.left(); x <= inWindow.right(); ++x)
            store.setPixel(x, y, marker);
    // The cell at column 11, line 3 of 16 × 32 pixels.
    backend.markViewRectForDisplay(0, platform::ImageRect { 160, 64, 16, 32 });
    QRect part;
    for (int y = inWindow.top(); y <= inWindow.bottom(); ++y)
        for (int x = inWindow.left(); x <= inWindow.right(); ++x)
            if (store.pixel(x, y) != marker)
                part |= QRect(x, y, 1, 1);
    part.translate(-inWindow.topLeft());
    EXPECT_EQ(watch.paints, 0);
    for (const QPointF corner : { centreOf(160, 64), centreOf(175, 64), centreOf(160, 95), centreOf(175, 95) })
        EXPECT_TRUE(part.contains(corner.toPoint())) << corner.x() << "," << corner.y();
    EXPECT_LT(part.width() * part.height(), view.width() * view.height() / 100);
    view.removeEventFilter(&watch);
}

// A change the view has painted whole already (an exposure, a resize) is not painted once more when the
// update loop comes to it: each whole paint of a graphic screen goes to the display server.
TEST_F(ZoomedWindowTest, AChangeTheViewHasPaintedWholeIsNotPaintedAgainByTheUpdateLoop)
{
    openProgramWindow(true);
    GraphicView& view = *delegate.t_View00;
    view.repaint();
    serveFor(100); // what the start changed is shown
    struct PaintCount : QObject {
        int paints { 0 };
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } watch;
    view.installEventFilter(&watch);
    // Held back from the loop as while the view builds its image, then changed and painted whole.
    {
        ScreenLock lock(screenMutex());
        WindowTable[0].VerticalBlank = false;
    }
    noteWindowChange(0, 160, 64, 16, 32);
    ASSERT_TRUE(windowChanged(0));
    view.repaint(); // builds the whole image, which lets the loop look again
    EXPECT_EQ(watch.paints, 1);
    EXPECT_FALSE(windowChanged(0));
    serveFor(300);
    EXPECT_EQ(watch.paints, 1) << "the loop painted the change once more";
    view.removeEventFilter(&watch);
}

// Bytes written straight into the graphic memory, past every operation that notes a change, reach
// the screen through the update loop and the real view within a second.
TEST_F(ZoomedWindowTest, BytesWrittenStraightIntoGraphicMemoryReachTheScreen)
{
    openProgramWindow(true);
    QMainWindow* window = backend.window(0);
    GraphicView& view = *delegate.t_View00;
    view.repaint();
    serveFor(300); // what the start changed is shown
    const QPoint at = view.mapTo(window, centreOf(640, 315).toPoint());
    auto shownAt = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage().pixel(at);
    };
    const QRgb before = shownAt();
    QElapsedTimer timer;
    timer.start();
    // Written by a toolbox thread (a handler here), as only the toolbox's threads write.
    t_CallAsync([] {
        ScreenLock lock(screenMutex());
        const t_Window& entry = WindowTable[0];
        std::uint8_t* rows = VideoMemory.data() + entry.MemoryStart + 300 * 1280 * 3;
        std::fill(rows, rows + 32 * 1280 * 3, std::uint8_t { 0xFF }); // a white band of 32 rows
    });
    ASSERT_TRUE(serveUntil([&] { return shownAt() != before; }));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(qGray(shownAt()), 255);
}

// Many small changes, each repainted alone (the view builds only the part of the image it shows),
// leave the screen as a whole repaint would draw it, at a zoom below 1, at 1 and between whole factors.
TEST_F(ZoomedWindowTest, SmallRepaintsLeaveTheSameScreenAsAWholeRepaint)
{
    openProgramWindow();
    QMainWindow* window = backend.window(0);
    GraphicView& view = *delegate.t_View00;
    std::mt19937 random(5);
    auto below = [&random](std::int64_t limit) { return std::int64_t(random() % std::uint32_t(limit)); };
    // What the window shows now, without painting anything again.
    auto shown = [&] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
        return screen.copy(QRect(view.mapTo(window, QPoint(0, 0)), view.size())).convertToFormat(QImage::Format_RGB32);
    };
    const QSize fitted = window->size();
    // Back to the first zoom at the end: the scaler's image from then must not be taken as current.
    for (const double factor : { 0.0, 1.0, 1.5, 0.0 }) {
        if (factor > 0)
            window->resize(int(1312 * factor), int(832 * factor) + platform::qt::titleHeightOf(*window));
        else
            window->resize(fitted);
        ASSERT_TRUE(serveUntil([&] { return !view.visibleRegion().isEmpty(); }));
        view.repaint();
        (void)takeWindowChange(0);
        for (int step = 0; step < 120; ++step) {
            // A small block anywhere, also at the image's edges: a pixel, a line, a cell's size.
            const std::int64_t x = below(1280), y = below(800);
            const std::int64_t w = 1 + below(std::min<std::int64_t>(step % 2 ? 3 : 40, 1280 - x));
            const std::int64_t h = 1 + below(std::min<std::int64_t>(step % 3 ? 3 : 40, 800 - y));
            {
                ScreenLock lock(screenMutex());
                const t_Window& entry = WindowTable[0];
                for (std::int64_t row = y; row < y + h; ++row)
                    for (std::int64_t byte = x * 3; byte < (x + w) * 3; ++byte)
                        VideoMemory[static_cast<std::size_t>(entry.MemoryStart + row * 1280 * 3 + byte)]
                            = static_cast<std::uint8_t>(random());
            }
            noteWindowChange(0, x, y, w, h);
            // What the update loop does with a change (this window does not update itself).
            const std::optional<platform::ImageRect> change = takeWindowChange(0);
            ASSERT_TRUE(change) << step;
            backend.markViewRectForDisplay(0, *change);
        }
        const QImage painted = shown();
        const QImage whole = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(painted.size(), whole.size()) << factor;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                ASSERT_EQ(painted.pixel(x, y), whole.pixel(x, y))
                    << "zoom " << backend.windowZoom(0) << ", pixel " << x << ", " << y;
    }
}

TEST_F(ZoomedWindowTest, ZoomAndFullScreenAreRememberedUnlessTheyNoLongerFit)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("zoom.conf"));
    {
        QSettings stored(file, QSettings::IniFormat);
        stored.setValue(QStringLiteral("graphicWindow0/zoom"), 3.0); // too large for this screen
        stored.setValue(QStringLiteral("graphicWindow1/zoom"), 0.75);
        stored.setValue(QStringLiteral("graphicWindow2/fullScreen"), true);
        stored.setValue(QStringLiteral("integerZoom"), true);
    }
    backend.setSettings(std::make_unique<QSettings>(file, QSettings::IniFormat));
    EXPECT_TRUE(backend.integerZoom());
    openProgramWindow();
    runOnWorker([] {
        t_InitWindow(1, 4, false, 640, 400, 16, 16, t_Font {}, true);
        t_InitWindow(2, 4, false, 320, 200, 16, 16, t_Font {}, true);
    });
    EXPECT_LT(backend.windowZoom(0), 1.0);
    EXPECT_TRUE(available.contains(windowGeometry()));
    EXPECT_DOUBLE_EQ(backend.windowZoom(1), 0.75);
    EXPECT_EQ(backend.window(1)->width(), 672 * 3 / 4);
    EXPECT_TRUE(backend.windowFullScreen(2));
    EXPECT_FALSE(backend.windowFullScreen(1));

    sendKey(Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    backend.setIntegerZoom(false);
    QSettings stored(file, QSettings::IniFormat);
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("graphicWindow0/zoom")).toDouble(), backend.windowZoom(0));
    EXPECT_FALSE(stored.value(QStringLiteral("integerZoom")).toBool());
}

TEST_F(ZoomedWindowTest, AuxiliaryWindowsAreKeptOnTheScreen)
{
    runOnWorker([] { t_WindowSize(9, -200, -100, 1500, 1000); });
    const QRect geometry = backend.window(9)->geometry();
    EXPECT_TRUE(available.contains(geometry)) << geometry.x() << "," << geometry.y() << " " << geometry.width();
    // The layout of its contents follows its size as before.
    backend.setWindowVisible(9, true);
    backend.makeKeyWindow(9);
    backend.window(9)->resize(600, 400 + int(TitleBarHeight.load()));
    ASSERT_TRUE(serveUntil([&] { return backend.scrollViewFrame(9).width == 560; }));
    EXPECT_EQ(backend.scrollViewFrame(9).height, 400 - 40 - 15);
}

} // namespace
