// The toolbox's window geometry on real (offscreen) Qt windows from the interface files: what
// t_WindowPos answers must match where Qt put the window.
#include "app/shell/app_delegate.h"
#include "platform/qt/graphic_view.h"
#include "platform/qt/qt_backend.h"
#include "tests/support/qt_support.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/placement.h"

#include <QMainWindow>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

class PlacementTest : public ::testing::Test {
protected:
    PlacementTest()
    {
        qtApplication();
        platform::setBackend(&backend);
        delegate.loadInterface();
        TitleBarHeight = delegate.measureTitleBarHeight();
        screen = QGuiApplication::primaryScreen()->geometry();
    }
    ~PlacementTest() override { platform::setBackend(nullptr); }

    platform::qt::QtBackend backend;
    AppDelegate delegate { backend };
    QRect screen;
};

TEST_F(PlacementTest, AuxiliaryWindowSelectorsComeFromItsFrame)
{
    TitleBarHeight = 28;
    backend.setWindowFrame(9, { 100, 50, 600, 400 });
    const std::int64_t h = screen.height();
    struct Case {
        std::int64_t selector, expected;
    };
    const Case cases[] = {
        { 0, 0 }, { 2, 599 }, { 3, 399 }, { 4, 600 }, { 8, 600 }, { 9, 372 }, { 11, 372 }, { 12, 400 },
        { 13, 100 }, { 14, h - 50 - 400 }, { 15, screen.width() }, { 16, h }, { 17, 28 }, { 18, 0 },
        { 20, 50 }, { 21, 0 }, { -1, 0 },
    };
    std::vector<std::int64_t> answers;
    runOnWorker([&] {
        for (const auto& c : cases)
            answers.push_back(t_WindowPos(9, c.selector));
    });
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(answers[i], cases[i].expected) << "selector " << cases[i].selector;
    // Selector 14 is the distance from the screen's top to the window's top: Qt's own y.
    EXPECT_EQ(answers[9], delegate.VirtualPrinterWindow->geometry().y());
}

TEST_F(PlacementTest, InitialisedGraphicWindowFitsImageBorderAndTitle)
{
    const std::int64_t title = TitleBarHeight;
    std::int64_t frameHeight = 0, left = 0, bottom = 0, top = 0;
    runOnWorker([&] {
        t_InitMemory();
        t_InitWindow(1, 4, false, 640, 400, 16, 16, t_Font {}, true);
        frameHeight = t_WindowPos(1, 12);
        left = t_WindowPos(1, 13);
        bottom = t_WindowPos(1, 20);
        top = t_WindowPos(1, 14);
    });
    const QRect geometry = delegate.t_View01->window()->geometry();
    EXPECT_EQ(frameHeight, 400 + 32 + title);
    EXPECT_EQ(geometry.size(), QSize(672, int(400 + 32 + title)));
    EXPECT_EQ(left, geometry.x());
    EXPECT_EQ(bottom, screen.height() - geometry.y() - geometry.height());
    EXPECT_EQ(top, geometry.y());
    // The view sits inside the border, and stays there once the window's layout has run.
    EXPECT_EQ(delegate.t_View01->geometry(), QRect(16, 16, 640, 400));
    QMainWindow* window = backend.window(1);
    window->show();
    serveUntil([&] { return window->centralWidget()->height() == 432; });
    EXPECT_EQ(window->centralWidget()->size(), QSize(672, 432));
    EXPECT_EQ(delegate.t_View01->geometry(), QRect(16, 16, 640, 400));
}

TEST_F(PlacementTest, SizingAnAuxiliaryMainWindowKeepsTheScrollViewItWasGiven)
{
    TitleBarHeight = 28;
    backend.setWindowVisible(9, true);
    backend.makeKeyWindow(9);
    ASSERT_EQ(backend.mainWindowNumber(), 9);
    runOnWorker([] { t_WindowSize(9, 100, 100, 600, 400); });
    serveFor(200); // let any late resize notification arrive
    EXPECT_EQ(backend.windowFrame(9).height, 428);
    // The resize notification lays the window out first; the size's own rule comes last and stays.
    EXPECT_EQ(backend.scrollViewFrame(9).width, 560);
    EXPECT_EQ(backend.scrollViewFrame(9).height, 323);
}

} // namespace
