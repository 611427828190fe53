// How the desktop knows the program: the desktop entry's id, the window icon's sizes, and the Wayland
// platform chosen first in a Wayland session unless the user chose one.
#include "app/shell/desktop_identity.h"
#include "tests/support/qt_support.h"

#include <QGuiApplication>
#include <QIcon>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

// Sets (or, for nullopt, removes) a variable for the test and gives its old value back at the end.
class Variable {
public:
    Variable(const char* name, std::optional<QByteArray> value)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        set(value);
    }
    ~Variable() { set(m_old); }

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    std::optional<QByteArray> m_old;
};

} // namespace

TEST(DesktopIdentity, WaylandFirstOnlyInAWaylandSessionWhereTheUserChoseNoPlatform)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> platform;
        std::optional<QByteArray> session;
        std::optional<QByteArray> display;
        std::optional<QByteArray> chosen;
    };
    const Case cases[] = {
        { "a Wayland session", std::nullopt, "wayland", "wayland-0", "wayland;xcb" },
        { "the user's choice stays", "xcb", "wayland", "wayland-0", "xcb" },
        { "an X11 session", std::nullopt, "x11", "wayland-0", std::nullopt },
        { "no compositor to talk to", std::nullopt, "wayland", "", std::nullopt },
        { "no session type", std::nullopt, std::nullopt, "wayland-0", std::nullopt },
    };
    for (const Case& c : cases) {
        const Variable platform("QT_QPA_PLATFORM", c.platform);
        const Variable session("XDG_SESSION_TYPE", c.session);
        const Variable display("WAYLAND_DISPLAY", c.display);
        preferNativeWayland();
        const std::optional<QByteArray> now
            = qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? std::optional(qgetenv("QT_QPA_PLATFORM")) : std::nullopt;
        EXPECT_EQ(now, c.chosen) << c.what;
    }
}

TEST(DesktopIdentity, TheDesktopEntrysIdAndTheIconInItsSizes)
{
    qtApplication();
    setDesktopIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("de.kennenlernen.Kennenlernen"));
    const QIcon icon = QGuiApplication::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : { 16, 32, 48, 128 })
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    // Drawn from the program's resources, not an empty placeholder.
    const QImage drawn = icon.pixmap(QSize(48, 48)).toImage();
    ASSERT_EQ(drawn.size(), QSize(48, 48));
    EXPECT_GT(qAlpha(drawn.pixel(24, 24)), 0);
    // Read as what they are: no image format plugin loaded to probe them (they cost the start 1 ms).
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        EXPECT_EQ(line.find("/imageformats/"), std::string::npos) << line;
}
