// `kennenlernen --evaluate` as a script runs it: the real executable without any display, its
// standard output, standard error, exit status and output file.
#include "app/program/event_details.h"
#include "app/program/ranking.h"
#include "tests/support/command_output.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>

extern char** environ;

namespace {

using programtest::pdfText;

struct Outcome {
    int status { -1 };
    std::string out;
    std::string err;
};

// Runs the bundle's executable with only PATH, HOME and the locale: no DISPLAY, no WAYLAND_DISPLAY,
// no Qt platform chosen.
Outcome runProgram(const std::vector<std::string>& arguments, const programtest::TempFolder& folder,
                   const std::string& program = std::string(KL_BUNDLE_DIR) + "/kennenlernen")
{
    std::vector<std::string> all { program };
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment { "PATH=/usr/bin:/bin", "HOME=" + folder.path.string(), "LC_ALL=C.UTF-8" };
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string outPath = folder.file("stdout");
    const std::string errPath = folder.file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Outcome run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = programtest::readFile(outPath);
    run.err = programtest::readFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

std::vector<Participant> threeParticipants()
{
    return { { three::kAnnaName, three::kAnnaAnswers },
             { three::kBerndName, three::kBerndAnswers },
             { three::kCarlName, three::kCarlAnswers } };
}

class EvaluateCommand : public ::testing::Test {
protected:
    EvaluateCommand()
    {
        std::string file = programtest::kFileHead;
        int number = 1;
        for (const Participant& p : threeParticipants())
            file += programtest::record(number++, p.Name, p.Answers);
        programtest::writeFile(data, file);
    }
    programtest::TempFolder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
};

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST_F(EvaluateCommand, WritesTheClipboardsTextOrTheCsvToStandardOutput)
{
    const Outcome text = runProgram({ "--data", data, "--evaluate" }, folder);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, three::kExportedEvaluation);
    EXPECT_EQ(text.err, "");

    const Outcome csv = runProgram({ "--evaluate", "--format=csv", "--data=" + data }, folder);
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, rankingCsv(rankParticipants(threeParticipants())));

    // --help wins, also beside --evaluate.
    const Outcome help = runProgram({ "--evaluate", "--help" }, folder);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--format"), std::string::npos) << help.out;
}

TEST_F(EvaluateCommand, WritesTheOutputFileAtomicallyForItsOwnerOnly)
{
    const std::string output = folder.file("karten.pdf");
    const Outcome pdf = runProgram({ "--data", data, "--evaluate", "--format", "pdf", "--output", output }, folder);
    EXPECT_EQ(pdf.status, 0) << pdf.err;
    EXPECT_EQ(pdf.out, "");
    EXPECT_EQ(modeOf(output), 0600u);
    const std::string text = pdfText(output);
    for (const std::string& name : { three::kAnnaName, three::kBerndName, three::kCarlName })
        EXPECT_NE(text.find("Ihre Empfehlungen für " + name), std::string::npos) << text;

    // An existing file that others could read is replaced by one that they cannot.
    const std::string shared = folder.file("auswertung.txt");
    programtest::writeFile(shared, "alt");
    ::chmod(shared.c_str(), 0644);
    const Outcome replaced = runProgram({ "--data", data, "--evaluate", "--output", shared }, folder);
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(programtest::readFile(shared), three::kExportedEvaluation);
    EXPECT_EQ(modeOf(shared), 0600u);
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Forty participants, men and women by turns, answers varied by their number.
std::string fortyParticipants(std::vector<std::string>& names)
{
    std::string file = programtest::kFileHead;
    for (int k = 0; k < 40; ++k) {
        const std::string name = (k % 2 ? "Frau Nummer " : "Herr Nummer ") + std::to_string(k + 1);
        std::string statements;
        for (int s = 0; s < 38; ++s)
            statements += static_cast<char>('1' + (k * 7 + s * 3) % 5);
        const std::string answers = std::to_string(1960 + k) + "0615" + (k % 2 ? "1" : "0") + "21"
            + std::to_string(160 + k) + "0" + std::to_string(60 + k) + "131" + statements + "101";
        names.push_back(name);
        file += programtest::record(k + 1, name, answers);
    }
    return file;
}

TEST_F(EvaluateCommand, OneParticipantsCardAloneUnderTheEventAndTheOverviewApart)
{
    std::vector<std::string> names;
    const std::string forty = folder.file("vierzig.txt");
    programtest::writeFile(forty, fortyParticipants(names));

    // All cards, the overview in a file of its own.
    const std::string all = folder.file("alle.pdf");
    const std::string overview = folder.file("uebersicht.pdf");
    const Outcome cards = runProgram({ "--data", forty, "--evaluate", "--format", "pdf", "--output", all,
                                       "--event-name", "Herbstball", "--event-date", "07.11.2027", "--overview",
                                       overview },
                                     folder);
    ASSERT_EQ(cards.status, 0) << cards.err;
    const std::string allText = pdfText(all);
    EXPECT_EQ(occurrences(allText, "Ihre Empfehlungen für "), 40u);
    EXPECT_EQ(occurrences(allText, "Herbstball · Sonntag, 7. November 2027"), 40u) << allText.substr(0, 400);
    EXPECT_EQ(allText.find("Übersicht für die Veranstalter"), std::string::npos);
    EXPECT_EQ(modeOf(overview), 0600u);
    const std::string overviewText = pdfText(overview);
    EXPECT_NE(overviewText.find("Übersicht für die Veranstalter"), std::string::npos);
    EXPECT_NE(overviewText.find("Herbstball"), std::string::npos);
    EXPECT_NE(overviewText.find("Punkte"), std::string::npos);

    // One card, the name in any case; the event remembered for the data file heads it.
    ASSERT_EQ(rememberEvent(forty, { "Sommerfest im Gemeindehaus", "2027-06-14" }), 0);
    const std::string one = folder.file("karte.pdf");
    const Outcome card = runProgram({ "--data", forty, "--evaluate", "--format", "pdf", "--participant",
                                      "frau nummer 24", "--output", one },
                                    folder);
    ASSERT_EQ(card.status, 0) << card.err;
    const std::string text = pdfText(one);
    EXPECT_EQ(occurrences(text, "Ihre Empfehlungen für "), 1u) << text;
    EXPECT_EQ(occurrences(text, "Ihre Empfehlungen für Frau Nummer 24\n"), 1u) << text;
    EXPECT_NE(text.find("Sommerfest im Gemeindehaus · Montag, 14. Juni 2027"), std::string::npos) << text;
    for (const std::string& name : names) {
        if (name != "Frau Nummer 24") {
            EXPECT_EQ(text.find("Ihre Empfehlungen für " + name + "\n"), std::string::npos) << name;
        }
    }
    // --event-name over the remembered one; standard output when there is no --output.
    const Outcome named = runProgram({ "--data", forty, "--evaluate", "--format", "pdf", "--participant",
                                       "Herr Nummer 1", "--event-name", "Frühlingsfest" },
                                     folder);
    ASSERT_EQ(named.status, 0) << named.err;
    programtest::writeFile(one, named.out);
    EXPECT_NE(pdfText(one).find("Frühlingsfest · Montag, 14. Juni 2027"), std::string::npos) << pdfText(one);

    const Outcome missing =
        runProgram({ "--data", forty, "--evaluate", "--format", "pdf", "--participant", "Niemand Da" }, folder);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Einen Teilnehmer \"Niemand Da\" gibt es in der Datendatei nicht."), std::string::npos)
        << missing.err;
}

TEST_F(EvaluateCommand, RefusalsSayWhyInGermanOnStandardErrorOnly)
{
    const std::string one = folder.file("einer.txt");
    programtest::writeFile(one, programtest::kFileHead + programtest::record(1, three::kAnnaName, three::kAnnaAnswers));
    std::filesystem::create_directory(folder.file("Ordner.txt"));
    struct Case {
        std::vector<std::string> arguments;
        std::string said;
        int status;
    };
    const Case cases[] = {
        { { "--data", one, "--evaluate" }, "Es müssen mindestens 2 Teilnehmer vorhanden sein", 1 },
        { { "--data", folder.file("fehlt.txt"), "--evaluate" }, "Die Datendatei gibt es nicht", 1 },
        { { "--data", folder.file("Ordner.txt"), "--evaluate" }, "Unter diesem Namen steht ein Ordner.", 1 },
        { { "--data", data, "--evaluate", "--output", folder.file("fehlt/x.txt") },
          "Die Ausgabedatei kann nicht geschrieben werden", 1 },
        { { "--data", data, "--evaluate", "--format", "xml" }, "Unbekanntes Format", 2 },
        { { "--data", data, "--format", "csv" }, "nur zusammen mit --evaluate", 2 },
        { { "--data", data, "--evaluate", "--output" }, "--output braucht einen Wert", 2 },
        { { "--evaluate", "--gibtsnicht" }, "Unbekannte Option: --gibtsnicht", 2 },
        { { "--data", data, "--evaluate", "--participant", three::kAnnaName }, "nur zusammen mit --format pdf", 2 },
    };
    for (const Case& c : cases) {
        const Outcome run = runProgram(c.arguments, folder);
        EXPECT_EQ(run.status, c.status) << c.said;
        EXPECT_EQ(run.out, "") << c.said;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

// A copy laid out as `cmake --install` lays it out: its data is the user's, and a file an earlier
// version left beside the bundle is read until the user's data folder has one.
TEST_F(EvaluateCommand, AnInstalledCopyReadsTheUsersDataFile)
{
    const std::filesystem::path bundle = folder.path / "lib" / "kennenlernen" / "Kennenlernen.app";
    std::filesystem::create_directories(bundle.parent_path());
    std::filesystem::copy(KL_BUNDLE_DIR, bundle, std::filesystem::copy_options::recursive);
    programtest::writeFile((bundle / "Contents" / "installed").string(), "installed\n");
    const std::string program = (bundle / "kennenlernen").string();
    const std::string userFile = folder.file(".local/share/kennenlernen/Kennenlernen-Daten.txt");

    const Outcome help = runProgram({ "-h" }, folder, program);
    EXPECT_NE(help.out.find("(ohne --data: " + userFile + ")"), std::string::npos) << help.out;
    const Outcome none = runProgram({ "--evaluate" }, folder, program);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Die Datendatei gibt es nicht: " + userFile), std::string::npos) << none.err;

    std::filesystem::copy_file(data, bundle.parent_path() / "Kennenlernen-Daten.txt");
    const Outcome earlier = runProgram({ "--evaluate" }, folder, program);
    EXPECT_EQ(earlier.status, 0) << earlier.err;
    EXPECT_EQ(earlier.out, three::kExportedEvaluation);

    programtest::writeFile(userFile, programtest::kFileHead + programtest::record(1, three::kAnnaName, three::kAnnaAnswers));
    const Outcome own = runProgram({ "--evaluate" }, folder, program);
    EXPECT_EQ(own.status, 1);
    EXPECT_NE(own.err.find("Es müssen mindestens 2 Teilnehmer vorhanden sein"), std::string::npos) << own.err;
}

} // namespace
