// The German key translation: a fixed table keyed by virtual key code, then the general rule.
#include "toolbox/events/events.h"

#include "toolbox/runtime/strings.h"
#include "toolbox/windows/window.h"

#include <array>

namespace {

enum class When {
    Char,             // the delivered character is `character`
    Empty,            // no characters (a dead key)
    EmptyWithOption,  // no characters and Option held
    CharWithOption,   // the character is `character` and Option held
    Always,
    Option,           // Option held
    KeypadRedirect,   // Option: take `character` and go on; Control: switch the output redirection
};

struct KeyRow {
    std::int64_t key;
    When when;
    char32_t character;
    std::int64_t value;         // the value, or for KeypadRedirect the redirection selector
    std::int64_t shiftValue;    // the value with Shift held (-1: same as `value`)
    bool cursorKey;
};

constexpr std::int64_t kSame = -1;

constexpr std::array kKeyTable = {
    KeyRow { 0, When::Char, U'\u00E5', 176, kSame, false },   // Option-A å
    KeyRow { 1, When::Char, U'\u201A', 168, kSame, false },   // Option-S ‚
    KeyRow { 2, When::Char, U'\u2202', 173, kSame, false },   // Option-D ∂
    KeyRow { 3, When::Char, U'\u0192', 130, kSame, false },   // Option-F ƒ
    KeyRow { 4, When::Char, U'\u00AA', 131, kSame, false },   // Option-H ª
    KeyRow { 7, When::Char, U'\u2248', 132, kSame, false },   // Option-X ≈
    KeyRow { 9, When::Char, U'\u221A', 253, kSame, false },   // Option-V √
    KeyRow { 10, When::Empty, 0, 94, kSame, false },          // dead ^
    KeyRow { 11, When::Char, U'\u222B', 222, kSame, false },  // Option-B ∫
    KeyRow { 13, When::Char, U'\u2211', 221, kSame, false },  // Option-W ∑
    KeyRow { 14, When::Char, U'\u20AC', 164, kSame, false },  // Option-E €
    KeyRow { 16, When::Char, U'\u03A9', 128, kSame, false },  // Option-Z Ω
    KeyRow { 17, When::Char, U'\u2020', 189, kSame, false },  // Option-T †
    KeyRow { 19, When::Char, U'\u201C', 163, kSame, false },  // Option-2 “
    KeyRow { 24, When::Empty, 0, 180, 96, false },            // dead ´, with Shift dead `
    KeyRow { 27, When::Char, U'\u00BF', 166, kSame, false },  // Option-ß ¿
    KeyRow { 29, When::Char, U'\u2260', 172, kSame, false },  // Option-0 ≠
    KeyRow { 32, When::Empty, 0, 175, kSame, false },         // dead ¨ on U
    KeyRow { 33, When::Char, U'\u2022', 184, kSame, false },  // Option-Ü •
    KeyRow { 34, When::Char, U'\u2044', 129, kSame, false },  // Option-I ⁄
    KeyRow { 35, When::Char, U'\u03C0', 240, kSame, false },  // Option-P π
    KeyRow { 35, When::Char, U'\u220F', 208, kSame, false },  // Shift-Option-P ∏
    KeyRow { 37, When::CharWithOption, 12, 0, kSame, false }, // Control-Option-L: redraw the field
    KeyRow { 38, When::Char, U'\u00BA', 183, kSame, false },  // Option-J º
    KeyRow { 40, When::Char, U'\u2206', 254, kSame, false },  // Option-K ∆
    KeyRow { 41, When::Char, U'\u0153', 190, kSame, false },  // Option-Ö œ
    KeyRow { 42, When::Char, U'\u2018', 180, kSame, false },  // Option-# ‘
    KeyRow { 43, When::Char, U'\u221E', 255, kSame, false },  // Option-, ∞
    KeyRow { 44, When::Char, U'\u2013', 154, kSame, false },  // Option-- –
    KeyRow { 45, When::EmptyWithOption, 0, 126, kSame, false }, // dead ~ on Option-N
    KeyRow { 47, When::Char, U'\u2026', 191, kSame, false },  // Option-. …
    KeyRow { 48, When::Char, 25, 20, kSame, false },          // Shift-Tab
    KeyRow { 50, When::Char, U'\u2264', 197, kSame, false },  // Option-< ≤
    KeyRow { 50, When::Char, U'\u2265', 198, kSame, false },  // Shift-Option-< ≥
    KeyRow { 51, When::Always, 0, 127, kSame, false },        // Delete (backspace)
    KeyRow { 71, When::Always, 0, 27, kSame, false },         // keypad Clear
    KeyRow { 76, When::Always, 0, 13, kSame, false },         // keypad Enter
    KeyRow { 82, When::Option, 0, 216, kSame, false },        // Option keypad 0 to 6
    KeyRow { 83, When::Option, 0, 185, kSame, false },
    KeyRow { 84, When::Option, 0, 178, kSame, false },
    KeyRow { 85, When::Option, 0, 179, kSame, false },
    KeyRow { 86, When::Option, 0, 170, kSame, false },
    KeyRow { 87, When::Option, 0, 215, kSame, false },
    KeyRow { 88, When::Option, 0, 186, kSame, false },
    KeyRow { 89, When::KeypadRedirect, 229, 0, kSame, false }, // keypad 7: output dropped
    KeyRow { 91, When::KeypadRedirect, 230, 2, kSame, false }, // keypad 8: output to standard output
    KeyRow { 92, When::KeypadRedirect, 188, 1, kSame, false }, // keypad 9: output to the window
    KeyRow { 115, When::Always, 0, 2, kSame, true },          // Home
    KeyRow { 116, When::Always, 0, 18, kSame, true },         // Page Up
    KeyRow { 117, When::Always, 0, 7, kSame, false },         // forward delete
    KeyRow { 119, When::Always, 0, 5, kSame, true },          // End
    KeyRow { 121, When::Always, 0, 3, kSame, true },          // Page Down
    KeyRow { 123, When::Always, 0, 8, kSame, true },          // Left
    KeyRow { 124, When::Always, 0, 21, kSame, true },         // Right
    KeyRow { 125, When::Always, 0, 10, kSame, true },         // Down
    KeyRow { 126, When::Always, 0, 11, kSame, true },         // Up
};

constexpr std::uint64_t kShiftBit = 1u << 17;
constexpr std::uint64_t kControlBit = 1u << 18;
constexpr std::uint64_t kOptionBit = 1u << 19;
constexpr char32_t kFirstFunctionKey = 63236;
constexpr std::int64_t kFunctionKeyOffset = 63107; // F1 (63236) becomes 129

enum class Outcome { None, Value, Redirect };

struct Translation {
    Outcome outcome { Outcome::None };
    std::int64_t value { 0 };
    bool cursorKey { false };
    bool functionKey { false };
};

Translation generalRule(std::int64_t c)
{
    if (c >= 0 && c <= 255)
        return { Outcome::Value, c, false, false };
    if (c >= kFirstFunctionKey)
        return { Outcome::Value, c - kFunctionKeyOffset, false, true };
    return {}; // no 8-bit code
}

Translation translate(std::int64_t key, const std::u32string& characters, std::uint64_t flags)
{
    std::int64_t c = characters.empty() ? 0 : static_cast<std::int64_t>(characters.front());
    const bool empty = characters.empty();
    const bool option = flags & kOptionBit;
    if (key <= 126) {
        for (const KeyRow& row : kKeyTable) {
            if (row.key != key)
                continue;
            const bool shiftValue = (flags & kShiftBit) && row.shiftValue != kSame;
            const std::int64_t value = shiftValue ? row.shiftValue : row.value;
            switch (row.when) {
            case When::Char:
                if (c == static_cast<std::int64_t>(row.character))
                    return { Outcome::Value, value, row.cursorKey, false };
                break;
            case When::Empty:
                if (empty)
                    return { Outcome::Value, value, row.cursorKey, false };
                break;
            case When::EmptyWithOption:
                if (empty && option)
                    return { Outcome::Value, value, row.cursorKey, false };
                break;
            case When::CharWithOption:
                if (option && c == static_cast<std::int64_t>(row.character))
                    return { Outcome::Value, value, row.cursorKey, false };
                break;
            case When::Always:
                return { Outcome::Value, value, row.cursorKey, false };
            case When::Option:
                if (option)
                    return { Outcome::Value, value, row.cursorKey, false };
                break;
            case When::KeypadRedirect:
                if (option)
                    c = row.character;
                else if (flags & kControlBit)
                    return { Outcome::Redirect, row.value, false, false };
                break;
            }
        }
    }
    return generalRule(c);
}

} // namespace

void t_KeyEventHandler(std::uint8_t window, const platform::KeyPress& key)
{
    const Translation t = translate(key.keyCode, key.characters, key.modifierFlags);
    if (t.outcome == Outcome::Redirect) {
        // The redirection is a single field of the window record; set here because text output,
        // which owns t_RedirectOutput, sits above the event layer.
        ScreenLock lock(screenMutex());
        if (window < WindowTable.size())
            WindowTable[window].TextRedirectOutput = t.value;
    } else if (t.outcome == Outcome::Value) {
        t_Event event;
        event.Kind = 1;
        event.Index = key.keyCode;
        event.Description = fromScalars(key.characters);
        event.Value = t.value;
        setModifiers(event, key.modifierFlags);
        event.Window = window;
        event.Time = t_EventTime();
        event.CursorKeyPressed = t.cursorKey;
        event.FunctionKeyPressed = t.functionKey;
        KeyEventQueue.append(event);
    }
    KeyEventQueue.recompute();
}
