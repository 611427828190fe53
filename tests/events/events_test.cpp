/*
 * Feeds key presses into the toolbox's event layer and checks what reaches the global key queue.
 * The table tests call the key handler directly and compare the queued event with a row; others go
 * through viewKeyDown, which looks at the window first. The rest covers the readers: taking keys,
 * pausing output, and a transfer between two threads. Queue, pending flag and window table are
 * shared by the whole process, and the tests that count keys do not clear the queue first, so they
 * need it empty at their start.
 */
#include "events_fixture.h"

#include "toolbox/events/events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace eventstest;

namespace {

// -1 can mark a row without an event because 0 is a real value here, expected for the row "other
// dead key".
constexpr std::int64_t kNone = -1;

// The code doubles as the expected Index and the characters as the expected Description, so a row
// has no separate fields for them.
struct KeyCase {
    const char* name;
    std::int64_t code;
    std::u32string characters;
    std::uint64_t flags;
    std::int64_t value; // kNone: no event
    bool cursorKey;
    bool functionKey;
};

// Neighbouring rows show what decides the value. The euro sign gives 164 on key 14 and no event on
// key 0, so position and character count together. Key 24 without text gives 180, and 96 with
// Shift. Function keys follow their character: 0xF70F lies 11 above 0xF704, and F12's 140 lies 11
// above F1's 129.
const KeyCase kKeyCases[] = {
    { "letter", 0, U"a", 0, 'a', false, false },
    { "capital", 0, U"A", kShift, 'A', false, false },
    { "umlaut", 33, U"ü", 0, 0xFC, false, false },
    { "sharp s", 27, U"ß", 0, 0xDF, false, false },
    { "Return", 36, U"\r", 0, 13, false, false },
    { "keypad Enter", 76, U"\x03", 0, 13, false, false },
    { "keypad Clear", 71, U"\uF739", 0, 27, false, false },
    { "Escape", 53, U"\x1b", 0, 27, false, false },
    { "Tab", 48, U"\t", 0, 9, false, false },
    { "Shift-Tab", 48, U"\x19", kShift, 20, false, false },
    { "Delete", 51, U"\x7f", 0, 127, false, false },
    { "forward delete", 117, U"\uF728", 0, 7, false, false },
    { "Home", 115, U"", 0, 2, true, false },
    { "Page Up", 116, U"", 0, 18, true, false },
    { "End", 119, U"", 0, 5, true, false },
    { "Page Down", 121, U"", 0, 3, true, false },
    { "Left", 123, U"", 0, 8, true, false },
    { "Right", 124, U"", 0, 21, true, false },
    { "Down", 125, U"", 0, 10, true, false },
    { "Up", 126, U"", 0, 11, true, false },
    { "F1", 122, U"\uF704", 0, 129, false, true },
    { "F12", 111, U"\uF70F", 0, 140, false, true },
    { "Option-E euro", 14, U"€", kOption, 164, false, false },
    { "euro on another key", 0, U"€", kOption, kNone, false, false },
    { "Option-Z omega", 16, U"Ω", kOption, 128, false, false },
    { "Option-P pi", 35, U"π", kOption, 240, false, false },
    { "Shift-Option-P product", 35, U"∏", kShift | kOption, 208, false, false },
    { "Shift-Option-< greater or equal", 50, U"≥", kShift | kOption, 198, false, false },
    { "dead circumflex", 10, U"", 0, 94, false, false },
    { "dead acute", 24, U"", 0, 180, false, false },
    { "dead grave", 24, U"", kShift, 96, false, false },
    { "other dead key", 45, U"", 0, 0, false, false },
    { "dead tilde with Option", 45, U"", kOption, 126, false, false },
    { "Control-L", 37, U"\x0c", kControl, 12, false, false },
    { "Control-Option-L", 37, U"\x0c", kControl | kOption, 0, false, false },
    { "Control-S", 1, U"\x13", kControl, 19, false, false },
    { "Option keypad 0", 82, U"0", kOption, 216, false, false },
    { "Option keypad 8", 91, U"8", kOption, 230, false, false },
    { "Option keypad 9", 92, U"9", kOption, 188, false, false },
    { "plain keypad 8", 91, U"8", 0, '8', false, false },
    { "character above 255", 0, U"ā", 0, kNone, false, false },
    { "below the function keys", 255, U"\uF700", 0, kNone, false, false },
    { "key above 126", 200, U"x", 0, 'x', false, false },
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTable : public ::testing::TestWithParam<KeyCase> { };

} // namespace

TEST_P(KeyTable, TranslatesAsTheTableSays)
{
    const KeyCase& c = GetParam();
    // Window 3 was not opened for this: the direct call goes past the window check that
    // viewKeyDown makes.
    t_KeyEventHandler(3, key(c.code, c.characters, c.flags));
    if (c.value == kNone) {
        EXPECT_TRUE(KeyEventQueue.empty());
        EXPECT_FALSE(KeyEventPending);
        return;
    }
    // Ends the row when nothing was queued, since newest() is dereferenced below.
    ASSERT_EQ(KeyEventQueue.size(), 1u);
    EXPECT_TRUE(KeyEventPending);
    const t_Event e = *KeyEventQueue.newest();
    EXPECT_EQ(e.Kind, 1);
    EXPECT_EQ(e.Value, c.value);
    EXPECT_EQ(e.Index, c.code);
    EXPECT_EQ(toScalars(e.Description), c.characters);
    EXPECT_EQ(e.Window, 3);
    EXPECT_EQ(e.CursorKeyPressed, c.cursorKey);
    EXPECT_EQ(e.FunctionKeyPressed, c.functionKey);
    EXPECT_EQ(e.ShiftPressed, (c.flags & kShift) != 0);
    EXPECT_EQ(e.OptionPressed, (c.flags & kOption) != 0);
}

// GoogleTest accepts letters, digits and underscores in these names, so "Shift-Tab" becomes
// Shift_Tab. Two rows must not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(kKeyCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(KeyEvent, CarriesEveryModifierBitAndTheClock)
{
    const std::int64_t before = t_EventTime();
    // 0xFF shifted by 16 sets bits 16 to 23, one for each of the eight modifier flags checked
    // below.
    t_KeyEventHandler(0, key(0, U"a", 0xFFull << 16));
    const t_Event e = *KeyEventQueue.newest();
    EXPECT_EQ(e.Mods, 0xFF);
    EXPECT_TRUE(e.CapsLockPressed && e.ShiftPressed && e.ControlPressed && e.OptionPressed
                && e.CommandPressed && e.NumericPadPressed && e.HelpPressed && e.FnPressed);
    EXPECT_FALSE(e.CloseBox);
    EXPECT_GE(e.Time, before);
    EXPECT_LE(e.Time, t_EventTime());
    // Bits above 16 + 15 are cut off.
    t_KeyEventHandler(0, key(0, U"a", 1ull << 40 | 1ull << 17));
    // Moved down by 16, bit 17 becomes 2, while bit 40 would land on bit 24 and is cut.
    EXPECT_EQ(KeyEventQueue.newest()->Mods, 2);
}

TEST(KeyEvent, ControlKeypadSwitchesTheRedirectionAndQueuesNothing)
{
    openWindow(0);
    // The three presses carry the same character, so the key code alone picks the redirection.
    // Neighbouring rows expect different values, which exposes a key that did nothing.
    const struct {
        std::int64_t code;
        std::int64_t redirection;
    } cases[] = { { 91, 2 }, { 89, 0 }, { 92, 1 } };
    for (const auto& c : cases) {
        t_KeyEventHandler(0, key(c.code, U"8", kControl));
        EXPECT_EQ(entry(0).TextRedirectOutput, c.redirection) << c.code;
    }
    EXPECT_TRUE(KeyEventQueue.empty());
    EXPECT_FALSE(KeyEventPending);
}

// No window may have been opened earlier in the process: once one exists, a key for an unopened
// window is logged, as the next test shows.
TEST(ViewKeyDown, DropsKeysBeforeTheMemoryExists)
{
    LogCapture log;
    viewKeyDown(0, key(0, U"a"));
    EXPECT_TRUE(KeyEventQueue.empty());
    EXPECT_TRUE(log.lines("viewKeyDown").empty());
}

TEST(ViewKeyDown, LogsUninitialisedWindowsAndHonoursIgnoreEvents)
{
    openWindow(0);
    {
        LogCapture log;
        viewKeyDown(5, key(0, U"a"));
        EXPECT_EQ(log.lines("viewKeyDown"), std::vector<std::string> { "viewKeyDown: Graphic window (5) not initialized." });
    }
    {
        // The lock covers the write to the shared table and ends with the block, so it is not held
        // while viewKeyDown runs.
        ScreenLock lock(screenMutex());
        WindowTable[0].IgnoreEvents = true;
    }
    viewKeyDown(0, key(0, U"a"));
    EXPECT_TRUE(KeyEventQueue.empty());
    {
        ScreenLock lock(screenMutex());
        WindowTable[0].IgnoreEvents = false;
    }
    // A single 'a' afterwards shows that the ignored key was dropped and not kept for later.
    viewKeyDown(0, key(0, U"a"));
    EXPECT_EQ(queuedValues(), std::vector<std::int64_t> { 'a' });
}

TEST(TakeKeyEvent, OldestFirstAndMinusOneWhenEmpty)
{
    t_KeyEventHandler(2, key(0, U"a"));
    t_KeyEventHandler(2, key(11, U"b"));
    EXPECT_EQ(t_TakeKeyEvent(), 'a');
    EXPECT_EQ(t_TakeKeyEvent(), 'b');
    EXPECT_EQ(LastKeyEvent.Index, 11);
    EXPECT_FALSE(KeyEventPending);
    EXPECT_EQ(t_TakeKeyEvent(), -1);
    EXPECT_EQ(LastKeyEvent.Value, 'b'); // unchanged by the empty take
}

TEST(PostText, QueuesEachCharacterAsAPastedKey)
{
    // Five scalars make four characters, because the combining accent joins its e. The euro sign
    // keeps its scalar 0x20AC here, whereas the typed one becomes 164.
    t_PostText("Aé€e\u0301");
    const std::vector<t_Event> events = KeyEventQueue.events();
    ASSERT_EQ(events.size(), 4u);
    const std::int64_t values[] = { 'A', 0xE9, 0x20AC, 'e' };
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].Value, values[i]);
        EXPECT_EQ(events[i].Kind, 1);
        EXPECT_EQ(events[i].Index, 0);
        EXPECT_EQ(events[i].Window, 1);
        EXPECT_EQ(events[i].Mods, 0);
    }
    EXPECT_EQ(events[3].Description, "e\u0301"); // the whole character, not only its first scalar
    KeyEventQueue.clear();
    t_PostText("");
    EXPECT_TRUE(KeyEventQueue.empty());
    EXPECT_FALSE(KeyEventPending);
}

TEST(CheckPause, PauseKeyNotNewestChangesNothing)
{
    t_KeyEventHandler(0, key(1, U"\x13", kControl));
    t_KeyEventHandler(0, key(0, U"a"));
    // The pause key 19 is queued but 'a' came after it, so there is no pause and both keys stay.
    const t_PauseResult r = t_CheckPause(19, true);
    EXPECT_FALSE(r.Paused);
    EXPECT_EQ(r.Value, 0);
    EXPECT_EQ(queuedValues(), (std::vector<std::int64_t> { 19, 'a' }));
    EXPECT_FALSE(t_CheckPause(19, true).Paused);
    KeyEventQueue.clear();
    EXPECT_FALSE(t_CheckPause(19, true).Paused); // nothing queued
}

// The 'a' typed before the pause key is thrown away too, and the value is 0 because no further key
// was waited for.
TEST(CheckPause, WithoutWaitingDiscardsTheQueue)
{
    t_KeyEventHandler(0, key(0, U"a"));
    t_KeyEventHandler(0, key(1, U"\x13", kControl));
    const t_PauseResult r = t_CheckPause(19, false);
    EXPECT_TRUE(r.Paused);
    EXPECT_EQ(r.Value, 0);
    EXPECT_TRUE(KeyEventQueue.empty());
    EXPECT_FALSE(KeyEventPending);
}

TEST(CheckPause, WaitsForTheNextKeyAndConsumesIt)
{
    t_KeyEventHandler(0, key(0, U"a"));
    t_KeyEventHandler(0, key(1, U"\x13", kControl));
    std::atomic<bool> returned { false };
    t_PauseResult result;
    std::thread program([&] {
        result = t_CheckPause(19, true);
        returned = true;
    });
    // The pause key and what came before it are gone while the output waits.
    while (!KeyEventQueue.empty())
        std::this_thread::yield();
    // Gives a pause that wrongly returns at once the time to set the flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    t_KeyEventHandler(0, key(11, U"b"));
    // The join also makes the plain variable `result` readable here without a lock.
    program.join();
    EXPECT_TRUE(result.Paused);
    EXPECT_EQ(result.Value, 'b');
    EXPECT_TRUE(KeyEventQueue.empty());
    EXPECT_FALSE(KeyEventPending);
}

TEST(CheckPause, AMenuChoiceEndsTheWait)
{
    t_KeyEventHandler(0, key(1, U"\x13", kControl));
    std::atomic<bool> returned { false };
    std::thread program([&returned] {
        const t_PauseResult r = t_CheckPause(19, true);
        EXPECT_TRUE(r.Paused);
        EXPECT_EQ(r.Value, 0);
        returned = true;
    });
    // The pause counts the menu choices only after it has dropped the keys, so a choice made in
    // between goes unnoticed: keep choosing until one ends the wait.
    t_MenuEvent choice;
    choice.Kind = 3;
    while (!returned) {
        // While the pause key is still queued the pause has not dropped the keys yet, so a choice
        // made then could not end the wait.
        if (KeyEventQueue.empty())
            MenuEventQueue.append(choice);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    program.join();
    EXPECT_TRUE(KeyEventQueue.empty());
}

TEST(KeyQueue, KeysFromTheUiThreadReachTheProgramThreadInOrder)
{
    constexpr int kKeys = 20000;
    std::thread ui([] {
        for (int i = 0; i < kKeys; ++i)
            t_KeyEventHandler(0, key(0, std::u32string(1, U'a' + static_cast<char32_t>(i % 26))));
    });
    std::vector<std::int64_t> taken;
    while (static_cast<int>(taken.size()) < kKeys) {
        // Sleeps until a key is pending, then the inner loop drains the queue down to the -1 of an
        // empty take.
        t_WaitForEvents([] { return KeyEventPending.load(); });
        for (std::int64_t v; (v = t_TakeKeyEvent()) >= 0;)
            taken.push_back(v);
    }
    ui.join();
    // The letters repeat every 26 keys, so key 27 must be 'b'; a swapped or doubled key breaks the
    // pattern, and the assertion stops at the first break.
    for (int i = 0; i < kKeys; ++i)
        ASSERT_EQ(taken[static_cast<std::size_t>(i)], 'a' + i % 26) << i;
    EXPECT_TRUE(KeyEventQueue.empty());
}
