// The real bundle under Xvfb with the German keyboard layout: xdotool enters participants from the
// title screen to the saved record; Esc asks before it evaluates, and only J does; screenshots of the
// title, the question and the result are kept.
#include "xvfb_session.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

using programtest::readFile;
using programtest::record;

// The screenshot must show something: an image of one colour would mean the window never drew.
void screenshot(XvfbSession& session, const std::string& name)
{
    const std::string path = std::string(KL_E2E_OUTPUT_DIR) + "/" + name;
    ASSERT_TRUE(session.screenshot(path));
    std::string deviation;
    session.run({ "convert", path, "-format", "%[fx:standard_deviation]", "info:" }, &deviation);
    EXPECT_GT(std::stod(deviation.empty() ? "0" : deviation), 0.01) << path;
}

TEST(ProgramUnderXvfb, ParticipantsFromTheTitleScreenToTheSavedRecordThenEscAsksBeforeTheEvaluation)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    ASSERT_TRUE(session.germanLayout()) << session.error();
    const std::string dataFile = session.folder() + "/Kennenlernen-Daten.txt";
    const std::string& stored = three::kAnnaFile;
    programtest::writeFile(dataFile, stored);
    ASSERT_TRUE(session.startApplication(dataFile));
    // The store is appended right before the command prompt waits for its key.
    ASSERT_TRUE(session.waitForOutput("d_AppendDatabase:")) << session.output();
    ASSERT_TRUE(eventually([&] { return session.visibleWindows("^Kennenlernen$").size() == 1; }));
    std::this_thread::sleep_for(500ms);
    screenshot(session, "program-title.png");

    // Keys go to the window under the pointer: there is no window manager to give focus.
    ASSERT_EQ(session.run({ "xdotool", "mousemove", "960", "600" }), 0);
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(enterParticipant(session, "Jörg", "Müller"));

    const std::string expected = stored + record(2, "Jörg Müller", three::kBerndAnswers);
    EXPECT_TRUE(eventually([&] { return readFile(dataFile) == expected; })) << readFile(dataFile);

    // The screen's text, copied through the menu shortcut.
    auto screenText = [&] {
        session.key("ctrl+shift+c");
        return session.clipboard();
    };
    const std::string question = "Jetzt alle Teilnehmer auswerten? Danach ist keine Eingabe mehr möglich. (J/N)";
    for (const std::string answer : { "n", "Return", "Escape" }) {
        ASSERT_TRUE(session.key("Escape"));
        ASSERT_TRUE(eventually([&] { return screenText().find(question) != std::string::npos; }))
            << answer << "\n" << screenText();
        if (answer == "n")
            screenshot(session, "program-evaluation-question.png");
        ASSERT_TRUE(session.key(answer));
        EXPECT_TRUE(eventually([&] {
            const std::string text = screenText();
            return text.find("\nBitte den 3. Teilnehmer eingeben.\n") != std::string::npos
                && text.find(question) == std::string::npos;
        })) << answer << "\n" << screenText();
    }
    EXPECT_EQ(session.output().find("t_QuitProgram"), std::string::npos) << session.output();
    // The next participant is entered as before.
    ASSERT_TRUE(enterParticipant(session, "Karl", "Nagel"));
    const std::string withKarl = expected + record(3, "Karl Nagel", three::kBerndAnswers);
    EXPECT_TRUE(eventually([&] { return readFile(dataFile) == withKarl; })) << readFile(dataFile);

    ASSERT_TRUE(session.key("Escape"));
    ASSERT_TRUE(eventually([&] { return screenText().find(question) != std::string::npos; })) << screenText();
    ASSERT_TRUE(session.key("j"));
    // Pasted elsewhere, the result has the line ends of the programs it goes to.
    const std::string evaluation = three::exportedEvaluationOfAnnaAnd({ "Jörg Müller", "Karl Nagel" });
    EXPECT_TRUE(eventually([&] { return session.clipboard() == evaluation; })) << session.clipboard();
    EXPECT_TRUE(session.waitForOutput("t_QuitProgram: Quitting current thread")) << session.output();
    std::this_thread::sleep_for(500ms);
    screenshot(session, "program-evaluation.png");
}

} // namespace
