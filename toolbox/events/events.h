// The toolbox's input events: the key queue with the German key translation, the output pause,
// pasted text, and the mouse and menu queues (their producers live in toolbox/input).
#pragma once

#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One queued input event: a key (Kind 1) or a mouse click (Kind 2).
struct t_Event {
    std::int64_t Kind { 0 };
    std::int64_t Index { 0 };
    std::string Description;
    std::int64_t Value { 0 };
    std::int64_t WindowX { 0 };
    std::int64_t WindowY { 0 };
    std::int64_t ClickX { 0 };
    std::int64_t ClickY { 0 };
    std::int64_t Mods { 0 };
    std::uint8_t Window { 0 };
    std::int64_t Time { 0 };
    bool CloseBox { false };
    bool CapsLockPressed { false };
    bool ShiftPressed { false };
    bool ControlPressed { false };
    bool OptionPressed { false };
    bool CommandPressed { false };
    bool NumericPadPressed { false };
    bool HelpPressed { false };
    bool FnPressed { false };
    bool CursorKeyPressed { false };
    bool FunctionKeyPressed { false };
    friend bool operator==(const t_Event&, const t_Event&) = default;
};

// One chosen menu item (Kind 3; Kind 0 for an item that belongs to no menu).
struct t_MenuEvent {
    std::int64_t Kind { 0 };
    std::string MenuTitle;
    std::string ItemTitle;
    std::string ItemKeyChar;
    std::uint64_t ItemKeyMods { 0 };
    std::int64_t ItemKeyAsc { 0 };
    std::int64_t ItemAction { 0 };
    std::int64_t Time { 0 };
    friend bool operator==(const t_MenuEvent&, const t_MenuEvent&) = default;
};

// A first-in, first-out queue shared by the UI thread and the program thread. Its lock is held only
// for one copy-in or copy-out; `pending` mirrors "not empty" so that waiters can poll it lock-free.
template <class Event>
class EventQueue {
public:
    explicit EventQueue(std::atomic<bool>& pending) : m_pending(pending) { }

    void append(const Event& event);
    void append(const std::vector<Event>& events);
    // Removes and returns the oldest event; nullopt when empty.
    std::optional<Event> takeOldest();
    std::optional<Event> newest() const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    void clear();
    std::vector<Event> events() const;
    // Recomputes the pending flag from the queue and returns it.
    bool recompute();

private:
    mutable std::mutex m_mutex;
    std::deque<Event> m_events;
    std::atomic<bool>& m_pending;
};

extern std::atomic<bool> KeyEventPending;
extern EventQueue<t_Event> KeyEventQueue;
// The event most recently taken from KeyEventQueue. Read it directly on the thread that takes keys
// (the program thread); other threads use t_LastKeyEvent(), which copies it under its lock.
extern t_Event LastKeyEvent;
t_Event t_LastKeyEvent();
// Stores the taken event into LastKeyEvent under its lock.
void t_SetLastKeyEvent(t_Event event);

extern std::atomic<bool> MouseEventPending;
extern EventQueue<t_Event> MouseEventQueue;

// Set true with every menu choice and never cleared: nothing takes menu events out.
extern std::atomic<bool> MenuEventPending;
extern EventQueue<t_MenuEvent> MenuEventQueue;

// Milliseconds since 1 January 2001 UTC, truncated toward zero.
std::int64_t t_EventTime();

// Mods and the eight modifier Booleans from the platform's modifier flags (bits 16 to 23).
void setModifiers(t_Event& event, std::uint64_t flags);

// Blocks the caller until `ready()` holds, waking on every change of a queue (an append or a clear):
// nothing else can make it hold, so the wait needs no timeout and a waiting program costs nothing.
template <class Ready>
void t_WaitForEvents(Ready ready);

// Whether a view's key or click goes on: not before the memory start-up, not in an uninitialised
// window (logged under `operation`), not in a window that ignores events. UI thread.
bool viewTakesEvents(std::string_view operation, std::uint8_t window);

// The view's key-down (UI thread): drops keys before the memory start-up, in uninitialised windows
// (logged) and in windows that ignore events.
void viewKeyDown(std::uint8_t window, const platform::KeyPress& key);

// Translates one key into at most one queued event, or switches the window's output redirection
// (Control with keypad 7, 8, 9).
void t_KeyEventHandler(std::uint8_t window, const platform::KeyPress& key);

// Oldest key value, −1 when none is queued; the event itself goes to LastKeyEvent.
std::int64_t t_TakeKeyEvent();

struct t_PauseResult {
    bool Paused { false };
    std::int64_t Value { 0 };
};

// When the newest queued key is the pause value, drops every queued key and, if `wait`, blocks until
// the next key (consumed, returned as Value) or the next menu choice (Value 0).
t_PauseResult t_CheckPause(std::int64_t pauseValue, bool wait);

// Queues each character of the text as a typed key (Window 1, Index 0).
void t_PostText(const std::string& text);

// ---- Inline and template definitions ----

namespace events_detail {
std::mutex& signalMutex();
std::condition_variable& signal();
void notifyAppended();
// Around a wait for input: what the thread wrote is complete and shown from here, and the update
// loop knows that the thread writes nothing meanwhile.
void beginWait();
void endWait();
}

template <class Event>
void EventQueue<Event>::append(const Event& event)
{
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        m_pending = true;
    }
    events_detail::notifyAppended();
}

template <class Event>
void EventQueue<Event>::append(const std::vector<Event>& events)
{
    if (events.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_events.insert(m_events.end(), events.begin(), events.end());
        m_pending = true;
    }
    events_detail::notifyAppended();
}

template <class Event>
std::optional<Event> EventQueue<Event>::takeOldest()
{
    std::lock_guard lock(m_mutex);
    if (m_events.empty()) {
        m_pending = false;
        return std::nullopt;
    }
    Event event = std::move(m_events.front());
    m_events.pop_front();
    m_pending = !m_events.empty();
    return event;
}

template <class Event>
std::optional<Event> EventQueue<Event>::newest() const
{
    std::lock_guard lock(m_mutex);
    if (m_events.empty())
        return std::nullopt;
    return m_events.back();
}

template <class Event>
std::size_t EventQueue<Event>::size() const
{
    std::lock_guard lock(m_mutex);
    return m_events.size();
}

template <class Event>
void EventQueue<Event>::clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
        m_pending = false;
    }
    events_detail::notifyAppended(); // a wait may be for the queue's size to change
}

template <class Event>
std::vector<Event> EventQueue<Event>::events() const
{
    std::lock_guard lock(m_mutex);
    return { m_events.begin(), m_events.end() };
}

template <class Event>
bool EventQueue<Event>::recompute()
{
    std::lock_guard lock(m_mutex);
    m_pending = !m_events.empty();
    return m_pending;
}

template <class Ready>
void t_WaitForEvents(Ready ready)
{
    if (ready())
        return;
    events_detail::beginWait();
    {
        // Every change of a queue notifies under this lock after it is made, so no wake-up is lost.
        std::unique_lock lock(events_detail::signalMutex());
        events_detail::signal().wait(lock, ready);
    }
    events_detail::endWait();
}
