// Start-up tables, initmxtools, the launch sequence and the log.
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/runtime/threads.h"

#include "platform/recording/recording_backend.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <sstream>
#include <thread>

namespace {

// Checks the character tables, the toolbox start, the launch on the UI thread and the log. Much of
// what is looked at is global, such as the started flags, the title bar height and LogLevel, so
// tests that change the level set it back to 1, and the initmxtools test has to run before any
// launch in the same process. Output is captured from stdout and, where order or origin matters,
// split into lines here; a last line without a newline still counts.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(StartupTables, CaseTables)
{
    EXPECT_EQ(UpperCaseTable[228], 196);
    EXPECT_EQ(UpperCaseTable[229], 229);
    EXPECT_EQ(LowerCaseTable[220], 252);
    EXPECT_EQ(LowerCaseTable[221], 221);
    for (int c = 0; c < 65; ++c) {
        EXPECT_EQ(UpperCaseTable[c], c);
        EXPECT_EQ(LowerCaseTable[c], c);
    }
    for (int c : { 215, 222, 223, 229, 230, 247, 248, 253, 254, 255 })
        EXPECT_EQ(UpperCaseTable[c], c) << c;
    // Exact inverses on the letter ranges, identity elsewhere.
    int letters = 0;
    for (int c = 0; c < 256; ++c) {
        // There and back: 228 goes up to 196, and 196 has to come down to 228. The next check does
        // the same from the other side.
        if (UpperCaseTable[c] != c) {
            ++letters;
            EXPECT_EQ(LowerCaseTable[UpperCaseTable[c]], c) << c;
        }
        if (LowerCaseTable[c] != c) {
            EXPECT_EQ(UpperCaseTable[LowerCaseTable[c]], c) << c;
        }
    }
    // 51 codes change. A surplus pair would pass the inverse checks but not this count.
    EXPECT_EQ(letters, 26 + 5 + 16 + 4);
}

TEST(StartupTables, HexTables)
{
    EXPECT_EQ(std::string(HexDigitTable.begin(), HexDigitTable.end()), "0123456789ABCDEF");
    EXPECT_EQ(HexValueTable[102], 15);
    EXPECT_EQ(HexValueTable[71], -1);
    EXPECT_EQ(HexValueTable[0], -1);
    std::set<int> digits;
    for (int c = 0; c < 256; ++c)
        if (HexValueTable[c] >= 0)
            digits.insert(c);
    // 22 is ten digits and six letters in both cases.
    EXPECT_EQ(digits.size(), 22u);
    for (int v = 0; v < 16; ++v) {
        EXPECT_EQ(HexValueTable[HexDigitTable[v]], v);
        EXPECT_EQ(HexValueTable[LowerCaseTable[HexDigitTable[v]]], v);
    }
}

TEST(Startup, InitmxtoolsLogsSeedsAndSetsStarted)
{
    ASSERT_FALSE(ToolboxStarted);
    const auto before = std::time(nullptr);
    testing::internal::CaptureStdout();
    initmxtools();
    const long drawn = random();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "initmxtools: Start.\ninitmxtools: End.\n");
    const auto after = std::time(nullptr);
    EXPECT_TRUE(ToolboxStarted);

    bool seededWithTime = false;
    // The seed is the time of the call, known only to lie between before and after. Each second in
    // that span is tried as a seed, and its first number is compared with the one drawn right
    // after initmxtools.
    for (auto t = before; t <= after; ++t) {
        srandom(static_cast<unsigned>(t & 0x7FFFFFFF));
        seededWithTime = seededWithTime || random() == drawn;
    }
    EXPECT_TRUE(seededWithTime);
}

struct LaunchCase {
    std::int64_t measured;
    std::int64_t expected;
    friend void PrintTo(const LaunchCase& c, std::ostream* out) { *out << "title bar " << c.measured; }
};

class LaunchSequence : public testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchSequence, RunsTheStepsInOrderAndStartsTheProgram)
{
    platform::RecordingBackend ui;
    platform::setBackend(&ui);
    std::atomic<bool> ran { false };
    // The start values differ from what is expected at the end, so a routine that never ran cannot
    // pass.
    std::atomic<std::int64_t> number { -1 };
    std::atomic<bool> onUi { true };

    testing::internal::CaptureStdout();
    ui.runOnUiWait([&] {
        t_LaunchSequence(
            [&] {
                number = t_ThreadNumber();
                onUi = platform::backend().onUiThread();
                t_Log("MainRoutine", "ran");
                ran = true;
            },
            GetParam().measured);
    });
    // The program runs on a thread of its own and may still be busy when the launch returns. ran
    // is set last, so once it is true the number, the thread check and the log line are there.
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    auto lines = linesOf(testing::internal::GetCapturedStdout());
    // This line comes from the other thread and may fall before or after the End line, so it is
    // taken out before the order is compared.
    std::erase(lines, "MainRoutine: ran");
    const std::vector<std::string> expected { "applicationDidFinishLaunching: Start.", "initmxtools: Start.",
                                              "initmxtools: End.", "Program: Start.",
                                              "applicationDidFinishLaunching: End." };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(TitleBarHeight, GetParam().expected);
    EXPECT_TRUE(ApplicationLaunched);
    EXPECT_TRUE(ToolboxStarted);
    EXPECT_EQ(number, 2);
    EXPECT_FALSE(onUi);
    platform::setBackend(nullptr);
}

// A negative height becomes 0: -22 gives 0, while 28 and 0 pass unchanged.
INSTANTIATE_TEST_SUITE_P(TitleBar, LaunchSequence,
                         testing::Values(LaunchCase { 28, 28 }, LaunchCase { 0, 0 }, LaunchCase { -22, 0 }));

TEST(Startup, LaunchIsSilentAtLogLevelZero)
{
    platform::RecordingBackend ui;
    platform::setBackend(&ui);
    std::atomic<bool> ran { false };
    LogLevel = 0;
    testing::internal::CaptureStdout();
    ui.runOnUiWait([&] { t_LaunchSequence([&] { ran = true; }, 22); });
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    LogLevel = 1;
    platform::setBackend(nullptr);
}

TEST(Log, FormatAndLevel)
{
    testing::internal::CaptureStdout();
    t_Log("t_Window", "Window does not exist.");
    LogLevel = 0;
    t_Log("hidden", "no");
    t_LogPiece("hidden piece", true);
    LogLevel = 2;
    t_Log("shown", "at level 2");
    LogLevel = 1;
    // Pieces collect until one comes with true, which ends the line; these three come out as one.
    t_LogPiece("t_QuitProgram: Quitting current thread");
    t_LogPiece(" with message in window #0");
    t_LogPiece(".", true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "t_Window: Window does not exist.\nshown: at level 2\n"
              "t_QuitProgram: Quitting current thread with message in window #0.\n");
}

TEST(Log, LinesStayWholeAcrossThreads)
{
    constexpr int threads = 8;
    constexpr int perThread = 300;
    testing::internal::CaptureStdout();
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                if (t % 2 == 0) {
                    t_Log("writer" + std::to_string(t), "line " + std::to_string(i) + " of many words");
                } else {
                    // A line from pieces, with other threads' lines arriving in between.
                    t_LogPiece("writer" + std::to_string(t) + ": line ");
                    // The yield invites other writers in between the pieces; a buffer shared by
                    // all threads would mix their lines here.
                    std::this_thread::yield();
                    t_LogPiece(std::to_string(i));
                    t_LogPiece(" of many words", true);
                }
            }
        });
    for (auto& writer : writers)
        writer.join();
    const auto lines = linesOf(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    // Order is fixed within a thread and open between threads, so each writer has its own counter
    // for the next expected line.
    std::vector<int> next(threads, 0);
    for (const auto& line : lines) {
        const auto colon = line.find(": line ");
        ASSERT_NE(colon, std::string::npos) << line;
        const int t = std::stoi(line.substr(6, colon - 6));
        EXPECT_EQ(line, "writer" + std::to_string(t) + ": line " + std::to_string(next[t]++) + " of many words");
    }
}

} // namespace
