// `kennenlernen --evaluate` where the data file or the machine lets it down: a disk that fails
// reads, a FIFO, a damaged file (no copy: the evaluation never writes the data file), names with
// control characters on a terminal, a planted --output in a shared folder, a memory limit.
#include "tests/support/scratch_system.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a predefined macro, while Clang answers through
// __has_feature, so both routes must end in the same macro.
#define KL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This check is nested because a preprocessor that lacks __has_feature could not parse the call if
// it stood in the same condition as the defined() test.
#define KL_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using programtest::kFileHead;
using programtest::record;

// What one run left behind. If no pseudo-terminal can be opened, the default object is returned,
// and its status -1 matches none of the codes the tests expect.
struct Outcome {
    int status { -1 }; // exit status, 128 + signal, or -2 when it had to be killed
    std::string out;
    std::string err;
};

struct Run {
    std::vector<std::string> arguments;
    bool terminal { false };      // standard output is a terminal (a pseudo-terminal's other end)
    rlim_t addressSpace { 0 };    // ulimit -v, bytes; 0 none
};

// Reads until end of file or an error. On a descriptor that is still open at the other end this
// would block, so the caller switches it to non-blocking first.
std::string drain(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// Runs the bundle's executable with no display; ends it after 20 s (a FIFO must not hold it).
Outcome runProgram(const Run& run, const programtest::TempFolder& folder)
{
    const std::string program = std::string(KL_BUNDLE_DIR) + "/kennenlernen";
    // Output goes to files rather than pipes, so the child cannot stall on a full pipe while the
    // parent merely waits for it to end.
    const std::string errPath = folder.file("stderr");
    const std::string outPath = folder.file("stdout");
    int master = -1;
    int slave = -1;
    if (run.terminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    // The child must not leave this branch: either execve replaces it or _exit(127) ends it.
    // Otherwise a second copy of the test run would carry on from here.
    if (child == 0) {
        const int out = run.terminal ? slave : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Standard error goes to a file even when standard output is a terminal, so the two stay
        // separate in the Outcome.
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Set after the fork, so the limit binds only the child and not the test process; it
        // survives execve.
        if (run.addressSpace > 0) {
            const rlimit limit { run.addressSpace, run.addressSpace };
            ::setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<std::string> all { program };
        all.insert(all.end(), run.arguments.begin(), run.arguments.end());
        // These pointers refer into the strings held by `all`, which must therefore stay unchanged
        // until execve. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string home = "HOME=" + folder.path.string();
        // This list replaces the inherited environment completely, so no display variable gets
        // through, and HOME points into the scratch folder instead of the tester's own.
        char* envp[] = { const_cast<char*>("PATH=/usr/bin:/bin"), home.data(), const_cast<char*>("LC_ALL=C.UTF-8"),
                         nullptr };
        ::execve(program.c_str(), argv.data(), envp);
        ::_exit(127);
    }
    Outcome outcome;
    // With the parent's copy closed, the terminal's far end is held only by the child's side, so
    // reading the master can end once that side is gone.
    if (slave >= 0)
        ::close(slave);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    for (;;) {
        // The terminal must be read while the child runs: its buffer is small, and a child blocked
        // on writing would not exit before the deadline. The poll timeout of 10 ms also paces the
        // loop.
        if (master >= 0) {
            pollfd ready { master, POLLIN, 0 };
            if (::poll(&ready, 1, 10) > 0) {
                char buffer[4096];
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got > 0)
                    outcome.out.append(buffer, static_cast<std::size_t>(got));
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (::waitpid(child, &status, WNOHANG) == child) {
            // A signal is mapped as shells do it: SIGABRT (6) gives 134. That keeps a crash
            // distinct from the program's own exit codes and from the -2 of a timeout.
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // Checked after waitpid, so a child that has already ended is judged by its own status.
        // The blocking waitpid after the kill reaps the process.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            outcome.status = -2;
            break;
        }
    }
    if (master >= 0) {
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        // Text written between the last read and the exit is still in the terminal's buffer and
        // would be lost without this.
        outcome.out += drain(master);
        ::close(master);
    } else {
        outcome.out = programtest::readFile(outPath);
    }
    outcome.err = programtest::readFile(errPath);
    // Passing an error code keeps a failed removal from throwing. Both capture files go, so the
    // next run in this folder starts without them.
    std::error_code error;
    fs::remove(outPath, error);
    fs::remove(errPath, error);
    return outcome;
}

std::string threeParticipants()
{
    return kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers) + record(2, three::kBerndName, three::kBerndAnswers)
        + record(3, three::kCarlName, three::kCarlAnswers);
}

// Looks only at direct entries of the folder; each comparison adds 0 or 1.
std::size_t copiesIn(const fs::path& folder)
{
    std::size_t copies = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        copies += entry.path().filename().string().find("-Kopie-") != std::string::npos;
    return copies;
}

#ifdef KL_FAULTFS
TEST(EvaluateSafety, AReadErrorIsReportedAndEndsWithAFailure)
{
    if (!scratch::isRoot())
        GTEST_SKIP() << "mounting the FUSE file system needs root";
    // Declared before the disk and so destroyed after it: the mount point lies inside this folder.
    programtest::TempFolder folder;
    scratch::FaultyDisk disk(folder.file("backing"), folder.file("disk"));
    ASSERT_TRUE(disk.mounted) << "no FUSE here: /dev/fuse and the right to mount are needed";
    const std::string data = disk.file("Kennenlernen-Daten.txt");
    programtest::writeFile(data, threeParticipants());
    // Switched on only after the data file has been written through the mount. The captured output
    // lies outside the mounted disk.
    disk.failReads(EIO, "Kennenlernen-Daten.txt");
    const Outcome run = runProgram({ { "--data", data, "--evaluate" } }, folder);
    disk.unmount();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Die Datendatei kann nicht gelesen werden: " + data), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Grund: Ein-/Ausgabefehler des Datenträgers."), std::string::npos) << run.err;
}
#endif

TEST(EvaluateSafety, AFifoIsRefusedAtOnce)
{
    programtest::TempFolder folder;
    const std::string fifo = folder.file("Kennenlernen-Daten.txt");
    // Opening a FIFO for reading normally blocks until a writer appears, and here none does. A
    // program that simply opened it would be killed after 20 seconds.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Outcome run = runProgram({ { "--data", fifo, "--evaluate" } }, folder);
    EXPECT_EQ(run.status, 1) << "-2: it waited for a writer";
    EXPECT_NE(run.err.find("Unter diesem Namen steht keine gewöhnliche Datei"), std::string::npos) << run.err;
}

TEST(EvaluateSafety, ADamagedFileIsEvaluatedWithoutACopy)
{
    programtest::TempFolder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    // The damage follows three intact records, so there is still something to evaluate and the run
    // is expected to succeed with a warning.
    programtest::writeFile(data, threeParticipants() + "Notiz\r");
    // The second run must warn again, which shows that the first did not quietly repair the file.
    for (int again = 0; again < 2; ++again) {
        const Outcome run = runProgram({ { "--data", data, "--evaluate" } }, folder);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("Achtung: Die Datendatei war nicht ganz lesbar"), std::string::npos) << run.err;
    }
    EXPECT_EQ(copiesIn(folder.path), 0u);
}

// A name edited by hand with an escape sequence and a right-to-left override: a terminal gets them
// in a visible, harmless form; a file the bytes as stored.
TEST(EvaluateSafety, ControlCharactersReachATerminalOnlyAsVisibleText)
{
    programtest::TempFolder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, \x07
    // would swallow the E and c of "Eck". The same holds for the F of "Fritz" below.
    const std::string escape = "Eva \x1b]0;gehackt\x07" "Eck";
    const std::string turned = "\xE2\x80\xAE" "Fritz Gans";
    programtest::writeFile(data, kFileHead + record(1, escape, three::kAnnaAnswers)
                                     + record(2, turned, three::kBerndAnswers) + record(3, three::kCarlName, three::kCarlAnswers));
    const Outcome terminal = runProgram({ { "--data", data, "--evaluate" }, true }, folder);
    EXPECT_EQ(terminal.status, 0) << terminal.err;
    EXPECT_EQ(terminal.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(terminal.out.find('\x07'), std::string::npos);
    EXPECT_EQ(terminal.out.find("\xE2\x80\xAE"), std::string::npos);
    // Caret notation adds 0x40 to the control code: 0x1b becomes 0x5b, shown as ^[, and 0x07
    // becomes 0x47, shown as ^G. The "Eck" after it is plain text.
    EXPECT_NE(terminal.out.find("Eva ^[]0;gehackt^GEck"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("<U+202E>Fritz Gans"), std::string::npos) << terminal.out;

    const Outcome file = runProgram({ { "--data", data, "--evaluate" } }, folder);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_NE(file.out.find(escape), std::string::npos);
    EXPECT_NE(file.out.find(turned), std::string::npos);
}

// Root exports into a shared folder where a second user planted a link or a file at the name.
TEST(EvaluateSafety, APlantedOutputInASharedFolderIsRefusedNamingItsOwner)
{
    if (!scratch::isRoot())
        GTEST_SKIP() << "the second user needs root";
    programtest::TempFolder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    programtest::writeFile(data, threeParticipants());
    ::chmod(folder.path.c_str(), 0755);
    // Mode 0755 on the parent lets the second user reach this folder. In the folder itself, 01777
    // lets anyone create entries, while the sticky bit keeps ordinary users from removing those of
    // others.
    const fs::path shared = folder.path / "geteilt";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string theirs = (shared / "meins.txt").string();
    const std::string output = (shared / "auswertung.txt").string();
    // The link is made only if writing its target succeeded; 0 means both worked, and anything
    // else stops the test before root exports.
    ASSERT_EQ(scratch::runAs(scratch::kNobody, [&] {
                  return (std::ofstream(theirs) << "bleibt").good() && ::symlink(theirs.c_str(), output.c_str()) == 0 ? 0 : 1;
              }),
              0);
    const Outcome link = runProgram({ { "--data", data, "--evaluate", "--output", output } }, folder);
    EXPECT_EQ(link.status, 1);
    EXPECT_NE(link.err.find("Verweis des Benutzers nobody (65534)"), std::string::npos) << link.err;
    // Had the export followed the link, this content would have been replaced.
    EXPECT_EQ(programtest::readFile(theirs), "bleibt");

    // Their file itself, made beforehand at the name.
    const Outcome file = runProgram({ { "--data", data, "--evaluate", "--output", theirs } }, folder);
    EXPECT_EQ(file.status, 1);
    EXPECT_NE(file.err.find("Die Datei gehört dem Benutzer nobody (65534)"), std::string::npos) << file.err;
    EXPECT_EQ(programtest::readFile(theirs), "bleibt");
}

TEST(EvaluateSafety, OutOfMemoryIsSaidInGerman)
{
#ifdef KL_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#endif
    programtest::TempFolder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    std::string content = kFileHead;
    // Names are all different, and the answers alternate: odd numbers take Anna's, even ones
    // Bernd's, 750 participants each.
    for (int i = 1; i <= 1500; ++i)
        content += record(i, "Gast " + std::to_string(i), i % 2 ? three::kAnnaAnswers : three::kBerndAnswers);
    programtest::writeFile(data, content);
    // 120 MB: enough to start, not for the evaluation of 1,500 participants.
    // Should the evaluation ever fit, it must succeed; it must never abort.
    const Outcome run = runProgram({ { "--data", data, "--evaluate" }, false, rlim_t { 120 } << 20 }, folder);
    // An abort from an uncaught allocation failure would show up as 134 and fail the check for 1.
    if (run.status != 0) {
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("Der Arbeitsspeicher reicht für die Auswertung nicht aus."), std::string::npos) << run.err;
    }
}

} // namespace
