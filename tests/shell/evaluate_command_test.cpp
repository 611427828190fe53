// `kennenlernen --evaluate` as a script runs it: the real executable without any display, its
// standard output, standard error, exit status and output file.
#include "app/program/ranking.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>

extern char** environ;

namespace {

struct Outcome {
    int status { -1 };
    std::string out;
    std::string err;
};

// Runs the bundle's executable with only PATH, HOME and the locale: no DISPLAY, no WAYLAND_DISPLAY,
// no Qt platform chosen.
Outcome runProgram(const std::vector<std::string>& arguments, const programtest::TempFolder& folder)
{
    const std::string program = std::string(KL_BUNDLE_DIR) + "/kennenlernen";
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
    FILE* pipe = ::popen(("pdftotext -q '" + output + "' -").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, got);
    ::pclose(pipe);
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
    };
    for (const Case& c : cases) {
        const Outcome run = runProgram(c.arguments, folder);
        EXPECT_EQ(run.status, c.status) << c.said;
        EXPECT_EQ(run.out, "") << c.said;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

} // namespace
