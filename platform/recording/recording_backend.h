// A display-free backend: its own UI thread serving a task queue, windows and views that exist on
// request, an in-memory clipboard, and a record of what the toolbox asked for. A test double for the
// Qt-free tests, the benchmarks and the fuzzers (library platform_recording); each installs it.
#pragma once

#include "platform/platform.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

class RecordingBackend : public Backend {
public:
    struct WindowState {
        bool exists { false };
        bool viewExists { false }; // graphic windows 0–7 only
        Rect frame { 0, 0, 400, 300 };
        std::string title;
        bool titleVisible { true };
        bool visible { false };
        std::array<std::uint8_t, 3> background { 0, 0, 0 };
        int fronted { 0 };
        int centred { 0 };
        int displayRequests { 0 };
        std::vector<double> displayTimes; // steady-clock seconds of each display request
        std::optional<ImageRect> lastDisplayRect; // the part the last request named, if any
        std::vector<std::optional<ImageRect>> displayRects; // the part each request named
        int displayNowRequests { 0 };
        std::string text; // auxiliary text views 8–10
        Rect viewFrame;          // graphic windows 0–7
        Rect scrollViewFrame;    // auxiliary windows 8–10
        int textViewDisplays { 0 };
    };

    RecordingBackend();
    ~RecordingBackend() override;

    // Test set-up: make window n (and, for 0–7, its view; for 8–10, its text view) exist.
    void addWindow(int window);
    void addAllWindows();
    WindowState window(int n);
    void setScreenSize(Size size);
    void addMenu(const std::string& title, std::vector<std::string> items);
    void setMenuItemTags(const std::string& title, std::vector<std::int64_t> tags);
    void setMainWindow(int window);
    void setNamedSound(const std::string& name, double seconds); // seconds < 0: no such sound
    void setDialogAnswer(std::vector<std::string> paths);

    int systemBeeps() const;
    int soundsPlayed() const;
    const ViewClient& viewClient() const { return m_client; }
    std::vector<std::string> lastDialogButtonTexts() const;
    std::vector<std::string> log() const; // names of the calls made, in order

    bool onUiThread() const override;
    void runOnUiWait(const Task& task) override;
    void runOnUiAsync(Task task) override;

    bool windowExists(int window) override;
    bool viewExists(int view) override;
    Rect windowFrame(int window) override;
    void setWindowFrame(int window, const Rect& frame) override;
    Size screenSize() override;
    Rect visibleScreenFrame() override;
    void setWindowTitle(int window, const std::string& title) override;
    void setWindowTitleVisible(int window, bool visible) override;
    bool windowVisible(int window) override;
    void setWindowVisible(int window, bool visible) override;
    void windowToFront(int window) override;
    void makeKeyWindow(int window) override;
    void centerWindow(int window) override;
    void setWindowBackground(int window, std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
    double backingScaleFactor(int window) override;

    void setViewClient(ViewClient client) override;
    void markViewForDisplay(int view) override;
    void markViewRectForDisplay(int view, const ImageRect& rect) override;
    void displayViewNow(int view) override;

    std::string clipboardText() override;
    void setClipboardText(std::string text) override;
    bool replaceOwnClipboardText(std::string text) override;
    void setClipboardImage(const Image& image) override;
    Image clipboardImage();
    // Another program takes the clipboard: this one no longer holds what is on it.
    void setClipboardTextFromOtherProgram(std::string text);

    std::vector<std::string> openDialog(const std::string& title, const std::string& message,
                                        const std::vector<std::string>& types, bool multiple, bool files,
                                        bool folders, const std::string& buttonText) override;
    std::string saveDialog(const std::string& proposedName, const std::string& title,
                           const std::string& message, const std::vector<std::string>& types,
                           const std::string& buttonText, const std::string& nameLabel) override;

    bool namedSoundAvailable(const std::string& name) override;
    void playNamedSound(const std::string& name) override;
    bool namedSoundPlaying(const std::string& name) override;
    void systemBeep() override;

    bool menuExists(const std::string& menuTitle) override;
    std::vector<std::string> menuItemTitles(const std::string& menuTitle) override;
    void removeMenuItem(const std::string& menuTitle, int index) override;
    std::vector<std::int64_t> menuItemTags(const std::string& menuTitle) override;

    int mainWindowNumber() override;
    void setViewFrame(int view, const Rect& frame) override;
    Rect scrollViewFrame(int window) override;
    void setScrollViewFrame(int window, const Rect& frame) override;

    bool textViewExists(int window) override;
    std::string textViewText(int window) override;
    void setTextViewText(int window, const std::string& text) override;
    void preparePasteboardTextView() override;

    void markTextViewForDisplay(int window) override;

private:
    void serve();
    void record(const std::string& call);
    WindowState* find(int window);
    // Counts a display request for the view, with its rectangle (none: the whole view).
    void markView(int view, const std::optional<ImageRect>& rect);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping { false };
    std::thread m_thread;
    std::thread::id m_uiThreadId;

    std::map<int, WindowState> m_windows;
    Size m_screen { 1920, 1080 };
    ViewClient m_client;
    std::string m_clipboardText;
    bool m_clipboardOwn { false };
    Image m_clipboardImage;
    std::map<std::string, std::vector<std::string>> m_menus;
    std::map<std::string, std::vector<std::int64_t>> m_menuTags;
    int m_mainWindow { 255 };
    std::map<std::string, double> m_sounds;
    std::map<std::string, double> m_soundEnds;
    std::vector<std::string> m_dialogAnswer;
    std::vector<std::string> m_dialogButtons;
    std::vector<std::string> m_log;
    int m_systemBeeps { 0 };
    int m_soundsPlayed { 0 };
};

// Installs a new recording backend with windows 0–12 as the process's backend. It is never freed:
// the toolbox's own threads (the update loop) keep calling it until the process ends.
RecordingBackend& installRecordingBackend();

} // namespace platform
