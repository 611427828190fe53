/*
 * Gives a test its own X server and drives programs on it as a user would, with xdotool, xclip and
 * import. The constructor makes a temporary folder, claims a display and sets the German keyboard,
 * and the other calls build on that. Every process the class starts goes through spawn(), which
 * settles its environment and sends its output to files; run() waits for short tools, while the
 * start functions keep the pid for the destructor to stop. Results come back by polling those
 * files, /proc or the X server until a deadline.
 */
#include "xvfb_session.h"

#include <xcb/xcb.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program; spawn() filters the list for each child.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A file that cannot be opened reads as an empty string, so callers can poll for one that is not
// written yet.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A display is taken while its lock names a living process. A server that was killed leaves its
// lock and socket behind; a new server on that display takes the lock over.
bool displayTaken(const std::string& lock)
{
    if (!exists(lock))
        return false;
    // The lock holds the pid as text. Empty or unreadable text gives 0 and counts as taken, which
    // also keeps kill() from addressing this process's own group. EPERM means that the process
    // lives but belongs to another user.
    const pid_t owner = std::atoi(readFile(lock).c_str());
    return owner <= 0 || ::kill(owner, 0) == 0 || errno == EPERM;
}

// Reaps `pid` if it has ended; true when it has.
bool ended(pid_t pid, int* status = nullptr)
{
    int local = 0;
    // WNOHANG makes this return 0 at once while the child still runs.
    const pid_t got = ::waitpid(pid, &local, WNOHANG);
    if (got == pid && status)
        *status = local;
    // ECHILD means that an earlier call has reaped the child: that counts as ended too, but
    // `status` is then left as it was.
    return got == pid || (got < 0 && errno == ECHILD);
}

// Stops a process this session started: the signal first, then SIGKILL if it stays.
void stop(pid_t pid, int signal)
{
    // Fields without a process hold no positive pid, and kill() would take 0 for the own process
    // group and -1 for every process it may signal.
    if (pid <= 0)
        return;
    ::kill(pid, signal);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        if (ended(pid))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

// Failures are not thrown but kept in m_error, and the tests skip on them.
XvfbSession::XvfbSession(const std::string& screen)
{
    // mkdtemp() writes the final name over the X characters, so this has to be a writable array
    // and not a literal.
    char pattern[] = "/tmp/kl-e2e-XXXXXX";
    if (const char* made = ::mkdtemp(pattern))
        m_folder = made;
    else {
        m_error = "no temporary folder";
        return;
    }
    // Tries displays 90 to 189 and ends with the first server that is ready, as m_xvfb is then
    // set.
    for (int n = 90; n < 190 && m_xvfb <= 0; ++n) {
        const std::string number = std::to_string(n);
        const std::string socket = "/tmp/.X11-unix/X" + number;
        const std::string lock = "/tmp/.X" + number + "-lock";
        if (displayTaken(lock))
            continue;
        // A dead server's socket would look ready before the new server listens.
        ::unlink(socket.c_str());
        const pid_t pid = spawn({ "Xvfb", ":" + number, "-noreset", "-nolisten", "tcp", "-screen", "0",
                                  screen },
                                m_folder + "/xvfb.log", m_folder + "/xvfb.log");
        // A program that cannot be started would fail on the next number as well, so the search
        // ends here.
        if (pid <= 0) {
            m_error = "Xvfb cannot be started";
            return;
        }
        // Ready once its socket is there and the display's lock names this server: another test
        // starting at the same moment may have taken the display first.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        bool ready = false;
        // Leaves early if the server ends by itself, for example because another one got the
        // display first.
        while (Clock::now() < deadline && !ended(pid)) {
            if (exists(socket) && std::atoi(readFile(lock).c_str()) == pid) {
                ready = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A display that did not come up is no error yet: the next number is tried.
        if (!ready) {
            stop(pid, SIGTERM);
            continue;
        }
        // Set only now, so the server itself was spawned without a DISPLAY and every later child
        // gets this one.
        m_xvfb = pid;
        m_display = n;
    }
    if (m_xvfb <= 0) {
        m_error = "no free X display";
        return;
    }
    // Needs m_display from above, since setxkbmap has to reach this server. If it fails, the
    // server still runs and the destructor stops it.
    if (run({ "setxkbmap", "de" }) != 0)
        m_error = "setxkbmap de failed";
}

// Stops the clients before the bus and the X server they are connected to, and removes the folder
// last, since the processes write their logs there. stop() passes over whatever was not started.
// KL_E2E_KEEP keeps the folder with any value, even an empty one.
XvfbSession::~XvfbSession()
{
    for (const pid_t helper : m_helpers)
        stop(helper, SIGTERM);
    stop(m_second, SIGTERM);
    stop(m_application, SIGTERM);
    // The accessibility bus and its registry end when the session bus goes away.
    stop(m_bus, SIGTERM);
    stop(m_xvfb, SIGTERM);
    if (!m_folder.empty() && std::getenv("KL_E2E_KEEP") == nullptr) {
        // With an error code remove_all() reports a failure instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

// Starts `argv` without waiting and returns its pid, or -1. The caller has to reap the child
// through ended() or stop(). Both output files are appended to, so a caller that wants only new
// output must delete the old file first.
pid_t XvfbSession::spawn(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
                         const std::vector<std::string>& extraEnvironment) const
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // One shared descriptor for both streams keeps their lines in the order in which they were
    // written.
    if (err == out)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);

    // The environment of the test with this server's DISPLAY (before the server exists: none), and
    // no Wayland session the test itself may run in.
    std::vector<std::string> environment;
    // Compares names up to and including "=": an extra HOME=/a compares 5 characters, so it
    // replaces HOME=/b but not HOMEPAGE=x. Every extra must contain "=", as otherwise the length
    // would be npos + 1 = 0 and each entry would match.
    auto replaced = [&](const char* entry) {
        for (const auto& extra : extraEnvironment)
            if (std::strncmp(entry, extra.c_str(), extra.find('=') + 1) == 0)
                return true;
        return false;
    };
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0
            && std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) != 0 && std::strncmp(*entry, "XDG_SESSION_TYPE=", 17) != 0
            && !(m_bus > 0 && std::strncmp(*entry, "DBUS_SESSION_BUS_ADDRESS=", 25) == 0) && !replaced(*entry))
            environment.emplace_back(*entry);
    if (m_display > 0)
        environment.push_back("DISPLAY=:" + std::to_string(m_display));
    if (m_bus > 0)
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_busAddress);
    // No session bus, and none to launch: without an address libdbus forks a bus launcher from the
    // starting program (for the accessibility bridge), and under AddressSanitizer that child can
    // hang on the allocator's lock held by another thread, so the program never got past its menus.
    const auto isBus = [](const std::string& entry) { return entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0; };
    if (std::none_of(environment.begin(), environment.end(), isBus)
        && std::none_of(extraEnvironment.begin(), extraEnvironment.end(), isBus))
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + m_folder + "/no-session-bus");
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // These are pointers into the strings of `environment`, which must not change any more from
    // here on.
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    // posix_spawnp() finds the end of both lists by a null pointer.
    envp.push_back(nullptr);
    // The call wants pointers to writable characters, so the constant arguments are copied.
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& arg : args)
        argp.push_back(arg.data());
    argp.push_back(nullptr);

    pid_t pid = -1;
    // Looks argv[0] up in PATH unless it contains a slash, and returns an error number instead of
    // setting errno.
    const int result = ::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

// Runs a tool to its end and returns its exit code; -1 stands for not started, timed out or ended
// by a signal. Calls share run.out, so they must not overlap within a session.
int XvfbSession::run(const std::vector<std::string>& argv, std::string* output,
                     std::chrono::milliseconds timeout) const
{
    // spawn() appends, so without deleting the file a caller would also get the previous tool's
    // output.
    const std::string out = m_folder + "/run.out";
    ::unlink(out.c_str());
    const pid_t pid = spawn(argv, out, m_folder + "/run.err");
    if (pid <= 0)
        return -1;
    int status = 0;
    const auto deadline = Clock::now() + timeout;
    while (!ended(pid, &status)) {
        if (Clock::now() > deadline) {
            stop(pid, SIGKILL);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (output)
        *output = readFile(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool XvfbSession::startApplication(const std::string& dataFile)
{
    // One program at a time: its pid and its log files are shared with startProgram().
    if (!ok() || m_application > 0)
        return false;
    m_dataFile = dataFile.empty() ? m_folder + "/Kennenlernen-Daten.txt" : dataFile;
    // Variables from setApplicationEnvironment() are read at this moment, so they have to be set
    // before. XDG_CONFIG_HOME leads a program that follows it into the session folder, away from
    // the settings of whoever runs the test.
    std::vector<std::string> environment = m_applicationEnvironment;
    environment.push_back("XDG_CONFIG_HOME=" + m_folder);
    m_application = spawn({ std::string(KL_BUNDLE_DIR) + "/kennenlernen", "--data", m_dataFile },
                          m_folder + "/app.out", m_folder + "/app.err", environment);
    // True means only that the process exists; callers use waitForOutput() to learn how far it has
    // got.
    return m_application > 0;
}

pid_t XvfbSession::startSecondApplication(const std::string& dataFile)
{
    if (!ok() || m_second > 0)
        return -1;
    // Both streams go to one file, so secondOutput() shows errors too. Neither the variables from
    // setApplicationEnvironment() nor the XDG_CONFIG_HOME of the first program are passed.
    m_second = spawn({ std::string(KL_BUNDLE_DIR) + "/kennenlernen", "--data", dataFile }, m_folder + "/second.out",
                     m_folder + "/second.out");
    return m_second;
}

// Has to come before the programs that shall use the bus, because spawn() fixes the address when a
// child starts. Calling it again while a bus is known just returns true.
bool XvfbSession::startSessionBus()
{
    if (!ok() || m_bus > 0)
        return m_bus > 0;
    // The accessibility bus launcher puts its socket into the runtime folder: this session's own.
    const std::string runtime = m_folder + "/runtime";
    ::mkdir(runtime.c_str(), 0700);
    const std::string socket = m_folder + "/session-bus";
    // m_bus is not set yet, so the address goes in as an extra; that also stops spawn() from
    // adding its address without a bus.
    const pid_t bus = spawn({ "dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket },
                            m_folder + "/session-bus.log", m_folder + "/session-bus.log",
                            { "XDG_RUNTIME_DIR=" + runtime, "DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket });
    if (bus <= 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!exists(socket) && Clock::now() < deadline && !ended(bus))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!exists(socket)) {
        stop(bus, SIGTERM);
        return false;
    }
    // Kept only once the socket is there: from now on spawn() gives this address to each child in
    // place of the inherited one.
    m_bus = bus;
    m_busAddress = "unix:path=" + socket;
    return true;
}

pid_t XvfbSession::startHelper(const std::vector<std::string>& argv, const std::string& outputName,
                               const std::vector<std::string>& environment)
{
    // Errors get a file of their own: "weston.out" is joined by "weston.out.err", and folderFile()
    // reads either.
    const pid_t pid = spawn(argv, m_folder + "/" + outputName, m_folder + "/" + outputName + ".err", environment);
    if (pid > 0)
        m_helpers.push_back(pid);
    return pid;
}

std::string XvfbSession::folderFile(const std::string& name) const
{
    return readFile(m_folder + "/" + name);
}

std::string XvfbSession::secondOutput() const
{
    return readFile(m_folder + "/second.out");
}

void XvfbSession::setApplicationEnvironment(const std::string& name, const std::string& value)
{
    m_applicationEnvironment.push_back(name + "=" + value);
}

bool XvfbSession::startProgram(const std::string& executable, const std::vector<std::string>& arguments)
{
    if (!ok() || m_application > 0)
        return false;
    std::vector<std::string> argv { executable };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Uses the same pid field and logs as startApplication(), so waiting, output and stopping work
    // alike, but adds no extra environment.
    m_application = spawn(argv, m_folder + "/app.out", m_folder + "/app.err");
    return m_application > 0;
}

std::string XvfbSession::output() const
{
    return readFile(m_folder + "/app.out");
}

std::string XvfbSession::errorOutput() const
{
    return readFile(m_folder + "/app.err");
}

bool XvfbSession::applicationRunning()
{
    if (m_application <= 0)
        return false;
    int status = 0;
    // This reaps the program if it has ended, and its status is dropped: a later waitForExit()
    // returns -1.
    if (ended(m_application, &status)) {
        m_application = -1;
        return false;
    }
    return true;
}

bool XvfbSession::waitForOutput(const std::string& text, std::chrono::milliseconds timeout)
{
    // The whole log is searched each time, so text written before the call is found at once.
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (output().find(text) != std::string::npos)
            return true;
        // The program may have written the text between the look above and its end, so the log is
        // read once more.
        if (!applicationRunning())
            return output().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Sends the signal and returns what waitForExit() returns. A program that does not end in time is
// not killed here; its pid is kept and the destructor stops it.
int XvfbSession::stopApplication(int signal, std::chrono::milliseconds timeout)
{
    if (m_application <= 0)
        return -1;
    ::kill(m_application, signal);
    return waitForExit(timeout);
}

int XvfbSession::waitForExit(std::chrono::milliseconds timeout)
{
    if (m_application <= 0)
        return -1;
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (Clock::now() < deadline) {
        if (ended(m_application, &status)) {
            m_application = -1;
            // This is the raw wait status, not the exit code: on Linux exit(1) gives 256, and
            // death by SIGTERM gives 15.
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::vector<std::string> XvfbSession::threadNames() const
{
    std::vector<std::string> names;
    if (m_application <= 0)
        return names;
    // Linux lists each thread as a folder here, with its name and a line break in "comm". A thread
    // that ends during the loop can yield an empty name.
    const std::string tasks = "/proc/" + std::to_string(m_application) + "/task";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
        std::string name = readFile(entry.path().string() + "/comm");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    return names;
}

std::vector<unsigned long long> XvfbSession::writableMappingSizes() const
{
    std::vector<unsigned long long> sizes;
    if (m_application <= 0)
        return sizes;
    std::istringstream maps(readFile("/proc/" + std::to_string(m_application) + "/maps"));
    for (std::string line; std::getline(maps, line);) {
        unsigned long long from = 0, to = 0;
        char permissions[5] = {};
        // A line starting "1000-3000 rw-p" adds 0x2000 = 8192 bytes. Shared, executable and
        // read-only mappings are left out. The width 4 leaves room for the closing null in
        // `permissions`.
        if (std::sscanf(line.c_str(), "%llx-%llx %4s", &from, &to, permissions) == 3
            && std::strncmp(permissions, "rw-p", 4) == 0)
            sizes.push_back(to - from);
    }
    return sizes;
}

bool XvfbSession::type(const std::string& text, int delayMs)
{
    // The "--" ends the options, so text with a leading minus is typed too. The keys go to the
    // window that has the focus.
    return run({ "xdotool", "type", "--delay", std::to_string(delayMs), "--", text }) == 0;
}

bool XvfbSession::key(const std::string& keys)
{
    return run({ "xdotool", "key", "--", keys }) == 0;
}

bool XvfbSession::click(int x, int y, int button)
{
    // Moving and clicking are one xdotool call, with coordinates counted from the screen's corner.
    return run({ "xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button) })
        == 0;
}

std::string XvfbSession::clipboard()
{
    std::string text;
    // xclip waits for an owner that does not answer; callers ask again rather than wait long.
    if (run({ "xclip", "-o", "-selection", "clipboard" }, &text, std::chrono::seconds(5)) != 0)
        return {};
    return text;
}

bool XvfbSession::screenshot(const std::string& path)
{
    return run({ "import", "-window", "root", path }) == 0;
}

std::vector<unsigned long> XvfbSession::searchWindows(const std::vector<std::string>& criteria) const
{
    std::vector<std::string> argv { "xdotool", "search", "--onlyvisible" };
    argv.insert(argv.end(), criteria.begin(), criteria.end());
    std::string out;
    std::vector<unsigned long> windows;
    // xdotool also reports failure when nothing matches, so an empty list can mean no window or a
    // failed search.
    if (run(argv, &out) != 0)
        return windows;
    std::istringstream in(out);
    for (unsigned long id = 0; in >> id;)
        windows.push_back(id);
    return windows;
}

std::vector<unsigned long> XvfbSession::visibleWindows(const std::string& titlePattern)
{
    return searchWindows({ "--name", titlePattern });
}

std::vector<unsigned long> XvfbSession::applicationWindows()
{
    if (m_application <= 0)
        return {};
    return searchWindows({ "--pid", std::to_string(m_application) });
}

unsigned long XvfbSession::windowOf(pid_t pid, const std::string& titlePattern) const
{
    // Without --all xdotool accepts a window that meets just one of the criteria; two stations
    // with the same title could then not be told apart. 0 stands for no window.
    const auto found = searchWindows({ "--all", "--pid", std::to_string(pid), "--name", titlePattern });
    return found.empty() ? 0 : found.front();
}

bool XvfbSession::windowGeometry(unsigned long window, int& x, int& y, int& width, int& height)
{
    std::string out;
    if (run({ "xdotool", "getwindowgeometry", "--shell", std::to_string(window) }, &out) != 0)
        return false;
    std::istringstream in(out);
    int found = 0;
    for (std::string line; std::getline(in, line);) {
        // The tool prints lines such as "X=600". Other names are skipped, and success needs all
        // four values; on failure some of the arguments may already be overwritten.
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (name == "X") x = value, ++found;
        if (name == "Y") y = value, ++found;
        if (name == "WIDTH") width = value, ++found;
        if (name == "HEIGHT") height = value, ++found;
    }
    return found == 4;
}

bool XvfbSession::focus(unsigned long window)
{
    // --sync waits until the window has the focus, so keys sent next do not go to the former one.
    return run({ "xdotool", "windowfocus", "--sync", std::to_string(window) }) == 0;
}

// Asks the window to close as a window manager would, with a WM_DELETE_WINDOW message over a
// connection of its own. The program decides what to do with it: true says that the server took
// the message, not that the window is gone.
bool XvfbSession::requestClose(unsigned long window)
{
    xcb_connection_t* connection = xcb_connect(display().c_str(), nullptr);
    // xcb_connect() returns an object even when it fails, and that has to be released as well.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const char* name) {
        const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        // The reply belongs to the caller and is freed below; it is null on an error, which free()
        // accepts.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
        std::free(reply);
        return result;
    };
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    const auto cookie = xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                               reinterpret_cast<const char*>(&event));
    // Waits for the server to have handled the request before the connection goes away.
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    const bool sent = error == nullptr && !xcb_connection_has_error(connection);
    std::free(error);
    xcb_disconnect(connection);
    return sent;
}

int XvfbSession::modifierState() const
{
    xcb_connection_t* connection = xcb_connect(display().c_str(), nullptr);
    int state = -1;
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_query_pointer_reply_t* reply
            = screen ? xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr) : nullptr;
        // The low eight bits are the modifiers, the mouse buttons lie above: Shift (1) and Control
        // (4) give 5, even with the left button (256) held. Without a reply the result stays -1.
        if (reply)
            state = reply->mask & 0xFF;
        std::free(reply);
    }
    xcb_disconnect(connection);
    return state;
}

// Types one whole participant and stops at the first key that fails. The last key, "n", starts the
// save, but nothing here waits for it, so callers poll the file. The answers are fixed and have to
// agree with the kBerndAnswers that the tests expect in the file.
bool enterParticipant(XvfbSession& session, const std::string& first, const std::string& last)
{
    const auto line = [&](const std::string& text) { return session.type(text) && session.key("Return"); };
    return session.key("Return") && line(first) && line(last) && line("1980") && line("1") && line("1")
        && session.type("021") && line("180") && line("75")
        && session.type("541" + std::string(10, '1') + std::string(28, '3') + "101" + "n");
}

bool placeStationsApart(XvfbSession& session, pid_t second, unsigned long& first, unsigned long& other)
{
    // The windows may appear well after the programs start, so both are looked up again until
    // neither id is 0.
    const bool found = eventually([&] {
        first = session.windowOf(session.applicationPid(), "^Kennenlernen$");
        other = session.windowOf(second, "^Kennenlernen$");
        return first != 0 && other != 0;
    });
    return found && session.run({ "xdotool", "windowmove", std::to_string(first), "0", "0" }) == 0
        && session.run({ "xdotool", "windowmove", std::to_string(other), "600", "360" }) == 0 && eventually([&] {
               // windowmove does not wait for the move, so the new place is polled. Only the
               // second window is checked; callers rely on its lying clear of the first one's
               // upper left part.
               int x = -1, y = -1, width = 0, height = 0;
               return session.windowGeometry(other, x, y, width, height) && x >= 600 && y >= 360;
           });
}
