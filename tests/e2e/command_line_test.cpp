// The real program's options that need no window, and its start without a display: what a user
// sees in the terminal, and the exit status a script sees.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// One finished run: `status` is the program's exit status, or -1 when the shell did not exit
// normally; `out` and `err` hold everything written to the two streams.
struct Outcome {
    int status { -1 };
    std::string out;
    std::string err;
};

std::string readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty string, since nothing is then copied into
    // `text`.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the bundle's program with the environment `environment` (VAR=value …, "" for none of the
// display variables) and the arguments given.
Outcome runProgram(const std::string& environment, const std::string& arguments)
{
    // The process id keeps test processes running at the same time apart; calls within one process
    // share the name, so each call removes the folder before it returns.
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir())
        / ("kl-command-line-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // `env` first drops the three display variables and then applies `environment`, so a caller
    // can set one of them again. `timeout` ends a program that hangs after 30 seconds, with status
    // 124. The shell splits `arguments` into words, so callers quote their paths.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment
        + " timeout 30 '" + KL_BUNDLE_DIR + "/kennenlernen' " + arguments + " </dev/null >'"
        + (folder / "out").string() + "' 2>'" + (folder / "err").string() + "'";
    const int status = std::system(command.c_str());
    // `std::system` returns a wait status, not the exit status: 256 decodes to 1. Both files must
    // be read before the folder is removed.
    Outcome run { WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(folder / "out"), readFile(folder / "err") };
    std::filesystem::remove_all(folder);
    return run;
}

TEST(CommandLine, VersionAndHelpNeedNoDisplay)
{
    const Outcome version = runProgram("", "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("Kennenlernen ") + KL_VERSION + "\n");

    const Outcome help = runProgram("", "--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("Aufruf: kennenlernen"), std::string::npos) << help.out;
    for (const char* option : { "--data DATEI", "--evaluate", "--format FORMAT", "text (Vorgabe), csv oder pdf",
                                "--output DATEI", "--help", "--version" })
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.err, "");

    // The short forms answer the same.
    EXPECT_EQ(runProgram("", "-v").out, version.out);
    const Outcome shortHelp = runProgram("", "-h");
    EXPECT_EQ(shortHelp.status, 0);
    EXPECT_EQ(shortHelp.out, help.out);
}

TEST(CommandLine, WithoutADisplayAGermanMessageAndStatusOne)
{
    // A display number no X server of this machine listens on.
    int unused = 4242;
    struct stat info {};
    // An X server for display N keeps a socket file named XN here. If X4242 exists, the loop tries
    // 4243, and so on until `stat` finds none.
    while (::stat(("/tmp/.X11-unix/X" + std::to_string(unused)).c_str(), &info) == 0)
        ++unused;
    struct Case {
        std::string environment;
        std::string shown;
    };
    // With no display variable the message is a plain sentence; with one set, it must also name
    // the display that was tried.
    const Case cases[] = {
        { "", "Es ist keine grafische Anzeige erreichbar." },
        { "DISPLAY=:" + std::to_string(unused), "keine grafische Anzeige erreichbar (DISPLAY=:" + std::to_string(unused) + ")" },
    };
    for (const auto& c : cases) {
        const Outcome run = runProgram(c.environment, "");
        EXPECT_EQ(run.status, 1) << c.environment << "\n" << run.err;
        EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
        // Part of Qt's own English message about platform plugins, which must not reach the user.
        EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("applicationWillFinishLaunching"), std::string::npos) << run.out;
    }
}

} // namespace

// The evaluation from the command line reads the file as the program does: CR LF line ends and a
// byte-order mark give the same result, and what could not be read is said on standard error.
TEST(CommandLineEvaluation, ReadsTheFileAsTheProgramDoes)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir())
        / ("kl-evaluate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string answers = "1985040312116805923433333333333333333333333333333333333333011";
    const std::string other = "1980010102115407554111111111133333333333333333333333333333101";
    const std::string stored = "T0          :Kennenlernen\rF0         S:Name\rF1         S:Attribute\r"
                               "R1\r f0        S:Anna Berg\r f1        S:" + answers + "\r"
                               "R2\r f0        S:Bernd Christ\r f1        S:" + other + "\r";
    // The UTF-8 byte-order mark; the loop then turns each lone CR of `stored` into CR LF and
    // copies other bytes unchanged.
    std::string edited = "\xEF\xBB\xBF";
    for (const char c : stored)
        edited += c == '\r' ? std::string("\r\n") : std::string(1, c);
    // The temporary stream closes at the end of its statement, so the content is on disk before
    // the program runs.
    const auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
        std::filesystem::permissions(folder / name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return (folder / name).string();
    };
    const Outcome plain = runProgram("", "--evaluate --data '" + write("cr.txt", stored) + "'");
    const Outcome fromEditor = runProgram("", "--evaluate --data '" + write("crlf.txt", edited) + "'");
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(fromEditor.status, 0) << fromEditor.err;
    // Guards the comparison below, which two empty outputs would also pass.
    EXPECT_NE(plain.out.find("Bernd Christ"), std::string::npos) << plain.out;
    EXPECT_EQ(fromEditor.out, plain.out);
    EXPECT_EQ(fromEditor.err, "");

    // The added R3 has no field lines after it, so it counts as the one incomplete entry; the
    // evaluation still ends with status 0.
    const Outcome damaged = runProgram("", "--evaluate --data '" + write("kaputt.txt", stored + "R3\r") + "'");
    EXPECT_EQ(damaged.status, 0) << damaged.err;
    EXPECT_NE(damaged.err.find("kennenlernen: Achtung: Die Datendatei war nicht ganz lesbar: 1 unvollständiger Eintrag"),
              std::string::npos)
        << damaged.err;
    // Reached even after failed checks, because `EXPECT_` macros do not leave the test.
    std::filesystem::remove_all(folder);
}
