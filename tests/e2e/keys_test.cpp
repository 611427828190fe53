// Keys typed with xdotool on a German layout reach the program thread as the toolbox's values: the
// keys probe (the real shell with a routine that logs each key, and on F5 where its window is) runs on
// the session's X server.
#include "xvfb_session.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::string kProbe = std::string(KL_BUNDLE_DIR) + "/../KeysProbe.app/keys_probe";

// The probe, started by this test on the session's display and ended by its process id.
class Probe {
public:
    Probe(const XvfbSession& session, const std::string& output, const std::vector<std::string>& more = {})
        : m_output(output)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0)
                environment.emplace_back(*entry);
        environment.push_back("DISPLAY=" + session.display());
        environment.push_back("KL_PROBE_IMAGE=" + session.folder() + "/window0.ppm");
        environment.insert(environment.end(), more.begin(), more.end());
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = kProbe;
        char* argv[] = { program.data(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Probe()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

    bool started() const { return m_pid > 0; }

    std::string output() const
    {
        std::ifstream in(m_output, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The key lines logged so far.
    std::vector<std::string> keys() const
    {
        std::vector<std::string> lines;
        std::istringstream in(output());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("keys_probe: Value", 0) == 0)
                lines.push_back(line.substr(std::strlen("keys_probe: ")));
        return lines;
    }

private:
    std::string m_output;
    pid_t m_pid { -1 };
};

std::string line(int value, int index, bool shift)
{
    return "Value = " + std::to_string(value) + ", Index = " + std::to_string(index)
        + ", Shift = " + (shift ? "1" : "0") + ", Window = 0";
}

// A session on the German layout with the probe started and taking keys.
class KeysUnderXvfb : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::access(kProbe.c_str(), X_OK), 0) << "build the keys probe first: " << kProbe;
        if (!session.ok())
            GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
        ASSERT_TRUE(session.germanLayout()) << session.error();
        prepareServer();
        if (HasFatalFailure())
            return;
        probeProcess = std::make_unique<Probe>(session, session.folder() + "/probe.out");
        Probe& probe = *probeProcess;
        ASSERT_TRUE(probe.started());
        ASSERT_TRUE(eventually([&] { return probe.output().find("keys_probe: ready") != std::string::npos; }))
            << probe.output();
        ASSERT_TRUE(eventually([&] { return session.visibleWindows("^KeysProbe$").size() == 1; }));
        std::this_thread::sleep_for(300ms);
        // Keys go to the window under the pointer: there is no window manager to give focus.
        ASSERT_EQ(session.run({ "xdotool", "mousemove", "960", "600" }), 0);
    }

    // What the X server needs before the probe starts.
    virtual void prepareServer() { }

    // The probe's window and where it is on the screen.
    struct Placed {
        unsigned long window { 0 };
        int x { 0 }, y { 0 }, width { 0 }, height { 0 };
    };
    // The probe's window, once the X server shows it (the probe says "ready" when it has asked for it).
    bool findProbeWindow(Placed& placed)
    {
        return eventually([&] {
            const auto windows = session.visibleWindows("^KeysProbe$");
            if (windows.size() != 1)
                return false;
            placed.window = windows.front();
            return session.windowGeometry(placed.window, placed.x, placed.y, placed.width, placed.height);
        });
    }

    XvfbSession session;
    std::unique_ptr<Probe> probeProcess;
    const Probe& probe() const { return *probeProcess; }
};

constexpr int kNumLockMask = 0x10; // Mod2, where the German map puts Num Lock

} // namespace

TEST_F(KeysUnderXvfb, GermanTextReturnAndArrowReachTheProgramThread)
{
    ASSERT_TRUE(session.type("Jürgen Groß"));
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(session.key("Left"));
    // The dead key right of ß waits for the next key; Control-S does not combine, so the accent comes first.
    ASSERT_TRUE(session.key("dead_acute"));
    ASSERT_TRUE(session.key("ctrl+s"));
    ASSERT_TRUE(session.key("KP_Enter"));
    ASSERT_TRUE(session.key("ISO_Level3_Shift+e")); // AltGr-E: the euro sign, 164 in the table

    const std::vector<std::string> expected = {
        line('J', 38, true), line(0xFC, 33, false), line('r', 15, false), line('g', 5, false),
        line('e', 14, false), line('n', 45, false), line(' ', 49, false), line('G', 5, true),
        line('r', 15, false), line('o', 31, false), line(0xDF, 27, false), line(13, 36, false),
        line(8, 123, false), line(180, 24, false), line(19, 1, false), line(13, 76, false),
        line(164, 14, false),
    };
    EXPECT_TRUE(eventually([&] { return probe().keys().size() >= expected.size(); })) << probe().output();
    std::this_thread::sleep_for(200ms); // nothing more may follow
    EXPECT_EQ(probe().keys(), expected) << probe().output();
}

TEST_F(KeysUnderXvfb, KeypadGivesItsDigitsWithNumLockOffAndOn)
{
    // The server starts with Num Lock off: the keypad's keys are its navigation keys, without text.
    ASSERT_GE(session.modifierState(), 0);
    ASSERT_EQ(session.modifierState() & kNumLockMask, 0);
    for (const char* key : { "KP_End", "KP_Down", "KP_Home", "KP_Insert", "KP_Delete" })
        ASSERT_TRUE(session.key(key)) << key;
    const std::vector<std::string> expected = {
        line('1', 83, false), line('2', 84, false), line('7', 89, false), line('0', 82, false), line(',', 65, false),
    };
    ASSERT_TRUE(eventually([&] { return probe().keys().size() >= expected.size(); })) << probe().output();
    EXPECT_EQ(probe().keys(), expected) << probe().output();

    // Num Lock on: the same keys (X key codes 87, 88, 79, 90, 91) give the same values.
    ASSERT_TRUE(session.key("Num_Lock"));
    ASSERT_TRUE(eventually([&] { return (session.modifierState() & kNumLockMask) != 0; }));
    for (const char* keycode : { "87", "88", "79", "90", "91" })
        ASSERT_TRUE(session.key(keycode)) << keycode;
    std::vector<std::string> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_TRUE(eventually([&] { return probe().keys().size() >= twice.size(); })) << probe().output();
    std::this_thread::sleep_for(200ms); // nothing more may follow
    EXPECT_EQ(probe().keys(), twice) << probe().output();
}

TEST_F(KeysUnderXvfb, DeadKeysComposeWithTheNextKey)
{
    // ´ e, ^ a, ` e (Shift with the ´ key), ´ blank, ´ x.
    for (const char* key : { "dead_acute", "e", "dead_circumflex", "a", "dead_grave", "e", "dead_acute", "space",
                             "dead_acute", "x" })
        ASSERT_TRUE(session.key(key)) << key;
    const std::vector<std::string> expected = {
        line(233, 14, false), line(226, 0, false), line(232, 14, false), line(180, 24, false),
        line(180, 24, false), line('x', 7, false),
    };
    EXPECT_TRUE(eventually([&] { return probe().keys().size() >= expected.size(); })) << probe().output();
    std::this_thread::sleep_for(200ms); // nothing more may follow
    EXPECT_EQ(probe().keys(), expected) << probe().output();
}

namespace {

// Two monitors side by side on the one X screen, as xrandr sets them up: 1280 x 1200 on the left,
// 640 x 800 on the right, 200 pixels lower.
class KeysUnderXvfbOnTwoMonitors : public KeysUnderXvfb {
protected:
    void prepareServer() override
    {
        ASSERT_EQ(session.run({ "xrandr", "--setmonitor", "Links", "1280/338x1200/317+0+0", "screen" }), 0);
        ASSERT_EQ(session.run({ "xrandr", "--setmonitor", "Rechts", "640/169x800/211+1280+200", "none" }), 0);
    }

    // The probe's answer to F5, the n-th time it was asked.
    std::string windowPosAnswer(std::size_t n)
    {
        std::vector<std::string> answers;
        std::istringstream in(probe().output());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("keys_probe: WindowPos", 0) == 0)
                answers.push_back(line.substr(std::strlen("keys_probe: ")));
        return answers.size() > n ? answers[n] : std::string {};
    }
};

} // namespace

TEST_F(KeysUnderXvfbOnTwoMonitors, WindowPosAnswersForTheScreenThatShowsTheWindow)
{
    Placed probeWindow;
    ASSERT_TRUE(findProbeWindow(probeWindow));
    auto& [window, x, y, width, height] = probeWindow;
    ASSERT_LT(x + width / 2, 1280) << "the probe starts on the left monitor";
    ASSERT_EQ(session.run({ "xdotool", "mousemove", std::to_string(x + width / 2), std::to_string(y + height / 2) }), 0);
    ASSERT_TRUE(session.key("F5"));
    ASSERT_TRUE(eventually([&] { return !windowPosAnswer(0).empty(); })) << probe().output();
    // Selector 14: from the screen's top to the window's top.
    EXPECT_EQ(windowPosAnswer(0), "WindowPos 14 = " + std::to_string(y) + ", 15 = 1280, 16 = 1200");

    // Onto the right monitor, whose top is 200 pixels lower: 40 pixels below that top. The window is as
    // wide as that monitor; if the keep-on-screen check after showing it comes later, it pulls the
    // window back in from the right edge, narrower, at the same height.
    ASSERT_EQ(session.run({ "xdotool", "windowmove", std::to_string(window), "1290", "240" }), 0);
    ASSERT_TRUE(eventually([&] {
        return session.windowGeometry(window, x, y, width, height) && x >= 1280 && y == 240;
    }));
    ASSERT_EQ(session.run({ "xdotool", "mousemove", std::to_string(x + width / 2), std::to_string(y + height / 2) }), 0);
    // Kept on that monitor, the window may have been zoomed down to its width: the toolbox then sees
    // the monitor in points of that zoom.
    ASSERT_TRUE(eventually([&] {
        session.key("F5");
        return !windowPosAnswer(1).empty() && session.windowGeometry(window, x, y, width, height);
    })) << probe().output();
    long top = 0, screenWidth = 0, screenHeight = 0;
    ASSERT_EQ(std::sscanf(windowPosAnswer(1).c_str(), "WindowPos 14 = %ld, 15 = %ld, 16 = %ld", &top, &screenWidth,
                          &screenHeight), 3) << windowPosAnswer(1);
    const double zoom = std::min(1.0, std::round(width / 6.72) / 100); // zooms go in hundredths
    const double strip = height - 352 * zoom; // the menu strip, not zoomed
    EXPECT_NEAR(screenWidth, 640 / zoom, 1) << windowPosAnswer(1);
    EXPECT_NEAR(screenHeight, 800 / zoom, 1) << windowPosAnswer(1);
    EXPECT_NEAR(top, (y - 200 + strip) / zoom - strip, 1.5) << windowPosAnswer(1);
}

namespace {

// The program's window on a 1024 × 768 screen, shown at a zoom below 1.
class ZoomedProbeUnderXvfb : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::access(kProbe.c_str(), X_OK), 0) << "build the keys probe first: " << kProbe;
        if (!session.ok())
            GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
        probeProcess = std::make_unique<Probe>(session, session.folder() + "/probe.out",
                                               std::vector<std::string> { "KL_PROBE_SIZE=80x25" });
        ASSERT_TRUE(probeProcess->started());
        ASSERT_TRUE(eventually([&] { return probeProcess->output().find("keys_probe: ready") != std::string::npos; }))
            << probeProcess->output();
        ASSERT_TRUE(eventually([&] { return session.visibleWindows("^KeysProbe$").size() == 1; }));
        m_window = session.visibleWindows("^KeysProbe$").front();
        std::this_thread::sleep_for(300ms);
    }

    struct Placed {
        int x { 0 }, y { 0 }, width { 0 }, height { 0 };
        // The zoom the width shows: the content is 1312 points wide, zooms go in hundredths.
        double zoom() const { return std::round(width / 13.12) / 100; }
        int bottom() const { return 768 - y - height; } // toolbox pixels, y up
    };
    Placed placed()
    {
        Placed p;
        session.windowGeometry(m_window, p.x, p.y, p.width, p.height);
        return p;
    }

    // The probe's n-th frame answer: selectors 13, 20, 15 and 16.
    std::vector<long> frameAnswer(std::size_t n)
    {
        std::vector<std::vector<long>> answers;
        std::istringstream in(probeProcess->output());
        for (std::string line; std::getline(in, line);) {
            std::vector<long> values(4);
            if (std::sscanf(line.c_str(), "keys_probe: Frame 13 = %ld, 20 = %ld, 15 = %ld, 16 = %ld", &values[0],
                            &values[1], &values[2], &values[3]) == 4)
                answers.push_back(values);
        }
        return answers.size() > n ? answers[n] : std::vector<long> {};
    }

    // Keys go to the window under the pointer: there is no window manager to give focus.
    bool press(const std::string& key)
    {
        const Placed p = placed();
        return session.run({ "xdotool", "mousemove", std::to_string(p.x + p.width / 2), std::to_string(p.y + p.height / 2) })
            == 0 && session.key(key);
    }

    XvfbSession session { "1024x768x24" };
    std::unique_ptr<Probe> probeProcess;
    unsigned long m_window { 0 };
};

} // namespace

// At 1024 × 768 the window is zoomed (0.78): the toolbox sees a screen of 1024/z × 768/z points, asks
// the window's real position in those points and places it where the points say.
TEST_F(ZoomedProbeUnderXvfb, WindowPosAndWindowSizeAreInThePointsOfTheZoom)
{
    const Placed first = placed();
    ASSERT_LT(first.zoom(), 0.8);
    ASSERT_TRUE(press("F8"));
    ASSERT_TRUE(eventually([&] { return !frameAnswer(0).empty(); })) << probeProcess->output();
    const std::vector<long> answer = frameAnswer(0);
    EXPECT_NEAR(answer[0], first.x / first.zoom(), 1.5);
    EXPECT_NEAR(answer[1], first.bottom() / first.zoom(), 1.5);
    EXPECT_NEAR(answer[2], 1024 / first.zoom(), 1.5);
    EXPECT_NEAR(answer[3], 768 / first.zoom(), 1.5);

    // Smaller, so that (100, 50) leaves the window on the screen; F9 places it there.
    while (placed().zoom() > 0.7) {
        const int before = placed().width;
        ASSERT_TRUE(press("ctrl+minus"));
        ASSERT_TRUE(eventually([&] { return placed().width < before; }));
    }
    const double zoom = placed().zoom();
    ASSERT_TRUE(press("F9"));
    ASSERT_TRUE(eventually([&] { return !frameAnswer(1).empty(); })) << probeProcess->output();
    const Placed moved = placed();
    EXPECT_NEAR(moved.x, 100 * zoom, 1.5);
    EXPECT_NEAR(moved.bottom(), 50 * zoom, 1.5);
    EXPECT_NEAR(frameAnswer(1)[0], 100, 1);
    EXPECT_NEAR(frameAnswer(1)[1], 50, 1);
    EXPECT_NEAR(frameAnswer(1)[2], 1024 / zoom, 1.5);
}

namespace {

struct Picture {
    int width { 0 };
    int height { 0 };
    std::vector<std::uint8_t> rgb; // three bytes a pixel, rows top to bottom
};

// A binary PPM (P6, 8 bits a channel), as the probe and ImageMagick write it.
Picture readPpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    Picture picture;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0)
        return {};
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    return in ? picture : Picture {};
}

bool pixelsEqual(const Picture& a, int ax, int ay, const Picture& b, int bx, int by)
{
    const auto at = [](const Picture& p, int x, int y) {
        return p.rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 3;
    };
    return std::equal(at(a, ax, ay), at(a, ax, ay) + 3, at(b, bx, by));
}

// Whether `image` appears pixel for pixel somewhere inside `area` of `screen`.
bool shownIn(const Picture& screen, const Picture& image, int left, int top, int right, int bottom)
{
    for (int oy = std::max(0, top); oy + image.height <= std::min(screen.height, bottom); ++oy)
        for (int ox = std::max(0, left); ox + image.width <= std::min(screen.width, right); ++ox) {
            bool same = true;
            for (int y = 0; y < image.height && same; ++y)
                for (int x = 0; x < image.width && same; ++x)
                    same = pixelsEqual(screen, ox + x, oy + y, image, x, y);
            if (same)
                return true;
        }
    return false;
}

} // namespace

// Each whole paint sends the whole screen to the X server: the window coming up, getting the focus
// and showing what the program drew before it was there are one.
TEST_F(KeysUnderXvfb, TheWindowIsPaintedWholeOnceAsItComesUp)
{
    Placed probeWindow;
    ASSERT_TRUE(findProbeWindow(probeWindow));
    std::this_thread::sleep_for(200ms); // past the update loop's next refresh
    ASSERT_TRUE(session.key("F7"));
    std::string answer;
    ASSERT_TRUE(eventually([&] {
        const std::string out = probe().output();
        const std::size_t at = out.find("keys_probe: whole paints = ");
        if (at == std::string::npos)
            return false;
        answer = out.substr(at + std::strlen("keys_probe: "), out.find('\n', at) - at - std::strlen("keys_probe: "));
        return true;
    })) << probe().output();
    EXPECT_EQ(answer, "whole paints = 1");
}

TEST_F(KeysUnderXvfb, TheScreenShowsTheWindowImagePixelForPixel)
{
    Placed probeWindow;
    ASSERT_TRUE(findProbeWindow(probeWindow));
    auto& [window, x, y, width, height] = probeWindow;
    ASSERT_TRUE(session.key("F6"));
    ASSERT_TRUE(eventually([&] { return probe().output().find("keys_probe: image written") != std::string::npos; }))
        << probe().output();
    const std::string imagePath = session.folder() + "/window0.ppm";
    const Picture image = readPpm(imagePath);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 320);
    // Not one colour: the image holds the probe's text.
    ASSERT_NE(std::count(image.rgb.begin(), image.rgb.end(), image.rgb[0]), std::ssize(image.rgb));

    // The X server's pixels, taken until the view has shown the image (it refreshes on its own).
    const std::string shot = session.folder() + "/screen.ppm";
    Picture screen;
    const bool shown = eventually([&] {
        if (session.run({ "import", "-window", "root", "-depth", "8", shot }) != 0)
            return false;
        screen = readPpm(shot);
        return shownIn(screen, image, x, y, x + width, y + height);
    });
    std::ofstream(imagePath + ".seen").put('\n');
    if (!shown)
        session.screenshot(std::string(KL_E2E_OUTPUT_DIR) + "/keys-window-image-not-shown.png");
    EXPECT_TRUE(shown) << "the window image does not appear pixel for pixel in the window at " << x << "," << y;
}

namespace {

// What all clients together ask the X server to report about a window (0 when it cannot be read).
std::uint32_t eventsAskedFor(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const std::uint32_t mask = reply ? reply->all_event_masks : 0;
    std::free(reply);
    return mask;
}

} // namespace

// Without a window manager, every key press made Qt set _NET_WM_USER_TIME on the window and the X
// server report the change back: one more wake-up of Qt's X reader and one more trip of the UI
// thread per key. The window asks for no property events then, keys still arrive, and once a window
// manager starts (here one that takes the root window's redirection and names its check window) it
// asks for them again.
TEST_F(KeysUnderXvfb, WithoutAWindowManagerTheWindowAsksForNoPropertyEventsUntilOneStarts)
{
    Placed probeWindow;
    ASSERT_TRUE(findProbeWindow(probeWindow));
    xcb_connection_t* connection = xcb_connect(session.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    const auto window = static_cast<xcb_window_t>(probeWindow.window);
    EXPECT_EQ(eventsAskedFor(connection, window) & XCB_EVENT_MASK_PROPERTY_CHANGE, 0u);
    ASSERT_TRUE(session.type("ab"));
    EXPECT_TRUE(eventually([&] { return probe().keys().size() >= 2; })) << probe().output();
    EXPECT_EQ(eventsAskedFor(connection, window) & XCB_EVENT_MASK_PROPERTY_CHANGE, 0u);

    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* refused
        = xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &redirect));
    ASSERT_EQ(refused, nullptr) << "another client manages the windows";
    const xcb_window_t check = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_flush(connection);
    EXPECT_TRUE(eventually([&] { return (eventsAskedFor(connection, window) & XCB_EVENT_MASK_PROPERTY_CHANGE) != 0; }));
    ASSERT_TRUE(session.type("c"));
    EXPECT_TRUE(eventually([&] { return probe().keys().size() >= 3; })) << probe().output();
    xcb_delete_property(connection, root, atom->atom);
    std::free(atom);
    xcb_disconnect(connection);
}
