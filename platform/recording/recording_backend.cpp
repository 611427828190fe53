/*
 * Answers window, view, clipboard, dialog, sound and menu calls from plain in-memory state, and
 * runs queued tasks on a thread of its own that plays the UI thread. One mutex guards both the
 * task queue and that state; it is not recursive, so a public method takes it once and the helpers
 * record() and find() rely on the caller holding it. Tasks run with the mutex released, which lets
 * them call back into the backend. Many of the calls that change something also leave a line in a
 * log, and set-up methods supply the answers that queries later return.
 */
#include "platform/recording/recording_backend.h"

#include <chrono>
#include <future>

namespace platform {

RecordingBackend::RecordingBackend()
{
    // Started in the body, not the initialiser list: serve() uses the mutex, the queue and the
    // state, and by now all members are constructed, including those declared after the thread.
    m_thread = std::thread([this] {
        setThreadName("AppDelegate");
        serve();
    });
    // Tasks reach the thread only through the locked queue, so it reads the id after this write.
    m_uiThreadId = m_thread.get_id();
}

// Tasks still queued are run before the join returns. Must not be called on the UI thread, which
// cannot join itself.
RecordingBackend::~RecordingBackend()
{
    {
        // The flag changes under the lock so that serve() cannot test it, miss the change and then
        // go to sleep after the notification.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// Runs tasks one at a time in the order they were queued. A task must not let an exception out: it
// would leave the thread function and end the process.
void RecordingBackend::serve()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // The wait ends with an empty queue only when stopping, so this both ends the thread
            // and makes sure the remaining tasks are served first.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Outside the lock: a task that calls windowFrame() or queues another task takes the same
        // mutex and would otherwise deadlock.
        task();
    }
}

bool RecordingBackend::onUiThread() const
{
    return std::this_thread::get_id() == m_uiThreadId;
}

void RecordingBackend::runOnUiWait(const Task& task)
{
    // Queued from the UI thread itself, the task would wait behind the one now running, which in
    // turn waits for it; so it runs at once, ahead of anything queued.
    if (onUiThread()) {
        task();
        return;
    }
    std::promise<void> done;
    // Capturing by reference is enough because this call does not return until the task has run,
    // so both objects outlive their use on the UI thread.
    runOnUiAsync([&task, &done] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

// Queues even when called on the UI thread: the task then runs after the current one and those
// already waiting.
void RecordingBackend::runOnUiAsync(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

// The caller holds m_mutex; taking it here would deadlock.
void RecordingBackend::record(const std::string& call)
{
    m_log.push_back(call);
}

// The caller holds m_mutex and uses the pointer only while it does. A lookup never inserts, so
// asking for an unknown number does not create a window; null means there is none.
RecordingBackend::WindowState* RecordingBackend::find(int window)
{
    auto it = m_windows.find(window);
    return it == m_windows.end() || !it->second.exists ? nullptr : &it->second;
}

// Adding a number again keeps its frame, title and counters. Only 0–7 get a view: after
// addWindow(9) windowExists(9) is true and viewExists(9) false.
void RecordingBackend::addWindow(int window)
{
    std::lock_guard lock(m_mutex);
    auto& state = m_windows[window];
    state.exists = true;
    state.viewExists = window >= 0 && window < 8;
}

// Holds no lock itself, since addWindow() takes it for each window.
void RecordingBackend::addAllWindows()
{
    for (int n = 0; n <= 12; ++n)
        addWindow(n);
}

// Returns a copy made under the lock, so the caller can examine it while the UI thread goes on
// changing the window. For an unknown number it is a default state with exists false.
RecordingBackend::WindowState RecordingBackend::window(int n)
{
    std::lock_guard lock(m_mutex);
    auto* state = find(n);
    return state ? *state : WindowState {};
}

void RecordingBackend::setScreenSize(Size size)
{
    std::lock_guard lock(m_mutex);
    m_screen = size;
}

void RecordingBackend::addMenu(const std::string& title, std::vector<std::string> items)
{
    std::lock_guard lock(m_mutex);
    m_menus[title] = std::move(items);
}

// Removing a sound leaves the end time of one already started, so that one still counts as playing
// until then.
void RecordingBackend::setNamedSound(const std::string& name, double seconds)
{
    std::lock_guard lock(m_mutex);
    if (seconds < 0)
        m_sounds.erase(name);
    else
        m_sounds[name] = seconds;
}

void RecordingBackend::setDialogAnswer(std::vector<std::string> paths)
{
    std::lock_guard lock(m_mutex);
    m_dialogAnswer = std::move(paths);
}

int RecordingBackend::systemBeeps() const
{
    std::lock_guard lock(m_mutex);
    return m_systemBeeps;
}

int RecordingBackend::soundsPlayed() const
{
    std::lock_guard lock(m_mutex);
    return m_soundsPlayed;
}

std::vector<std::string> RecordingBackend::lastDialogButtonTexts() const
{
    std::lock_guard lock(m_mutex);
    return m_dialogButtons;
}

std::vector<std::string> RecordingBackend::log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

bool RecordingBackend::windowExists(int window)
{
    std::lock_guard lock(m_mutex);
    return find(window) != nullptr;
}

bool RecordingBackend::viewExists(int view)
{
    std::lock_guard lock(m_mutex);
    auto* state = find(view);
    return state && state->viewExists;
}

Rect RecordingBackend::windowFrame(int window)
{
    std::lock_guard lock(m_mutex);
    auto* state = find(window);
    return state ? state->frame : Rect {};
}

void RecordingBackend::setWindowFrame(int window, const Rect& frame)
{
    std::lock_guard lock(m_mutex);
    // Logged before the lookup, here and in the other logged window setters: a call for a window
    // that doesn't exist still shows in the log, though it changes no state.
    record("setWindowFrame " + std::to_string(window));
    if (auto* state = find(window))
        state->frame = frame;
}

Size RecordingBackend::screenSize()
{
    std::lock_guard lock(m_mutex);
    return m_screen;
}

// The whole screen, with nothing taken off for bars or panels.
Rect RecordingBackend::visibleScreenFrame()
{
    std::lock_guard lock(m_mutex);
    return Rect { 0, 0, m_screen.width, m_screen.height };
}

void RecordingBackend::setWindowTitle(int window, const std::string& title)
{
    std::lock_guard lock(m_mutex);
    record("setWindowTitle " + std::to_string(window));
    if (auto* state = find(window))
        state->title = title;
}

void RecordingBackend::setWindowTitleVisible(int window, bool visible)
{
    std::lock_guard lock(m_mutex);
    record("setWindowTitleVisible " + std::to_string(window));
    if (auto* state = find(window))
        state->titleVisible = visible;
}

bool RecordingBackend::windowVisible(int window)
{
    std::lock_guard lock(m_mutex);
    auto* state = find(window);
    return state && state->visible;
}

void RecordingBackend::setWindowVisible(int window, bool visible)
{
    std::lock_guard lock(m_mutex);
    record("setWindowVisible " + std::to_string(window) + (visible ? " true" : " false"));
    if (auto* state = find(window))
        state->visible = visible;
}

// Also shows a hidden window, and counts the call so that repeated requests can be told apart.
void RecordingBackend::windowToFront(int window)
{
    std::lock_guard lock(m_mutex);
    record("windowToFront " + std::to_string(window));
    if (auto* state = find(window)) {
        state->visible = true;
        ++state->fronted;
    }
}

// Leaves only a log line; no key window is remembered.
void RecordingBackend::makeKeyWindow(int window)
{
    std::lock_guard lock(m_mutex);
    record("makeKeyWindow " + std::to_string(window));
}

void RecordingBackend::centerWindow(int window)
{
    std::lock_guard lock(m_mutex);
    record("centerWindow " + std::to_string(window));
    if (auto* state = find(window)) {
        // A default 400 × 300 frame on the 1920 × 1080 screen gets x = (1920 − 400) / 2 = 760 and
        // y = (1080 − 300) / 2 = 390.
        state->frame.x = (m_screen.width - state->frame.width) / 2;
        state->frame.y = (m_screen.height - state->frame.height) / 2;
        ++state->centred;
    }
}

void RecordingBackend::setWindowBackground(int window, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::lock_guard lock(m_mutex);
    record("setWindowBackground " + std::to_string(window));
    if (auto* state = find(window))
        state->background = { red, green, blue };
}

double RecordingBackend::backingScaleFactor(int)
{
    return 1.0;
}

void RecordingBackend::setViewClient(ViewClient client)
{
    std::lock_guard lock(m_mutex);
    m_client = std::move(client);
}

void RecordingBackend::markViewForDisplay(int view)
{
    markView(view, std::nullopt);
}

void RecordingBackend::markViewRectForDisplay(int view, const ImageRect& rect)
{
    markView(view, rect);
}

// The count, the times and the rectangles grow together, so entry i of both lists belongs to
// request i. Requests are kept per window and not in the log.
void RecordingBackend::markView(int view, const std::optional<ImageRect>& rect)
{
    // One hold of the lock: a reader that sees the request counted sees its rectangle too.
    std::lock_guard lock(m_mutex);
    if (auto* state = find(view)) {
        ++state->displayRequests;
        state->displayTimes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
        state->lastDisplayRect = rect;
        state->displayRects.push_back(rect);
    }
}

void RecordingBackend::displayViewNow(int view)
{
    std::lock_guard lock(m_mutex);
    if (auto* state = find(view))
        ++state->displayNowRequests;
}

std::string RecordingBackend::clipboardText()
{
    std::lock_guard lock(m_mutex);
    return m_clipboardText;
}

void RecordingBackend::setClipboardText(std::string text)
{
    std::lock_guard lock(m_mutex);
    record("setClipboardText");
    m_clipboardText = std::move(text);
    m_clipboardOwn = true;
}

// Succeeds only while the last clipboard change came from this backend; a refused attempt is
// logged all the same. Before anything is set it returns false.
bool RecordingBackend::replaceOwnClipboardText(std::string text)
{
    std::lock_guard lock(m_mutex);
    record("replaceOwnClipboardText");
    if (!m_clipboardOwn)
        return false;
    m_clipboardText = std::move(text);
    return true;
}

void RecordingBackend::setClipboardTextFromOtherProgram(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_clipboardText = std::move(text);
    m_clipboardImage = {};
    m_clipboardOwn = false;
}

void RecordingBackend::setClipboardImage(const Image& image)
{
    std::lock_guard lock(m_mutex);
    record("setClipboardImage");
    m_clipboardImage = image;
    m_clipboardOwn = true;
}

Image RecordingBackend::clipboardImage()
{
    std::lock_guard lock(m_mutex);
    return m_clipboardImage;
}

// Returns at once without waiting for a user. The prepared answer is not used up: later dialogs
// get it too, until setDialogAnswer() changes it.
std::vector<std::string> RecordingBackend::openDialog(const std::string&, const std::string&,
                                                      const std::vector<std::string>&, bool, bool, bool,
                                                      const std::string& buttonText)
{
    std::lock_guard lock(m_mutex);
    record("openDialog");
    m_dialogButtons = { buttonText };
    return m_dialogAnswer;
}

std::string RecordingBackend::saveDialog(const std::string&, const std::string&, const std::string&,
                                         const std::vector<std::string>&, const std::string& buttonText,
                                         const std::string& nameLabel)
{
    std::lock_guard lock(m_mutex);
    record("saveDialog");
    m_dialogButtons = { buttonText, nameLabel };
    // A save dialog yields one path, so only the first of the prepared ones counts; an empty
    // string stands for no answer.
    return m_dialogAnswer.empty() ? std::string {} : m_dialogAnswer.front();
}

bool RecordingBackend::namedSoundAvailable(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    return m_sounds.count(name) != 0;
}

// Nothing sounds: the end time is worked out from the length given in setNamedSound(). An unknown
// name is not counted, and playing a sound again restarts its time.
void RecordingBackend::playNamedSound(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    auto it = m_sounds.find(name);
    if (it == m_sounds.end())
        return;
    ++m_soundsPlayed;
    m_soundEnds[name] = absoluteTime() + it->second;
}

bool RecordingBackend::namedSoundPlaying(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    auto it = m_soundEnds.find(name);
    // A sound of 2 seconds started at 10 ends at 12 and no longer plays at exactly 12; one of
    // length 0 never counts as playing.
    return it != m_soundEnds.end() && absoluteTime() < it->second;
}

void RecordingBackend::systemBeep()
{
    std::lock_guard lock(m_mutex);
    ++m_systemBeeps;
}

bool RecordingBackend::menuExists(const std::string& menuTitle)
{
    std::lock_guard lock(m_mutex);
    return m_menus.count(menuTitle) != 0;
}

std::vector<std::string> RecordingBackend::menuItemTitles(const std::string& menuTitle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_menus.find(menuTitle);
    return it == m_menus.end() ? std::vector<std::string> {} : it->second;
}

// An unknown menu or an index out of range changes nothing.
void RecordingBackend::removeMenuItem(const std::string& menuTitle, int index)
{
    std::lock_guard lock(m_mutex);
    auto it = m_menus.find(menuTitle);
    if (it != m_menus.end() && index >= 0 && index < static_cast<int>(it->second.size())) {
        it->second.erase(it->second.begin() + index);
        auto& tags = m_menuTags[menuTitle];
        // The tag goes with its item, or later tags would slip onto the wrong items. The tag list
        // may be shorter: with items A, B, C and tags 5, 6, removing index 0 leaves B, C and 6,
        // while removing index 2 leaves the tags alone.
        if (index < static_cast<int>(tags.size()))
            tags.erase(tags.begin() + index);
    }
}

std::vector<std::int64_t> RecordingBackend::menuItemTags(const std::string& menuTitle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_menus.find(menuTitle);
    if (it == m_menus.end())
        return {};
    auto tags = m_menuTags[menuTitle];
    // One tag per item, whatever was set: missing ones read as 0 and surplus ones are cut. Items
    // B, C with the single tag 6 give 6, 0. Only the copy is resized.
    tags.resize(it->second.size(), 0);
    return tags;
}

// The menu need not exist yet; the tags are kept under its title until it does.
void RecordingBackend::setMenuItemTags(const std::string& title, std::vector<std::int64_t> tags)
{
    std::lock_guard lock(m_mutex);
    m_menuTags[title] = std::move(tags);
}

void RecordingBackend::setMainWindow(int window)
{
    std::lock_guard lock(m_mutex);
    m_mainWindow = window;
}

int RecordingBackend::mainWindowNumber()
{
    std::lock_guard lock(m_mutex);
    return m_mainWindow;
}

void RecordingBackend::setViewFrame(int view, const Rect& frame)
{
    std::lock_guard lock(m_mutex);
    record("setViewFrame " + std::to_string(view));
    // Needs the view as well as the window, so a frame set for window 9 is logged and dropped.
    if (auto* state = find(view); state && state->viewExists)
        state->viewFrame = frame;
}

Rect RecordingBackend::scrollViewFrame(int window)
{
    std::lock_guard lock(m_mutex);
    auto* state = find(window);
    return state ? state->scrollViewFrame : Rect {};
}

void RecordingBackend::setScrollViewFrame(int window, const Rect& frame)
{
    std::lock_guard lock(m_mutex);
    record("setScrollViewFrame " + std::to_string(window));
    if (auto* state = find(window))
        state->scrollViewFrame = frame;
}

void RecordingBackend::markTextViewForDisplay(int window)
{
    std::lock_guard lock(m_mutex);
    if (auto* state = find(window))
        ++state->textViewDisplays;
}

bool RecordingBackend::textViewExists(int window)
{
    std::lock_guard lock(m_mutex);
    // The range is tested as well as the window, since windows 0–7, 11 and 12 exist without a text
    // view.
    return window >= 8 && window <= 10 && find(window) != nullptr;
}

std::string RecordingBackend::textViewText(int window)
{
    std::lock_guard lock(m_mutex);
    auto* state = find(window);
    return state ? state->text : std::string {};
}

void RecordingBackend::setTextViewText(int window, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    record("setTextViewText " + std::to_string(window));
    if (auto* state = find(window))
        state->text = text;
}

void RecordingBackend::preparePasteboardTextView()
{
    std::lock_guard lock(m_mutex);
    record("preparePasteboardTextView");
    if (auto* state = find(8))
        state->text.clear();
}

// The windows are added before setBackend(), so code that reaches the backend through it finds
// them there from its first call.
RecordingBackend& installRecordingBackend()
{
    auto* backend = new RecordingBackend;
    backend->addAllWindows();
    setBackend(backend);
    return *backend;
}

} // namespace platform
