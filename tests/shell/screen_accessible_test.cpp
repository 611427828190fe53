// The graphic view's text screen for assistive technology, on the offscreen platform with the real
// shell, toolbox and view client: the accessible interface a screen reader asks, and how a change is
// told.
#include "app/shell/app_delegate.h"
#include "platform/qt/graphic_view.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/screen_accessible.h"
#include "tests/support/qt_support.h"
#include "tests/support/square_font.h"
#include "toolbox/input/view_client.h"
#include "toolbox/render/font.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/placement.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleTextInterface>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using platform::qt::GraphicView;
using platform::qt::QtBackend;

namespace {

class ScreenAccessibleTest : public ::testing::Test {
protected:
    ScreenAccessibleTest()
    {
        qtApplication();
        platform::setBackend(&backend);
        delegate.loadInterface();
        backend.setViewClient(t_ViewClient());
        // Window 0: 20 x 4 characters, no automatic update: only the test's repaints show it.
        runOnWorker([] {
            t_InitMemory();
            t_InitWindow(0, 24, false, 160, 32, 8, 8, squareFont(), true);
            t_WindowTitle(0, "Kennenlernen");
            t_WindowFront(0);
        });
        view = delegate.t_View00;
    }
    ~ScreenAccessibleTest() override { platform::setBackend(nullptr); }

    QAccessibleTextInterface* textOf(QAccessibleInterface* accessible) const
    {
        return accessible ? accessible->textInterface() : nullptr;
    }

    QtBackend backend;
    AppDelegate delegate { backend };
    GraphicView* view { nullptr };
};

TEST_F(ScreenAccessibleTest, TheViewIsATerminalWithTheScreensLinesAndTheCaretAtTheCursor)
{
    ASSERT_TRUE(view);
    runOnWorker([] { t_Print(0, "Guten Tag\r\u009C\u009CGröße: "); });
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Terminal);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Kennenlernen"));
    QAccessibleTextInterface* text = textOf(accessible);
    ASSERT_TRUE(text);
    const QString expected = QStringLiteral("Guten Tag\n--Größe: ");
    EXPECT_EQ(text->text(0, -1), expected);
    EXPECT_EQ(text->characterCount(), expected.size());
    EXPECT_EQ(text->cursorPosition(), expected.size());
    EXPECT_EQ(text->text(10, 12), QStringLiteral("--"));
    EXPECT_EQ(accessible->text(QAccessible::Value), expected);
    // Line by line, as a screen reader walks it.
    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end).trimmed(), QStringLiteral("Guten Tag"));
    EXPECT_EQ(text->textAtOffset(12, QAccessible::LineBoundary, &start, &end), QStringLiteral("--Größe: "));
    // The program's own window is named after it too.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view->window())->text(QAccessible::Name),
              QStringLiteral("Kennenlernen"));
}

TEST_F(ScreenAccessibleTest, CharacterRectanglesAreTheCellsWhereverTheZoomPutsThem)
{
    ASSERT_TRUE(view);
    runOnWorker([] { t_Print(0, "ab\rcd"); });
    view->repaint();
    QAccessibleTextInterface* text = textOf(QAccessible::queryAccessibleInterface(view));
    ASSERT_TRUE(text);
    // "d" is column 2 of line 2: image pixels (8, 8) to (16, 16), scaled as the view shows the image.
    const int d = 4;
    const QRect cell = text->characterRect(d);
    const double scale = double(view->width()) / 160;
    EXPECT_NEAR(cell.width(), 8 * scale, 1.01);
    EXPECT_NEAR(cell.height(), 8 * scale, 1.01);
    EXPECT_EQ(view->mapFromGlobal(cell.topLeft()).x(), int(std::floor(8 * scale)));
    EXPECT_EQ(text->offsetAtPoint(cell.center()), d);
    EXPECT_EQ(text->offsetAtPoint(text->characterRect(0).center()), 0);
    // Right of a line's end: the line's end; below the last line: the text's end; outside: none.
    const QPoint rightOfAb = view->mapToGlobal(QPoint(view->width() - 1, int(4 * scale)));
    EXPECT_EQ(text->offsetAtPoint(rightOfAb), 2);
    const QPoint belowAll = view->mapToGlobal(QPoint(1, view->height() - 1));
    EXPECT_EQ(text->offsetAtPoint(belowAll), text->characterCount());
    EXPECT_EQ(text->offsetAtPoint(view->mapToGlobal(QPoint(-5, -5))), -1);
}

// The events themselves need the platform's accessibility bridge, which the offscreen platform has
// not: tests/e2e/accessibility_test.cpp receives them over AT-SPI.
TEST(ScreenChange, TheStretchBetweenTheCommonBeginningAndTheCommonEnd)
{
    using platform::qt::ScreenChange;
    using platform::qt::screenChange;
    struct Case {
        const char* what;
        QString before;
        QString after;
        std::optional<ScreenChange> change;
    };
    const Case cases[] = {
        { "the same text", QStringLiteral("Vorname : "), QStringLiteral("Vorname : "), std::nullopt },
        { "a key typed at the end", QStringLiteral("Vorname : "), QStringLiteral("Vorname : J"),
          ScreenChange { 10, {}, QStringLiteral("J") } },
        { "a letter deleted", QStringLiteral("Vorname : Jö"), QStringLiteral("Vorname : J"),
          ScreenChange { 11, QStringLiteral("ö"), {} } },
        { "a letter overwritten in the middle", QStringLiteral("a1c\nzwei"), QStringLiteral("a2c\nzwei"),
          ScreenChange { 1, QStringLiteral("1"), QStringLiteral("2") } },
        { "a repeated letter: the change is taken as late as the common beginning allows",
          QStringLiteral("aa"), QStringLiteral("aaa"), ScreenChange { 2, {}, QStringLiteral("a") } },
        { "the first showing", QString(), QStringLiteral("Titel\nText"),
          ScreenChange { 0, {}, QStringLiteral("Titel\nText") } },
        { "a cleared screen", QStringLiteral("Titel\nText"), QString(),
          ScreenChange { 0, QStringLiteral("Titel\nText"), {} } },
        { "a new screen", QStringLiteral("Frage 1\nIhre Meinung: "), QStringLiteral("Frage 2\nIhre Meinung: "),
          ScreenChange { 6, QStringLiteral("1"), QStringLiteral("2") } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenChange(c.before, c.after), c.change) << c.what;
}

} // namespace
