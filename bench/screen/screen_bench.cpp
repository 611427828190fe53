// The program on a private X server, each figure beside its reference from the same run:
// - key-to-pixel: a key sent with XTest until the screen region it changes has changed (polled with
//   XGetImage) and until it shows the whole echo, for the program's name field and for xterm echoing
//   through `cat`;
// - idle: processor use of the program and of the X server while the title screen waits for a key,
//   beside a minimal Qt Widgets window;
// - start-up: from starting the process to its complete first screen, beside the minimal window
//   and beside a minimal main window of the program's size with a menu bar.
//   The screen is polled through shared memory (MIT-SHM) and compared byte for byte, so that a poll
//   costs the X server and the benchmark about a millisecond whatever the window's size; a poll over
//   the socket would take 15-20 ms for the program's window against 3-4 ms for the minimal one, and
//   each would be measured late by up to two polls. Without MIT-SHM the socket is used.
// Without Xvfb (or xterm) the benchmarks end with an error that says so and measure nothing.
#include "xvfb_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <span>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Region {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
};

// One X server per screen size for every benchmark of the run, so that the figures and their
// references share it. `useScreen` chooses the one the following calls talk to.
struct Server {
    explicit Server(const std::string& screen) : session(screen)
    {
        display = session.ok() ? XOpenDisplay(session.display().c_str()) : nullptr;
    }
    XvfbSession session; // destroyed at exit, which ends the X server and the programs it started
    Display* display { nullptr };
};

constexpr const char* kDefaultScreen = "1920x1200x24";
std::string currentScreen = kDefaultScreen;

Server& server()
{
    static std::map<std::string, std::unique_ptr<Server>> servers;
    std::unique_ptr<Server>& s = servers[currentScreen];
    if (!s)
        s = std::make_unique<Server>(currentScreen);
    return *s;
}

void useScreen(const std::string& screen)
{
    currentScreen = screen;
}

XvfbSession& session()
{
    return server().session;
}

Display* display()
{
    return server().display;
}

bool ready(benchmark::State& state)
{
    if (!session().ok() || !display()) {
        state.SkipWithError(("no X server: " + session().error()).c_str());
        return false;
    }
    return true;
}

Region wholeScreen()
{
    Display* d = display();
    return { 0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)) };
}

std::vector<std::uint32_t> grab(const Region& r)
{
    XImage* image = XGetImage(display(), DefaultRootWindow(display()), r.x, r.y, static_cast<unsigned>(r.width),
                              static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x)]
                = static_cast<std::uint32_t>(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

// The bounding box of the pixels that differ between two grabs of the same region.
std::optional<Region> difference(const Region& r, const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    int left = r.width, top = r.height, right = -1, bottom = -1;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x);
            if (a[i] != b[i]) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    if (right < 0)
        return std::nullopt;
    return Region { r.x + left, r.y + top, right - left + 1, bottom - top + 1 };
}

// Until the screen stays the same for a while; its last picture, or none after the deadline.
std::optional<std::vector<std::uint32_t>> settledScreen()
{
    const auto deadline = Clock::now() + 30s;
    std::vector<std::uint32_t> last = grab(wholeScreen());
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(400ms);
        std::vector<std::uint32_t> now = grab(wholeScreen());
        if (now == last)
            return now;
        last = std::move(now);
    }
    return std::nullopt;
}

void pointTo(int x, int y)
{
    XTestFakeMotionEvent(display(), -1, x, y, 0);
    XSync(display(), False);
}

void press(KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display(), symbol);
    XTestFakeKeyEvent(display(), code, True, 0);
    XTestFakeKeyEvent(display(), code, False, 0);
    XFlush(display());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile10(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 10];
}

double percentile90(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() * 9 / 10];
}

// The pointer into the middle of the only visible window with this title: without a window manager
// the keys go to the window under the pointer.
bool pointIntoWindow(const std::string& titlePattern)
{
    for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
        const std::vector<unsigned long> windows = session().visibleWindows(titlePattern);
        int x = 0, y = 0, width = 0, height = 0;
        if (windows.size() == 1 && session().windowGeometry(windows[0], x, y, width, height)) {
            pointTo(x + width / 2, y + height / 2);
            return true;
        }
    }
    return false;
}

// The part of a grab of the whole screen that lies in the region.
std::vector<std::uint32_t> crop(const std::vector<std::uint32_t>& screen, const Region& r)
{
    const auto screenWidth = static_cast<std::size_t>(wholeScreen().width);
    std::vector<std::uint32_t> part;
    part.reserve(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    for (int y = r.y; y < r.y + r.height; ++y) {
        const auto row = screen.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * screenWidth + static_cast<std::size_t>(r.x));
        part.insert(part.end(), row, row + r.width);
    }
    return part;
}

// What the scheduler counted for each thread of a process: its name, how often it was put on a
// processor (a wake-up, or a preemption) and how long it ran.
struct ThreadCount {
    std::string name;
    double runs { 0 };
    double seconds { 0 };
};

std::map<std::string, ThreadCount> threadCounts(pid_t pid)
{
    std::map<std::string, ThreadCount> counts;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        ThreadCount count;
        std::ifstream comm(task.path() / "comm");
        std::getline(comm, count.name);
        std::ifstream schedstat(task.path() / "schedstat");
        double running = 0, waiting = 0;
        schedstat >> running >> waiting >> count.runs;
        count.seconds = running * 1e-9;
        counts[task.path().filename().string()] = count;
    }
    return counts;
}

// The counts between two samples, summed by thread name (threads started meanwhile count whole).
std::map<std::string, ThreadCount> countsBetween(const std::map<std::string, ThreadCount>& before,
                                                 const std::map<std::string, ThreadCount>& after)
{
    std::map<std::string, ThreadCount> byName;
    for (const auto& [tid, count] : after) {
        ThreadCount& sum = byName[count.name];
        sum.name = count.name;
        sum.runs += count.runs;
        sum.seconds += count.seconds;
        if (const auto was = before.find(tid); was != before.end()) {
            sum.runs -= was->second.runs;
            sum.seconds -= was->second.seconds;
        }
    }
    return byName;
}

// Counters for each thread's wake-ups and processor time divided by `per`, and their sums.
void reportThreads(benchmark::State& state, const std::map<std::string, ThreadCount>& counts, double per,
                   const std::string& unit)
{
    double runs = 0, seconds = 0;
    for (const auto& [name, count] : counts) {
        runs += count.runs;
        seconds += count.seconds;
        if (count.runs > 0) {
            std::string label;
            for (const char c : name)
                label += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            state.counters["wakeups_" + unit + "_" + label] = count.runs / per;
            state.counters["cpu_us_" + unit + "_" + label] = count.seconds * 1e6 / per;
        }
    }
    state.counters["wakeups_" + unit] = runs / per;
    state.counters["cpu_us_" + unit] = seconds * 1e6 / per;
}

// Letters and Backspace in turn into the field that has the keyboard, each timed from the key to the
// first changed pixel of the cells they change (found with one key sent before), and on to the
// whole echo: the cells as they are once the screen has settled after that key. Also what the
// threads of process `pid` did meanwhile, per key: how often they were woken and how long they ran.
struct KeyFigures {
    double median { 0 };
    double p90 { 0 };
};

std::optional<KeyFigures> typeAndTime(benchmark::State& state, pid_t pid)
{
    const std::optional<std::vector<std::uint32_t>> before = settledScreen();
    press(XK_a);
    const std::optional<std::vector<std::uint32_t>> after = settledScreen();
    press(XK_BackSpace);
    const std::optional<std::vector<std::uint32_t>> back = settledScreen();
    const std::optional<Region> cells = before && after ? difference(wholeScreen(), *before, *after) : std::nullopt;
    if (!cells || !back || *back != *before) {
        state.SkipWithError("the typed letter did not show, or Backspace did not take it away");
        return std::nullopt;
    }
    const std::vector<std::uint32_t> withLetter = crop(*after, *cells);
    const std::vector<std::uint32_t> withoutLetter = crop(*before, *cells);
    std::vector<double> latencies;
    std::vector<double> wholeEchoes;
    bool letter = true;
    const std::map<std::string, ThreadCount> countsBefore = threadCounts(pid);
    for (auto _ : state) {
        const std::vector<std::uint32_t> base = grab(*cells);
        const std::vector<std::uint32_t>& echoed = letter ? withLetter : withoutLetter;
        const auto start = Clock::now();
        press(letter ? XK_a : XK_BackSpace);
        letter = !letter;
        std::vector<std::uint32_t> now = grab(*cells);
        while (now == base && Clock::now() - start < 5s)
            now = grab(*cells);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000);
        while (now != echoed && Clock::now() - start < 5s)
            now = grab(*cells);
        wholeEchoes.push_back(std::chrono::duration<double>(Clock::now() - start).count() * 1000);
        // Typing pace: a key every 150 ms, slower than the 30 refreshes a second.
        std::this_thread::sleep_for(150ms);
    }
    reportThreads(state, countsBetween(countsBefore, threadCounts(pid)), static_cast<double>(latencies.size()), "per_key");
    const KeyFigures figures { median(latencies), percentile90(latencies) };
    state.counters["median_ms"] = figures.median;
    state.counters["p10_ms"] = percentile10(latencies);
    state.counters["p90_ms"] = figures.p90;
    state.counters["whole_echo_median_ms"] = median(wholeEchoes);
    state.counters["whole_echo_p90_ms"] = percentile90(wholeEchoes);
    return figures;
}

// The screens key-to-pixel is measured on: the window at zoom 1, at the zoom that fits a small
// laptop's screen, and fullscreen on a large one.
struct KeyScreen {
    const char* label;
    const char* size;
    bool fullScreen;
};
constexpr KeyScreen kKeyScreens[] = {
    { "zoom1", kDefaultScreen, false },
    { "fitted1366x768", "1366x768x24", false },
    { "fullscreen2560x1440", "2560x1440x24", true },
};

// xterm's figures of each screen, measured just before the program's on the same server.
std::map<std::string, KeyFigures> xtermFigures;

// The program's first name field: the title screen's key, then the command prompt's Return.
void keyToPixelProgram(benchmark::State& state, const KeyScreen& screen)
{
    useScreen(screen.size);
    if (!ready(state))
        return;
    const std::string dataFile = session().folder() + "/keys.txt";
    std::filesystem::remove(dataFile);
    if (!session().startApplication(dataFile) || !session().waitForOutput("d_AppendDatabase:")
        || !pointIntoWindow("^Kennenlernen$")) {
        state.SkipWithError("the program did not come up");
        session().stopApplication(SIGTERM);
        return;
    }
    settledScreen();
    press(XK_Return);
    settledScreen();
    press(XK_Return);
    if (screen.fullScreen) {
        settledScreen();
        press(XK_F11);
    }
    const std::optional<KeyFigures> figures = typeAndTime(state, session().applicationPid());
    session().stopApplication(SIGTERM);
    const auto xterm = xtermFigures.find(screen.label);
    if (!figures || xterm == xtermFigures.end() || xterm->second.median <= 0)
        return;
    state.counters["xterm_median_ms"] = xterm->second.median;
    state.counters["xterm_p90_ms"] = xterm->second.p90;
    state.counters["median_ratio_to_xterm"] = figures->median / xterm->second.median;
    state.counters["p90_ratio_to_xterm"] = figures->p90 / xterm->second.p90;
}

// xterm echoing through `cat` (the terminal's line discipline echoes and erases).
void keyToPixelXterm(benchmark::State& state, const KeyScreen& screen)
{
    useScreen(screen.size);
    if (!ready(state))
        return;
    if (!session().startProgram("/usr/bin/xterm", { "-T", "keytopixel", "-geometry", "80x24+100+100", "-e", "cat" })
        || !pointIntoWindow("^keytopixel$")) {
        state.SkipWithError("xterm did not come up (is it installed?)");
        session().stopApplication(SIGTERM);
        return;
    }
    if (const std::optional<KeyFigures> figures = typeAndTime(state, session().applicationPid()))
        xtermFigures[screen.label] = *figures;
    session().stopApplication(SIGTERM);
}

// Nanoseconds on a processor so far, over all threads of the process.
double cpuSeconds(pid_t pid)
{
    double total = 0;
    for (const auto& [tid, count] : threadCounts(pid))
        total += count.seconds;
    return total;
}

// The program's and the X server's processor use over one stretch of `seconds` of rest, and how
// often each of the program's threads was woken meanwhile (per 30 s).
void measureIdle(benchmark::State& state, double seconds)
{
    const pid_t program = session().applicationPid();
    const pid_t server = session().serverPid();
    std::this_thread::sleep_for(1s); // what start-up left queued is done
    for (auto _ : state) {
        const std::map<std::string, ThreadCount> before = threadCounts(program);
        const double s0 = cpuSeconds(server);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const std::map<std::string, ThreadCount> counts = countsBetween(before, threadCounts(program));
        double programCpu = 0;
        for (const auto& [name, count] : counts)
            programCpu += count.seconds;
        state.counters["program_core_percent"] = 100 * programCpu / wall;
        state.counters["server_core_percent"] = 100 * (cpuSeconds(server) - s0) / wall;
        reportThreads(state, counts, wall / 30, "per_30s");
        state.SetIterationTime(wall);
    }
}

// The program at rest: at the title screen, at the entry prompt (after one Return) and in the
// first name field (after two).
void BM_Idle_Program(benchmark::State& state)
{
    useScreen(kDefaultScreen);
    if (!ready(state))
        return;
    const std::string dataFile = session().folder() + "/idle.txt";
    std::filesystem::remove(dataFile);
    if (!session().startApplication(dataFile) || !session().waitForOutput("d_AppendDatabase:") || !settledScreen()
        || !pointIntoWindow("^Kennenlernen$")) {
        state.SkipWithError("the program did not come up");
        session().stopApplication(SIGTERM);
        return;
    }
    for (std::int64_t returns = 0; returns < state.range(0); ++returns) {
        press(XK_Return);
        settledScreen();
    }
    measureIdle(state, 30);
    session().stopApplication(SIGTERM);
}

void BM_Idle_MinimalQtWindow(benchmark::State& state)
{
    useScreen(kDefaultScreen);
    if (!ready(state))
        return;
    if (!session().startProgram(KL_MINIMAL_WINDOW) || !settledScreen()) {
        state.SkipWithError("the minimal window did not come up");
        session().stopApplication(SIGTERM);
        return;
    }
    measureIdle(state, 30);
    session().stopApplication(SIGTERM);
}

// One region of the screen read through a shared memory segment; its pixel bytes as the server
// wrote them. Without MIT-SHM, ok() is false.
class SharedGrab {
public:
    explicit SharedGrab(const Region& r)
        : m_region(r)
    {
        Display* d = display();
        if (!XShmQueryExtension(d))
            return;
        m_image = XShmCreateImage(d, DefaultVisual(d, DefaultScreen(d)), static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))),
                                  ZPixmap, nullptr, &m_segment, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
        if (!m_image)
            return;
        m_size = static_cast<std::size_t>(m_image->bytes_per_line) * static_cast<std::size_t>(r.height);
        m_segment.shmid = shmget(IPC_PRIVATE, m_size, IPC_CREAT | 0600);
        if (m_segment.shmid < 0)
            return;
        m_segment.shmaddr = m_image->data = static_cast<char*>(shmat(m_segment.shmid, nullptr, 0));
        // Removed at once: the segment lives until both sides have detached.
        shmctl(m_segment.shmid, IPC_RMID, nullptr);
        if (m_segment.shmaddr == reinterpret_cast<char*>(-1)) {
            m_segment.shmaddr = m_image->data = nullptr;
            return;
        }
        m_segment.readOnly = False;
        m_attached = XShmAttach(d, &m_segment) && XSync(d, False);
    }
    ~SharedGrab()
    {
        if (m_attached) {
            XShmDetach(display(), &m_segment);
            XSync(display(), False);
        }
        if (m_segment.shmaddr)
            shmdt(m_segment.shmaddr);
        if (m_image) {
            m_image->data = nullptr;
            XDestroyImage(m_image);
        }
    }
    SharedGrab(const SharedGrab&) = delete;
    SharedGrab& operator=(const SharedGrab&) = delete;

    bool ok() const { return m_attached; }
    // The region's bytes now; empty when the server refused.
    std::span<const char> read()
    {
        if (!XShmGetImage(display(), DefaultRootWindow(display()), m_image, m_region.x, m_region.y, AllPlanes))
            return {};
        return { m_image->data, m_size };
    }

private:
    Region m_region;
    XShmSegmentInfo m_segment {};
    XImage* m_image { nullptr };
    std::size_t m_size { 0 };
    bool m_attached { false };
};

// What a program's start shows once settled, learned in two unmeasured starts, and the time from the
// start of its process until the screen shows it; only the part that changes is polled.
class StartUpWatch {
public:
    // The first start learns the complete screen and the part of it that changed; the second (the
    // first one's window gone) the same part as the server's bytes, for the polls through shared
    // memory. False, with error() saying why, when the program did not start or showed nothing.
    template <typename Start>
    bool learn(Start start)
    {
        const std::vector<std::uint32_t> empty = grab(wholeScreen());
        if (!start())
            return fail("the program did not start");
        const std::optional<std::vector<std::uint32_t>> complete = settledScreen();
        session().stopApplication(SIGTERM);
        const std::optional<Region> changed = complete ? difference(wholeScreen(), empty, *complete) : std::nullopt;
        if (!changed)
            return fail("the program showed nothing");
        m_region = *changed;
        for (int y = m_region.y; y < m_region.y + m_region.height; ++y)
            for (int x = m_region.x; x < m_region.x + m_region.width; ++x)
                m_target.push_back((*complete)[static_cast<std::size_t>(y) * static_cast<std::size_t>(wholeScreen().width) + static_cast<std::size_t>(x)]);
        m_shared = std::make_unique<SharedGrab>(m_region);
        // Every poll of the whole region costs the X server a copy of it, and the started program's
        // own requests wait behind those copies, the more so the larger its window: the program's
        // screen is four times the reference window's. So each poll reads the region's bottom rows
        // first and the whole region only once they are complete; the start counts as complete only
        // with all of it.
        m_probeRows = std::min(m_region.height, 8);
        m_probe = std::make_unique<SharedGrab>(Region { m_region.x, m_region.y + m_region.height - m_probeRows,
                                                        m_region.width, m_probeRows });
        if (!m_shared->ok())
            return true;
        settledScreen();
        if (!start())
            return fail("the program did not start");
        auto read = [&] {
            const std::span<const char> bytes = m_shared->read();
            return std::vector<char>(bytes.begin(), bytes.end());
        };
        std::vector<char> last = read();
        for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline;) {
            std::this_thread::sleep_for(400ms);
            std::vector<char> now = read();
            if (now == last && grab(m_region) == m_target) {
                m_sharedTarget = std::move(now);
                if (m_probe->ok()) {
                    const std::span<const char> bottom = m_probe->read();
                    m_probeTarget.assign(bottom.begin(), bottom.end());
                }
                break;
            }
            last = std::move(now);
        }
        session().stopApplication(SIGTERM);
        return true;
    }

    // Milliseconds from the start until the screen was complete (or 30 s had passed: counted in
    // incomplete()); none when the program did not start.
    template <typename Start>
    std::optional<double> timedStart(Start start)
    {
        settledScreen(); // the previous window gone
        const auto begin = Clock::now();
        if (!start())
            return std::nullopt;
        bool complete = false;
        while (!(complete = isComplete()) && Clock::now() - begin < 30s)
            std::this_thread::sleep_for(1ms);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        m_incomplete += complete ? 0 : 1;
        session().stopApplication(SIGTERM);
        return ms;
    }

    const std::string& error() const { return m_error; }
    // The part of the screen the program's start changes: its window.
    int width() const { return m_region.width; }
    int height() const { return m_region.height; }
    int incomplete() const { return m_incomplete; }
    bool sharedMemory() const { return !m_sharedTarget.empty(); }
    int probeRows() const { return m_probeTarget.empty() ? 0 : m_probeRows; }

private:
    bool fail(const char* why)
    {
        m_error = why;
        return false;
    }

    bool isComplete()
    {
        if (m_sharedTarget.empty())
            return grab(m_region) == m_target;
        if (!m_probeTarget.empty()) {
            const std::span<const char> bottom = m_probe->read();
            if (bottom.size() != m_probeTarget.size() || std::memcmp(bottom.data(), m_probeTarget.data(), bottom.size()) != 0)
                return false;
        }
        const std::span<const char> now = m_shared->read();
        return now.size() == m_sharedTarget.size() && std::memcmp(now.data(), m_sharedTarget.data(), now.size()) == 0;
    }

    Region m_region;
    std::vector<std::uint32_t> m_target;
    std::unique_ptr<SharedGrab> m_shared;
    std::unique_ptr<SharedGrab> m_probe;
    std::vector<char> m_sharedTarget;
    std::vector<char> m_probeTarget;
    int m_probeRows { 0 };
    int m_incomplete { 0 };
    std::string m_error;
};

// The program's start beside the reference's, one after the other in every iteration: this machine's
// speed drifts over seconds, and starts of the two that lie far apart would compare two machines.
// The iteration's time is the program's; the counters give both medians and their ratio, and the
// median of the iterations' own ratios. A second reference, a minimal main window like the
// program's (its size, a menu bar of four menus), shows what any such window costs here beyond the
// small blank one: the menu bar's text needs fontconfig and Qt's font database, and the backing
// store and its copy to the X server grow with the window's pixels.
void BM_StartUp_ProgramTitleScreenBesideMinimalQtWindow(benchmark::State& state)
{
    useScreen(kDefaultScreen);
    if (!ready(state))
        return;
    const std::string dataFile = session().folder() + "/startup.txt";
    auto program = [&] {
        std::filesystem::remove(dataFile);
        return session().startApplication(dataFile);
    };
    auto reference = [] { return session().startProgram(KL_MINIMAL_WINDOW); };
    StartUpWatch programWatch;
    StartUpWatch referenceWatch;
    if (!programWatch.learn(program) || !referenceWatch.learn(reference)) {
        state.SkipWithError((programWatch.error() + referenceWatch.error()).c_str());
        return;
    }
    const std::string size = std::to_string(programWatch.width()) + "x" + std::to_string(programWatch.height());
    auto likeProgram = [&] { return session().startProgram(KL_MINIMAL_WINDOW, { "--size", size, "--menus" }); };
    StartUpWatch likeProgramWatch;
    if (!likeProgramWatch.learn(likeProgram)) {
        state.SkipWithError(likeProgramWatch.error().c_str());
        return;
    }
    std::vector<double> programTimes, referenceTimes, likeProgramTimes, ratios, likeProgramRatios;
    for (auto _ : state) {
        const std::optional<double> referenceMs = referenceWatch.timedStart(reference);
        const std::optional<double> programMs = programWatch.timedStart(program);
        const std::optional<double> likeProgramMs = likeProgramWatch.timedStart(likeProgram);
        if (!referenceMs || !programMs || !likeProgramMs) {
            state.SkipWithError("a program did not start");
            return;
        }
        state.SetIterationTime(*programMs / 1000);
        programTimes.push_back(*programMs);
        referenceTimes.push_back(*referenceMs);
        likeProgramTimes.push_back(*likeProgramMs);
        ratios.push_back(*programMs / *referenceMs);
        likeProgramRatios.push_back(*programMs / *likeProgramMs);
    }
    // Medians stand against a start that the loaded machine delayed; a start that never showed the
    // complete screen within 30 s is counted.
    const double programMedian = median(programTimes);
    const double referenceMedian = median(referenceTimes);
    state.counters["median_ms"] = programMedian;
    state.counters["reference_median_ms"] = referenceMedian;
    state.counters["ratio_of_medians"] = referenceMedian > 0 ? programMedian / referenceMedian : 0;
    state.counters["median_ratio"] = median(ratios);
    state.counters["like_program_reference_median_ms"] = median(likeProgramTimes);
    state.counters["like_program_median_ratio"] = median(likeProgramRatios);
    // The spread of the pairs' ratios, and the two medians' own.
    state.counters["like_program_ratio_p10"] = percentile10(likeProgramRatios);
    state.counters["like_program_ratio_p90"] = percentile90(likeProgramRatios);
    state.counters["median_ms_p10"] = percentile10(programTimes);
    state.counters["median_ms_p90"] = percentile90(programTimes);
    state.counters["like_program_reference_p10_ms"] = percentile10(likeProgramTimes);
    state.counters["like_program_reference_p90_ms"] = percentile90(likeProgramTimes);
    state.counters["incomplete"] = programWatch.incomplete() + referenceWatch.incomplete() + likeProgramWatch.incomplete();
    state.counters["shared_memory"] =
        programWatch.sharedMemory() && referenceWatch.sharedMemory() && likeProgramWatch.sharedMemory() ? 1 : 0;
    state.counters["probe_rows"] = programWatch.probeRows();
    state.counters["window_width"] = programWatch.width();
    state.counters["window_height"] = programWatch.height();
}

// Each screen's xterm first, then the program on the same server, which reports its ratios to it.
const bool keyBenchmarksRegistered = [] {
    for (const KeyScreen& screen : kKeyScreens) {
        benchmark::RegisterBenchmark((std::string("BM_KeyToPixel_Xterm/") + screen.label).c_str(),
                                     [&screen](benchmark::State& state) { keyToPixelXterm(state, screen); })
            ->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_KeyToPixel_Program/") + screen.label).c_str(),
                                     [&screen](benchmark::State& state) { keyToPixelProgram(state, screen); })
            ->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK(BM_Idle_MinimalQtWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// 0: the title screen, 1: the entry prompt, 2: the first name field.
BENCHMARK(BM_Idle_Program)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUp_ProgramTitleScreenBesideMinimalQtWindow)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);
