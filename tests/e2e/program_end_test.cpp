// Every way the real program can end keeps a participant whose save failed: a closed terminal
// (SIGHUP), SIGQUIT and the X server going away leave the emergency copy as SIGTERM does.
#include "xvfb_session.h"

#include "tests/support/stored_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

enum class End { Hangup, Quit, DisplayGone };

// The result doubles as a test name suffix, so it must be unique for each value and hold only
// letters, digits and underscores: "XServerKilled", without spaces.
std::string endName(End end)
{
    switch (end) {
    case End::Hangup: return "SIGHUP";
    case End::Quit: return "SIGQUIT";
    case End::DisplayGone: return "XServerKilled";
    }
    return {};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of End;
// failure messages then show the name, not raw bytes.
void PrintTo(End end, std::ostream* out)
{
    *out << endName(end);
}

// With the error code passed in, a folder that was never created gives an empty list instead of an
// exception, so the test fails on its count.
std::vector<fs::path> emergencyCopies(const fs::path& folder)
{
    std::vector<fs::path> copies;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().find("-Notfall-") != std::string::npos)
            copies.push_back(entry.path());
    return copies;
}

class ProgramEnd : public testing::TestWithParam<End> { };

TEST_P(ProgramEnd, KeepsTheUnsavedParticipantInAnEmergencyCopy)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    ASSERT_TRUE(session.germanLayout()) << session.error();
    const fs::path xdg = fs::path(session.folder()) / "xdg";
    // Set before the start, since a running process keeps its environment. The copies land in the
    // session's own folder, where none from another run can be counted.
    session.setApplicationEnvironment("XDG_DATA_HOME", xdg.string());
    // The data file's folder is missing: the save fails and O goes on with the participant unsaved.
    const std::string dataFile = session.folder() + "/fehlt/Kennenlernen-Daten.txt";
    ASSERT_TRUE(session.startApplication(dataFile));
    ASSERT_TRUE(session.waitForOutput("d_AppendDatabase:")) << session.output();
    ASSERT_TRUE(eventually([&] { return session.visibleWindows("^Kennenlernen$").size() == 1; }));
    ASSERT_EQ(session.run({ "xdotool", "mousemove", "960", "600" }), 0);
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(enterParticipant(session, "Jörg", "Müller"));
    // The answer may be typed only after the save has failed; sent earlier, the "o" could end up
    // in an entry field. The record must then exist before the program is ended.
    ASSERT_TRUE(session.waitForOutput("setstringtofile: Error #")) << session.output();
    ASSERT_TRUE(session.type("o"));
    ASSERT_TRUE(session.waitForOutput("d_CreateRecord")) << session.output();

    int status = -1;
    switch (GetParam()) {
    case End::Hangup: status = session.stopApplication(SIGHUP); break;
    case End::Quit: status = session.stopApplication(SIGQUIT); break;
    // The program itself gets no signal here; it has to notice the lost connection and end on its
    // own.
    case End::DisplayGone:
        ::kill(session.serverPid(), SIGKILL);
        status = session.waitForExit();
        break;
    }
    ASSERT_NE(status, -1) << "still running\n" << session.output();
    // A signal left to its default action would show up here; the exit code is not checked.
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << session.output();
    const auto copies = emergencyCopies(xdg / "kennenlernen");
    // Has to stop the test on failure, since copies[0] is read next.
    ASSERT_EQ(copies.size(), 1u) << session.output();
    EXPECT_NE(programtest::readFile(copies[0].string()).find("Jörg Müller"), std::string::npos);
    EXPECT_NE(session.output().find("writeEmergencyCopy: Unsaved participants written to " + copies[0].string()),
              std::string::npos)
        << session.output();
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, ProgramEnd, testing::Values(End::Hangup, End::Quit, End::DisplayGone),
                         [](const auto& info) { return endName(info.param); });

} // namespace
