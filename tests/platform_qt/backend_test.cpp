// The Qt backend on the offscreen platform: UI-thread calls on the real event loop, window frames in
// the toolbox's coordinates, the views, the clipboard, when the beep's libraries are loaded, and the
// text views.
#include "platform/qt/graphic_view.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/window_geometry.h"
#include "tests/support/qt_support.h"

#include <QClipboard>
#include <QMimeData>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace platform;
using platform::qt::GraphicView;
using platform::qt::QtBackend;

namespace {

// Gives each test a backend and helpers that build windows and register them under a number. The
// test body runs on the UI thread, so calls from the program's side are made through runOnWorker.
class QtBackendTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is created, and the helpers below
    // create widgets.
    QtBackendTest() { qtApplication(); }

    // A graphic window as the interface file builds it: content widget, view inside, menu bar.
    GraphicView* addGraphicWindow(int n)
    {
        // The fixture owns the main window; content and view belong to it through Qt's parent
        // links. The backend is handed plain pointers, so clearing m_windows destroys widgets that
        // are still registered.
        auto& window = m_windows.emplace_back(std::make_unique<QMainWindow>());
        auto* content = new QWidget(window.get());
        window->setCentralWidget(content);
        // The menu bar takes up height above the content. This is the strip that titleHeightOf
        // measures in the title test.
        window->menuBar()->addMenu(QStringLiteral("Ablage"));
        auto* view = new GraphicView(content);
        backend.registerWindow(n, window.get());
        backend.registerView(n, view);
        return view;
    }

    QMainWindow* addTextWindow(int n)
    {
        // Built without a menu bar, so the content area fills the whole window and frames need no
        // allowance for a strip.
        auto& window = m_windows.emplace_back(std::make_unique<QMainWindow>());
        auto* content = new QWidget(window.get());
        window->setCentralWidget(content);
        auto* scroll = new QWidget(content);
        auto* text = new QPlainTextEdit(scroll);
        backend.registerWindow(n, window.get());
        // Both widgets are registered: text is set and read on the first, frames on the second.
        backend.registerTextView(n, text, scroll);
        return window.get();
    }

    double screenHeight() const { return QGuiApplication::primaryScreen()->geometry().height(); }

    // Declared before the backend, so it is destroyed after it: at the end of a test the backend
    // goes first, while its windows still exist.
    std::vector<std::unique_ptr<QMainWindow>> m_windows;
    QtBackend backend;
};

TEST_F(QtBackendTest, WaitingCallFromAnotherThreadRunsOnTheUiThreadBeforeReturning)
{
    const auto uiThread = std::this_thread::get_id();
    // A default id matches no running thread, so the comparison below cannot succeed if the call
    // never ran.
    std::thread::id ranOn;
    bool seenAfterReturn = false;
    // Starts with the wrong answer, so the test fails if the worker does not set it.
    bool workerOnUi = true;
    // The UI thread has to keep serving its event loop while the worker runs, or the waiting call
    // inside would never be answered.
    runOnWorker([&] {
        workerOnUi = backend.onUiThread();
        int value = 0;
        backend.runOnUiWait([&] {
            ranOn = std::this_thread::get_id();
            value = 42;
        });
        // value is a local of the worker, changed on the UI thread. Reading 42 here shows that the
        // call did not return before its work was done.
        seenAfterReturn = value == 42;
    });
    EXPECT_FALSE(workerOnUi);
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_TRUE(seenAfterReturn);
}

TEST_F(QtBackendTest, WaitingCallOnTheUiThreadRunsDirectly)
{
    ASSERT_TRUE(backend.onUiThread());
    bool ran = false;
    // Queueing and waiting here would block for ever, since the waiting thread is the one that has
    // to run the call.
    backend.runOnUiWait([&] { ran = true; });
    EXPECT_TRUE(ran); // no event loop turn in between
}

TEST_F(QtBackendTest, FireAndForgetReturnsAtOnceAndRunsLaterInOrder)
{
    // Needs no lock, because it is written and read on the UI thread alone.
    std::vector<int> order;
    std::thread::id ranOn;
    runOnWorker([&] {
        for (int i = 0; i < 3; ++i)
            backend.runOnUiAsync([&order, &ranOn, i] {
                ranOn = std::this_thread::get_id();
                order.push_back(i);
            });
    });
    // Also queued from the UI thread itself: not run inside the call.
    bool ranInside = false;
    backend.runOnUiAsync([&] { order.push_back(3); });
    // The worker's three calls may already have run, so order need not be empty. The last element
    // tells whether the 3 was added inside the call.
    ranInside = !order.empty() && order.back() == 3;
    EXPECT_FALSE(ranInside);
    // Turns the event loop until the calls have run. The worker queued 0 to 2 before the 3 was
    // queued, and that order must hold.
    ASSERT_TRUE(serveUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(QtBackendTest, FramesAreInBottomLeftCoordinatesBothWays)
{
    addGraphicWindow(0);
    QMainWindow* window = backend.window(0);
    // The toolbox counts y up from the bottom of the screen, Qt down from the top, so Qt's y is h
    // - y - height. In the third case h - (h - 100) - 100 = 0, a window touching the top edge.
    const double h = screenHeight();
    struct Case {
        Rect frame;
        QRect geometry;
    };
    const Case cases[] = {
        { { 0, 0, 300, 200 }, QRect(0, int(h) - 200, 300, 200) },
        { { 100, 50, 320, 240 }, QRect(100, int(h) - 50 - 240, 320, 240) },
        { { 10, h - 100, 200, 100 }, QRect(10, 0, 200, 100) },
    };
    for (const auto& c : cases) {
        backend.setWindowFrame(0, c.frame);
        EXPECT_EQ(window->geometry(), c.geometry) << c.frame.x << "," << c.frame.y;
        // Reading back must undo the conversion exactly, or a frame that is read and set again
        // would creep.
        const Rect back = backend.windowFrame(0);
        EXPECT_EQ(back.x, c.frame.x);
        EXPECT_EQ(back.y, c.frame.y);
        EXPECT_EQ(back.width, c.frame.width);
        EXPECT_EQ(back.height, c.frame.height);
    }
    // The same rule on a screen 100 high: 100 - 7 - 13 = 80.
    EXPECT_EQ(qt::toolboxFrame(QRect(5, 7, 11, 13), 100).y, 100 - 7 - 13);
}

TEST_F(QtBackendTest, WindowCallsFromTheProgramThreadReachTheWindow)
{
    addGraphicWindow(2);
    Rect frame;
    bool visible = false;
    // Widgets may be touched on the UI thread only, so each of these calls, the reading ones too,
    // has to be carried over there by the backend.
    runOnWorker([&] {
        backend.setWindowFrame(2, { 40, 60, 400, 300 });
        backend.setWindowTitle(2, "Kennenlernen");
        backend.setWindowVisible(2, true);
        visible = backend.windowVisible(2);
        frame = backend.windowFrame(2);
    });
    EXPECT_TRUE(visible);
    EXPECT_TRUE(backend.window(2)->isVisible());
    EXPECT_EQ(backend.window(2)->windowTitle(), QStringLiteral("Kennenlernen"));
    EXPECT_EQ(frame.x, 40);
    EXPECT_EQ(frame.y, 60);
    EXPECT_FALSE(backend.windowExists(3));
    EXPECT_EQ(backend.windowFrame(3).width, 0); // absent windows answer neutrally
    backend.setWindowVisible(2, false);
    EXPECT_FALSE(backend.window(2)->isVisible());
}

TEST_F(QtBackendTest, HiddenTitleDropsTheMenuStripAndTheFrameKeepsItsPlace)
{
    GraphicView* view = addGraphicWindow(0);
    QMainWindow* window = backend.window(0);
    // 672 x 432 is the 640 x 400 view with 16 points of border on each side. While the menu strip
    // is shown its height comes on top.
    backend.setWindowFrame(0, { 30, 40, 672, 432.0 + qt::titleHeightOf(*window) });
    const int strip = qt::titleHeightOf(*window);
    EXPECT_GT(strip, 0);
    backend.setViewFrame(0, { 16, 16, 640, 400 });
    // With equal borders the flip of y changes nothing: 432 - 16 - 400 = 16.
    EXPECT_EQ(view->geometry(), QRect(16, 16, 640, 400));

    backend.setWindowTitleVisible(0, false);
    EXPECT_EQ(qt::titleHeightOf(*window), 0);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    // The bottom left corner must stay where it was, although the window has changed its flags and
    // lost its strip.
    EXPECT_EQ(backend.windowFrame(0).x, 30);
    EXPECT_EQ(backend.windowFrame(0).y, 40);
    // Without the strip the toolbox sizes the frame to the content alone; the view keeps its border.
    backend.setWindowFrame(0, { 30, 40, 672, 432 });
    EXPECT_EQ(view->geometry(), QRect(16, 16, 640, 400));
    backend.setWindowTitleVisible(0, true);
    // Showing the title again must bring back a strip of the old height, since frames are computed
    // from it.
    EXPECT_EQ(qt::titleHeightOf(*window), strip);
}

TEST_F(QtBackendTest, AWindowDestroyedWhileRegisteredIsAbsentAndNoConcernOfTheHandlers)
{
    addGraphicWindow(5);
    addTextWindow(9);
    int told = 0;
    // The handlers only count. They are set before the windows are shown, so events from showing
    // may be counted as well; the counter is therefore zeroed further down.
    backend.setHideHandler([&](int) { ++told; });
    backend.setCloseHandler([&](int) { ++told; return false; });
    backend.setResizeHandler([&](int) { ++told; });
    // Shown first, because destroying a window that was never visible would send no hide event and
    // prove little.
    backend.window(5)->show();
    backend.window(9)->show();
    ASSERT_TRUE(serveUntil([&] { return backend.window(9)->isVisible(); }));
    // Drops what showing and sizing caused, so the check below covers the destruction alone.
    told = 0;
    // Its destruction sends the window events of its own (hide, children removed) while it is no
    // longer a main window.
    m_windows.clear();
    EXPECT_EQ(told, 0);
    // The numbers were never unregistered, so the backend has to notice by itself that the widgets
    // are gone.
    EXPECT_FALSE(backend.windowExists(5));
    EXPECT_FALSE(backend.viewExists(5));
    EXPECT_FALSE(backend.textViewExists(9));
    EXPECT_EQ(backend.windowFrame(9).width, 0);
}

TEST_F(QtBackendTest, CentreAndBackgroundAndScale)
{
    addGraphicWindow(1);
    backend.setWindowFrame(1, { 0, 0, 200, 100 });
    backend.centerWindow(1);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // One point of tolerance, because QRect::center works in whole numbers: 200 points from x = 0
    // have their centre at 99.
    EXPECT_NEAR(backend.window(1)->geometry().center().x(), available.center().x(), 1);
    EXPECT_NEAR(backend.window(1)->geometry().center().y(), available.center().y(), 1);
    backend.setWindowBackground(1, 84, 84, 84);
    EXPECT_EQ(backend.window(1)->centralWidget()->palette().color(QPalette::Window), QColor(84, 84, 84));
    // Without this flag a child widget does not paint its palette's background, and the colour set
    // above would stay unseen.
    EXPECT_TRUE(backend.window(1)->centralWidget()->autoFillBackground());
    EXPECT_EQ(backend.backingScaleFactor(1), backend.window(1)->devicePixelRatioF());
    // Window 5 was never registered; 0.0 is the neutral answer for it.
    EXPECT_EQ(backend.backingScaleFactor(5), 0.0);
}

// Paints a view into an image of the given device pixel ratio.
QImage paintView(GraphicView& view, qreal ratio)
{
    // The size is in device pixels: a view of 4 x 2 points at ratio 2 needs 8 x 4. The ratio set
    // next lets the view go on painting in points.
    QImage target(int(view.width() * ratio), int(view.height() * ratio), QImage::Format_ARGB32);
    target.setDevicePixelRatio(ratio);
    // A colour that neither the images nor the backgrounds use, so any spot left unpainted shows
    // up in the comparison.
    target.fill(Qt::magenta);
    view.render(&target);
    return target;
}

TEST_F(QtBackendTest, ViewPaintsTheClientImageScaledSharply)
{
    GraphicView* view = addGraphicWindow(3);
    view->resize(4, 2);
    int askedFor = -1;
    ViewClient client;
    // The view asks for its image by window number and passes its whole area, so the rectangle
    // must match the given width and height.
    client.image = [&](int n, Image& image, const ImageRect&, Rect& rect, double w, double h) {
        askedFor = n;
        EXPECT_EQ(rect.width, w);
        EXPECT_EQ(rect.height, h);
        image.width = 2;
        image.height = 1;
        // One black and one white pixel. Smooth scaling would leave greys where they meet, which
        // the exact comparison catches. At ratio 2, columns 0 to 3 must be black and 4 to 7 white.
        image.pixels = { 0xFF000000u, 0xFFFFFFFFu };
        return true;
    };
    backend.setViewClient(client);
    for (qreal ratio : { 1.0, 2.0 }) {
        const QImage painted = paintView(*view, ratio);
        EXPECT_EQ(askedFor, 3);
        // Every image pixel becomes a solid block of 2 × 2 points, also at twice the pixel density.
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                EXPECT_EQ(painted.pixel(x, y), x < painted.width() / 2 ? 0xFF000000u : 0xFFFFFFFFu)
                    << "ratio " << ratio << " at " << x << "," << y;
    }
}

TEST_F(QtBackendTest, ViewWithoutAnImageShowsTheWindowBackground)
{
    GraphicView* view = addGraphicWindow(0);
    view->resize(3, 3);
    backend.setWindowBackground(0, 84, 84, 84);
    // Two ways of having no usable image: the client says so, or it announces 3 x 3 = 9 pixels and
    // delivers 2. Both must end in the same background.
    for (bool shortImage : { false, true }) {
        ViewClient client;
        client.image = [shortImage](int, Image& image, const ImageRect&, Rect&, double, double) {
            if (!shortImage)
                return false;
            image.width = 3;
            image.height = 3;
            image.pixels.assign(2, 0xFFFFFFFFu); // too short: refused, not read past its end
            return true;
        };
        backend.setViewClient(client);
        const QImage painted = paintView(*view, 1.0);
        EXPECT_EQ(painted.pixel(1, 1), qRgb(84, 84, 84)) << shortImage;
    }
}

TEST_F(QtBackendTest, ViewHandsKeysAndMousePressesToTheClient)
{
    GraphicView* view = addGraphicWindow(4);
    backend.window(4)->resize(100, 100);
    // Frame with y up from the bottom of the content area: the view covers x from 10 to 50 and y
    // from 10 to 30.
    backend.setViewFrame(4, { 10, 10, 40, 20 });
    std::vector<std::pair<int, KeyPress>> keys;
    std::vector<std::pair<int, MousePress>> presses;
    ViewClient client;
    client.keyDown = [&](int n, const KeyPress& key) { keys.emplace_back(n, key); };
    client.mouseDown = [&](int n, const MousePress& press) { presses.emplace_back(n, press); };
    backend.setViewClient(client);

    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // sendEvent returns after the event has been handled, so the lists can be checked without
    // serving the event loop.
    QCoreApplication::sendEvent(view, &a);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(view, &tab);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].first, 4);
    EXPECT_EQ(keys[0].second.characters, U"a");
    EXPECT_EQ(keys[1].second.characters, U"\t"); // Tab stays a key, not a focus move

    struct Case {
        QWidget* target;
        QPointF position;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        double x, y;
        bool right;
        // Expected button mask and modifier flags in the form the toolbox reads: 1 left and 2
        // right, 1 << 17 for Shift and 1 << 18 for Control.
        std::uint64_t buttons, flags;
    };
    QWidget* content = backend.window(4)->centralWidget();
    // Positions in the window: the view lies at (10, 10) of the content area, y up.
    const Case cases[] = {
        { view, { 0, 0 }, Qt::LeftButton, Qt::NoModifier, 10, 30, false, 1, 0 },
        { view, { 5, 19 }, Qt::RightButton, Qt::ShiftModifier, 15, 11, true, 2, 1u << 17 },
        // On the border below the view: still the view's, outside its area.
        { content, { 4, double(view->y() + view->height() + 5) }, Qt::LeftButton, Qt::ControlModifier, 4, 5,
          false, 1, 1u << 18 },
    };
    for (const auto& c : cases) {
        QMouseEvent press(QEvent::MouseButtonPress, c.position, c.target->mapToGlobal(c.position), c.button,
                          c.button, c.modifiers);
        QCoreApplication::sendEvent(c.target, &press);
    }
    // Checked before the loop, which uses the same index for both lists.
    ASSERT_EQ(presses.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [n, press] = presses[i];
        EXPECT_EQ(n, 4);
        EXPECT_EQ(press.x, cases[i].x) << i;
        EXPECT_EQ(press.y, cases[i].y) << i;
        EXPECT_EQ(press.rightButton, cases[i].right) << i;
        EXPECT_EQ(press.buttons, cases[i].buttons) << i;
        EXPECT_EQ(press.modifierFlags, cases[i].flags) << i;
    }
}

TEST_F(QtBackendTest, ClipboardTextAndImageFromAnyThread)
{
    std::string read;
    runOnWorker([&] {
        backend.setClipboardText("Grüße\rzwei");
        read = backend.clipboardText();
    });
    // CR must come back as it was, without being turned into LF.
    EXPECT_EQ(read, "Grüße\rzwei");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Grüße\rzwei"));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasText());
    // Whatever form the text is kept in, readers get what QString::fromUtf8 makes of it: a leading
    // byte-order mark stays, bad bytes are U+FFFD.
    for (const std::string& text : std::vector<std::string> { "\xEF\xBB\xBF" "Grüße", "a\xFF" "b\xC3", std::string("x\0y", 3), "" }) {
        runOnWorker([&] { backend.setClipboardText(text); });
        // The length is passed along because one of the texts has a zero byte in the middle, where
        // a plain C string would end.
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }

    Image image;
    image.width = 2;
    image.height = 2;
    // Four different colours, so swapped rows, columns or colour channels would each show.
    image.pixels = { 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF102030u };
    runOnWorker([&] { backend.setClipboardImage(image); });
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(2, 2));
    EXPECT_EQ(copied.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(copied.pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(copied.pixel(0, 1), 0xFF0000FFu);
    EXPECT_EQ(copied.pixel(1, 1), 0xFF102030u);
    // A short pixel buffer is refused instead of read past its end.
    Image broken = image;
    // Three pixels where 2 x 2 needs four.
    broken.pixels.resize(3);
    // Emptied first, since the picture copied above would otherwise still be there and hide
    // whether the short one was refused.
    QGuiApplication::clipboard()->clear();
    backend.setClipboardImage(broken);
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
}

TEST_F(QtBackendTest, OnlyWhatThisProgramPutOnTheClipboardIsReplaced)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    bool replaced = false;
    runOnWorker([&] {
        backend.setClipboardText("Auswertung");
        // The result tells whether the clipboard still held this program's content and was
        // therefore replaced.
        replaced = backend.replaceOwnClipboardText("");
    });
    EXPECT_TRUE(replaced);
    EXPECT_EQ(clipboard->text(), QString());
    // Ours stays ours however often it is replaced, also for text that is not UTF-8 and for pictures.
    runOnWorker([&] { replaced = backend.replaceOwnClipboardText("a\xFF"); });
    EXPECT_TRUE(replaced);
    Image image;
    image.width = 1;
    image.height = 1;
    image.pixels = { 0xFF102030u };
    // A picture counts as this program's own content just as text does, so the text that follows
    // may replace it.
    backend.setClipboardImage(image);
    EXPECT_TRUE(backend.replaceOwnClipboardText("leer"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("leer"));

    // Someone else's copy stays, and stays theirs.
    clipboard->setText(QStringLiteral("von woanders"));
    runOnWorker([&] { replaced = backend.replaceOwnClipboardText(""); });
    EXPECT_FALSE(replaced);
    EXPECT_EQ(clipboard->text(), QStringLiteral("von woanders"));
    // Tried again, because a refused attempt must not make the foreign text count as ours.
    EXPECT_FALSE(backend.replaceOwnClipboardText(""));

    // Nothing of ours was ever there: a backend that has set nothing leaves the clipboard alone.
    QtBackend fresh;
    EXPECT_FALSE(fresh.replaceOwnClipboardText(""));
    EXPECT_EQ(clipboard->text(), QStringLiteral("von woanders"));
}

TEST_F(QtBackendTest, TheSoundLibrariesAreLoadedAtTheFirstBeepOnly)
{
    setBundlePathForTesting(KL_BUNDLE_DIR);
    // Holds only if nothing earlier in this process has loaded the libraries, so this test depends
    // on no beep having come before it.
    EXPECT_FALSE(mappedIntoThisProcess("/libQt6Multimedia.so"));
    EXPECT_FALSE(mappedIntoThisProcess("/libsndfile.so"));
    // Asking whether the sound is available is enough to load them; nothing has to be played.
    EXPECT_TRUE(backend.namedSoundAvailable("sysbeep.aif"));
    EXPECT_TRUE(mappedIntoThisProcess("/libQt6Multimedia.so"));
    EXPECT_TRUE(mappedIntoThisProcess("/libsndfile.so"));
    // The path is a setting of the whole process, so it is put back for whatever runs next.
    setBundlePathForTesting({});
}

TEST_F(QtBackendTest, TextViewsAndTheirScrollViews)
{
    QMainWindow* window = addTextWindow(9);
    window->resize(600, 400);
    EXPECT_TRUE(backend.textViewExists(9));
    EXPECT_FALSE(backend.textViewExists(10));
    EXPECT_FALSE(backend.textViewExists(3));
    runOnWorker([&] { backend.setTextViewText(9, "Zeile 1\nZeile ä"); });
    EXPECT_EQ(backend.textViewText(9), "Zeile 1\nZeile ä");
    // An unregistered text view answers with an empty text instead of failing.
    EXPECT_EQ(backend.textViewText(10), "");

    // No menu bar here, so the content is the whole window: y up from its bottom.
    backend.setScrollViewFrame(9, { 20, 20, 560, 317 });
    // The scroll widget is the content's only direct child, so a search by type alone finds it.
    const QWidget* scroll = window->centralWidget()->findChild<QWidget*>();
    // Converted to Qt's downward y in a window 400 high: 400 - 20 - 317 = 63.
    EXPECT_EQ(scroll->geometry(), QRect(20, 400 - 20 - 317, 560, 317));
    const Rect back = backend.scrollViewFrame(9);
    EXPECT_EQ(back.x, 20);
    EXPECT_EQ(back.y, 20);
    EXPECT_EQ(back.height, 317);
}

TEST_F(QtBackendTest, PasteboardTextViewPreparedMonospacedAndEmpty)
{
    addTextWindow(8);
    // Old text, so that the emptying can be seen.
    backend.setTextViewText(8, "alt");
    backend.preparePasteboardTextView();
    EXPECT_EQ(backend.textViewText(8), "");
    auto* text = backend.window(8)->findChild<QPlainTextEdit*>();
    EXPECT_EQ(text->font().pointSize(), 12);
    // QFontInfo describes the font really in use, whereas the QFont itself holds just what was
    // asked for.
    EXPECT_TRUE(QFontInfo(text->font()).fixedPitch());
}

TEST_F(QtBackendTest, MainWindowIsTheActiveOneOrTheLastKeyWindow)
{
    addGraphicWindow(0);
    addTextWindow(9);
    // No window has been shown yet, so there is no main window and the answer is 255.
    EXPECT_EQ(backend.mainWindowNumber(), 255);
    backend.setWindowVisible(9, true);
    backend.makeKeyWindow(9);
    EXPECT_EQ(backend.mainWindowNumber(), 9);
    backend.setWindowVisible(0, true);
    backend.makeKeyWindow(0);
    EXPECT_EQ(backend.mainWindowNumber(), 0);
    backend.setWindowVisible(0, false);
    backend.window(0)->hide();
    // Takes away Qt's active window, so the backend has to fall back on the last key window. That
    // is 0, which has just been hidden and must not be named.
    QApplication::setActiveWindow(nullptr);
    EXPECT_NE(backend.mainWindowNumber(), 0); // a hidden window is nobody's main window
    // Any widget inside a registered window leads to that window's number; no widget at all gives
    // 255.
    EXPECT_EQ(backend.windowNumberOf(backend.window(9)->centralWidget()), 9);
    EXPECT_EQ(backend.windowNumberOf(nullptr), 255);
}

// Waits on the UI thread for the modal file dialog, lets `answer` look at it and close it. A dialog
// the answer left open fails the test and is closed, rather than waiting for ever.
void answerDialog(const std::function<void(QFileDialog&)>& answer)
{
    // Has to be started before the call that opens the dialog, because that call keeps the UI
    // thread busy until the dialog is closed. The timer then fires in the dialog's own event loop.
    auto* poll = new QTimer;
    // answer is copied, since this function returns long before the timer fires. What the answer
    // itself refers to must live until the dialog has closed.
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs, so that events served meanwhile cannot trigger it a
            // second time. Deletion is put off because the timer is still sending its signal.
            poll->stop();
            poll->deleteLater();
            answer(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the file dialog is still open after the answer";
                dialog->reject();
            }
        }
    });
    poll->start(10);
}

// Presses the dialog's confirming button, as the user would.
void confirm(QFileDialog& dialog)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    // A failure leaves this function only; the dialog stays open and is then closed by
    // answerDialog.
    ASSERT_NE(box, nullptr);
    // Found by role instead of label, because the label is one of the texts the caller chooses.
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->click();
}

bool showsText(const QWidget& dialog, const QString& text)
{
    // The whole label has to match, so a message that was cut or joined with other text does not
    // count.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == text)
            return true;
    return false;
}

TEST_F(QtBackendTest, OpenDialogFromTheProgramThreadShowsItsTextsAndReturnsThePath)
{
    QTemporaryDir folder;
    const QString chosen = folder.path() + QStringLiteral("/Daten für Anna.txt");
    QFile file(chosen);
    // An open dialog accepts only files that exist, so the file is created before it is chosen.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QString button, title;
    bool message = false;
    answerDialog([&](QFileDialog& dialog) {
        // Read while the dialog is up, as it no longer exists when openDialog returns; hence the
        // copies in the test's locals.
        button = dialog.labelText(QFileDialog::Accept);
        title = dialog.windowTitle();
        message = showsText(dialog, QStringLiteral("Bitte eine Datei wählen"));
        chooseFile(dialog, chosen);
        confirm(dialog);
    });
    std::vector<std::string> paths;
    // The call waits on the worker while the dialog runs on the UI thread, where the timer answers
    // it.
    runOnWorker([&] {
        paths = backend.openDialog("Datei laden", "Bitte eine Datei wählen", { "txt" }, false, true, false, "Öffnen");
    });
    EXPECT_EQ(button, QStringLiteral("Öffnen"));
    EXPECT_EQ(title, QStringLiteral("Datei laden"));
    EXPECT_TRUE(message);
    EXPECT_EQ(paths, std::vector<std::string> { chosen.toStdString() });

    // Cancelling gives an empty list. paths still holds the file from the first round, so the
    // check shows that it was really replaced.
    answerDialog([](QFileDialog& dialog) { dialog.reject(); });
    runOnWorker([&] { paths = backend.openDialog("", "", {}, false, false, true, "Wählen"); });
    EXPECT_TRUE(paths.empty());
}

TEST_F(QtBackendTest, SaveDialogProposesTheNameAndReturnsThePath)
{
    QTemporaryDir folder;
    QString button, nameLabel, proposed;
    answerDialog([&](QFileDialog& dialog) {
        button = dialog.labelText(QFileDialog::Accept);
        nameLabel = dialog.labelText(QFileDialog::FileName);
        // Must be read before chooseFile, which puts another name into the dialog.
        proposed = dialog.findChild<QLineEdit*>() ? dialog.findChild<QLineEdit*>()->text() : QString();
        // Chosen without an extension. The listed type is txt, so the path returned has to end in
        // .txt.
        chooseFile(dialog, folder.path() + QStringLiteral("/Auswertung"));
        confirm(dialog);
    });
    std::string path;
    runOnWorker([&] {
        path = backend.saveDialog("Ergebnis.txt", "Sichern", "", { "txt" }, "Sichern", "Sichern unter:");
    });
    EXPECT_EQ(button, QStringLiteral("Sichern"));
    EXPECT_EQ(nameLabel, QStringLiteral("Sichern unter:"));
    EXPECT_EQ(proposed, QStringLiteral("Ergebnis.txt"));
    EXPECT_EQ(path, (folder.path() + QStringLiteral("/Auswertung.txt")).toStdString()); // the listed type

    answerDialog([](QFileDialog& dialog) { dialog.reject(); });
    // A cancelled dialog returns an empty path, and path was not empty before this call.
    runOnWorker([&] { path = backend.saveDialog("x", "", "", {}, "Sichern", "Sichern unter:"); });
    EXPECT_EQ(path, "");
}

} // namespace
