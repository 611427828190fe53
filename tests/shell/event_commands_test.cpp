// The organiser's event from the command line, as a script runs it: the real executable without a
// display, --list, --remove beside a running station, --erase on a folder that holds the event's
// files among others.
#include "tests/support/run_program.h"
#include "tests/support/station_process.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using programtest::filesIn;
using programtest::kFileHead;
using programtest::readFile;
using programtest::record;
using programtest::runProgram;
using programtest::StationProcess;

class EventCommands : public testing::Test {
protected:
    EventCommands()
    {
        fs::create_directories(event);
        programtest::writeFile(data, three::kDataFile);
    }
    programtest::TempFolder folder; // the commands' own output goes here
    const fs::path event = folder.path / "abend";
    const std::string data = (event / "Kennenlernen-Daten.txt").string();
};

TEST_F(EventCommands, ListGivesTheNamesOneALineInRecordOrderAndTheCountBeside)
{
    const auto list = runProgram({ "--data", data, "--list" }, folder);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "Anna Berg\nBernd Christ\nCarl Dorn\n");
    EXPECT_EQ(list.err, "3 Teilnehmer in " + data + "\n");
    // The data file named without --data, as the desktop entry passes it.
    EXPECT_EQ(runProgram({ data, "--list" }, folder).out, list.out);

    const auto missing = runProgram({ "--data", (event / "fehlt.txt").string(), "--list" }, folder);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Die Datendatei gibt es nicht"), std::string::npos) << missing.err;
}

TEST_F(EventCommands, RemoveComparesAsTheNameCheckAndStaysWhenARunningStationSavesAfterwards)
{
    StationProcess station({ data, "P", "1", "--wait" });
    const auto removed = runProgram({ "--data", data, "--remove", "BERND christ" }, folder);
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.out, "Entfernt: Bernd Christ (2 Teilnehmer bleiben in " + data + ")\n");
    const auto unknown = runProgram({ "--data", data, "--remove", "Zora Zett" }, folder);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("\"Zora Zett\" ist nicht gespeichert"), std::string::npos) << unknown.err;
    EXPECT_TRUE(unknown.out.empty());
    // The station still holds Bernd from its start; its save must not bring him back.
    ASSERT_EQ(station.saveNow(), 0);
    EXPECT_EQ(readFile(data), kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers)
                                  + record(2, three::kCarlName, three::kCarlAnswers) + record(3, "P 1", three::kAnnaAnswers));
}

TEST_F(EventCommands, EraseRemovesExactlyTheEventsFiles)
{
    // The event's: a save and a copy left beside the data file, an export elsewhere written by the
    // program; not the event's: other files, another event in the same folder, a copy-like name
    // without a date, and an export changed since it was written.
    const auto first = runProgram({ "--data", data, "--list" }, folder);
    ASSERT_EQ(first.status, 0);
    programtest::writeFile((event / "Kennenlernen-Daten-Kopie-2026-12-18-184012.txt").string(), three::kDataFile);
    programtest::writeFile((event / "Kennenlernen-Daten-Kopie-2026-12-18-184012-1.txt").string(), three::kDataFile);
    programtest::writeFile((event / ".Kennenlernen-Daten.txt.a1B2c3").string(), three::kDataFile);
    programtest::writeFile((event / ".Kennenlernen-Daten.txt.lock").string(), "");
    programtest::writeFile((event / ".Kennenlernen-Daten.txt.open").string(), "");
    programtest::writeFile((event / "Kennenlernen-Daten-Veranstaltung.txt").string(), "Sommerfest\n2027-06-14\n");
    const fs::path exports = folder.path / "exporte";
    fs::create_directories(exports);
    const std::string csv = (exports / "Auswertung.csv").string();
    const std::string edited = (exports / "Bearbeitet.csv").string();
    ASSERT_EQ(runProgram({ "--data", data, "--evaluate", "--format", "csv", "--output", csv }, folder).status, 0);
    ASSERT_EQ(runProgram({ "--data", data, "--evaluate", "--output", edited }, folder).status, 0);
    programtest::writeFile(edited, "vom Organisator überarbeitet\n");
    for (const char* other : { "Notizen.txt", "Kennenlernen-Daten-Kopie-alt.txt", "Andere-Daten.txt",
                               ".Andere-Daten.txt.lock", "Kennenlernen-Daten.txt.bak" })
        programtest::writeFile((event / other).string(), "fremd\n");
    programtest::writeFile((exports / "Fremd.csv").string(), "fremd\n");

    // Not on a terminal and without --yes: nothing happens.
    const auto unasked = runProgram({ "--data", data, "--erase" }, folder);
    EXPECT_EQ(unasked.status, 2);
    EXPECT_TRUE(fs::exists(data));

    const auto erased = runProgram({ "--data", data, "--erase", "--yes" }, folder);
    EXPECT_EQ(erased.status, 0) << erased.err;
    EXPECT_EQ(filesIn(event), (std::set<std::string> { "Notizen.txt", "Kennenlernen-Daten-Kopie-alt.txt",
                                                        "Andere-Daten.txt", ".Andere-Daten.txt.lock",
                                                        "Kennenlernen-Daten.txt.bak" }));
    EXPECT_EQ(filesIn(exports), (std::set<std::string> { "Bearbeitet.csv", "Fremd.csv" }));
    for (const std::string& said : std::vector<std::string> { "Gelöscht: " + data, "Gelöscht: " + csv, "Gelöscht ist nicht überschrieben",
                                     "Nicht gelöscht (seit dem Schreiben verändert oder ersetzt): " + edited,
                                     "Gedruckte Karten" })
        EXPECT_NE(erased.out.find(said), std::string::npos) << said << "\n" << erased.out;
}

TEST_F(EventCommands, EraseAsksJOrNOnATerminal)
{
    // script(1) gives the command a terminal; its standard input is the answer typed.
    const std::string command
        = std::string("'").append(KL_BUNDLE_DIR).append("/kennenlernen' --data '").append(data).append("' --erase");
    const std::string answer = folder.file("antwort");
    programtest::writeFile(answer, "n\n");
    const auto declined = runProgram({ "-qec", command, "/dev/null" }, folder, "/usr/bin/script", answer);
    EXPECT_NE(declined.out.find("Alle diese Dateien endgültig löschen? (J/N)"), std::string::npos) << declined.out;
    EXPECT_NE(declined.out.find("Nichts gelöscht."), std::string::npos) << declined.out;
    EXPECT_EQ(readFile(data), three::kDataFile);

    programtest::writeFile(answer, "j\n");
    const auto confirmed = runProgram({ "-qec", command, "/dev/null" }, folder, "/usr/bin/script", answer);
    EXPECT_EQ(confirmed.status, 0) << confirmed.out;
    EXPECT_TRUE(filesIn(event).empty()) << confirmed.out;
    // Only what was listed is said to be deleted: the lock the erasing took itself is no file of the event's.
    EXPECT_EQ(confirmed.out.find(".lock"), std::string::npos) << confirmed.out;
}

TEST_F(EventCommands, EraseRefusesWhileAStationHasTheFileOpenAndForALink)
{
    {
        StationProcess station({ data, "--hold" });
        const auto refused = runProgram({ "--data", data, "--erase", "--yes" }, folder);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("Eine andere Station hat diese Datendatei geöffnet"), std::string::npos) << refused.err;
        EXPECT_EQ(readFile(data), three::kDataFile);
    }
    const fs::path link = event / "Verweis.txt";
    fs::create_symlink(data, link);
    const auto viaLink = runProgram({ "--data", link.string(), "--erase", "--yes" }, folder);
    EXPECT_EQ(viaLink.status, 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(data), three::kDataFile);
}

} // namespace
