// The narrow interface through which the toolbox reaches the desktop.
// The toolbox, the store and the matching program include only this header; platform/qt/ implements
// the UI side with Qt 6, platform/recording/ is a recording double for display-free tests (a library of
// its own that only tests, benchmarks and fuzzers link).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

using Task = std::function<void()>;

// ---- Plain services, the same for every backend (platform/common.cpp) ----

// Seconds since 1 January 2001 00:00:00 UTC (Unix time minus 978,307,200).
double absoluteTime();

// Starts a detached thread with the given stack size (0: the system default).
// Returns false when the thread could not be created.
bool startThread(Task task, std::size_t stackSize);

// Names the calling thread: the full name is kept for threadName(), the kernel gets its first 15 bytes.
void setThreadName(const std::string& name);
std::string threadName();

// The folder that holds the running executable (the application bundle), without a trailing "/".
std::string bundlePath();
void setBundlePathForTesting(const std::string& path);

// Reads `fd` from where it stands to its end into `bytes`, told that the data is read once. 0, or the
// errno of the read that failed (then `bytes` is empty). The caller closes `fd`.
int readToEnd(int fd, std::vector<std::uint8_t>& bytes);

// Reads a whole file. On failure returns nullopt and fills `error` with a description.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string& error);

// Storage of many megabytes written once from its start (the evaluation's text), kept in plain pages
// (mapBlock in common.cpp says why: a fresh large page after a pause costs the host's backing) and
// faulted in by helper threads a little ahead of the writer, so that the writer finds its pages
// ready instead of taking every fault itself. The helpers keep within a bound ahead of what was
// written: storage reserved beyond the text's end is not taken. Only a hint; the contents are the
// writer's alone.
class PagesAhead {
public:
    PagesAhead(void* data, std::size_t size);
    ~PagesAhead(); // stops the helpers and waits for them
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // The writer has written [data, data + end).
    void wrote(std::size_t end);
    // How far the helpers may run ahead of a writer that has written `written` bytes:
    // an eighth of that, from 1 to 8 MiB.
    static std::size_t aheadOf(std::size_t written);

private:
    void prepare();

    std::uintptr_t m_page { 4096 };
    std::uintptr_t m_begin { 0 }; // the whole pages within the storage
    std::uintptr_t m_end { 0 };
    std::uintptr_t m_published { 0 }; // the writer's own: the limit it last handed to the helpers
    std::mutex m_mutex;
    std::condition_variable m_more;
    std::uintptr_t m_limit { 0 }; // the helpers fault in pages below this
    std::uintptr_t m_next { 0 };  // where the next helper starts
    bool m_stop { false };
    std::vector<std::thread> m_helpers;
};

// Storage for pixel buffers and the video memory: blocks of 2 MiB and more are mappings of their own
// in plain pages, never large ones (mapBlock in common.cpp says why), which a child process does not
// inherit (written after a fork, they take no copy-on-write fault). Smaller blocks come from
// operator new.
void* allocateMappedBlock(std::size_t bytes);
void freeMappedBlock(void* block, std::size_t bytes) noexcept;
// Maps and touches a block for the next allocateMappedBlock of this size on a helper thread, so
// that its page faults are not the allocating thread's (a window's first paint builds its whole
// image). That allocation waits for a block still being touched. Smaller sizes do nothing.
void prepareMappedBlock(std::size_t bytes);

template <typename T>
struct MappedBlockAllocator {
    using value_type = T;
    MappedBlockAllocator() noexcept = default;
    template <typename U>
    MappedBlockAllocator(const MappedBlockAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateMappedBlock(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { freeMappedBlock(block, count * sizeof(T)); }
    template <typename U>
    friend bool operator==(const MappedBlockAllocator&, const MappedBlockAllocator<U>&) noexcept
    {
        return true;
    }
};

using Pixels = std::vector<std::uint32_t, MappedBlockAllocator<std::uint32_t>>;

// ---- Geometry and images ----

struct Rect {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };
};

struct Size {
    double width { 0 };
    double height { 0 };
};

// A rectangle of image pixels: origin at the top left, rows down.
struct ImageRect {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
    friend bool operator==(const ImageRect&, const ImageRect&) = default;
};

// 32-bit pixels, 0xAARRGGBB, rows top to bottom.
struct Image {
    int width { 0 };
    int height { 0 };
    Pixels pixels;
};

// A key as the view received it, already in the toolbox's terms.
struct KeyPress {
    std::int64_t keyCode { 0 };     // virtual key code of the physical key (0 = A, 36 = Return, …)
    std::u32string characters;      // what the key delivered (empty for a dead key)
    std::uint64_t modifierFlags { 0 }; // bit 16 Caps Lock, 17 Shift, 18 Control, 19 Option, 20 Command,
                                       // 21 numeric pad, 22 Help, 23 Function
};

// A mouse press in a view: the position in its window, in the toolbox's points of the content area
// (origin bottom-left, y up; the view lies at its frame inside), whatever the zoom on screen.
struct MousePress {
    double x { 0 };
    double y { 0 };
    bool rightButton { false };
    std::uint64_t buttons { 0 };       // buttons held at that moment: bit 0 left, bit 1 right
    std::uint64_t modifierFlags { 0 }; // same bit layout as KeyPress::modifierFlags
};

// A chosen menu item, as the menu bar describes it to the toolbox's menu handler.
struct MenuItem {
    bool inMenu { false };             // false for an item that belongs to no menu (other fields empty)
    std::string menuTitle;
    std::string title;
    std::string keyEquivalent;         // lower-case key of the shortcut, empty when it has none
    std::uint64_t keyModifiers { 0 };  // shortcut modifiers, bit 17 Shift, 18 Control, 19 Option, 20 Command
    std::int64_t tag { 0 };
};

// What a text screen shows, for assistive technology: its characters as the copy-text command
// gives them, lines joined by LF; the cursor's line has blanks up to the cursor, and empty lines are
// kept down to it, so that the caret stands exactly where the cursor is.
struct ScreenText {
    std::string text;          // UTF-8
    std::size_t caret { 0 };   // the text cursor, in characters (Unicode scalars) from the start
    // The character grid on the view's image: cells of cellWidth x cellHeight image pixels, the
    // first at the image's top left.
    int columns { 0 };
    int rows { 0 };
    int cellWidth { 0 };
    int cellHeight { 0 };
    friend bool operator==(const ScreenText&, const ScreenText&) = default;
};

// What a view asks of the toolbox, and what it tells it. Registered once by the toolbox layer above.
struct ViewClient {
    // Builds the image that view n (0–7) shows; returns false when there is nothing to show. The view
    // passes the image it got last time: when that has the window's size, only the pixels in `area`
    // need building, the rest is kept.
    std::function<bool(int view, Image& image, const ImageRect& area, Rect& drawingRect, double viewWidth,
                       double viewHeight)>
        image;
    std::function<void(int view, const KeyPress&)> keyDown;
    std::function<void(int view, const MousePress&)> mouseDown;
    // The text screen that view n shows; false when it shows none (no text window, hidden).
    std::function<bool(int view, ScreenText& text)> screenText;
};

// ---- The desktop backend ----

class Backend {
public:
    virtual ~Backend() = default;

    // User-interface thread.
    virtual bool onUiThread() const = 0;
    // Runs the task on the UI thread and waits for it; runs it directly when already there.
    virtual void runOnUiWait(const Task& task) = 0;
    // Queues the task for the UI thread and returns at once.
    virtual void runOnUiAsync(Task task) = 0;

    // Toolkit windows by toolbox number 0–12. Every call runs on the UI thread.
    virtual bool windowExists(int window) = 0;
    virtual bool viewExists(int view) = 0;
    virtual Rect windowFrame(int window) = 0;            // toolbox coordinates: origin bottom-left, y up
    virtual void setWindowFrame(int window, const Rect& frame) = 0;
    virtual Size screenSize() = 0;
    // The frame of the screen that shows the window, in toolbox coordinates; by default the screen
    // of screenSize() at the origin.
    virtual Rect screenFrameOf(int window)
    {
        (void)window;
        const Size size = screenSize();
        return Rect { 0, 0, size.width, size.height };
    }
    virtual Rect visibleScreenFrame() = 0;
    virtual void setWindowTitle(int window, const std::string& title) = 0;
    virtual void setWindowTitleVisible(int window, bool visible) = 0;
    virtual bool windowVisible(int window) = 0;
    virtual void setWindowVisible(int window, bool visible) = 0;
    virtual void windowToFront(int window) = 0;
    virtual void makeKeyWindow(int window) = 0;
    virtual void centerWindow(int window) = 0;
    virtual void setWindowBackground(int window, std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;
    virtual double backingScaleFactor(int window) = 0;

    // Graphic views 0–7.
    virtual void setViewClient(ViewClient client) = 0;
    virtual void markViewForDisplay(int view) = 0;
    // Only the part of the view that shows these pixels of its image needs display.
    virtual void markViewRectForDisplay(int view, const ImageRect&) { markViewForDisplay(view); }
    virtual void displayViewNow(int view) = 0;

    // General clipboard. Callable from any thread (the backend carries it to the UI thread).
    virtual std::string clipboardText() = 0;
    // Takes the text: a caller done with a long one moves it in, and it is kept without a copy.
    virtual void setClipboardText(std::string text) = 0;
    // Sets the text only while the clipboard still holds what this program put there: what another
    // program (another station) copied since stays. Returns whether it set the text.
    virtual bool replaceOwnClipboardText(std::string text) = 0;
    virtual void setClipboardImage(const Image& image) = 0;

    // Modal dialogs, UI thread only. Return "" on cancel.
    virtual std::vector<std::string> openDialog(const std::string& title, const std::string& message,
                                                const std::vector<std::string>& types, bool multiple,
                                                bool files, bool folders, const std::string& buttonText) = 0;
    virtual std::string saveDialog(const std::string& proposedName, const std::string& title,
                                   const std::string& message, const std::vector<std::string>& types,
                                   const std::string& buttonText, const std::string& nameLabel) = 0;

    // Sounds. playNamedSound does nothing when the sound does not exist; namedSoundPlaying tells
    // whether it still plays.
    virtual bool namedSoundAvailable(const std::string& name) = 0;
    virtual void playNamedSound(const std::string& name) = 0;
    virtual bool namedSoundPlaying(const std::string& name) = 0;
    virtual void systemBeep() = 0;

    // Menus (UI thread): menus are found by title; items by index within a menu.
    virtual bool menuExists(const std::string& menuTitle) = 0;
    virtual std::vector<std::string> menuItemTitles(const std::string& menuTitle) = 0;
    virtual void removeMenuItem(const std::string& menuTitle, int index) = 0;
    virtual std::vector<std::int64_t> menuItemTags(const std::string&) { return {}; }

    // The toolbox number (0–12) of the application's current main (active) window, 255 when none.
    virtual int mainWindowNumber() { return 255; }
    // Places graphic view n inside its window's content area (origin bottom-left, y up).
    virtual void setViewFrame(int, const Rect&) { }
    // The scroll view around the text view of window 8–10, in content coordinates (origin bottom-left).
    virtual Rect scrollViewFrame(int) { return {}; }
    virtual void setScrollViewFrame(int, const Rect&) { }

    // Auxiliary text views: 8 pasteboard, 9 virtual printer, 10 system console.
    virtual bool textViewExists(int window) = 0;
    virtual std::string textViewText(int window) = 0;
    virtual void setTextViewText(int window, const std::string& text) = 0;
    virtual void preparePasteboardTextView() = 0;

    virtual void markTextViewForDisplay(int) { }
};

// The process-wide backend. Set once at start-up (the Qt application, or a test fixture); without
// one, backend() writes a message to standard error and aborts.
Backend& backend();
bool hasBackend();
void setBackend(Backend* backend);

} // namespace platform
