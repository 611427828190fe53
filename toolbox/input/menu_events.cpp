/*
 * Carries out a chosen menu item and records the choice as an event. t_MenuEventHandler looks the
 * item's tag up in MenuActions: a match runs its action code through runAction before the handler
 * goes on, and any other item is left to ProgramMenuHandler on an asynchronous call. In both cases
 * the event is appended to MenuEventQueue, which also ends a pause waiting in t_CheckPause.
 * MenuActions is shared and read or written under menuActionsMutex, which is released before a
 * dialog or an action runs. Failed actions on windows mostly answer with a beep.
 */
#include "toolbox/input/menu_events.h"

#include "toolbox/events/events.h"
#include "toolbox/input/screen_text.h"
#include "toolbox/render/image.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/sound.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/windows/menu_table.h"
#include "toolbox/windows/placement.h"
#include "toolbox/windows/window.h"

#include <optional>
#include <string>

// Assigning an empty function to either hook installs a routine that does nothing, so the default
// beep of GraphicWindowActionRoutine does not come back that way.
t_Hook ProgramMenuHandler { [] { } };
t_Hook GraphicWindowActionRoutine { [] { t_Beep(); } };

namespace {

// Lies above the window numbers 0 to 12 used here, so it fails the range tests below and needs no
// special case in the actions.
constexpr std::uint8_t kNoWindow = 255;
constexpr std::uint8_t kPasteboard = 8;
constexpr std::uint8_t kVirtualPrinter = 9;
constexpr std::uint8_t kSystemConsole = 10;
constexpr std::uint8_t kPreferences = 11;
constexpr std::uint8_t kMainWindow = 12;

void logMenu(const std::string& message) { t_Log("t_MenuEventHandler", message); }

// Any number other than the virtual printer's gets the console message, so callers must pass one
// of these two windows.
const char* missingTextViewMessage(std::uint8_t window)
{
    return window == kVirtualPrinter ? "Virtual printer window is nil, resource undefined."
                                     : "System console window is nil, resource undefined.";
}

void clearTextView(std::uint8_t window)
{
    // Set by reference inside the block, so the test below relies on t_MainWait returning after
    // the block has run. It stays false when the view does not exist.
    bool cleared = false;
    t_MainWait([&] {
        platform::Backend& backend = platform::backend();
        if (!backend.textViewExists(window))
            return;
        backend.setTextViewText(window, "");
        backend.markTextViewForDisplay(window);
        cleared = true;
    });
    if (!cleared) {
        logMenu(missingTextViewMessage(window));
        t_Beep();
    }
}

void copyText(std::uint8_t main)
{
    // Stays without a value for windows that have no text to copy, such as the preferences or
    // kNoWindow; those end in a beep and leave the clipboard alone. An existing but empty view
    // still gives a value, so the clipboard is then set to empty text.
    std::optional<std::string> text;
    if (main < kGraphicWindowCount) {
        text = t_ScreenPlainText(main);
    } else if (main == kVirtualPrinter || main == kSystemConsole) {
        t_MainWait([&] {
            platform::Backend& backend = platform::backend();
            if (backend.textViewExists(main))
                text = backend.textViewText(main);
        });
        if (!text)
            logMenu(missingTextViewMessage(main));
    }
    if (text)
        platform::backend().setClipboardText(withLinuxLineEnds(std::move(*text)));
    else
        t_Beep();
}

void copyPicture(std::uint8_t main)
{
    const std::optional<platform::Image> picture = t_WindowPicture(main);
    if (picture)
        platform::backend().setClipboardImage(*picture);
    else
        t_Beep();
}

// Actions 100 and 101: the dialog runs on a copy of the entry, which then gets the chosen path back.
void fileDialog(std::int64_t index, bool save)
{
    t_MenuAction entry;
    {
        // The lock covers just the copy. Holding it while the dialog is open would block every
        // other user of the table until the user answers.
        std::lock_guard lock(menuActionsMutex());
        if (index < 0 || static_cast<std::size_t>(index) >= MenuActions.size())
            return;
        entry = MenuActions[static_cast<std::size_t>(index)];
    }
    const std::string path = save ? t_SaveFileDialog(entry.FileName, entry.Title, entry.Note, entry.FileTypes)
                                  : t_OpenFileDialog(entry.Title, entry.Note, entry.FileTypes, true, false);
    std::lock_guard lock(menuActionsMutex());
    // The table may have shrunk while the dialog was open, so the index is tested again before
    // writing.
    if (static_cast<std::size_t>(index) < MenuActions.size()) {
        MenuActions[static_cast<std::size_t>(index)].FilePath = path;
        MenuActions[static_cast<std::size_t>(index)].FileName = t_PathFileName(path);
    }
}

void graphicWindowAction(std::int64_t action)
{
    // Codes come in pairs from 213, the even offset bringing a window to the front and the odd one
    // hiding it: 213 and 214 give window 0, 227 and 228 give window 7.
    const auto window = static_cast<std::uint8_t>((action - 213) / 2);
    bool initialized = false;
    if (MemoryInitDone) {
        // The lock ends with this block, before the log, the beep and the window calls below. A
        // window beyond the table counts as not initialized.
        ScreenLock lock(screenMutex());
        initialized = window < WindowTable.size() && WindowTable[window].Initialized;
    }
    if (!initialized) {
        logMenu("Window #" + std::to_string(window) + " not initialized.");
        t_Beep();
    } else if ((action - 213) % 2 == 0) {
        t_WindowFront(window);
    } else {
        t_WindowVisible(window, false);
    }
}

void runAction(std::int64_t index, std::int64_t action)
{
    switch (action) {
    case 100:
        fileDialog(index, false);
        break;
    case 101:
        fileDialog(index, true);
        break;
    case 110:
        copyPicture(t_MainWindowNumber());
        break;
    case 111:
        copyText(t_MainWindowNumber());
        break;
    case 112:
        clearTextView(kVirtualPrinter);
        break;
    case 113:
        // kNoWindow fails this test too, so the choice beeps when there is no main window.
        if (t_MainWindowNumber() < kGraphicWindowCount)
            GraphicWindowActionRoutine();
        else
            t_Beep();
        break;
    case 114:
        clearTextView(kSystemConsole);
        break;
    case 200:
        for (std::uint8_t w = 0; w <= kMainWindow; ++w)
            t_WindowVisible(w, false);
        break;
    case 201:
        t_WindowVisible(t_MainWindowNumber(), false);
        break;
    case 205: t_WindowFront(kMainWindow); break;
    case 206: t_WindowVisible(kMainWindow, false); break;
    case 207: t_WindowFront(kPreferences); break;
    case 208: t_WindowVisible(kPreferences, false); break;
    case 209: t_WindowFront(kVirtualPrinter); break;
    case 210: t_WindowVisible(kVirtualPrinter, false); break;
    case 211: t_WindowFront(kPasteboard); break;
    case 212: t_WindowVisible(kPasteboard, false); break;
    case 229: t_WindowFront(kSystemConsole); break;
    case 230: t_WindowVisible(kSystemConsole, false); break;
    default:
        if (action >= 213 && action <= 228)
            graphicWindowAction(action);
        break; // 202 to 204, 231 and unknown codes do nothing
    }
}

} // namespace

void t_MenuEventHandler(const platform::MenuItem& item)
{
    t_MenuEvent event;
    // Cleared once a table action has run, so a choice is handled either by the table or by the
    // program's routine, not by both. An item outside any menu keeps the event's defaults, with
    // Kind and Time 0, and still reaches the program's routine.
    bool programHandlerDue = true;
    if (item.inMenu) {
        event.Kind = 3;
        event.MenuTitle = item.menuTitle;
        event.ItemTitle = item.title;
        event.ItemKeyChar = item.keyEquivalent;
        event.ItemKeyMods = item.keyModifiers;
        event.ItemKeyAsc = item.keyEquivalent.empty() ? 0 : t_FirstCode(item.keyEquivalent);
        event.ItemAction = item.tag;
        event.Time = t_EventTime();
        // Tag 0 skips the lookup and counts as no action, which leaves the item to the program's
        // routine.
        const std::int64_t index = item.tag == 0 ? -1 : t_MenuActionIndex(item.tag);
        if (index >= 0) {
            std::int64_t action = 0;
            {
                // Just the code is copied under the lock, because fileDialog takes the same mutex
                // itself when runAction reaches it.
                std::lock_guard lock(menuActionsMutex());
                action = MenuActions[static_cast<std::size_t>(index)].Action;
            }
            runAction(index, action);
            programHandlerDue = false;
        }
    }
    // Appended after the action, so a thread woken by this event finds the action's results in
    // place, such as the path stored by fileDialog. It also precedes the asynchronous call, whose
    // routine can therefore find the event in the queue.
    MenuEventQueue.append(event);
    MenuEventPending = true;
    if (programHandlerDue) {
        t_CallAsync([] {
            if (t_ThreadNumber() >= 3)
                platform::setThreadName("t_EventMenu");
            ProgramMenuHandler();
        });
    }
}

std::uint8_t t_WindowNumber(int toolkitWindow)
{
    // Toolkit windows are known by their toolbox numbers already; what is left is whether it exists.
    if (toolkitWindow < 0 || toolkitWindow > kMainWindow)
        return kNoWindow;
    // The range test above must come before the narrowing below: 256 cut to eight bits would pass
    // for window 0.
    bool exists = false;
    t_MainWait([&] { exists = platform::backend().windowExists(toolkitWindow); });
    return exists ? static_cast<std::uint8_t>(toolkitWindow) : kNoWindow;
}

std::uint8_t t_MainWindowNumber()
{
    // The number is checked again by t_WindowNumber, in a second t_MainWait; a window closed
    // between the two calls yields kNoWindow.
    int main = kNoWindow;
    t_MainWait([&] { main = platform::backend().mainWindowNumber(); });
    return t_WindowNumber(main);
}

namespace {

// What the block and line glyphs 127 to 160 stand for in plain text.
constexpr char32_t kPlainGraphics[] = {
    U'#',      // 127
    U'*',      // 128
    U'#',      // 129
    U'<',      // 130
    U'=',      // 131
    U'>',      // 132
    U'O',      // 133
    U'+', U'+', U'+', U'+', // 134 to 137
    U'|', U'|', // 138, 139
    U'-', U'-', // 140, 141
    U'+', U'+', U'+', U'+', U'+', U'+', U'+', U'+', U'+', U'+', U'+', U'+', // 142 to 153
    U'-', U'-', // 154, 155
    U'-',      // 156: the horizontal line of the title screen
    U'|',      // 157
    U'+',      // 158
    U'=',      // 159
    U'\u02FD', // 160
};
// Ties the table to the range tested in t_ScreenTextToPlain: codes 127 to 160 give the indices 0
// to 33, and a missing entry would let the last ones read past the end.
static_assert(std::size(kPlainGraphics) == 160 - 127 + 1);

} // namespace

std::string t_ScreenTextToPlain(const std::string& s)
{
    // Each scalar is replaced by exactly one other, so the count and the columns of the text are
    // kept. Code 156 takes index 29, a hyphen; codes outside the table pass unchanged, except that
    // surrogates and values above 0x10FFFF, which UTF-8 cannot encode, become 0.
    std::u32string plain = toScalars(s);
    for (char32_t& c : plain) {
        if (c >= 127 && c <= 160)
            c = kPlainGraphics[c - 127];
        else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0;
    }
    return fromScalars(plain);
}
