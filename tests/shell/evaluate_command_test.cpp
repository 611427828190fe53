// `kennenlernen --evaluate` as a script runs it: the real executable without any display, its
// standard output, standard error, exit status and output file.
#include "app/program/event_details.h"
#include "app/program/ranking.h"
#include "tests/support/command_output.h"
#include "tests/support/run_program.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>

namespace {

using programtest::argvOf;
using programtest::Outcome;
using programtest::pdfText;
using programtest::runProgram;

// Runs the built kennenlernen executable with --evaluate and checks its exit status, both output
// streams and the files it writes. The fixture gives each test a temporary folder with a data file
// of three participants, and tests that need other data write their own. Status 0 means the output
// was written, 1 that the data or a file stood in the way, 2 that the command line was wrong. The
// memory test forks by itself instead of using runProgram, so that a limit can be set in the child
// alone. threeParticipants holds in memory what the fixture's file holds on disk, and the expected
// CSV is computed from it.
std::vector<Participant> threeParticipants()
{
    return { { three::kAnnaName, three::kAnnaAnswers },
             { three::kBerndName, three::kBerndAnswers },
             { three::kCarlName, three::kCarlAnswers } };
}

// Writes the data file before each test: the head, then one record for each participant, numbered
// from 1.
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
    // Must stay declared before data, whose initializer asks it for a path; members are
    // initialized in the order of their declaration.
    programtest::TempFolder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
};

mode_t modeOf(const std::string& path)
{
    // Zeroed, so a file that is not there yields mode 0 and fails a comparison with 0600.
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Drops the file type and keeps the permission bits: 0100600 becomes 0600.
    return info.st_mode & 07777;
}

TEST_F(EvaluateCommand, WritesTheClipboardsTextOrTheCsvToStandardOutput)
{
    const Outcome text = runProgram({ "--data", data, "--evaluate" }, folder);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, three::kExportedEvaluation);
    EXPECT_EQ(text.err, "");

    // The same options in another order and with the = form.
    const Outcome csv = runProgram({ "--evaluate", "--format=csv", "--data=" + data }, folder);
    EXPECT_EQ(csv.status, 0) << csv.err;
    // The expected text comes from the program's own functions, so this checks that the command
    // passes their result on unchanged, not that the ranking itself is right.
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
    // With --output nothing goes to standard output.
    EXPECT_EQ(pdf.out, "");
    EXPECT_EQ(modeOf(output), 0600u);
    const std::string text = pdfText(output);
    for (const std::string& name : { three::kAnnaName, three::kBerndName, three::kCarlName })
        EXPECT_NE(text.find("Ihre Empfehlungen für " + name), std::string::npos) << text;

    // An existing file that others could read is replaced by one that they cannot.
    const std::string shared = folder.file("auswertung.txt");
    // The mode is then set explicitly to 0644, so the test does not depend on the umask it runs
    // under.
    programtest::writeFile(shared, "alt");
    ::chmod(shared.c_str(), 0644);
    const Outcome replaced = runProgram({ "--data", data, "--evaluate", "--output", shared }, folder);
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(programtest::readFile(shared), three::kExportedEvaluation);
    // The old file's wider mode must not carry over to the new content.
    EXPECT_EQ(modeOf(shared), 0600u);
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Moves on by one character after each match, so overlapping matches count too: "aa" occurs
    // twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Forty participants, men and women by turns, answers varied by their number.
std::string fortyParticipants(std::vector<std::string>& names)
{
    std::string file = programtest::kFileHead;
    for (int k = 0; k < 40; ++k) {
        // Odd k gives a woman and the number is k + 1, so k = 23 is "Frau Nummer 24", the one
        // whose card is asked for below.
        const std::string name = (k % 2 ? "Frau Nummer " : "Herr Nummer ") + std::to_string(k + 1);
        std::string statements;
        for (int s = 0; s < 38; ++s)
            statements += static_cast<char>('1' + (k * 7 + s * 3) % 5);
        // The numbers keep their width for all forty: 1960 to 1999, 160 to 199 and 60 to 99. Each
        // string is therefore 61 characters long; a wider number would shift everything behind it.
        const std::string answers = std::to_string(1960 + k) + "0615" + (k % 2 ? "1" : "0") + "21"
            + std::to_string(160 + k) + "0" + std::to_string(60 + k) + "131" + statements + "101";
        // Hands the names back to the caller, which needs them to check whose cards are absent.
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
    // One heading for each card, and below the event's line as often, so every card carries it.
    EXPECT_EQ(occurrences(allText, "Ihre Empfehlungen für "), 40u);
    EXPECT_EQ(occurrences(allText, "Herbstball · Sonntag, 7. November 2027"), 40u) << allText.substr(0, 400);
    // --overview moves the overview out of the file with the cards, so its heading must be missing
    // here.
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
    // The first count says that there is exactly one card, the second that it is the right one.
    EXPECT_EQ(occurrences(text, "Ihre Empfehlungen für "), 1u) << text;
    EXPECT_EQ(occurrences(text, "Ihre Empfehlungen für Frau Nummer 24\n"), 1u) << text;
    EXPECT_NE(text.find("Sommerfest im Gemeindehaus · Montag, 14. Juni 2027"), std::string::npos) << text;
    for (const std::string& name : names) {
        if (name != "Frau Nummer 24") {
            // The line break ends the name. Without it "Frau Nummer 2" would be found inside "Frau
            // Nummer 24" and fail the test wrongly.
            EXPECT_EQ(text.find("Ihre Empfehlungen für " + name + "\n"), std::string::npos) << name;
        }
    }
    // --event-name over the remembered one; standard output when there is no --output.
    const Outcome named = runProgram({ "--data", forty, "--evaluate", "--format", "pdf", "--participant",
                                       "Herr Nummer 1", "--event-name", "Frühlingsfest" },
                                     folder);
    ASSERT_EQ(named.status, 0) << named.err;
    // The PDF came through standard output; pdfText reads a file, so the bytes are stored first,
    // in place of the earlier card.
    programtest::writeFile(one, named.out);
    // Only the name is replaced; the date still comes from the remembered event.
    EXPECT_NE(pdfText(one).find("Frühlingsfest · Montag, 14. Juni 2027"), std::string::npos) << pdfText(one);

    const Outcome missing =
        runProgram({ "--data", forty, "--evaluate", "--format", "pdf", "--participant", "Niemand Da" }, folder);
    // Status 1 and not 2: the command line is well formed, and only the data shows that nobody has
    // this name.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Einen Teilnehmer \"Niemand Da\" gibt es in der Datendatei nicht."), std::string::npos)
        << missing.err;
}

TEST_F(EvaluateCommand, RefusalsSayWhyInGermanOnStandardErrorOnly)
{
    const std::string one = folder.file("einer.txt");
    // One participant, just below the two that an evaluation needs.
    programtest::writeFile(one, programtest::kFileHead + programtest::record(1, three::kAnnaName, three::kAnnaAnswers));
    // A folder under a name that looks like a data file, for the third case.
    std::filesystem::create_directory(folder.file("Ordner.txt"));
    struct Case {
        std::vector<std::string> arguments;
        std::string said;
        int status;
    };
    // The first four command lines are well formed and fail on the data or the files, with status
    // 1; the others are wrong in themselves and give 2. The text is only a part of the message, as
    // paths and further words may surround it.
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
        // A script that redirects standard output must not find an error message among its data.
        EXPECT_EQ(run.out, "") << c.said;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

// A copy laid out as `cmake --install` lays it out: its data is the user's, and a file an earlier
// version left beside the bundle is read until the user's data folder has one.
TEST_F(EvaluateCommand, AnInstalledCopyReadsTheUsersDataFile)
{
    const std::filesystem::path bundle = folder.path / "lib" / "kennenlernen" / "Kennenlernen.app";
    // Only the parent folders are made here; the copy creates the bundle's own folder but not
    // those above it.
    std::filesystem::create_directories(bundle.parent_path());
    std::filesystem::copy(KL_BUNDLE_DIR, bundle, std::filesystem::copy_options::recursive);
    // Completes the installed layout; the checks below then expect the default data file in the
    // user's folder.
    programtest::writeFile((bundle / "Contents" / "installed").string(), "installed\n");
    const std::string program = (bundle / "kennenlernen").string();
    // The path lies inside the test's folder, which stands in for the user's home in these runs.
    const std::string userFile = folder.file(".local/share/kennenlernen/Kennenlernen-Daten.txt");

    const Outcome help = runProgram({ "-h" }, folder, program);
    EXPECT_NE(help.out.find("(ohne --data: " + userFile + ")"), std::string::npos) << help.out;
    const Outcome none = runProgram({ "--evaluate" }, folder, program);
    EXPECT_EQ(none.status, 1);
    // With neither file there, the message names the user's path, not the place beside the bundle.
    EXPECT_NE(none.err.find("Die Datendatei gibt es nicht: " + userFile), std::string::npos) << none.err;

    // Stands beside the bundle, in lib/kennenlernen, while the user's folder still has no data
    // file.
    std::filesystem::copy_file(data, bundle.parent_path() / "Kennenlernen-Daten.txt");
    const Outcome earlier = runProgram({ "--evaluate" }, folder, program);
    EXPECT_EQ(earlier.status, 0) << earlier.err;
    EXPECT_EQ(earlier.out, three::kExportedEvaluation);

    // Holds a single participant on purpose: the refusal below proves that this file was read and
    // not the one with three beside the bundle, which is still there.
    programtest::writeFile(userFile, programtest::kFileHead + programtest::record(1, three::kAnnaName, three::kAnnaAnswers));
    const Outcome own = runProgram({ "--evaluate" }, folder, program);
    EXPECT_EQ(own.status, 1);
    EXPECT_NE(own.err.find("Es müssen mindestens 2 Teilnehmer vorhanden sein"), std::string::npos) << own.err;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC defines these macros when it builds with the address or thread sanitizer.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Runs the executable with at most `dataLimit` bytes of data memory (RLIMIT_DATA: heap and private
// mappings); its status, or 128 + the signal that ended it.
int runWithDataLimit(const std::vector<std::string>& arguments, rlim_t dataLimit, const programtest::TempFolder& folder)
{
    const std::string program = std::string(KL_BUNDLE_DIR) + "/kennenlernen";
    // argv holds bare pointers, so the strings behind them need an owner that lives until execve.
    std::vector<std::string> all;
    std::vector<char*> argv = argvOf(all, program, arguments);
    // Built before the fork, so the child has no string left to allocate under its limit.
    const std::string home = "HOME=" + folder.path.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Set in the child only, so the test process keeps its own limit; it stays in force across
        // execve. Soft and hard limit are the same, so an ordinary program cannot raise it again.
        const rlimit limit { dataLimit, dataLimit };
        ::setrlimit(RLIMIT_DATA, &limit);
        // Both streams are thrown away, so a caller learns only the status.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        // This is the program's whole environment: no display variable is passed on. If execve
        // fails, the child leaves through _exit with 127, without running the exit handlers it
        // inherited from the test program.
        char* envp[] = { const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>(home.c_str()),
                         const_cast<char*>("LC_ALL=C.UTF-8"), nullptr };
        ::execve(program.c_str(), argv.data(), envp);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by SIGABRT (6), as after an uncaught bad_alloc, gives 134; 127 means the
    // program could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The command line has no size limit but the disk: 729 participants with names of 998 bytes make
// 512.4 MiB of text, more than the window takes, written in pieces with 256 MiB of data memory.
TEST_F(EvaluateCommand, AnEvaluationLargerThanTheMemoryAllowsIsWrittenAsItIsMade)
{
    std::string file = programtest::kFileHead;
    constexpr std::uint64_t kCount = 729;
    constexpr std::uint64_t kName = 998;
    for (std::uint64_t n = 0; n < kCount; ++n) {
        std::string name = "Gast " + std::to_string(n) + " ";
        // Pads each name to exactly 998 bytes. The number stands in front of the padding, so the
        // names stay distinct.
        name.resize(kName, 'x');
        file += programtest::record(static_cast<int>(n + 1), name, three::kCarlAnswers);
    }
    // Replaces the fixture's file with the three participants.
    programtest::writeFile(data, file);
    // Everyone lists everyone else with a score of 0, without a star (worked out by hand).
    const std::uint64_t size = std::string("Kennenlernen Auswertung\n").size() + 23 + 2
        + std::string("Je kleiner die Punktzahl, umso besser die Übereinstimmung.\n"
                      "*: Es wird das andere Geschlecht bevorzugt.\n").size()
        + kCount * (std::string("Auswertung für ").size() + kName + 1 + 55 + 1 + 1)
        + kCount * (kCount - 1) * (kName + 4 + std::string(" Punkte.\n").size());
    // The 729 * 728 = 530712 lines of 1011 bytes make 536549832 bytes, just short of 512 MiB
    // (536870912). The 729 headings of 1072 bytes each carry the sum over it, so a name shorter by
    // one byte would already fail here.
    ASSERT_GT(size, std::uint64_t { 512 } << 20);

    const std::string output = folder.file("Auswertung.txt");
    // Half the size of the text, so a program that first built it whole in memory could not
    // finish.
    const rlim_t limit = kSanitized ? RLIM_INFINITY : rlim_t { 256 } << 20; // the sanitizers' shadow is data too
    // Stops the test on failure, because the checks below read the file.
    ASSERT_EQ(runWithDataLimit({ "--data", data, "--evaluate", "--output", output }, limit, folder), 0);
    // The exact size and both ends are checked; the text between them is not compared.
    EXPECT_EQ(std::filesystem::file_size(output), size);
    std::ifstream in(output, std::ios::binary);
    std::string head(24, '\0');
    in.read(head.data(), 24);
    EXPECT_EQ(head, "Kennenlernen Auswertung\n");
    // 44 bytes is the length of the closing line with its line break, as 24 above is that of the
    // title.
    in.seekg(-44, std::ios::end);
    std::string tail(44, '\0');
    in.read(tail.data(), 44);
    EXPECT_EQ(tail, "*: Es wird das andere Geschlecht bevorzugt.\n");
    in.close();
    // Frees half a gigabyte of disk before the second run.
    std::filesystem::remove(output);

    // To standard output (here /dev/null) as well.
    EXPECT_EQ(runWithDataLimit({ "--data", data, "--evaluate" }, limit, folder), 0);
}

} // namespace
