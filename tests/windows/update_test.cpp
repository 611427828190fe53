// The automatic update loop and t_WindowUpdate, against the recording backend's display requests.
#include "windows_fixture.h"

#include "toolbox/windows/update.h"

#include "toolbox/events/events.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/windows/changes.h"
#include "toolbox/render/image.h"
#include "toolbox/windows/placement.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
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

template <typename Condition>
bool waitUntil(Condition condition)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void setRate(std::uint8_t n, std::int64_t rate)
{
    ScreenLock lock(screenMutex());
    WindowTable[n].RefreshRate = rate;
}

// Changes the whole of window n about once a millisecond until destroyed, as a long print does.
class ChangingWindow {
public:
    explicit ChangingWindow(std::uint8_t n)
        : m_thread([this, n] {
            while (!m_stop) {
                t_ClearWindowMemory(n);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    {
    }
    ~ChangingWindow()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// Milliseconds between the display requests of view n so far.
std::vector<double> displayGaps(platform::RecordingBackend& ui, std::uint8_t n, std::size_t from = 0)
{
    const std::vector<double> times = ui.window(n).displayTimes;
    std::vector<double> gaps;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < times.size(); ++i)
        gaps.push_back((times[i] - times[i - 1]) * 1000.0);
    return gaps;
}

std::vector<double> gapsWhileChanging(platform::RecordingBackend& ui, std::uint8_t n, int ms)
{
    const std::size_t from = ui.window(n).displayTimes.size() + 1; // the first gap may be from before
    {
        ChangingWindow changing(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    return displayGaps(ui, n, from);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The gaps between the requests of a window that kept changing: about `interval` ms each, and below
// `longest` ms in the middle. Each gap is taken on the UI thread, which a busy machine may hold up, so
// a gap may come out short when the one before it came late; over the whole run the requests still
// come no more often than the rate allows.
void expectGaps(std::vector<double> gaps, double interval, double longest)
{
    ASSERT_GE(gaps.size(), 5u);
    const double middle = median(gaps);
    EXPECT_GE(middle, interval - 1); // its clock is truncated to whole milliseconds
    EXPECT_LT(middle, longest);
    double total = 0;
    for (const double gap : gaps)
        total += gap;
    EXPECT_GE(total / static_cast<double>(gaps.size()), interval - 1);
}

// Until view n has been shown what changed so far: no request for twice its interval.
void waitForQuiet(platform::RecordingBackend& ui, std::uint8_t n)
{
    int seen = -1;
    while (seen != ui.window(n).displayRequests) {
        seen = ui.window(n).displayRequests;
        std::this_thread::sleep_for(std::chrono::milliseconds(70));
    }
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

TEST_F(WindowsTest, AChangingWindowIsShownAtItsRateAndAQuietOneNotAtAll)
{
    openSmallWindow(2, true);
    openSmallWindow(3, false);
    openSmallWindow(4, true);
    waitForLoop();
    waitForQuiet(*m_ui, 4);
    const int quietBefore = m_ui->window(4).displayRequests;
    {
        ChangingWindow changing(2);
        ChangingWindow changingWithoutAutoUpdate(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    // A loop at half the rate has gaps of 66 ms; 55 leaves room for a sanitizer build under load.
    expectGaps(displayGaps(*m_ui, 2), 33, 55);
    EXPECT_EQ(m_ui->window(3).displayRequests, 0);
    // Nothing changed in window 4, so nothing was shown.
    EXPECT_EQ(m_ui->window(4).displayRequests, quietBefore);
}

TEST_F(WindowsTest, LoopTreatsANonPositiveRateAsTheDefault)
{
    openSmallWindow(2, true);
    waitForLoop();
    for (const std::int64_t rate : { 0, -5 }) {
        setRate(2, rate);
        SCOPED_TRACE(rate);
        expectGaps(gapsWhileChanging(*m_ui, 2, 400), 33, 55);
    }
    // A fast rate is honoured as well.
    setRate(2, 200);
    expectGaps(gapsWhileChanging(*m_ui, 2, 400), 5, 20);
}

TEST_F(WindowsTest, ChangesWaitingForTheViewAreShownTogetherAsOneRectangle)
{
    openSmallWindow(0, true);
    waitForLoop();
    waitForQuiet(*m_ui, 0);
    setField(0, [](t_Window& w) { w.VerticalBlank = false; });
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a request already under way lands
    const int before = m_ui->window(0).displayRequests;
    noteWindowChange(0, 8, 4, 2, 2);
    noteWindowChange(0, 20, 30, 4, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_ui->window(0).displayRequests, before); // held while the view builds its image
    setField(0, [](t_Window& w) { w.VerticalBlank = true; });
    ASSERT_TRUE(waitUntil([&] { return m_ui->window(0).displayRequests > before; }));
    EXPECT_EQ(m_ui->window(0).lastDisplayRect, (platform::ImageRect { 8, 4, 16, 31 }));
    // A rectangle reaching outside the window is cut to it.
    waitForQuiet(*m_ui, 0);
    const int shown = m_ui->window(0).displayRequests;
    noteWindowChange(0, 60, -3, 10, 10);
    ASSERT_TRUE(waitUntil([&] { return m_ui->window(0).displayRequests > shown; }));
    EXPECT_EQ(m_ui->window(0).lastDisplayRect, (platform::ImageRect { 60, 0, 4, 7 }));
}

// A window coming up paints its view whole from the memory as it is; a change the loop was about to
// show by then is in that paint and is not shown a second time (a whole window to the display twice).
TEST_F(WindowsTest, AChangeThatAWholePaintShowedFirstIsNotShownAgain)
{
    openSmallWindow(0, true);
    t_WindowFront(0);
    waitForLoop();
    waitForQuiet(*m_ui, 0);
    const int before = m_ui->window(0).displayRequests;
    std::atomic<bool> release { false };
    std::atomic<bool> painted { false };
    // The UI thread is busy showing the window while the loop comes to the change.
    m_ui->runOnUiAsync([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        platform::Image image;
        platform::Rect drawingRect;
        painted = t_ViewImage(0, image, platform::ImageRect { 0, 0, 64, 64 }, drawingRect, 64, 64);
    });
    t_ClearWindowMemory(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the loop waits for the UI thread now
    release = true;
    ASSERT_TRUE(waitUntil([&] { return painted.load(); }));
    waitForQuiet(*m_ui, 0);
    EXPECT_EQ(m_ui->window(0).displayRequests, before);

    // A change after the paint is still shown.
    noteWindowChange(0, 1, 2, 3, 4);
    ASSERT_TRUE(waitUntil([&] { return m_ui->window(0).displayRequests > before; }));
    EXPECT_EQ(m_ui->window(0).lastDisplayRect, (platform::ImageRect { 1, 2, 3, 4 }));
}

// The loop hands a new window's first change over before its view has painted anything; the first
// paint then shows it whole. A change written just after that paint is shown as soon as its writer
// settles, not a rate interval after the hand-over that showed nothing; the rate holds from then on.
TEST_F(WindowsTest, TheFirstPaintDoesNotHoldBackTheNextChangeForTheRate)
{
    using namespace std::chrono_literals;
    openSmallWindow(0, true);
    setRate(0, 1); // one change a second
    t_WindowFront(0);
    waitForLoop();
    ASSERT_TRUE(waitUntil([&] { return m_ui->window(0).displayRequests >= 1; })) << "the window's clearing";
    const int before = m_ui->window(0).displayRequests;
    platform::Image image;
    platform::Rect drawingRect;
    ASSERT_TRUE(t_ViewImage(0, image, platform::ImageRect { 0, 0, 64, 64 }, drawingRect, 64, 64));

    noteWindowChange(0, 1, 2, 3, 4);
    const auto written = Clock::now();
    showSettledChanges(); // its writer goes to wait for input
    ASSERT_TRUE(waitUntil([&] { return m_ui->window(0).displayRequests > before; }));
    EXPECT_LT(Clock::now() - written, 500ms);
    EXPECT_EQ(m_ui->window(0).lastDisplayRect, (platform::ImageRect { 1, 2, 3, 4 }));

    noteWindowChange(0, 5, 6, 7, 8);
    showSettledChanges();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(m_ui->window(0).displayRequests, before + 1) << "the rate holds after the first paint";
}

// The ids of this process's threads now.
std::set<std::string> threadIds()
{
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(task.path().filename().string());
    return ids;
}

// How often each thread of this process that is not among `old` went to sleep so far: those the
// test started (the loop, the writers), not the test's own, the backend's UI thread, or a
// sanitizer's. `asleep` is cleared when one of them is not asleep now.
std::map<std::string, long long> sleepsOfThreadsSince(const std::set<std::string>& old, bool& asleep)
{
    std::map<std::string, long long> counts;
    for (const std::string& id : threadIds()) {
        if (old.count(id) != 0)
            continue;
        const std::string task = "/proc/self/task/" + id;
        std::ifstream stat(task + "/stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t end = line.rfind(')'); // the name in parentheses may hold anything
        if (end == std::string::npos || end + 2 >= line.size())
            continue; // ended meanwhile
        asleep = asleep && line[end + 2] == 'S';
        std::ifstream status(task + "/status");
        for (std::string field; std::getline(status, field);)
            if (field.rfind("voluntary_ctxt_switches:", 0) == 0)
                counts[id] = std::stoll(field.substr(field.find(':') + 1));
    }
    return counts;
}

// The same, taken once all of them sleep: a thread still on its way back to sleep from what it did
// last (a busy machine may hold it up for long) is waited for rather than taken as woken later.
std::map<std::string, long long> sleepsOnceAsleep(const std::set<std::string>& old)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        bool asleep = true;
        const auto counts = sleepsOfThreadsSince(old, asleep);
        bool stillAsleep = true;
        if ((asleep && sleepsOfThreadsSince(old, stillAsleep) == counts && stillAsleep) || Clock::now() > deadline)
            return counts;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A writer that settles (goes to wait for input) hands its due change to the UI thread itself: the
// loop sleeps through it. A change whose writer does not settle is shown by the loop, once the
// writer had 2 ms to finish it.
TEST_F(WindowsTest, ASettledChangeIsShownByItsWriterAndAnUnsettledOneByTheLoop)
{
    const std::set<std::string> old = threadIds();
    openSmallWindow(0, true);
    waitForLoop();
    waitForQuiet(*m_ui, 0);
    // A writer held up for 2 ms between its change and its wait leaves the change to the loop's
    // timer, which wakes the loop: tried again until the writer was quick, as a key's echo is.
    bool quick = false;
    for (int attempt = 0; attempt < 50 && !quick; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40)); // the rate allows a showing
        const int before = m_ui->window(0).displayRequests;
        const auto first = Clock::now();
        noteWindowChange(0, 1, 1, 2, 2);
        noteWindowChange(0, 5, 6, 1, 1);
        noteOutputSettled();
        quick = Clock::now() - first < std::chrono::milliseconds(1);
        if (!quick) {
            // The loop may have shown the first part before the second came, in a trip of its own:
            // the next attempt starts once all of it has been shown.
            ASSERT_TRUE(waitUntil([] { return !windowChanged(0); }));
            t_MainWait([] {});
            continue;
        }
        t_MainWait([] {}); // what the writer queued for the UI thread has run
        EXPECT_EQ(m_ui->window(0).displayRequests, before + 1);
        EXPECT_EQ(m_ui->window(0).lastDisplayRect, (platform::ImageRect { 1, 1, 5, 6 }));
        const auto sleeps = sleepsOnceAsleep(old);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(sleepsOnceAsleep(old), sleeps); // the loop was not woken, not even by its timer
        EXPECT_EQ(m_ui->window(0).displayRequests, before + 1);
    }
    EXPECT_TRUE(quick);

    const int before = m_ui->window(0).displayRequests;
    const auto start = Clock::now();
    noteWindowChange(0, 3, 3, 1, 1);
    ASSERT_TRUE(waitUntil([&] { return m_ui->window(0).displayRequests > before; }));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2));
    EXPECT_EQ(m_ui->window(0).lastDisplayRect, (platform::ImageRect { 3, 3, 1, 1 }));
    noteOutputSettled();
}

// While every toolbox thread waits for input nothing wakes: neither the waiting thread (its wait
// has no timeout) nor the loop (it looks for unnoted writes only after a toolbox thread ran).
TEST_F(WindowsTest, NothingWakesWhileTheToolboxThreadsWaitForInput)
{
    const std::set<std::string> old = threadIds();
    openSmallWindow(0, true);
    waitForLoop();
    std::atomic<bool> woken { false };
    t_CallAsync([&] {
        noteWindowChange(0, 0, 0, 4, 4); // a change before the wait, as an echo is
        t_WaitForEvents([] { return KeyEventPending.load(); });
        t_TakeKeyEvent();
        woken = true;
    });
    // One look follows the writer's going to wait, within a second. A busy machine may put it off
    // into the first span watched: a span in which a thread woke is watched again, twice at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    bool quiet = false;
    for (int span = 0; span < 3 && !quiet; ++span) {
        const auto sleeps = sleepsOnceAsleep(old);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        quiet = sleepsOnceAsleep(old) == sleeps;
    }
    EXPECT_TRUE(quiet) << "a thread woke in each of three spans of 2.5 s";
    EXPECT_FALSE(woken);
    t_Event key;
    key.Kind = 1;
    key.Value = 'a';
    KeyEventQueue.append(key);
    EXPECT_TRUE(waitUntil([&] { return woken.load(); }));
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
        w.BitDepth = 8;
        w.Width = 64;
        w.Height = 64;
    });
    LogCapture log;
    noteWindowChange(5);
    // Looked at again a millisecond after each report, for as long as the view is missing.
    EXPECT_TRUE(waitUntil([&] {
        return log.linesSoFar("t_WindowAutoUpdateProcess: Window #5 view is nil, resource undefined.").size() >= 10;
    }));
    // A pass takes the window as shown while its trip is under way and gives that back when the
    // trip finds no view: read between two trips, it was never shown.
    std::int64_t started = -1;
    ASSERT_TRUE(waitUntil([&] {
        ScreenLock lock(screenMutex());
        if (pendingChange(5).handedOver)
            return false;
        started = WindowTable[5].UpdateStarted;
        return true;
    }));
    EXPECT_EQ(started, 0);
}

TEST_F(WindowsTest, WindowsInitialisedWhileTheLoopRunsJoinIt)
{
    LogCapture log;
    openSmallWindow(0, true);
    waitForLoop();
    for (std::uint8_t n = 1; n < 4; ++n)
        openSmallWindow(n, true);
    for (std::uint8_t n = 0; n < 4; ++n)
        EXPECT_TRUE(waitUntil([&] { return m_ui->window(n).displayRequests >= 1; })) << int(n);
    // And keep being shown as they change.
    const int before = m_ui->window(3).displayRequests;
    noteWindowChange(3);
    EXPECT_TRUE(waitUntil([&] { return m_ui->window(3).displayRequests > before; }));
    EXPECT_EQ(log.lines("t_WindowAutoUpdateProcess: Start.").size(), 1u);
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

// A window set up without automatic updates keeps its change unshown; set up again with them, it
// joins the loop at once, also while another window idles, and is shown at its rate.
TEST_F(WindowsTest, AWindowWhoseAutoUpdateTurnsOnIsShownAtItsRate)
{
    openSmallWindow(0, true);
    waitForLoop();
    waitForQuiet(*m_ui, 0);
    for (const std::uint8_t n : { std::uint8_t { 2 }, std::uint8_t { 0 } }) {
        SCOPED_TRACE(int(n));
        openSmallWindow(n, false);
        waitForQuiet(*m_ui, n);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the loop is asleep again
        const int before = m_ui->window(n).displayRequests;
        openSmallWindow(n, true);
        expectGaps(gapsWhileChanging(*m_ui, n, 300), 33, 55);
        EXPECT_GT(m_ui->window(n).displayRequests, before + 5);
    }
}

// While keys come at a quick typist's pace, the trips of their echoes to the UI thread look for bytes
// written without a note every 0.6 to 0.9 s (a look of a large window costs a tenth of a
// millisecond), not at every other key; what a look finds is still shown.
TEST_F(WindowsTest, TypingLooksForUnnotedWritesEveryFewKeys)
{
    openSmallWindow(0, true);
    waitForLoop();
    waitForQuiet(*m_ui, 0);
    std::atomic<bool> stop { false };
    std::atomic<bool> ended { false };
    std::atomic<int> echoes { 0 };
    t_CallAsync([&] {
        for (std::uint8_t value = 1;; ++value) {
            t_WaitForEvents([] { return KeyEventPending.load(); });
            t_TakeKeyEvent();
            if (stop) {
                ended = true; // its last use of the key queue comes before the test ends
                return;
            }
            {
                ScreenLock lock(screenMutex());
                std::uint8_t* block = VideoMemory.data() + WindowTable[0].MemoryStart;
                block[64 * 1] = value;  // the echo, noted below
                block[64 * 50] = value; // and a byte past the toolbox's operations
            }
            noteWindowChange(0, 0, 1, 64, 1);
            ++echoes;
        }
    });
    const std::size_t from = m_ui->window(0).displayRects.size();
    t_Event key;
    key.Kind = 1;
    key.Value = 'a';
    for (int k = 0; k < 20; ++k) {
        KeyEventQueue.append(key);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    stop = true;
    KeyEventQueue.append(key);
    ASSERT_TRUE(waitUntil([&] { return ended.load(); }));
    // The last look comes within a second of the last echo.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    waitForQuiet(*m_ui, 0);
    const std::vector<std::optional<platform::ImageRect>> rects = m_ui->window(0).displayRects;
    int echoesShown = 0;
    int looksThatFound = 0;
    for (std::size_t i = from; i < rects.size(); ++i) {
        ASSERT_TRUE(rects[i]);
        echoesShown += rects[i]->y <= 1 && rects[i]->y + rects[i]->height > 1 ? 1 : 0;
        looksThatFound += rects[i]->y <= 50 && rects[i]->y + rects[i]->height > 50 ? 1 : 0;
    }
    EXPECT_EQ(echoes, 20);
    EXPECT_EQ(echoesShown, 20);
    // Over the 3 s of keys and the second after them (a look every 0.3 s was 7 of them here).
    EXPECT_GE(looksThatFound, 3);
    EXPECT_LE(looksThatFound, 5);
}

// Bytes written into a window's graphic memory past the toolbox's operations (nothing notes them) by
// a toolbox thread are found and shown, the rows they touch, within a second; memory that stays the
// same is not shown.
TEST_F(WindowsTest, BytesWrittenStraightIntoGraphicMemoryAreShown)
{
    openSmallWindow(0, true);
    openSmallWindow(3, true);
    waitForLoop();
    waitForQuiet(*m_ui, 0);
    waitForQuiet(*m_ui, 3);
    const int quiet = m_ui->window(3).displayRequests;
    struct Case {
        std::int64_t offset; // into the block of window 0, 64 bytes a row
        std::size_t count;
        platform::ImageRect rows;
    };
    for (const Case& c : { Case { 64 * 10 + 5, 1, { 0, 10, 64, 1 } }, Case { 64 * 40 + 60, 200, { 0, 40, 64, 5 } },
                           Case { 0, 64 * 64, { 0, 0, 64, 64 } } }) {
        SCOPED_TRACE(c.offset);
        const int before = m_ui->window(0).displayRequests;
        const auto written = Clock::now();
        // Written by a toolbox thread (a handler here), as only the toolbox's threads write.
        std::atomic<bool> wrote { false };
        t_CallAsync([&] {
            ScreenLock lock(screenMutex());
            std::uint8_t* block = VideoMemory.data() + WindowTable[0].MemoryStart;
            for (std::size_t i = 0; i < c.count; ++i)
                block[c.offset + static_cast<std::int64_t>(i)] ^= 0x5A;
            wrote = true;
        });
        ASSERT_TRUE(waitUntil([&] { return wrote.load(); }));
        ASSERT_TRUE(waitUntil([&] { return m_ui->window(0).displayRequests > before; }));
        EXPECT_LT(Clock::now() - written, std::chrono::seconds(1));
        EXPECT_EQ(m_ui->window(0).lastDisplayRect, c.rows);
        waitForQuiet(*m_ui, 0);
        EXPECT_EQ(m_ui->window(0).displayRequests, before + 1);
    }
    // Over several of the loop's looks nothing else is shown.
    const int shown = m_ui->window(0).displayRequests;
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(m_ui->window(0).displayRequests, shown);
    EXPECT_EQ(m_ui->window(3).displayRequests, quiet);
}
