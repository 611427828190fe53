// The program thread, background handlers, thread numbers, UI-thread calls and the thread exit.
#include "toolbox/runtime/threads.h"

#include "platform/recording/recording_backend.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <set>
#include <thread>

namespace {

// Tests the toolbox's threads against a recording UI backend: program threads, background
// handlers, calls handed to the UI thread, and the thread exit. The toolbox reaches the UI thread
// through one global backend, so the fixture installs its own before each test body and clears it
// afterwards. Work on other threads reports through atomics or under a mutex, and the test thread
// polls these with waitUntil before it checks them. The final test needs the opposite state, no
// backend at all, and so stands outside the fixture.
class Threads : public testing::Test {
protected:
    void SetUp() override { platform::setBackend(&m_ui); }
    // Runs before the fixture's members are destroyed, so the global pointer never outlives m_ui.
    void TearDown() override { platform::setBackend(nullptr); }
    platform::RecordingBackend m_ui;
};

TEST_F(Threads, TwoQuickStartsEachRunTheirOwnRoutineOnce)
{
    // Once from a plain thread (the start waits for the UI thread) and once from the UI thread itself.
    for (bool fromUi : { false, true }) {
        // Counters rather than flags: a routine run twice shows as 2, one lost to the other start
        // as 0.
        std::atomic<int> first { 0 };
        std::atomic<int> second { 0 };
        auto startBoth = [&] {
            startprocess([&] { ++first; }, 1 << 20);
            startprocess([&] { ++second; }, 1 << 20);
        };
        if (fromUi)
            m_ui.runOnUiWait(startBoth);
        else
            startBoth();
        ASSERT_TRUE(waitUntil([&] { return first == 1 && second == 1; })) << fromUi;
        // waitUntil stops as soon as both counters are 1; the pause gives a surplus second run
        // time to show before the counts are read again.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 1);
        // Polled, because the flag may clear a moment after the routines have run.
        EXPECT_TRUE(waitUntil([] { return !StartPending.load(); }));
    }
}

TEST_F(Threads, StartsFromManyThreadsAtOnceLoseNoRoutine)
{
    constexpr int starters = 6;
    // One bit for each starter, so a failure shows which routine was lost: all six give 63, and
    // without number 2 it is 59.
    std::atomic<int> ranMask { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < starters; ++i)
        threads.emplace_back([i, &ranMask] { startprocess([i, &ranMask] { ranMask |= 1 << i; }, 0); });
    // The joins only prove that each startprocess call has returned; the routines may still be
    // running, hence the wait below.
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(waitUntil([&] { return ranMask == (1 << starters) - 1; })) << ranMask;
}

TEST_F(Threads, ProgramThreadGetsTheRequestedStack)
{
    std::atomic<std::size_t> stack { 0 };
    std::atomic<bool> done { false };
    startprocess(
        [&] {
            pthread_attr_t attributes;
            std::size_t size = 0;
            // Asks for the stack the running thread really has. If the call fails, size stays 0
            // and the comparison below fails.
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getstacksize(&attributes, &size);
                pthread_attr_destroy(&attributes);
            }
            stack = size;
            // Set after stack, so a test thread that sees done also sees the final size.
            done = true;
        },
        std::int64_t { 1 } << 30);
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    EXPECT_GE(stack, std::size_t { 1 } << 30);
    EXPECT_EQ(ProgramStackSize, std::int64_t { 1 } << 30);
}

TEST_F(Threads, AStackThatCannotBeHadFallsBackToASmallerOneWithALogLine)
{
    // No address space holds a stack of 2^62 bytes (nor does one under ulimit -v hold 1 GiB).
    std::atomic<std::size_t> stack { 0 };
    testing::internal::CaptureStdout();
    startprocess(
        [&] {
            pthread_attr_t attributes;
            std::size_t size = 0;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getstacksize(&attributes, &size);
                pthread_attr_destroy(&attributes);
            }
            // The size doubles as the signal that the routine ran, since a real stack is larger
            // than 0.
            stack = size;
        },
        std::int64_t { 1 } << 62);
    // The capture ends right after the start, so the log line must be printed before startprocess
    // returns.
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(waitUntil([&] { return stack.load() > 0; }));
    // rfind with position 0 matches only at the very start of the log. The size printed is 2^62 >>
    // 20 = 4398046511104 MiB.
    EXPECT_EQ(log.rfind("startprocess: No stack of " + std::to_string((std::int64_t { 1 } << 62) >> 20)
                            + " MiB could be reserved; the thread runs on ",
                        0),
              0u)
        << log;
    EXPECT_LT(stack.load(), std::size_t { 1 } << 62);
    EXPECT_FALSE(StartPending);
    // The next start does not wait for anything.
    std::atomic<bool> ran { false };
    startprocess([&] { ran = true; }, 0);
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
}

TEST_F(Threads, ThreadNumbers)
{
    EXPECT_EQ(t_ThreadNumber(), 0); // the test's own thread was not started by the toolbox
    // -1 marks "not run yet", as no number expected here is negative.
    std::atomic<std::int64_t> ui { -1 };
    m_ui.runOnUiWait([&] { ui = t_ThreadNumber(); });
    EXPECT_EQ(ui, 1);

    std::atomic<std::int64_t> program { -1 };
    startprocess([&] { program = t_ThreadNumber(); }, 0);
    ASSERT_TRUE(waitUntil([&] { return program != -1; }));
    // The numbers depend on the order of this test: the UI thread has 1, the program thread
    // started next gets 2, and the four handlers share out 3 to 6.
    EXPECT_EQ(program, 2);

    std::mutex mutex;
    // A set, because the handlers may report in any order. Two handlers with the same number would
    // leave it short of four and let the wait run out.
    std::set<std::int64_t> handlers;
    for (int i = 0; i < 4; ++i)
        t_CallAsync([&] {
            std::lock_guard lock(mutex);
            handlers.insert(t_ThreadNumber());
        });
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return handlers.size() == 4;
    }));
    EXPECT_EQ(handlers, (std::set<std::int64_t> { 3, 4, 5, 6 }));
}

TEST(ThreadNumberFrom, ReadsTheNumberBetweenTheMarks)
{
    struct Case { std::string description; std::int64_t expected; };
    // Digits are read up to the first other character, so 4x2 gives 4, and blanks after the sign
    // are skipped. A missing mark, digit or comma gives 0. The last number is 2^64 + 1, which
    // wraps to 1.
    const Case cases[] = {
        { "<NSThread: 0x600>{number = 1, name = main}", 1 },
        { "<NSThread: 0x600>{number = 12, name = (null)}", 12 },
        { "{number =   7,}", 7 },
        { "{number = -3, x}", -3 },
        { "{number = -  3, x}", -3 },
        { "{number = 4x2, x}", 4 },
        { "{number = x, y}", 0 },
        { "{number = , y}", 0 },
        { "{number = 5}", 0 },            // no comma after the number
        { "{num = 5, x}", 0 },
        { "", 0 },
        { "a, {number = 9, b}", 9 },      // the comma must come after the mark
        { "{number = 18446744073709551617, x}", 1 }, // wraps instead of overflowing
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_ThreadNumberFrom(c.description), c.expected) << c.description;
}

TEST_F(Threads, CallAsyncReturnsAtOnce)
{
    std::atomic<bool> release { false };
    std::atomic<bool> finished { false };
    // The handler cannot end before release is set below, so a call that waited for it would hang
    // here.
    t_CallAsync([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
    });
    EXPECT_FALSE(finished);
    release = true;
    // Also keeps the locals alive until the handler has made its last use of them.
    EXPECT_TRUE(waitUntil([&] { return finished.load(); }));
}

TEST_F(Threads, WaitingCallRunsOnTheUiThreadBeforeReturning)
{
    bool ranOnUi = false;
    int value = 0;
    std::thread worker([&] {
        t_MainWait([&] {
            ranOnUi = platform::backend().onUiThread();
            // Widens the gap: if t_MainWait returned early, the worker could end while value is
            // still 0.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            value = 42;
        });
    });
    worker.join();
    EXPECT_TRUE(ranOnUi);
    EXPECT_EQ(value, 42);

    // On the UI thread it runs directly, so a nested call cannot deadlock.
    int nested = 0;
    // 0 would mean the nested call never ran, -1 that it ran on another thread.
    m_ui.runOnUiWait([&] { t_MainWait([&] { nested = platform::backend().onUiThread() ? 1 : -1; }); });
    EXPECT_EQ(nested, 1);

    EXPECT_EQ(t_MainResult([] { return std::string(platform::backend().onUiThread() ? "ui" : "other"); }), "ui");
}

TEST_F(Threads, FireAndForgetReturnsBeforeTheWorkRuns)
{
    std::atomic<bool> release { false };
    std::atomic<bool> ran { false };
    std::atomic<bool> ranOnUi { false };
    t_MainAsync([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Stored before ran, so it is final once the wait below sees ran.
        ranOnUi = platform::backend().onUiThread();
        ran = true;
    });
    EXPECT_FALSE(ran);
    release = true;
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    EXPECT_TRUE(ranOnUi);
}

// Its destructor reports that the scope holding it was left, which shows that the thread exit
// unwinds the stack.
struct Unwound {
    std::atomic<bool>& flag;
    ~Unwound() { flag = true; }
};

TEST_F(Threads, ExitThreadEndsProgramAndHandlerThreadsOnly)
{
    std::atomic<int> before { 0 };
    std::atomic<int> after { 0 };
    std::atomic<bool> programUnwound { false };
    std::atomic<bool> handlerUnwound { false };
    // Builds the same routine for both kinds of thread, each with its own flag but with shared
    // counters, hence the expected totals of 2 and 0.
    auto quitting = [&](std::atomic<bool>& unwound) {
        return [&] {
            Unwound guard { unwound };
            ++before;
            t_ExitThread();
            ++after;
        };
    };
    startprocess(quitting(programUnwound), 0);
    t_CallAsync(quitting(handlerUnwound));
    // Waits for the flags, not the counters: the guard is destroyed last, so a routine that went
    // on past t_ExitThread would already have raised after.
    ASSERT_TRUE(waitUntil([&] { return programUnwound && handlerUnwound; }));
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 0);
    // The process and the UI thread go on.
    int alive = 0;
    t_MainWait([&] { alive = 1; });
    EXPECT_EQ(alive, 1);
}

} // namespace

// A program that asks for the UI thread before it installed a backend stops at once, saying why.
TEST(NoBackend, TheFirstCallThatNeedsOneEndsTheProcessWithAMessage)
{
    ASSERT_FALSE(platform::hasBackend());
    // EXPECT_DEATH makes the call in a child process and matches the text against its standard
    // error, so the test program itself survives.
    EXPECT_DEATH(t_ThreadNumber(), "no backend installed");
}
