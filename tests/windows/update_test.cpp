// The automatic update loop and t_WindowUpdate, against the recording backend's display counters.
#include "windows_fixture.h"

#include "toolbox/windows/update.h"

#include "toolbox/runtime/threads.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace windowstest;
using Clock = std::chrono::steady_clock;

namespace {

void openSmallWindow(std::uint8_t n, bool autoUpdate)
{
    t_InitWindow(n, 8, autoUpdate, 64, 64, 0, 0, emptyFont(), true);
}

void setField(std::uint8_t n, void (*change)(t_Window&))
{
    ScreenLock lock(screenMutex());
    change(WindowTable[n]);
}

void waitForLoop()
{
    for (int i = 0; i < 500 && !AutoUpdateRunning; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(AutoUpdateRunning);
}

struct Counted {
    int requests;
    double milliseconds;
};

// Display requests for view n during about `ms` milliseconds of wall time.
Counted countRequests(platform::RecordingBackend& ui, std::uint8_t n, int ms)
{
    const auto start = Clock::now();
    const int before = ui.window(n).displayRequests;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const int after = ui.window(n).displayRequests;
    return { after - before, std::chrono::duration<double, std::milli>(Clock::now() - start).count() };
}

// The kernel's names of this process's threads.
std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

} // namespace

TEST_F(WindowsTest, ProgramThreadAndLoopNameThemselves)
{
    std::atomic<bool> done { false };
    std::string programName;
    startprocess(
        [&] {
            openSmallWindow(0, true); // the first window starts the memory on the program thread
            programName = platform::threadName();
            done = true;
        },
        0);
    for (int i = 0; i < 2000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(done);
    EXPECT_EQ(programName, "Main Program");
    waitForLoop();
    const auto names = threadNames();
    // The kernel keeps 15 bytes of "t_WindowAutoUpdate".
    EXPECT_NE(std::find(names.begin(), names.end(), "t_WindowAutoUpd"), names.end());
}

TEST_F(WindowsTest, LoopRefreshesAutoUpdateWindowsAtTheirRate)
{
    openSmallWindow(2, true);
    openSmallWindow(3, false);
    waitForLoop();
    const Counted auto2 = countRequests(*m_ui, 2, 400);
    // At most one request per 33 ms (plus the edges of the span), and clearly more than none.
    EXPECT_LE(auto2.requests, auto2.milliseconds / 33 + 2);
    EXPECT_GE(auto2.requests, 4);
    EXPECT_EQ(m_ui->window(3).displayRequests, 0);
}

TEST_F(WindowsTest, LoopTreatsANonPositiveRateAsTheDefault)
{
    openSmallWindow(2, true);
    waitForLoop();
    for (const std::int64_t rate : { 0, -5 }) {
        {
            ScreenLock lock(screenMutex());
            WindowTable[2].RefreshRate = rate;
        }
        const Counted counted = countRequests(*m_ui, 2, 300);
        EXPECT_LE(counted.requests, counted.milliseconds / 33 + 2) << rate;
        EXPECT_GE(counted.requests, 3) << rate;
    }
    // A fast rate is honoured as well.
    setField(2, [](t_Window& w) { w.RefreshRate = 200; });
    const Counted fast = countRequests(*m_ui, 2, 300);
    EXPECT_LE(fast.requests, fast.milliseconds / 5 + 2);
    EXPECT_GT(fast.requests, 300 / 33 + 2);
}

TEST_F(WindowsTest, LoopWaitsWhileTheViewBuildsItsImage)
{
    openSmallWindow(0, true);
    waitForLoop();
    setField(0, [](t_Window& w) { w.VerticalBlank = false; });
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a request already under way lands
    EXPECT_EQ(countRequests(*m_ui, 0, 200).requests, 0);
    setField(0, [](t_Window& w) { w.VerticalBlank = true; });
    EXPECT_GE(countRequests(*m_ui, 0, 200).requests, 2);
}

TEST_F(WindowsTest, LoopReportsAMissingViewOnEveryPass)
{
    openSmallWindow(0, false);
    waitForLoop();
    auto* partial = new platform::RecordingBackend;
    platform::setBackend(partial);
    setField(5, [](t_Window& w) {
        w.Initialized = true;
        w.AutoUpdate = true;
    });
    LogCapture log;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto lines = log.lines("t_WindowAutoUpdateProcess: Window #5 view is nil, resource undefined.");
    EXPECT_GE(lines.size(), 10u);
    EXPECT_EQ(entry(5).UpdateStarted, 0);
}

TEST_F(WindowsTest, OneLoopForAllWindows)
{
    LogCapture log;
    for (std::uint8_t n = 0; n < 4; ++n)
        openSmallWindow(n, true);
    waitForLoop();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(log.lines("t_WindowAutoUpdateProcess: Start.").size(), 1u);
    for (std::uint8_t n = 0; n < 4; ++n)
        EXPECT_GE(m_ui->window(n).displayRequests, 1) << int(n);
}

TEST_F(WindowsTest, WindowUpdateDisplaysAtOnceOrDeferred)
{
    {
        LogCapture log;
        t_WindowUpdate(0, false);
        t_WindowUpdate(9, false);
        EXPECT_TRUE(log.lines().empty()); // before the memory exists: nothing at all
    }
    openSmallWindow(1, false);
    t_WindowUpdate(1, false);
    EXPECT_EQ(m_ui->window(1).displayNowRequests, 1);
    t_WindowUpdate(1, true);
    EXPECT_EQ(m_ui->window(1).displayRequests, 1);
    EXPECT_EQ(m_ui->window(1).displayNowRequests, 1);

    auto* partial = new platform::RecordingBackend;
    platform::setBackend(partial);
    LogCapture log;
    t_WindowUpdate(8, false);
    t_WindowUpdate(1, false);
    EXPECT_EQ(log.lines("t_WindowUpdate"), (std::vector<std::string> {
                                               "t_WindowUpdate: Window is not a graphic window.",
                                               "t_WindowUpdate: Window #1 view is nil, resource undefined.",
                                           }));
}
