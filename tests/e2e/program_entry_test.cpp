// The real bundle under Xvfb with the German keyboard layout: xdotool enters one participant from the
// title screen to the saved record, then Esc evaluates; screenshots of both screens are kept.
#include "tests/program/three_participants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kFileHead = "T0          :Kennenlernen\rF0         S:Name\rF1         S:Attribute\r";

std::string record(int number, const std::string& name, const std::string& answers)
{
    return "R" + std::to_string(number) + "\r f0        S:" + name + "\r f1        S:" + answers + "\r";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// A child process started by this test and ended by it, by its id.
struct Child {
    pid_t pid { -1 };
    Child(std::vector<std::string> arguments, const std::string& output)
    {
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
};

std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

template <typename Predicate>
bool waitFor(Predicate ready, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return ready();
}

class ProgramUnderXvfb : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kl-e2e-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data());
        // Xvfb picks a free display itself and writes its number to the file.
        const fs::path displayFile = m_folder / "display";
        m_xvfb = std::make_unique<Child>(
            std::vector<std::string> { "sh", "-c", "exec Xvfb -displayfd 3 -noreset -screen 0 1920x1200x24 3>'" +
                                                       displayFile.string() + "'" },
            (m_folder / "xvfb.log").string());
        ASSERT_GT(m_xvfb->pid, 0);
        ASSERT_TRUE(waitFor([&] { return readFile(displayFile).find('\n') != std::string::npos; }, 10s));
        m_display = ":" + readFile(displayFile).substr(0, readFile(displayFile).find('\n'));
        ASSERT_EQ(x("setxkbmap de"), 0);
    }

    void TearDown() override
    {
        m_program.reset();
        m_xvfb.reset();
        fs::remove_all(m_folder);
    }

    int x(const std::string& command) { return std::system(("DISPLAY=" + m_display + " " + command).c_str()); }
    std::string xOutput(const std::string& command) { return commandOutput("DISPLAY=" + m_display + " " + command); }

    void startProgram(const fs::path& dataFile)
    {
        m_log = m_folder / "program.log";
        m_program = std::make_unique<Child>(
            std::vector<std::string> { "env", "DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb",
                                       std::string(KL_BUNDLE_DIR) + "/kennenlernen", "--data", dataFile.string() },
            m_log.string());
        ASSERT_GT(m_program->pid, 0);
    }

    // The store has been appended and the command prompt is about to wait for its key.
    bool programWaitsAtCommandPrompt()
    {
        return waitFor([&] { return readFile(m_log).find("d_AppendDatabase:") != std::string::npos; }, 20s) &&
               waitFor([&] { return !xOutput("xdotool search --onlyvisible --name Kennenlernen").empty(); }, 10s);
    }

    // Keys go to the window under the pointer: there is no window manager to give focus.
    void pointAtProgram() { x("xdotool mousemove 960 600"); }
    void type(const std::string& text) { ASSERT_EQ(x("xdotool type --delay 30 '" + text + "'"), 0); }
    void key(const std::string& name) { ASSERT_EQ(x("xdotool key --delay 30 " + name), 0); }

    void screenshot(const std::string& name)
    {
        const fs::path folder = fs::path(KL_BUNDLE_DIR).parent_path() / "e2e-screenshots";
        fs::create_directories(folder);
        const fs::path file = folder / name;
        ASSERT_EQ(x("import -window root '" + file.string() + "'"), 0);
        // An image that is all one colour would mean the window never drew.
        const std::string deviation = commandOutput("convert '" + file.string() + "' -format '%[fx:standard_deviation]' info:");
        EXPECT_GT(std::stod(deviation.empty() ? "0" : deviation), 0.01) << file;
    }

    fs::path m_folder;
    fs::path m_log;
    std::string m_display;
    std::unique_ptr<Child> m_xvfb;
    std::unique_ptr<Child> m_program;
};

TEST_F(ProgramUnderXvfb, OneParticipantFromTheTitleScreenToTheSavedRecordThenTheEvaluation)
{
    const fs::path dataFile = m_folder / "Kennenlernen-Daten.txt";
    const std::string stored = kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers);
    std::ofstream(dataFile, std::ios::binary) << stored;
    startProgram(dataFile);
    ASSERT_TRUE(programWaitsAtCommandPrompt()) << readFile(m_log);
    std::this_thread::sleep_for(500ms);
    screenshot("program-title.png");

    pointAtProgram();
    key("Return Return");
    type("Jörg");
    key("Return");
    type("Müller");
    key("Return");
    // Bernd's answers: born 1 January 1980, a married man who wants a woman.
    for (const char* line : { "1980", "1", "1" }) {
        type(line);
        key("Return");
    }
    type("0" "2" "1" "180");
    key("Return");
    type("75");
    key("Return");
    type("541" + std::string(10, '1') + std::string(28, '3') + "101" + "n");

    const std::string expected = stored + record(2, "Jörg Müller", three::kBerndAnswers);
    EXPECT_TRUE(waitFor([&] { return readFile(dataFile) == expected; }, 20s)) << readFile(dataFile);

    key("Escape");
    const std::string hyphens(55, '-');
    const std::string evaluation = "Kennenlernen Auswertung\r" + std::string(23, '=') + "\r\r" +
                                   "Auswertung für Anna Berg\r" + hyphens + "\r\r" +
                                   "Auswertung für Jörg Müller\r" + hyphens + "\r" +
                                   three::line(three::kAnnaName, " 101 Punkte.") + "\r" +
                                   "Je kleiner die Punktzahl, umso besser die Übereinstimmung.\r"
                                   "*: Es wird das andere Geschlecht bevorzugt.\r";
    EXPECT_TRUE(waitFor([&] { return xOutput("xclip -o -selection clipboard") == evaluation; }, 20s))
        << xOutput("xclip -o -selection clipboard");
    EXPECT_TRUE(waitFor([&] { return readFile(m_log).find("t_QuitProgram: Quitting current thread") != std::string::npos; }, 10s));
    std::this_thread::sleep_for(500ms);
    screenshot("program-evaluation.png");
}

} // namespace
