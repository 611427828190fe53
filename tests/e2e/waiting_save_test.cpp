// The real program saves while another station holds the save lock (here flock(1) on the lock
// file, a station stopped in the middle of its save): the screen says so at once, and the window
// keeps answering (its screen text is copied through the menu shortcut meanwhile).
#include "xvfb_session.h"

#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using programtest::readFile;

TEST(WaitingSave, SaysSoAtOnceWhileTheWindowKeepsAnswering)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    ASSERT_TRUE(session.germanLayout()) << session.error();
    const std::string dataFile = session.folder() + "/Kennenlernen-Daten.txt";
    const std::string& stored = three::kAnnaFile;
    programtest::writeFile(dataFile, stored);
    ASSERT_TRUE(session.startApplication(dataFile));
    ASSERT_TRUE(session.waitForOutput("d_AppendDatabase:")) << session.output();
    ASSERT_TRUE(eventually([&] { return session.visibleWindows("^Kennenlernen$").size() == 1; }));
    ASSERT_EQ(session.run({ "xdotool", "mousemove", "960", "600" }), 0);
    ASSERT_TRUE(session.key("Return"));
    // Everything of the participant but the last key, which starts the save.
    const auto line = [&](const std::string& text) { return session.type(text) && session.key("Return"); };
    ASSERT_TRUE(session.key("Return") && line("Jörg") && line("Müller") && line("1980") && line("1") && line("1")
                && session.type("021") && line("180") && line("75")
                && session.type("541" + std::string(10, '1') + std::string(28, '3') + "101"));
    auto screenText = [&] {
        session.key("ctrl+shift+c");
        return session.clipboard();
    };
    ASSERT_TRUE(eventually([&] { return screenText().find("Änderungen erwünscht?") != std::string::npos; }))
        << screenText();

    // The other station: holds the lock file for 20 s.
    const std::string lockFile = session.folder() + "/.Kennenlernen-Daten.txt.lock";
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::execl("/usr/bin/flock", "flock", "--no-fork", lockFile.c_str(), "sleep", "20", nullptr);
        ::_exit(127);
    }
    ASSERT_TRUE(eventually([&] { return session.run({ "flock", "-n", lockFile, "true" }) != 0; }));
    ASSERT_TRUE(session.key("n"));
    const auto saving = std::chrono::steady_clock::now();
    const bool told = eventually(
        [&] { return screenText().find("Eine andere Station speichert gerade") != std::string::npos; },
        std::chrono::seconds(10));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - saving);
    // Still waiting, and the window answered every copy meanwhile.
    EXPECT_EQ(readFile(dataFile), stored);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(told) << screenText();
    std::fprintf(stderr, "WaitingSave: the message was on the copied screen %lld ms after the key\n",
                 static_cast<long long>(waited.count()));
    EXPECT_TRUE(eventually([&] { return readFile(dataFile).find("Jörg Müller") != std::string::npos; }))
        << readFile(dataFile);
}

} // namespace
