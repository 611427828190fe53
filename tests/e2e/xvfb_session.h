// End-to-end test support: a private X server (Xvfb) with the German keyboard layout, the real
// bundle running on it, and the X tools a test drives it with (xdotool, xclip, ImageMagick's import).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

class XvfbSession {
public:
    // Starts `Xvfb :N -noreset` on the first free display from 90 on with a screen of `screen`
    // (width x height x depth) and sets the layout "de".
    explicit XvfbSession(const std::string& screen = "1920x1200x24");
    // Ends the application and the X server, the processes this session started.
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    // False when the X server could not be started; error() says why (tests skip then).
    bool ok() const { return m_xvfb > 0; }
    // The German layout is set; the tests that type umlauts need it.
    bool germanLayout() const { return ok() && m_error.empty(); }
    const std::string& error() const { return m_error; }
    std::string display() const { return std::string(":").append(std::to_string(m_display)); }
    pid_t serverPid() const { return m_xvfb; }
    // A folder of this session's own, removed at the end.
    const std::string& folder() const { return m_folder; }

    // A variable for the application's environment (QT_SCALE_FACTOR), set before it starts. Its
    // settings always live in folder(), so that no test sees another's remembered zoom.
    void setApplicationEnvironment(const std::string& name, const std::string& value);

    // Starts <bundle>/kennenlernen --data <dataFile> (a file in folder() when empty); its standard
    // output and error go to files in folder().
    bool startApplication(const std::string& dataFile = {});
    // Starts another program on this server in place of the bundle (a probe built from the shell);
    // output, waiting and stopping work the same.
    bool startProgram(const std::string& executable, const std::vector<std::string>& arguments = {});
    pid_t applicationPid() const { return m_application; }
    // A second copy of the bundle on the same server (a second entry station); its output goes to
    // second.out in folder(). Ended with the session.
    pid_t startSecondApplication(const std::string& dataFile);
    std::string secondOutput() const;
    std::string dataFile() const { return m_dataFile; }
    std::string output() const;      // the application's standard output so far
    std::string errorOutput() const; // and its standard error
    // Waits until the output holds `text`; false after the timeout or when the application ended.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Sends a signal to the application and waits for it to end; returns its wait status or -1.
    int stopApplication(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool applicationRunning();
    // Waits for the application to end by itself; returns its wait status or -1 after the timeout.
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // A session bus of this session's own (dbus-daemon), on which the accessibility bus and its
    // registry start when first asked for; every process started afterwards uses it, none before
    // does. False when it cannot be started.
    bool startSessionBus();
    // Starts a helper program in the background, on this server and bus, with these variables
    // ("NAME=value") added; its standard output goes to the file `outputName` in folder(). Ended
    // with the session.
    pid_t startHelper(const std::vector<std::string>& argv, const std::string& outputName,
                      const std::vector<std::string>& environment = {});
    // A file of folder() as it is now ("" when there is none).
    std::string folderFile(const std::string& name) const;

    // Kernel names of the application's threads (/proc/<pid>/task/*/comm).
    std::vector<std::string> threadNames() const;
    // Sizes in bytes of the application's private writable mappings (thread stacks among them).
    std::vector<unsigned long long> writableMappingSizes() const;

    // xdotool: type text, press keys ("Return", "ctrl+shift+c"), move and click (1 left, 3 right).
    bool type(const std::string& text, int delayMs = 30);
    bool key(const std::string& keys);
    bool click(int x, int y, int button = 1);
    // The visible top-level windows whose title matches the regular expression (xdotool search).
    std::vector<unsigned long> visibleWindows(const std::string& titlePattern);
    // The application's visible windows, its open menus among them.
    std::vector<unsigned long> applicationWindows();
    // The visible window of process `pid` whose title matches the regular expression; 0 when none does.
    unsigned long windowOf(pid_t pid, const std::string& titlePattern) const;
    // Position and size of a window on the screen.
    bool windowGeometry(unsigned long window, int& x, int& y, int& width, int& height);
    // Gives the window the keyboard focus (without a window manager nobody else does) and waits for it.
    bool focus(unsigned long window);
    // What a close box does without a window manager: WM_DELETE_WINDOW to the window's client.
    bool requestClose(unsigned long window);
    // The keyboard's modifier and lock state as X11 reports it (0x10, Mod2, is Num Lock); -1 on failure.
    int modifierState() const;
    // xclip: the clipboard's text ("" when it holds none).
    std::string clipboard();
    // ImageMagick: a PNG of the whole screen.
    bool screenshot(const std::string& path);

    // Runs a program with DISPLAY set to this server; its standard output goes to `output`. A program
    // still running after `timeout` is ended and counts as failed.
    int run(const std::vector<std::string>& argv, std::string* output = nullptr,
            std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

private:
    std::vector<unsigned long> searchWindows(const std::vector<std::string>& criteria) const;
    pid_t spawn(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
                const std::vector<std::string>& extraEnvironment = {}) const;

    std::vector<std::string> m_applicationEnvironment;
    int m_display { 0 };
    pid_t m_xvfb { -1 };
    pid_t m_application { -1 };
    pid_t m_second { -1 };
    pid_t m_bus { -1 };
    std::string m_busAddress;
    std::vector<pid_t> m_helpers;
    std::string m_folder;
    std::string m_dataFile;
    std::string m_error;
};

// From the entry prompt: Bernd's answers (born 1 January 1980, a married man who wants a woman)
// under the given name, and "n" to store them. False as soon as a key could not be sent.
bool enterParticipant(XvfbSession& session, const std::string& first, const std::string& last);

// Two stations' windows titled "Kennenlernen", the application's and the second's (`second`), found
// and, since without a window manager both sit in the middle, put apart with a corner of each free:
// `first` at 0,0 and `other` at 600,360. False when either is not found or will not move.
bool placeStationsApart(XvfbSession& session, pid_t second, unsigned long& first, unsigned long& other);

// Asks until `ready` holds or the deadline passes; the X server and the application answer at
// their own pace, especially while other tests run beside them.
template <typename Predicate>
bool eventually(Predicate ready, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
}
