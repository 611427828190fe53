// The application style on the offscreen platform: a menu bar built under it loads no image plugin,
// and the icon it deferred is the base style's once it is shown.
#include "platform/qt/style.h"
#include "tests/support/qt_support.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using platform::qt::DeferredIconStyle;

namespace {

// Icons have no equality of their own, so they are compared as rendered 16 × 16 images.
QImage pixels(const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); }

} // namespace

TEST(DeferredIconStyle, AMenuBarIsBuiltAndShownWithoutImagePlugins)
{
    qtApplication();
    // The name is read before `setStyle` replaces the current style; the application then owns the
    // new one.
    QApplication::setStyle(new DeferredIconStyle(QApplication::style()->name()));
    // The check covers the whole process, so a plugin loaded by anything earlier would make the
    // final expectation meaningless.
    ASSERT_FALSE(mappedIntoThisProcess("/imageformats/")) << "loaded before the test began: the test shows nothing";
    QMainWindow window;
    for (const char* title : { "Ablage", "Bearbeiten", "Fenster" })
        window.menuBar()->addMenu(QString::fromLatin1(title));
    window.resize(640, 400);
    window.show();
    // Serving events lets the window be laid out and painted, so the last check covers showing as
    // well as building.
    serveFor(50);
    EXPECT_FALSE(mappedIntoThisProcess("/imageformats/"));
}

TEST(DeferredIconStyle, TheExtensionIconsAreTheBaseStylesOnceDrawn)
{
    qtApplication();
    const QString name = QApplication::style()->name();
    DeferredIconStyle style(name);
    // A separately created base style is the reference; `style` is used directly and never
    // installed in the application.
    const std::unique_ptr<QStyle> base(QStyleFactory::create(name));
    ASSERT_NE(base, nullptr);
    for (const QStyle::StandardPixmap which :
         { QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_DialogOkButton }) {
        const QIcon deferred = style.standardIcon(which);
        // Asked before anything is rendered: a deferred icon must already count as present.
        EXPECT_FALSE(deferred.isNull());
        EXPECT_EQ(pixels(deferred), pixels(base->standardIcon(which))) << which;
        // An icon may offer less than the size asked for, so the request for 64 × 64 must be
        // answered just as the base style does.
        EXPECT_EQ(deferred.actualSize(QSize(64, 64)), base->standardIcon(which).actualSize(QSize(64, 64))) << which;
    }
}

TEST(DeferredIconStyle, AMenuBarTooNarrowForItsMenusShowsTheExtensionButtonWithItsIcon)
{
    qtApplication();
    const QString name = QApplication::style()->name();
    QApplication::setStyle(new DeferredIconStyle(name));
    QMainWindow window;
    for (const char* title : { "Ablage", "Bearbeiten", "Fenster", "Hilfe" })
        window.menuBar()->addMenu(QString::fromLatin1(title));
    // Sixty pixels cannot hold four menu titles, which forces the menu bar to bring up its
    // extension button.
    window.resize(60, 200);
    window.show();
    serveFor(50);
    QToolButton* extension = nullptr;
    // The menu bar can keep a hidden button while everything fits, so finding one is not enough:
    // it must be visible.
    for (QToolButton* button : window.menuBar()->findChildren<QToolButton*>())
        if (button->isVisible())
            extension = button;
    ASSERT_NE(extension, nullptr);
    const std::unique_ptr<QStyle> base(QStyleFactory::create(name));
    ASSERT_NE(base, nullptr);
    // The button took its icon from the installed style, so this checks the deferred icon along
    // the path a real menu bar uses.
    EXPECT_EQ(pixels(extension->icon()), pixels(base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)));
}
