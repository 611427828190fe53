// The real bundle under Xvfb: launch lines in order, the program thread with its name and its 1 GiB
// stack, running on after the program routine ends, and a clean end on SIGTERM and SIGINT.
#include "xvfb_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace {

// Splits at '\n' and drops it. A final newline adds no empty element: "a\nb\n" gives "a" and "b",
// and empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Compares whole strings, so a longer name that merely starts with the wanted one does not count.
bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in: inside a
// helper they would leave only the helper and the test would run on. It also declares the session
// in the test's own scope, so it lives until the test ends.
#define START_SESSION(session)                                                                   \
    XvfbSession session;                                                                         \
    if (!session.ok())                                                                           \
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();                \
    ASSERT_TRUE(session.startApplication());

TEST(Launch, LogsInOrderRunsTheProgramThreadAndKeepsRunningAfterIt)
{
    START_SESSION(session);
    ASSERT_TRUE(session.waitForOutput("t_InitWindow: GraphicWindow #1 End.")) << session.output();

    // The launch handler's lines in their order; lines of the program thread may come between.
    const auto out = lines(session.output());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "applicationWillFinishLaunching: Called.");
    const std::vector<std::string> launch { "applicationWillFinishLaunching: Called.",
                                            "applicationDidFinishLaunching: Start.",
                                            "initmxtools: Start.",
                                            "initmxtools: End.",
                                            "Program: Start.",
                                            "applicationDidFinishLaunching: End." };
    auto at = out.begin();
    for (const auto& expected : launch) {
        at = std::find(at, out.end(), expected);
        ASSERT_NE(at, out.end()) << "missing or out of order: " << expected << "\n" << session.output();
    }

    const auto names = session.threadNames();
    EXPECT_TRUE(contains(names, "AppDelegate"));
    EXPECT_TRUE(contains(names, "Main Program"));
    // The program thread's stack: one private mapping of 1 GiB (plus at most a guard's worth).
    const auto sizes = session.writableMappingSizes();
    EXPECT_TRUE(std::any_of(sizes.begin(), sizes.end(), [](unsigned long long size) {
        return size >= (1ull << 30) && size <= (1ull << 30) + (1ull << 20);
    }));

    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    session.screenshot(std::string(KL_E2E_OUTPUT_DIR) + "/launch-title-screen.png");

    // Esc at the command prompt ends the program routine; the application stays.
    ASSERT_TRUE(session.key("Escape"));
    ASSERT_TRUE(session.waitForOutput("t_QuitProgram: Quitting current thread with message in window #0."))
        << session.output();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (contains(session.threadNames(), "Main Program") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(contains(session.threadNames(), "Main Program"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(session.applicationRunning());
    session.screenshot(std::string(KL_E2E_OUTPUT_DIR) + "/launch-program-end.png");
    // Every running station holds ".<data file>.open" beside the data file.
    const std::filesystem::path data = session.dataFile();
    const std::filesystem::path presence = data.parent_path() / std::string(".").append(data.filename().string()).append(".open");
    EXPECT_TRUE(std::filesystem::exists(presence)) << presence;

    const int status = session.stopApplication(SIGTERM);
    ASSERT_NE(status, -1) << "still running after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(session.output().find("applicationWillTerminate: Called.\n"), std::string::npos);
    // The only station has left: no presence file stays behind.
    EXPECT_FALSE(std::filesystem::exists(presence)) << presence;
}

TEST(Launch, TheWindowCarriesTheProgramsIconAndTheClassItsDesktopEntryNames)
{
    START_SESSION(session);
    ASSERT_TRUE(eventually([&] { return session.visibleWindows("^Kennenlernen$").size() == 1; }));
    const std::string window = std::to_string(session.visibleWindows("^Kennenlernen$").front());
    // Every size of the icon, as xprop draws them.
    std::string icon;
    ASSERT_EQ(session.run({ "xprop", "-id", window, "_NET_WM_ICON" }, &icon), 0);
    for (const char* size : { "Icon (16 x 16)", "Icon (32 x 32)", "Icon (128 x 128)" })
        EXPECT_NE(icon.find(size), std::string::npos) << size << ": " << icon.substr(0, 200);
    // The desktop entry's StartupWMClass names the window's class: X11 desktops find the entry by it.
    std::string windowClass;
    ASSERT_EQ(session.run({ "xprop", "-id", window, "WM_CLASS" }, &windowClass), 0);
    EXPECT_NE(windowClass.find(", \"Kennenlernen\""), std::string::npos) << windowClass;
}

// No key is sent here, so a shutdown that waited for the program thread would not finish.
TEST(Launch, InterruptWhileTheProgramWaitsForAKeyEndsTheProcess)
{
    START_SESSION(session);
    ASSERT_TRUE(session.waitForOutput("t_InitWindow: GraphicWindow #1 End.")) << session.output();
    // The program thread is blocked in its key wait; it is not joined.
    const int status = session.stopApplication(SIGINT);
    ASSERT_NE(status, -1) << "still running after SIGINT";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(session.output().find("applicationWillTerminate: Called.\n"), std::string::npos);
}

TEST(Launch, BadCommandLineEndsWithAMessage)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    const std::string bundle = std::string(KL_BUNDLE_DIR) + "/kennenlernen";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        { { "--data" }, "--data braucht einen Wert." },
        { { "--daten", "x" }, "Unbekannte Option: --daten" },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(session.startProgram(bundle, c.arguments));
        const int status = session.waitForExit();
        ASSERT_NE(status, -1) << c.message;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.message;
        EXPECT_NE(session.errorOutput().find(c.message), std::string::npos) << session.errorOutput();
    }
    EXPECT_EQ(session.output().find("applicationWillFinishLaunching"), std::string::npos);
}

} // namespace
