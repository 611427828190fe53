/*
 * Holds the key, mouse and menu queues and the calls that fill and drain the key queue. A key
 * press passes viewKeyDown, which tests the window's state, and goes on to t_KeyEventHandler;
 * pasted text enters through t_PostText. t_TakeKeyEvent removes one key and keeps it in
 * LastKeyEvent, while t_CheckPause looks at the newest key and may empty the queue. Appending and
 * clearing end in notifyAppended, which wakes the threads blocked in t_WaitForEvents.
 */
#include "toolbox/events/events.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/windows/changes.h"
#include "toolbox/windows/window.h"

#include <cmath>
#include <string>
#include <string_view>

std::atomic<bool> KeyEventPending { false };
EventQueue<t_Event> KeyEventQueue { KeyEventPending };
t_Event LastKeyEvent;

namespace {
std::mutex& lastKeyMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

t_Event t_LastKeyEvent()
{
    // The event holds a string, so a copy made while another thread replaces it would be a data
    // race.
    std::lock_guard lock(lastKeyMutex());
    return LastKeyEvent;
}

void t_SetLastKeyEvent(t_Event event)
{
    std::lock_guard lock(lastKeyMutex());
    LastKeyEvent = std::move(event);
}

std::atomic<bool> MouseEventPending { false };
EventQueue<t_Event> MouseEventQueue { MouseEventPending };

std::atomic<bool> MenuEventPending { false };
EventQueue<t_MenuEvent> MenuEventQueue { MenuEventPending };

namespace events_detail {

// Never destroyed: a detached program thread may still wait on them while the process exits.
std::mutex& signalMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& signal()
{
    static auto* condition = new std::condition_variable;
    return *condition;
}

void notifyAppended()
{
    // Taking the mutex orders the notification after a waiter's test, so no wake-up is lost.
    std::lock_guard lock(signalMutex());
    // All waits share this one condition with different tests; waking a single thread could pick
    // one whose test still fails.
    signal().notify_all();
}

void beginWait()
{
    noteOutputSettled();
    noteWaitingForInput(true);
}

void endWait()
{
    noteWaitingForInput(false);
}

} // namespace events_detail

std::int64_t t_EventTime()
{
    return static_cast<std::int64_t>(std::trunc(platform::absoluteTime() * 1000.0));
}

void setModifiers(t_Event& event, std::uint64_t flags)
{
    // Shift with Option is 0xA0000, which shifts down to 10: Mods is 10, and bits 2 and 8 set
    // ShiftPressed and OptionPressed.
    const std::uint64_t bits = flags >> 16;
    event.Mods = static_cast<std::int64_t>(bits & 0xFFFF);
    event.CapsLockPressed = bits & 1;
    event.ShiftPressed = bits & 2;
    event.ControlPressed = bits & 4;
    event.OptionPressed = bits & 8;
    event.CommandPressed = bits & 16;
    event.NumericPadPressed = bits & 32;
    event.HelpPressed = bits & 64;
    event.FnPressed = bits & 128;
}

bool viewTakesEvents(std::string_view operation, std::uint8_t window)
{
    if (!MemoryInitDone)
        return false;
    bool initialized = false;
    bool ignore = false;
    {
        // Both flags are copied under the lock and judged after it is released, so logging does
        // not hold up the screen.
        ScreenLock lock(screenMutex());
        if (window < WindowTable.size()) {
            initialized = WindowTable[window].Initialized;
            ignore = WindowTable[window].IgnoreEvents;
        }
    }
    if (!initialized)
        t_Log(operation, "Graphic window (" + std::to_string(window) + ") not initialized.");
    return initialized && !ignore;
}

void viewKeyDown(std::uint8_t window, const platform::KeyPress& key)
{
    if (viewTakesEvents("viewKeyDown", window))
        t_KeyEventHandler(window, key);
}

std::int64_t t_TakeKeyEvent()
{
    if (!KeyEventPending) {
        KeyEventQueue.recompute();
        return -1;
    }
    // Another thread may have emptied the queue since the flag was read, so nullopt is still
    // possible here.
    std::optional<t_Event> event = KeyEventQueue.takeOldest();
    if (!event)
        return -1;
    const std::int64_t value = event->Value;
    t_SetLastKeyEvent(std::move(*event));
    return value;
}

t_PauseResult t_CheckPause(std::int64_t pauseValue, bool wait)
{
    if (!KeyEventPending)
        return {};
    const std::optional<t_Event> newest = KeyEventQueue.newest();
    KeyEventQueue.recompute();
    // Only the newest key counts: with pause value 27, the queue 65, 27 pauses and loses both
    // keys, while 27, 65 stays as it is.
    if (!newest || newest->Value != pauseValue)
        return {};
    KeyEventQueue.clear();
    if (!wait)
        return { true, 0 };
    // The wait compares sizes because MenuEventPending stays true after the first menu choice and
    // would end every later pause at once.
    const std::size_t menuEvents = MenuEventQueue.size();
    t_WaitForEvents([&] { return KeyEventPending || MenuEventQueue.size() != menuEvents; });
    t_PauseResult result { true, 0 };
    if (KeyEventPending) {
        const std::int64_t value = t_TakeKeyEvent();
        if (value >= 0)
            result.Value = value;
    }
    KeyEventQueue.recompute();
    return result;
}

void t_PostText(const std::string& text)
{
    std::vector<t_Event> events;
    for (const std::string& character : graphemes(text)) {
        const std::u32string scalars = toScalars(character);
        t_Event event;
        event.Kind = 1;
        event.Description = character;
        event.Value = scalars.empty() ? 0 : static_cast<std::int64_t>(scalars.front());
        event.Window = 1;
        event.Time = t_EventTime();
        events.push_back(std::move(event));
    }
    // One append under one lock keeps typed keys from landing between the pasted characters.
    KeyEventQueue.append(events);
    KeyEventQueue.recompute();
}
