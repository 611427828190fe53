/*
 * Edits one line of text in a window by applying key values one at a time. An edit loads the field
 * from the window entry into a local copy, changes it, stores it and prints it, taking the screen
 * lock only for the short reads and writes. t_InputForm sets up the entry, then feeds keys to
 * t_InputEdit until Return or Escape and takes the result from the entry. Positions count grapheme
 * clusters, and the column arithmetic takes one cluster as one column.
 */
#include "toolbox/input/lineinput.h"

#include "platform/platform.h"
#include "toolbox/events/events.h"
#include "toolbox/input/keywait.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"
#include "toolbox/windows/memory.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// The field's state, copied out of the window entry so that no lock is held while printing (printing
// may pause for Control-S, and the UI thread needs the lock to draw).
struct Field {
    // One element per cluster, so that cursor steps, erasing and the length limit work on whole
    // characters, not on bytes.
    std::vector<std::string> text; // grapheme clusters
    std::int64_t cursor { 0 };
    std::int64_t hpos { 0 };
    std::int64_t vpos { 0 };
    std::int64_t mode { 0 };
    std::int64_t maxCharacters { 0 };
    std::int64_t lastColumn { 0 };
    bool finished { false };

    std::int64_t length() const { return static_cast<std::int64_t>(text.size()); }
    std::string string() const
    {
        std::string s;
        for (const std::string& g : text)
            s += g;
        return s;
    }
};

// The graphic-window preamble plus the text memory check; false (logged) when the field cannot be used.
bool textReady(std::string_view operation, std::uint8_t window)
{
    ScreenLock lock(screenMutex());
    const t_Window* entry = t_GraphicWindow(operation, window);
    if (!entry)
        return false;
    // The helpers index WindowTable without a check of their own, so the public routines call this
    // before they touch the field.
    if (entry->TextMemoryStart < 0) {
        t_Log(operation, "Window #" + std::to_string(window) + " not initialized.");
        return false;
    }
    return true;
}

Field loadField(std::uint8_t window)
{
    ScreenLock lock(screenMutex());
    const t_Window& entry = WindowTable[window];
    Field field;
    field.text = graphemes(entry.InputString);
    field.cursor = entry.InputCursorPos;
    field.hpos = entry.InputHpos;
    field.vpos = entry.InputVpos;
    field.mode = entry.InputMode;
    field.maxCharacters = entry.InputMaxCharacters;
    field.lastColumn = entry.TextLastColumn;
    field.finished = entry.InputFinished;
    // A program may have set the cursor itself; editing must stay inside the text.
    field.cursor = std::clamp<std::int64_t>(field.cursor, 0, field.length());
    return field;
}

// Writes back only the text, the cursor and the finished flag. A change to the origin, the mode or
// a limit in the local copy would be lost.
void storeField(std::uint8_t window, const Field& field)
{
    ScreenLock lock(screenMutex());
    t_Window& entry = WindowTable[window];
    entry.InputString = field.string();
    entry.InputCursorPos = field.cursor;
    entry.InputFinished = field.finished;
}

// Sets the column only; the row stays as TextVpos has it, which t_InputEdit sets before it applies
// a key.
void setCursor(std::uint8_t window, std::int64_t hpos)
{
    ScreenLock lock(screenMutex());
    WindowTable[window].TextHpos = hpos;
}

// Prints with control characters shown, not executed, from the field's first column.
void printField(std::uint8_t window, const Field& field, const std::string& text)
{
    // Every redraw starts at the origin and leaves the text cursor wherever printing ended. A
    // caller that needs it at the editing position has to set it again.
    setCursor(window, field.hpos);
    t_DisplayMode(window, 4);
    t_Print(window, text);
    t_DisplayMode(window, 0);
}

bool isDigit(std::int64_t c) { return c >= '0' && c <= '9'; }

bool contains(const Field& field, const char* character)
{
    for (const std::string& g : field.text)
        if (g == character)
            return true;
    return false;
}

// The character the input mode makes of c, or -1 when the mode refuses it.
std::int64_t filterByMode(const Field& field, std::int64_t c)
{
    // In mode 3 the keys 1 . 5 E - 3 give "1,5e-3": the point becomes a comma, E becomes e, and
    // the minus passes because the cluster before the cursor is "e". A second comma or e is
    // refused.
    const bool atStart = field.cursor == 0;
    switch (field.mode) {
    case 2: // integer
        if (isDigit(c) || (c == '-' && atStart))
            return c;
        return -1;
    case 3: // real number with decimal comma and exponent
        if (isDigit(c))
            return c;
        if ((c == '.' || c == ',') && !contains(field, ","))
            return ',';
        // atStart has to be tested first: with the cursor at 0 the index would be −1.
        if (c == '-' && (atStart || field.text[static_cast<std::size_t>(field.cursor - 1)] == "e"))
            return c;
        if ((c == 'e' || c == 'E') && !contains(field, "e"))
            return 'e';
        return -1;
    case 4: // digits with one "-" inside, as in "10-20"
        if (isDigit(c) || (c == '-' && !atStart && !contains(field, "-")))
            return c;
        return -1;
    default:
        // Zero is refused here, and a negative code is returned as it is, which insert treats as a
        // refusal too.
        return c == 0 ? -1 : c;
    }
}

void insert(std::uint8_t window, Field& field, std::int64_t c)
{
    // With the origin at column 10 and a last column of 20, a tenth character is still taken and
    // fills column 19; the eleventh is refused.
    if (field.hpos + field.length() >= field.lastColumn)
        return; // the field never reaches the window's last column
    if (field.length() >= field.maxCharacters)
        return;
    const std::int64_t accepted = filterByMode(field, c);
    if (accepted < 0)
        return;
    // The filtered value goes in, not the typed one. Storing comes before printing, so the entry
    // is already up to date if printing pauses.
    field.text.insert(field.text.begin() + field.cursor, keyString(accepted));
    ++field.cursor;
    storeField(window, field);
    printField(window, field, field.string());
}

// Reads one key for the decimal code entry; -1 when it is not a digit.
std::int64_t readDigit(std::uint8_t window)
{
    const std::u32string key = toScalars(t_GetKey(window));
    const std::int64_t c = key.empty() ? 0 : static_cast<std::int64_t>(key.front());
    return isDigit(c) ? c - '0' : -1;
}

void decimalCodeEntry(std::uint8_t window, Field& field)
{
    std::int64_t code = readDigit(window);
    if (code < 0)
        return;
    // Takes up to three digits in all. The keys 6, 5, x give 65, and the x is used up, not
    // inserted.
    for (int i = 0; i < 2; ++i) {
        const std::int64_t digit = readDigit(window);
        if (digit < 0)
            break;
        code = code * 10 + digit;
    }
    const std::int64_t lowest = field.mode == 1 ? 1 : 32;
    // Three digits can reach 999, so a code such as 300 is dropped without a message.
    if (code >= lowest && code <= 255)
        insert(window, field, code);
}

void redrawWithTrailingBlank(std::uint8_t window, const Field& field)
{
    // Printing does not erase what lies beyond the new text. When "abc" becomes "ab", the blank
    // overwrites the old c.
    printField(window, field, field.string() + " ");
}

} // namespace

// Goes past the key dispatch of t_InputEdit: code 8 is inserted as a character in a mode that
// accepts it, where t_InputEdit would move the cursor left. insert stores the field itself, so
// nothing is written back here.
void t_InputInsert(std::uint8_t window, std::int64_t code)
{
    if (!textReady("t_InputInsert", window))
        return;
    Field field = loadField(window);
    insert(window, field, code);
}

void t_InputEdit(std::uint8_t window, std::int64_t key)
{
    if (!textReady("t_InputEdit", window))
        return;
    Field field = loadField(window);
    {
        // The program may have printed elsewhere since the last key, so the text position is put
        // back into the field before anything is drawn.
        ScreenLock lock(screenMutex());
        WindowTable[window].TextVpos = field.vpos;
        WindowTable[window].TextHpos = field.hpos + field.cursor;
    }
    // The length before the edit. The cases that cut or clear text use it to know how many columns
    // to blank.
    const std::int64_t length = field.length();
    auto blankAt = [&](std::int64_t i) { return field.text[static_cast<std::size_t>(i)] == " "; };

    switch (key) {
    case 0: // redraw
        printField(window, field, field.string());
        setCursor(window, field.hpos + field.cursor);
        break;
    case 1: case 2: case 11: case 18: // to the start
        field.cursor = 0;
        break;
    case 3: case 5: case 6: case 10: // to the end
        field.cursor = length;
        break;
    // Stops just behind the next blank or at the end: in "ab cd" the cursor goes from 0 to 3, then
    // to 5.
    case 4: // word right
        if (field.cursor < length) {
            ++field.cursor;
            while (field.cursor < length && !blankAt(field.cursor - 1))
                ++field.cursor;
        }
        break;
    case 7: // forward delete
        if (field.cursor >= 0 && field.cursor < length)
            field.text.erase(field.text.begin() + field.cursor);
        storeField(window, field);
        redrawWithTrailingBlank(window, field);
        break;
    // This step may give −1, and the step right for key 21 may go one past the end; the clamp
    // after the switch brings both back.
    case 8:
        --field.cursor;
        break;
    case 12: // copy
        platform::backend().setClipboardText(t_UnescapeString(field.string()));
        break;
    case 13:
        field.finished = true;
        break;
    // The mirror of word right: in "ab cd" the cursor goes from 5 to 3, then to 0. The first step
    // is taken without a test, so that a cursor already behind a blank gets past it.
    case 19: // word left
        if (field.cursor > 0) {
            --field.cursor;
            while (field.cursor > 0 && !blankAt(field.cursor - 1))
                --field.cursor;
        }
        break;
    case 21:
        ++field.cursor;
        break;
    case 22: { // paste: the pasteboard's first line arrives as typed keys
        std::string keys = t_FirstLine(t_EscapeString(platform::backend().clipboardText()));
        // An Escape (the start of a character above 255) ends the field; what follows it would
        // otherwise be read by the next prompt.
        const std::size_t escape = keys.find('\x1b');
        // The Escape itself is kept, so the field still ends on it.
        if (escape != std::string::npos)
            keys.resize(escape + 1);
        // Nothing is inserted here. The posted keys come back through the queue one by one and
        // meet the same mode and length checks as typing.
        t_PostText(keys);
        break;
    }
    case 24: { // cut to the start
        // With "abcde" and the cursor at 2, "cde" remains and two blanks cover the columns that
        // became free.
        const std::int64_t cut = std::min(std::max<std::int64_t>(field.cursor, 0), length);
        field.text.erase(field.text.begin(), field.text.begin() + cut);
        field.cursor = 0;
        storeField(window, field);
        printField(window, field, field.string() + t_Spaces(length - field.length()));
        break;
    }
    case 26: // clear, the field goes on
        field.text.clear();
        field.cursor = 0;
        storeField(window, field);
        setCursor(window, field.hpos);
        t_PrintSpc(window, length);
        break;
    // The finished flag stays false, which tells Escape apart from Return with an empty field.
    case 27: // Escape: the field ends empty
        field.text.clear();
        field.cursor = 0;
        field.finished = false;
        storeField(window, field);
        setCursor(window, field.hpos);
        t_PrintText(window, Text { t_RepeatByte(' ', length) });
        break;
    case 30:
        decimalCodeEntry(window, field);
        // The code entry takes further keys from the queue and stores the field itself, so the
        // copy is refreshed before the final store.
        field = loadField(window);
        break;
    case 31: // place the cursor
        setCursor(window, field.hpos + field.cursor);
        break;
    case 127: // backspace
        if (field.cursor > 0 && field.cursor <= length) {
            field.text.erase(field.text.begin() + (field.cursor - 1));
            --field.cursor;
        }
        storeField(window, field);
        redrawWithTrailingBlank(window, field);
        break;
    default:
        if ((key >= 32 && key <= 126) || key >= 128) {
            insert(window, field, key);
            // insert adds a scalar as an element of its own. Loading again splits the text afresh,
            // so a combining mark can join the cluster before it and the length may shrink.
            field = loadField(window);
        }
        break;
    }
    // Pure cursor moves reach the entry only through this store. They do not move the text cursor
    // on screen; key 31 does that.
    field.cursor = std::clamp<std::int64_t>(field.cursor, 0, field.length());
    storeField(window, field);
}

std::string t_InputForm(std::uint8_t window, const std::string& prompt, const std::string& preset,
                        bool immediate, std::int64_t mode, std::int64_t maxCharacters)
{
    if (!textReady("t_InputForm", window))
        return {};
    t_DisplayMode(window, 4);
    t_Print(window, prompt);
    t_DisplayMode(window, 0);

    // The preset is cut by clusters but not filtered by the mode. A limit below 1 empties it, and
    // insert then refuses every character as well.
    std::vector<std::string> text = graphemes(preset);
    if (maxCharacters < 1)
        text.clear();
    else if (static_cast<std::int64_t>(text.size()) > maxCharacters)
        text.resize(static_cast<std::size_t>(maxCharacters));
    std::string start;
    for (const std::string& g : text)
        start += g;
    {
        // The origin is the place where the prompt ended, so it has to be read after the prompt is
        // printed and before the preset is.
        ScreenLock lock(screenMutex());
        t_Window& entry = WindowTable[window];
        entry.InputHpos = entry.TextHpos;
        entry.InputVpos = entry.TextVpos;
        entry.InputMode = mode;
        entry.InputMaxCharacters = maxCharacters;
        entry.InputString = start;
        entry.InputFinished = false;
        entry.InputCursorPos = static_cast<std::int64_t>(text.size());
    }
    t_Print(window, start);
    if (immediate)
        return start;

    std::int64_t c = 0;
    // The key is applied before the loop tests it, so Return has set the finished flag and Escape
    // has emptied the text by the time the result is read.
    do {
        t_InputEdit(window, 31);
        const std::u32string key = toScalars(t_GetKey(window));
        c = key.empty() ? 0 : static_cast<std::int64_t>(key.front());
        t_InputEdit(window, c);
    } while (c != 13 && c != 27);
    t_Cr(window);
    ScreenLock lock(screenMutex());
    return WindowTable[window].InputString;
}
