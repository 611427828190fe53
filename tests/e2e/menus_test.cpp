// The real bundle's menus under Xvfb: shortcuts copy the screen and show the pasteboard, a close box
// only hides window 0, the "Fenster" menu, used with the mouse, brings it back, and "Beenden" quits.
#include "xvfb_session.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Asks again until the condition holds; generous, since the tests share the machine with many others.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

// Starts the program and waits for its title screen; its window "Kennenlernen", 0 when it never shows.
unsigned long titleScreenWindow(XvfbSession& session)
{
    if (!session.startApplication() || !session.waitForOutput("d_AppendDatabase:"))
        return 0;
    unsigned long window = 0;
    eventually([&] {
        const auto found = session.visibleWindows("^Kennenlernen$");
        window = found.size() == 1 ? found.front() : 0;
        return window != 0;
    });
    return window;
}

TEST(Menus, ShortcutsCloseBoxAndTheWindowMenu)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    ASSERT_TRUE(session.startApplication());
    ASSERT_TRUE(session.waitForOutput("t_InitWindow: GraphicWindow #1 End.")) << session.output();
    const std::string screenTitle = "^Kennenlernen$";
    // Waits until exactly one visible window has the title and hands it out.
    auto theWindow = [&](const std::string& title, unsigned long& window) {
        return eventually([&] {
            const auto found = session.visibleWindows(title);
            window = found.size() == 1 ? found.front() : 0;
            return window != 0;
        });
    };
    unsigned long screenWindow = 0;
    ASSERT_TRUE(theWindow(screenTitle, screenWindow));
    ASSERT_TRUE(session.focus(screenWindow));

    // Copy text (Ctrl+Shift+C): the title screen's text, lines ended by carriage returns. Asked
    // again until the program has printed its prompt.
    std::string copied;
    ASSERT_TRUE(eventually([&] {
        session.key("ctrl+shift+c");
        copied = session.clipboard();
        return copied.find("<Esc> für Ende") != std::string::npos;
    })) << copied;
    EXPECT_EQ(copied.rfind("Das Kennenlernen", 0), 0u);
    EXPECT_NE(copied.find("\nDieses Programm sucht unter den Teilnehmern"), std::string::npos);

    // Show the pasteboard (Ctrl+Shift+P): it holds what was copied.
    ASSERT_TRUE(session.key("ctrl+shift+p"));
    unsigned long pasteboard = 0;
    ASSERT_TRUE(theWindow("^Zwischenablage$", pasteboard));

    // The close box of window 0 hides it; the application stays.
    ASSERT_TRUE(session.requestClose(screenWindow));
    ASSERT_TRUE(session.waitForOutput("t_MouseEventPostCloseBoxClick: Window = 0\n")) << session.output();
    EXPECT_TRUE(eventually([&] { return session.visibleWindows(screenTitle).empty(); }));
    EXPECT_TRUE(session.applicationRunning());

    // In the pasteboard's menu bar: open "Ablage", move right to "Fenster", choose "Grafikfenster 0".
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(session.windowGeometry(pasteboard, x, y, width, height));
    const auto windows = session.applicationWindows().size();
    ASSERT_TRUE(session.click(x + 16, y + 10));
    // The keys go to the menu only once it is open.
    ASSERT_TRUE(eventually([&] { return session.applicationWindows().size() > windows; }));
    // Moving into a menu with the keys selects its first item; one step down is "Grafikfenster 0".
    ASSERT_TRUE(session.key("Right"));
    ASSERT_TRUE(session.key("Right"));
    ASSERT_TRUE(session.key("Down"));
    std::this_thread::sleep_for(300ms);
    session.screenshot(std::string(KL_E2E_OUTPUT_DIR) + "/menus-fenster.png");
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(theWindow(screenTitle, screenWindow));
    std::this_thread::sleep_for(300ms);
    session.screenshot(std::string(KL_E2E_OUTPUT_DIR) + "/menus-window-back.png");

    // Back in window 0, keys reach the program again.
    ASSERT_TRUE(session.focus(screenWindow));
    ASSERT_TRUE(session.key("Return"));
    EXPECT_TRUE(eventually([&] {
        std::string text;
        session.key("ctrl+shift+c");
        text = session.clipboard();
        return text.find("Bitte den 1. Teilnehmer eingeben.") != std::string::npos;
    }));

    // "Beenden" (Ctrl+Shift+Q) ends the application cleanly, through will-terminate.
    ASSERT_TRUE(session.key("ctrl+shift+q"));
    const int status = session.waitForExit();
    ASSERT_NE(status, -1) << "still running after Beenden";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(session.output().find("applicationWillTerminate: Called.\n"), std::string::npos);
}

TEST(Menus, AMenuClosedWithEscapeGivesTheKeyboardBackToTheWindow)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    ASSERT_TRUE(session.germanLayout()) << session.error();
    const unsigned long screenWindow = titleScreenWindow(session);
    ASSERT_NE(screenWindow, 0u) << session.output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(session.windowGeometry(screenWindow, x, y, width, height));
    // Keys go to the window under the pointer: there is no window manager to give focus.
    ASSERT_EQ(session.run({ "xdotool", "mousemove", std::to_string(x + width / 2), std::to_string(y + height / 2) }),
              0);
    auto screenText = [&] {
        session.key("ctrl+shift+c");
        return session.clipboard();
    };
    // From the command prompt to the entry loop, then to the first participant's name.
    ASSERT_TRUE(eventually([&] { return screenText().find("<Esc> für Ende") != std::string::npos; }));
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(eventually([&] { return screenText().find("Bitte den 1. Teilnehmer eingeben.") != std::string::npos; }));
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(eventually([&] { return screenText().find("\nVorname :") != std::string::npos; })) << screenText();

    // "Ablage" in window 0's menu bar, opened with the mouse and closed with Esc.
    const auto windows = session.applicationWindows().size();
    ASSERT_TRUE(session.click(x + 16, y + 10));
    ASSERT_TRUE(eventually([&] { return session.applicationWindows().size() > windows; }));
    ASSERT_TRUE(session.key("Escape"));
    ASSERT_TRUE(eventually([&] { return session.applicationWindows().size() == windows; }));
    ASSERT_EQ(session.run({ "xdotool", "mousemove", std::to_string(x + width / 2), std::to_string(y + height / 2) }),
              0);

    // The typed name reaches the name field.
    ASSERT_TRUE(session.type("Jörg"));
    ASSERT_TRUE(session.key("Return"));
    EXPECT_TRUE(eventually([&] {
        const std::string text = screenText();
        return text.find("Vorname : Jörg") != std::string::npos && text.find("\nNachname:") != std::string::npos;
    })) << screenText();
    EXPECT_TRUE(session.applicationRunning());
    EXPECT_EQ(session.output().find("EvaluateParticipants"), std::string::npos);
}


TEST(Menus, KeyboardOnlyAltAOpensAblageAndItsItemsAnswerTheirLetterAndShortcut)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    ASSERT_TRUE(session.germanLayout()) << session.error();
    const unsigned long screenWindow = titleScreenWindow(session);
    ASSERT_NE(screenWindow, 0u) << session.output();
    ASSERT_TRUE(session.focus(screenWindow));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(session.windowGeometry(screenWindow, x, y, width, height));

    // The popup that a key opens: the application's one new window, and its left edge.
    const auto openedBy = [&](const std::string& keys, int& left) {
        const auto before = session.applicationWindows();
        if (!session.key(keys))
            return false;
        unsigned long popup = 0;
        const bool opened = eventually([&] {
            for (const unsigned long window : session.applicationWindows())
                if (std::find(before.begin(), before.end(), window) == before.end())
                    popup = window;
            return popup != 0;
        });
        int top = 0, w = 0, h = 0;
        return opened && session.windowGeometry(popup, left, top, w, h);
    };
    int ablage = 0;
    ASSERT_TRUE(openedBy("alt+a", ablage));
    session.screenshot(std::string(KL_E2E_OUTPUT_DIR) + "/menus-alt-a.png");
    EXPECT_GE(ablage, x);
    EXPECT_LT(ablage, x + 100) << "the first menu of the bar";
    const auto shown = session.applicationWindows().size();
    ASSERT_TRUE(session.key("Escape"));
    ASSERT_TRUE(eventually([&] { return session.applicationWindows().size() < shown; }));
    int bearbeiten = 0;
    ASSERT_TRUE(openedBy("alt+b", bearbeiten));
    EXPECT_GT(bearbeiten, ablage) << "the second menu, right of the first";
    ASSERT_TRUE(session.key("Escape"));
    ASSERT_TRUE(eventually([&] { return session.applicationWindows().size() < shown; }));

    // In the open menu the letter chooses: E exports, which with nobody entered says why.
    ASSERT_TRUE(session.focus(screenWindow));
    int again = 0;
    ASSERT_TRUE(openedBy("alt+a", again));
    ASSERT_TRUE(session.key("e"));
    ASSERT_TRUE(eventually([&] { return session.visibleWindows("^Auswertung exportieren$").size() == 1; }));
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(eventually([&] { return session.visibleWindows("^Auswertung exportieren$").empty(); }));
    // And the shortcut does the same from the window.
    ASSERT_TRUE(session.focus(screenWindow));
    ASSERT_TRUE(session.key("ctrl+shift+e"));
    ASSERT_TRUE(eventually([&] { return session.visibleWindows("^Auswertung exportieren$").size() == 1; }));
    ASSERT_TRUE(session.key("Return"));
    EXPECT_TRUE(session.applicationRunning());
}

} // namespace
