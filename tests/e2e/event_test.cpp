// The organiser's event with two real program windows on one data file: one corrects and removes
// participants through "Teilnehmer verwalten…" (typed as an organiser does) and `--remove` removes
// one beside both, then the other window, which still holds the old records, saves a new one.
#include "xvfb_session.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using programtest::kFileHead;
using programtest::readFile;
using programtest::record;
using programtest::timesIn;

// Presses `keys` in turn and waits for the application's window titled `title`; a press that was
// lost is tried again, but only after a wait long enough that it cannot land in the opened dialog.
unsigned long openWith(XvfbSession& session, const std::vector<std::string>& keys, const std::string& title)
{
    unsigned long window = 0;
    for (int attempt = 0; attempt < 4 && window == 0; ++attempt) {
        for (const std::string& key : keys)
            session.key(key);
        eventually([&] { return (window = session.windowOf(session.applicationPid(), title)) != 0; },
                   std::chrono::seconds(5));
    }
    return window;
}

TEST(EventUnderXvfb, ARenameAndRemovalsAtOneStationStayWhenTheOtherSavesAfterwards)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    ASSERT_TRUE(session.germanLayout()) << session.error();
    const std::string dataFile = session.folder() + "/Kennenlernen-Daten.txt";
    programtest::writeFile(dataFile, kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers)
                                         + record(2, three::kBerndName, three::kBerndAnswers)
                                         + record(3, three::kCarlName, three::kCarlAnswers)
                                         + record(4, "Dora Eck", three::kAnnaAnswers));

    ASSERT_TRUE(session.startApplication(dataFile));
    ASSERT_TRUE(session.waitForOutput("d_AppendDatabase:")) << session.output();
    const pid_t second = session.startSecondApplication(dataFile);
    ASSERT_GT(second, 0);
    ASSERT_TRUE(eventually([&] { return session.secondOutput().find("d_AppendDatabase:") != std::string::npos; }))
        << session.secondOutput();
    unsigned long first = 0, other = 0;
    ASSERT_TRUE(placeStationsApart(session, second, first, other));

    // The first station: "Teilnehmer verwalten…", Anna found by typing, her name corrected.
    ASSERT_EQ(session.run({ "xdotool", "mousemove", "300", "200" }), 0);
    ASSERT_TRUE(session.focus(first));
    const unsigned long manage = openWith(session, { "ctrl+shift+t" }, "^Teilnehmer verwalten$");
    ASSERT_NE(manage, 0u);
    ASSERT_TRUE(session.focus(manage));
    ASSERT_TRUE(session.type("anna"));
    ASSERT_TRUE(session.key("alt+n"));
    unsigned long rename = 0;
    ASSERT_TRUE(eventually([&] { return (rename = session.windowOf(session.applicationPid(), "^Name korrigieren$")) != 0; }));
    ASSERT_TRUE(session.focus(rename));
    // The first name is selected when the dialog opens, the last name when Tab reaches it.
    ASSERT_TRUE(session.type("Anne"));
    ASSERT_TRUE(session.key("Tab"));
    ASSERT_TRUE(session.type("Bergmann"));
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(eventually([&] { return timesIn(readFile(dataFile), "Anne Bergmann") == 1; })) << readFile(dataFile);

    // Bernd removed there too, after the question that names him.
    ASSERT_TRUE(session.focus(manage));
    ASSERT_TRUE(session.key("ctrl+a"));
    ASSERT_TRUE(session.type("bernd"));
    ASSERT_TRUE(session.key("alt+e"));
    unsigned long question = 0;
    ASSERT_TRUE(eventually([&] { return (question = session.windowOf(session.applicationPid(), "^Teilnehmer entfernen$")) != 0; }));
    ASSERT_TRUE(session.focus(question));
    ASSERT_TRUE(session.key("alt+e"));
    ASSERT_TRUE(eventually([&] { return timesIn(readFile(dataFile), three::kBerndName) == 0; })) << readFile(dataFile);
    ASSERT_TRUE(session.focus(manage));
    ASSERT_TRUE(session.key("Escape"));
    ASSERT_TRUE(eventually([&] { return session.windowOf(session.applicationPid(), "^Teilnehmer verwalten$") == 0; }));

    // From the command line, beside both stations.
    std::string said;
    ASSERT_EQ(session.run({ std::string(KL_BUNDLE_DIR) + "/kennenlernen", "--data", dataFile, "--remove", "CARL DORN" }, &said), 0)
        << said;
    ASSERT_EQ(timesIn(readFile(dataFile), three::kCarlName), 0);

    // The second station read Anna, Bernd and Carl at its start; it now saves Karl.
    ASSERT_EQ(session.run({ "xdotool", "mousemove", "1500", "1000" }), 0);
    ASSERT_TRUE(session.focus(other));
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(enterParticipant(session, "Karl", "Nagel"));
    ASSERT_TRUE(eventually([&] { return timesIn(readFile(dataFile), "Karl Nagel") == 1; })) << readFile(dataFile);
    const std::string content = readFile(dataFile);
    EXPECT_EQ(content, kFileHead + record(1, "Anne Bergmann", three::kAnnaAnswers) + record(2, "Dora Eck", three::kAnnaAnswers)
                           + record(3, "Karl Nagel", three::kBerndAnswers));
    EXPECT_TRUE(session.screenshot(std::string(KL_E2E_OUTPUT_DIR) + "/event-two-stations.png"));
}

TEST(EventUnderXvfb, VeranstaltungOeffnenStartsTheProgramOnTheOtherFileWhichTheFirstScreenNames)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    ASSERT_TRUE(session.germanLayout()) << session.error();
    const std::string first = session.folder() + "/Kennenlernen-Daten.txt";
    const std::string other = session.folder() + "/Sommerfest.txt";
    programtest::writeFile(first, three::kAnnaFile);
    programtest::writeFile(other, kFileHead + record(1, three::kCarlName, three::kCarlAnswers));
    ASSERT_TRUE(session.startApplication(first));
    ASSERT_TRUE(session.waitForOutput("d_AppendDatabase:")) << session.output();
    unsigned long window = 0;
    ASSERT_TRUE(eventually([&] { return (window = session.windowOf(session.applicationPid(), "^Kennenlernen$")) != 0; }));
    ASSERT_EQ(session.run({ "xdotool", "mousemove", "960", "600" }), 0);
    ASSERT_TRUE(session.focus(window));

    // "Ablage → Veranstaltung öffnen…" by its mnemonics, the file's path typed into the dialog.
    const unsigned long dialog = openWith(session, { "alt+a", "odiaeresis" }, "^Veranstaltung öffnen$");
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(session.focus(dialog));
    // The file name field has the keyboard; whatever it holds is replaced.
    ASSERT_TRUE(session.key("ctrl+a"));
    ASSERT_TRUE(session.type(other));
    ASSERT_TRUE(session.key("Return"));
    EXPECT_EQ(session.waitForExit(), 0);

    // The program anew, on the other file: its own window, and the first screen names the file.
    unsigned long started = 0;
    ASSERT_TRUE(eventually([&] {
        const auto windows = session.visibleWindows("^Kennenlernen$");
        started = windows.empty() ? 0 : windows.front();
        return started != 0;
    }, std::chrono::seconds(30)));
    std::string pidText;
    session.run({ "xdotool", "getwindowpid", std::to_string(started) }, &pidText);
    const pid_t pid = pidText.empty() ? 0 : static_cast<pid_t>(std::stol(pidText));
    ASSERT_GT(pid, 0);
    ASSERT_NE(pid, session.applicationPid());
    ASSERT_TRUE(session.focus(started));
    EXPECT_TRUE(eventually([&] {
        session.key("ctrl+shift+c");
        return session.clipboard().find("Datendatei: " + other) != std::string::npos;
    })) << session.clipboard();
    EXPECT_TRUE(std::filesystem::exists(session.folder() + "/.Sommerfest.txt.open"));
    ::kill(pid, SIGTERM);
}

} // namespace
