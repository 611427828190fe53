// Two real program windows on one data file, each an entry station: both participants end up in
// the file, and an evaluation copied at the first survives an entry saved at the second. And a participant whose save failed is not lost when the program is terminated.
#include "xvfb_session.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using programtest::kFileHead;
using programtest::readFile;
using programtest::record;

TEST(StationsUnderXvfb, TwoWindowsOnOneFileEachEnterAParticipantAndTheFileHoldsBoth)
{
    // Each expected file text below is built on the one before it (stored, afterFirst, both,
    // withLena), so comparing the whole file also shows that no earlier record was lost or
    // changed.
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    ASSERT_TRUE(session.germanLayout()) << session.error();
    const std::string dataFile = session.folder() + "/Kennenlernen-Daten.txt";
    const std::string& stored = three::kAnnaFile;
    programtest::writeFile(dataFile, stored);

    ASSERT_TRUE(session.startApplication(dataFile));
    ASSERT_TRUE(session.waitForOutput("d_AppendDatabase:")) << session.output();
    // Started only after the first window has logged that it read the file, so it is the second
    // one that must find another station there.
    const pid_t second = session.startSecondApplication(dataFile);
    ASSERT_GT(second, 0);
    // waitForOutput() looks at the first program's log only, so the second one's is polled here
    // through secondOutput().
    ASSERT_TRUE(eventually([&] { return session.secondOutput().find("d_AppendDatabase:") != std::string::npos; }))
        << session.secondOutput();
    // The second station is told about the first.
    EXPECT_TRUE(eventually([&] {
        return session.secondOutput().find("Eine andere Station hat diese Datendatei ebenfalls geöffnet.")
            != std::string::npos;
    })) << session.secondOutput();

    unsigned long first = 0, other = 0;
    ASSERT_TRUE(placeStationsApart(session, second, first, other));

    // Both stations have read the file with Anna only; each saves its own participant.
    ASSERT_EQ(session.run({ "xdotool", "mousemove", "300", "200" }), 0);
    // xdotool types into the focused window. The pointer already rests at 300,200, left of and
    // above the other window, which starts at 600,360 or beyond.
    ASSERT_TRUE(session.focus(first));
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(enterParticipant(session, "Jörg", "Müller"));
    const std::string afterFirst = stored + record(2, "Jörg Müller", three::kBerndAnswers);
    ASSERT_TRUE(eventually([&] { return readFile(dataFile) == afterFirst; })) << readFile(dataFile);

    ASSERT_EQ(session.run({ "xdotool", "mousemove", "1500", "1000" }), 0);
    ASSERT_TRUE(session.focus(other));
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(enterParticipant(session, "Karl", "Nagel"));
    // The second station had read only Anna, yet its participant must be stored as number 3 behind
    // Jörg, not as a second number 2.
    const std::string both = afterFirst + record(3, "Karl Nagel", three::kBerndAnswers);
    EXPECT_TRUE(eventually([&] { return readFile(dataFile) == both; })) << readFile(dataFile);
    const std::string path = std::string(KL_E2E_OUTPUT_DIR) + "/two-stations.png";
    EXPECT_TRUE(session.screenshot(path));

    // The second station puts its screen on the clipboard, then the first its evaluation.
    const std::string question = "Jetzt alle Teilnehmer auswerten?";
    // The shortcut is sent again on each try, because a copy taken too early holds an older
    // screen.
    ASSERT_TRUE(eventually([&] {
        session.key("ctrl+shift+c");
        return session.clipboard().find("Bitte den 4. Teilnehmer eingeben.") != std::string::npos;
    })) << session.clipboard();
    ASSERT_EQ(session.run({ "xdotool", "mousemove", "300", "200" }), 0);
    ASSERT_TRUE(session.focus(first));
    ASSERT_TRUE(session.key("Escape"));
    // Until this copy succeeds the clipboard still holds the second station's screen, so the
    // question tells the two apart.
    ASSERT_TRUE(eventually([&] {
        session.key("ctrl+shift+c");
        return session.clipboard().find(question) != std::string::npos;
    })) << session.clipboard();
    ASSERT_TRUE(session.key("j"));
    const std::string evaluation = three::exportedEvaluationOfAnnaAnd({ "Jörg Müller", "Karl Nagel" });
    // No copy shortcut is sent here: the evaluation has to reach the clipboard through the answer
    // "j" alone.
    ASSERT_TRUE(eventually([&] { return session.clipboard() == evaluation; })) << session.clipboard();

    // An entry saved at the second station leaves the copied evaluation on the clipboard.
    const auto leftAlone = [&] {
        const std::string output = session.secondOutput();
        std::size_t count = 0;
        // Each search starts one character behind the last hit: with hits at 10 and 200 it looks
        // from 0, 11 and 201, and counts 2.
        for (std::size_t at = 0; (at = output.find("MainRoutine: The clipboard holds no copy", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    // Earlier saves may have logged the same line, so only the increase by one counts.
    const std::size_t before = leftAlone();
    ASSERT_EQ(session.run({ "xdotool", "mousemove", "1500", "1000" }), 0);
    ASSERT_TRUE(session.focus(other));
    // No Return goes ahead of this entry, unlike the two before: this station was already asking
    // for its 4th participant when its screen was copied.
    ASSERT_TRUE(enterParticipant(session, "Lena", "Ober"));
    const std::string withLena = both + record(4, "Lena Ober", three::kBerndAnswers);
    EXPECT_TRUE(eventually([&] { return readFile(dataFile) == withLena; })) << readFile(dataFile);
    // The clipboard is compared only after this line is logged; before that it would be unchanged
    // simply because the program had not got that far.
    EXPECT_TRUE(eventually([&] { return leftAlone() == before + 1; })) << session.secondOutput();
    EXPECT_EQ(session.clipboard(), evaluation);
}

TEST(StationsUnderXvfb, TerminatedWithAnUnsavedParticipantLeavesAnEmergencyCopy)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    ASSERT_TRUE(session.germanLayout()) << session.error();
    // spawn() hands this process's environment on, so the variable has to be set before the
    // program starts.
    const std::string xdg = session.folder() + "/xdg";
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    // A folder that is not there: every save fails.
    const std::string dataFile = session.folder() + "/fehlt/Kennenlernen-Daten.txt";
    ASSERT_TRUE(session.startApplication(dataFile));
    ASSERT_TRUE(session.waitForOutput("d_AppendDatabase:")) << session.output();
    ASSERT_TRUE(eventually([&] { return session.visibleWindows("^Kennenlernen$").size() == 1; }));
    ASSERT_EQ(session.run({ "xdotool", "mousemove", "960", "600" }), 0);
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(enterParticipant(session, "Jörg", "Müller"));
    ASSERT_TRUE(session.waitForOutput("setstringtofile: Error #")) << session.output();
    ASSERT_TRUE(session.type("o"));

    // Waits for the program to end. Its log stays in the session folder, so output() can still be
    // read afterwards.
    session.stopApplication(SIGTERM);
    const std::string output = session.output();
    std::smatch found;
    ASSERT_TRUE(std::regex_search(output, found, std::regex("writeEmergencyCopy: Unsaved participants written to (.*)")))
        << output;
    // The dot does not match a line break, so the group ends with the logged line and holds just
    // the path.
    const std::string copy = found[1];
    EXPECT_EQ(std::filesystem::path(copy).parent_path(), std::filesystem::path(xdg) / "kennenlernen");
    // Nothing could be read from the absent file, so the participant has number 1 and the copy
    // needs the file head as well.
    EXPECT_EQ(readFile(copy), kFileHead + record(1, "Jörg Müller", three::kBerndAnswers));
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    // The mask drops the file type bits; what is left must let the owner alone read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

} // namespace
