// t_QuitProgram on a real program thread: the message in the window, the log line, and the thread
// ending there.
#include "text_fixture.h"

#include "toolbox/runtime/threads.h"
#include "toolbox/text/area.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"
#include "toolbox/text/quit.h"

#include <atomic>
#include <chrono>
#include <future>

using namespace texttest;

namespace {

// Runs `body` on a program thread and waits until that thread has left the routine.
// Answers whether the routine went on after t_QuitProgram.
bool runProgramThread(std::function<void()> body)
{
    struct Ended {
        std::promise<void>& done;
        ~Ended() { done.set_value(); }
    };
    std::promise<void> done;
    auto ended = done.get_future();
    std::atomic<bool> returned { false };
    startprocess(
        [&] {
            Ended signal { done };
            body();
            returned = true;
        },
        1 << 20);
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return returned;
}

} // namespace

TEST(Quit, PrintsTheEndMessageAtTheBottomAndEndsTheThread)
{
    openWindow(0, 20, 5);
    t_Area(0, 3, 2, 10, 3);
    t_Color(0, 12);
    t_Inverse(0);
    t_DisplayMode(0, 99);
    const int displaysBefore = backend().window(0).displayNowRequests;

    testing::internal::CaptureStdout();
    const bool returned = runProgramThread([] { t_QuitProgram(0); });
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(returned);
    EXPECT_NE(log.find("t_QuitProgram: Quitting current thread with message in window #0.\n"), std::string::npos)
        << log;
    EXPECT_EQ(row(0, 5), "(Programm Ende)     ");
    EXPECT_EQ(cellColour(0, 1, 5), 0x10);
    EXPECT_EQ(cellPixels(0, 1, 5), expectedCell24('(', 0x10));
    const t_Window w = entry(0);
    EXPECT_EQ(w.TextFirstColumn, 1);
    EXPECT_EQ(w.TextLastLine, 5);
    EXPECT_EQ(w.TextDisplayMode, 0);
    EXPECT_FALSE(w.TextInverse);
    EXPECT_EQ(w.TextHpos, 16);
    EXPECT_EQ(w.TextVpos, 5);
    EXPECT_GT(backend().window(0).displayNowRequests, displaysBefore);
}

TEST(Quit, WithoutTheWindowOnlyLogsAndEndsTheThread)
{
    auto* onlyWindowZero = new platform::RecordingBackend; // outlives the test, as the fixture's does
    onlyWindowZero->addWindow(0);
    platform::setBackend(onlyWindowZero);
    t_InitWindow(0, 24, false, 20 * kFW, 5 * kFH, 0, 0, testFont(), true);

    testing::internal::CaptureStdout();
    const bool returned = runProgramThread([] { t_QuitProgram(5); });
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(returned);
    // The update loop may log its start meanwhile; the quit line itself is one line.
    EXPECT_NE(log.find("t_QuitProgram: Quitting current thread.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("with message"), std::string::npos) << log;
    EXPECT_EQ(row(0, 5), std::string(20, ' '));
}

TEST(Quit, LogsItsFirstPieceBeforeTheLinesOfItsSteps)
{
    // Window 8 exists but is not a graphic window: every step logs its refusal, after the first piece.
    auto* withPasteboard = new platform::RecordingBackend; // outlives the test, as the fixture's does
    withPasteboard->addWindow(0);
    withPasteboard->addWindow(8);
    platform::setBackend(withPasteboard);
    t_InitWindow(0, 24, false, 20 * kFW, 5 * kFH, 0, 0, testFont(), true);

    testing::internal::CaptureStdout();
    const bool returned = runProgramThread([] { t_QuitProgram(8); });
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(returned);
    const auto first = log.find("t_QuitProgram: Quitting current thread");
    const auto refusal = log.find(": Window is not a graphic window.");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(refusal, std::string::npos) << log;
    EXPECT_LT(first, refusal) << log;
    // Logged pieces are printed back to back with the lines between them.
    EXPECT_NE(log.find("t_QuitProgram: Quitting current threadt_FullArea: Window is not a graphic window.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\n with message in window #8.\n"), std::string::npos) << log;
}
