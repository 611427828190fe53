// The real bundle under Xvfb in the middle of a participant's statements: Ctrl+Shift+Q asks before
// it quits, "Ablage → Eingabe abbrechen" ends the entry unstored after a question, and quitting
// anyway loses only the entry in progress.
#include "xvfb_session.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using programtest::readFile;

TEST(EntryGuardsUnderXvfb, InTheStatementsQuittingAsksAndEingabeAbbrechenStoresNothing)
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
    unsigned long screen = 0;
    ASSERT_TRUE(eventually([&] {
        const auto found = session.visibleWindows("^Kennenlernen$");
        screen = found.size() == 1 ? found.front() : 0;
        return screen != 0;
    }));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(session.windowGeometry(screen, x, y, width, height));
    auto backToTheScreen = [&] {
        return session.run({ "xdotool", "mousemove", std::to_string(x + width / 2), std::to_string(y + height / 2) })
            == 0
            && session.focus(screen);
    };
    auto screenText = [&] {
        session.key("ctrl+shift+c");
        return session.clipboard();
    };
    // A dialog of the program with this title, once it is shown.
    auto dialog = [&](const std::string& title) {
        unsigned long found = 0;
        eventually([&] {
            const auto windows = session.visibleWindows("^" + title + "$");
            found = windows.size() == 1 ? windows.front() : 0;
            return found != 0;
        });
        return found;
    };
    // From the entry prompt up to the eleventh statement.
    auto intoTheStatements = [&] {
        const auto line = [&](const std::string& text) { return session.type(text) && session.key("Return"); };
        return session.key("Return") && line("Jörg") && line("Müller") && line("1980") && line("1") && line("1")
            && session.type("021") && line("180") && line("75") && session.type("541" + std::string(10, '1'))
            && eventually([&] {
                   const std::string text = screenText();
                   return text.find("\nAussage: ") != std::string::npos
                       && text.find("\nIhre Meinung dazu:") != std::string::npos;
               });
    };

    ASSERT_TRUE(backToTheScreen());
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(eventually([&] { return screenText().find("Bitte den 2. Teilnehmer eingeben.") != std::string::npos; }));
    ASSERT_TRUE(intoTheStatements()) << screenText();

    // Ctrl+Shift+Q asks; staying (Esc) leaves the program and the entry as they were.
    ASSERT_TRUE(session.key("ctrl+shift+q"));
    unsigned long question = dialog("Beenden");
    ASSERT_NE(question, 0u) << "no question before quitting";
    std::this_thread::sleep_for(300ms);
    session.screenshot(std::string(KL_E2E_OUTPUT_DIR) + "/entry-quit-question.png");
    ASSERT_TRUE(session.focus(question));
    ASSERT_TRUE(session.key("Escape"));
    ASSERT_TRUE(eventually([&] { return session.visibleWindows("^Beenden$").empty(); }));
    EXPECT_TRUE(session.applicationRunning());

    // "Ablage → Eingabe abbrechen", confirmed: back at the entry prompt, the file as it was.
    const auto windows = session.applicationWindows().size();
    ASSERT_TRUE(session.click(x + 16, y + 10));
    ASSERT_TRUE(eventually([&] { return session.applicationWindows().size() > windows; }));
    ASSERT_TRUE(session.key("Down"));
    ASSERT_TRUE(session.key("Return"));
    const unsigned long confirm = dialog("Eingabe abbrechen");
    ASSERT_NE(confirm, 0u) << "no confirmation";
    std::this_thread::sleep_for(300ms);
    session.screenshot(std::string(KL_E2E_OUTPUT_DIR) + "/entry-abandon-question.png");
    ASSERT_TRUE(session.focus(confirm));
    ASSERT_TRUE(session.key("alt+a"));
    ASSERT_TRUE(eventually([&] { return session.visibleWindows("^Eingabe abbrechen$").empty(); }));
    ASSERT_TRUE(session.waitForOutput("KennenlernenInput: Eingabe abgebrochen, nichts gespeichert.")) << session.output();
    ASSERT_TRUE(backToTheScreen());
    EXPECT_TRUE(eventually([&] {
        const std::string text = screenText();
        return text.find("\nBitte den 2. Teilnehmer eingeben.\n") != std::string::npos
            && text.find("Aussage:") == std::string::npos;
    })) << screenText();
    EXPECT_EQ(readFile(dataFile), stored);
    EXPECT_EQ(session.output().find("wurde angelegt"), std::string::npos) << session.output();

    // The next participant's entry begins as usual; quitting anyway in its statements ends the program
    // with the file still as it was.
    ASSERT_TRUE(intoTheStatements()) << screenText();
    ASSERT_TRUE(session.key("ctrl+shift+q"));
    question = dialog("Beenden");
    ASSERT_NE(question, 0u);
    ASSERT_TRUE(session.focus(question));
    ASSERT_TRUE(session.key("alt+b"));
    const int status = session.waitForExit();
    ASSERT_NE(status, -1) << "still running after Trotzdem beenden";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(dataFile), stored);
}

} // namespace
