#include "platform/qt/keymap.h"

#include <QKeyEvent>

#include <cctype>
#include <string_view>
#include <utility>

namespace platform::qt {

namespace {

// Virtual key codes by Linux evdev code (the X11 key code minus 8), so by physical position.
constexpr std::pair<quint32, int> kEvdevKeys[] = {
    { 1, 53 },    // Escape
    { 2, 18 }, { 3, 19 }, { 4, 20 }, { 5, 21 }, { 6, 23 },   // 1 to 5
    { 7, 22 }, { 8, 26 }, { 9, 28 }, { 10, 25 }, { 11, 29 }, // 6 to 0
    { 12, 27 },   // ß
    { 13, 24 },   // ´ (dead)
    { 14, 51 },   // Backspace
    { 15, 48 },   // Tab
    { 16, 12 }, { 17, 13 }, { 18, 14 }, { 19, 15 }, { 20, 17 }, // Q W E R T
    { 21, 16 }, { 22, 32 }, { 23, 34 }, { 24, 31 }, { 25, 35 }, // Z U I O P
    { 26, 33 },   // Ü
    { 27, 30 },   // +
    { 28, 36 },   // Return
    { 29, 59 },   // left Control
    { 30, 0 }, { 31, 1 }, { 32, 2 }, { 33, 3 }, { 34, 5 },     // A S D F G
    { 35, 4 }, { 36, 38 }, { 37, 40 }, { 38, 37 },             // H J K L
    { 39, 41 },   // Ö
    { 40, 39 },   // Ä
    { 41, 10 },   // ^ left of 1 (dead)
    { 42, 56 },   // left Shift
    { 43, 42 },   // #
    { 44, 6 }, { 45, 7 }, { 46, 8 }, { 47, 9 }, { 48, 11 },    // Y X C V B
    { 49, 45 }, { 50, 46 },                                    // N M
    { 51, 43 }, { 52, 47 }, { 53, 44 },                        // , . -
    { 54, 60 },   // right Shift
    { 55, 67 },   // keypad *
    { 56, 58 },   // left Alt
    { 57, 49 },   // Space
    { 58, 57 },   // Caps Lock
    { 59, 122 }, { 60, 120 }, { 61, 99 }, { 62, 118 }, { 63, 96 },   // F1 to F5
    { 64, 97 }, { 65, 98 }, { 66, 100 }, { 67, 101 }, { 68, 109 },   // F6 to F10
    { 69, 71 },   // Num Lock sits where the keypad Clear is
    { 71, 89 }, { 72, 91 }, { 73, 92 },   // keypad 7 8 9
    { 74, 78 },   // keypad -
    { 75, 86 }, { 76, 87 }, { 77, 88 },   // keypad 4 5 6
    { 78, 69 },   // keypad +
    { 79, 83 }, { 80, 84 }, { 81, 85 },   // keypad 1 2 3
    { 82, 82 },   // keypad 0
    { 83, 65 },   // keypad decimal
    { 86, 50 },   // < left of Y
    { 87, 103 }, { 88, 111 },             // F11 F12
    { 96, 76 },   // keypad Enter
    { 97, 62 },   // right Control
    { 98, 75 },   // keypad /
    { 100, 61 },  // AltGr
    { 102, 115 }, // Home
    { 103, 126 }, // Up
    { 104, 116 }, // Page Up
    { 105, 123 }, // Left
    { 106, 124 }, // Right
    { 107, 119 }, // End
    { 108, 125 }, // Down
    { 109, 121 }, // Page Down
    { 110, 114 }, // Insert sits where Help is
    { 111, 117 }, // forward Delete
    { 117, 81 },  // keypad =
    { 125, 55 }, { 126, 54 },             // left and right Meta
    { 138, 114 }, // Help
    { 183, 105 }, { 184, 107 }, { 185, 113 }, { 186, 106 },          // F13 to F16
    { 187, 64 }, { 188, 79 }, { 189, 80 }, { 190, 90 },              // F17 to F20
};

// The position of a key from what it produced, for a German layout (no X11 key code available).
constexpr std::pair<int, int> kQtKeys[] = {
    { Qt::Key_A, 0 }, { Qt::Key_S, 1 }, { Qt::Key_D, 2 }, { Qt::Key_F, 3 }, { Qt::Key_H, 4 },
    { Qt::Key_G, 5 }, { Qt::Key_Y, 6 }, { Qt::Key_X, 7 }, { Qt::Key_C, 8 }, { Qt::Key_V, 9 },
    { Qt::Key_B, 11 }, { Qt::Key_Q, 12 }, { Qt::Key_W, 13 }, { Qt::Key_E, 14 }, { Qt::Key_R, 15 },
    { Qt::Key_Z, 16 }, { Qt::Key_T, 17 }, { Qt::Key_O, 31 }, { Qt::Key_U, 32 }, { Qt::Key_I, 34 },
    { Qt::Key_P, 35 }, { Qt::Key_L, 37 }, { Qt::Key_J, 38 }, { Qt::Key_K, 40 }, { Qt::Key_N, 45 },
    { Qt::Key_M, 46 },
    { Qt::Key_1, 18 }, { Qt::Key_2, 19 }, { Qt::Key_3, 20 }, { Qt::Key_4, 21 }, { Qt::Key_5, 23 },
    { Qt::Key_6, 22 }, { Qt::Key_7, 26 }, { Qt::Key_8, 28 }, { Qt::Key_9, 25 }, { Qt::Key_0, 29 },
    { Qt::Key_Exclam, 18 }, { Qt::Key_QuoteDbl, 19 }, { Qt::Key_section, 20 }, { Qt::Key_Dollar, 21 },
    { Qt::Key_Percent, 23 }, { Qt::Key_Ampersand, 22 }, { Qt::Key_Slash, 26 }, { Qt::Key_ParenLeft, 28 },
    { Qt::Key_ParenRight, 25 }, { Qt::Key_Equal, 29 },
    { Qt::Key_ssharp, 27 }, { Qt::Key_Question, 27 },
    { Qt::Key_Dead_Acute, 24 }, { Qt::Key_Dead_Grave, 24 }, { Qt::Key_acute, 24 }, { Qt::Key_QuoteLeft, 24 },
    { Qt::Key_Udiaeresis, 33 }, { Qt::Key_Plus, 30 }, { Qt::Key_Asterisk, 30 }, { Qt::Key_AsciiTilde, 30 },
    { Qt::Key_Odiaeresis, 41 }, { Qt::Key_Adiaeresis, 39 },
    { Qt::Key_NumberSign, 42 }, { Qt::Key_Apostrophe, 42 },
    { Qt::Key_Dead_Circumflex, 10 }, { Qt::Key_AsciiCircum, 10 }, { Qt::Key_degree, 10 },
    { Qt::Key_Less, 50 }, { Qt::Key_Greater, 50 }, { Qt::Key_Bar, 50 },
    { Qt::Key_Comma, 43 }, { Qt::Key_Semicolon, 43 }, { Qt::Key_Period, 47 }, { Qt::Key_Colon, 47 },
    { Qt::Key_Minus, 44 }, { Qt::Key_Underscore, 44 },
    // The AltGr layer; Qt names a key without a Qt::Key of its own by its character (the euro sign).
    { Qt::Key_At, 12 }, { 0x20AC, 14 }, { Qt::Key_twosuperior, 19 }, { Qt::Key_threesuperior, 20 },
    { Qt::Key_BraceLeft, 26 }, { Qt::Key_BracketLeft, 28 }, { Qt::Key_BracketRight, 25 },
    { Qt::Key_BraceRight, 29 }, { Qt::Key_Backslash, 27 }, { Qt::Key_mu, 46 },
    { Qt::Key_Space, 49 }, { Qt::Key_Return, 36 }, { Qt::Key_Enter, 76 }, { Qt::Key_Tab, 48 },
    { Qt::Key_Backtab, 48 }, { Qt::Key_Backspace, 51 }, { Qt::Key_Escape, 53 }, { Qt::Key_Delete, 117 },
    { Qt::Key_Home, 115 }, { Qt::Key_End, 119 }, { Qt::Key_PageUp, 116 }, { Qt::Key_PageDown, 121 },
    { Qt::Key_Left, 123 }, { Qt::Key_Right, 124 }, { Qt::Key_Down, 125 }, { Qt::Key_Up, 126 },
    { Qt::Key_Insert, 114 }, { Qt::Key_Help, 114 }, { Qt::Key_Clear, 71 },
    { Qt::Key_F1, 122 }, { Qt::Key_F2, 120 }, { Qt::Key_F3, 99 }, { Qt::Key_F4, 118 }, { Qt::Key_F5, 96 },
    { Qt::Key_F6, 97 }, { Qt::Key_F7, 98 }, { Qt::Key_F8, 100 }, { Qt::Key_F9, 101 }, { Qt::Key_F10, 109 },
    { Qt::Key_F11, 103 }, { Qt::Key_F12, 111 }, { Qt::Key_F13, 105 }, { Qt::Key_F14, 107 },
    { Qt::Key_F15, 113 }, { Qt::Key_F16, 106 }, { Qt::Key_F17, 64 }, { Qt::Key_F18, 79 },
    { Qt::Key_F19, 80 }, { Qt::Key_F20, 90 },
    { Qt::Key_Shift, 56 }, { Qt::Key_Control, 59 }, { Qt::Key_Alt, 58 }, { Qt::Key_AltGr, 61 },
    { Qt::Key_Meta, 55 }, { Qt::Key_CapsLock, 57 },
};

// Keypad keys by what they produced (Qt marks them with KeypadModifier), digits or navigation.
constexpr std::pair<int, int> kKeypadKeys[] = {
    { Qt::Key_0, 82 }, { Qt::Key_1, 83 }, { Qt::Key_2, 84 }, { Qt::Key_3, 85 }, { Qt::Key_4, 86 },
    { Qt::Key_5, 87 }, { Qt::Key_6, 88 }, { Qt::Key_7, 89 }, { Qt::Key_8, 91 }, { Qt::Key_9, 92 },
    { Qt::Key_Insert, 82 }, { Qt::Key_End, 83 }, { Qt::Key_Down, 84 }, { Qt::Key_PageDown, 85 },
    { Qt::Key_Left, 86 }, { Qt::Key_Clear, 87 }, { Qt::Key_Right, 88 }, { Qt::Key_Home, 89 },
    { Qt::Key_Up, 91 }, { Qt::Key_PageUp, 92 },
    { Qt::Key_Period, 65 }, { Qt::Key_Comma, 65 }, { Qt::Key_Delete, 65 }, { Qt::Key_Asterisk, 67 },
    { Qt::Key_Plus, 69 }, { Qt::Key_Slash, 75 }, { Qt::Key_Minus, 78 }, { Qt::Key_Enter, 76 },
};

// What each keypad key delivers, by position, whatever Num Lock says (with Num Lock off X11 gives the
// digits' navigation keys and no text). The decimal key gives the German layout's comma.
constexpr std::pair<int, int> kKeypadCharacters[] = {
    { 82, '0' }, { 83, '1' }, { 84, '2' }, { 85, '3' }, { 86, '4' }, { 87, '5' }, { 88, '6' },
    { 89, '7' }, { 91, '8' }, { 92, '9' }, { 65, ',' }, { 67, '*' }, { 69, '+' }, { 75, '/' },
    { 78, '-' }, { 76, '\r' }, { 81, '=' },
};

// Characters a keypad key may deliver itself (a layout's own decimal point among them).
constexpr std::u32string_view kKeypadOwnCharacters = U"0123456789,.*+/-=\r";

// Not a key the toolbox numbers: above 126, so the translation takes the general rule.
constexpr int kUnnumbered = 255;

template <class Key, std::size_t N>
int lookUp(const std::pair<Key, int> (&table)[N], Key key)
{
    for (const auto& [from, to] : table)
        if (from == key)
            return to;
    return -1;
}

// X11 modifier state bits that Qt does not report as modifiers.
constexpr quint32 kX11LockMask = 0x02;
constexpr quint32 kX11Mod5Mask = 0x80; // ISO Level 3 (AltGr) on the usual layouts

constexpr std::uint64_t kCapsLock = 1u << 16;
constexpr std::uint64_t kShift = 1u << 17;
constexpr std::uint64_t kControl = 1u << 18;
constexpr std::uint64_t kOption = 1u << 19;
constexpr std::uint64_t kCommand = 1u << 20;
constexpr std::uint64_t kNumericPad = 1u << 21;

constexpr char32_t kF1Character = 63236;

} // namespace

int virtualKeyFromX11(quint32 x11KeyCode)
{
    if (x11KeyCode < 8)
        return -1;
    return lookUp(kEvdevKeys, x11KeyCode - 8);
}

bool keyEventQueues(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return false;
    default:
        return true;
    }
}

KeyPress keyPressFromEvent(const QKeyEvent& event)
{
    KeyPress press;
    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const quint32 native = event.nativeModifiers();

    int code = virtualKeyFromX11(event.nativeScanCode());
    if (code < 0 && event.nativeScanCode() == 0) {
        if (modifiers & Qt::KeypadModifier)
            code = lookUp(kKeypadKeys, key);
        if (code < 0)
            code = lookUp(kQtKeys, key);
    }
    press.keyCode = code < 0 ? kUnnumbered : code;

    if (native & kX11LockMask)
        press.modifierFlags |= kCapsLock;
    if (modifiers & Qt::ShiftModifier)
        press.modifierFlags |= kShift;
    if (modifiers & Qt::ControlModifier)
        press.modifierFlags |= kControl;
    if ((modifiers & (Qt::AltModifier | Qt::GroupSwitchModifier)) || (native & kX11Mod5Mask))
        press.modifierFlags |= kOption;
    if (modifiers & Qt::MetaModifier)
        press.modifierFlags |= kCommand;
    if (modifiers & Qt::KeypadModifier)
        press.modifierFlags |= kNumericPad;

    press.characters = event.text().toStdU32String();
    if (const int keypad = lookUp(kKeypadCharacters, static_cast<int>(press.keyCode)); keypad >= 0) {
        press.modifierFlags |= kNumericPad;
        const bool own = press.characters.size() == 1 && kKeypadOwnCharacters.find(press.characters[0]) != std::u32string_view::npos;
        if (!own)
            press.characters.assign(1, static_cast<char32_t>(keypad));
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        press.characters.assign(1, kF1Character + static_cast<char32_t>(key - Qt::Key_F1));
    } else if (key == Qt::Key_Backtab) {
        press.characters.assign(1, U'\x19'); // Shift-Tab delivers its own control character
    } else if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Control with a letter delivers its control character, also where Qt gives the letter or nothing.
        const bool letterOrNone = press.characters.empty()
            || (press.characters.size() == 1 && press.characters[0] < 128 && std::isalpha(int(press.characters[0])));
        if (letterOrNone)
            press.characters.assign(1, static_cast<char32_t>(key - Qt::Key_A + 1));
    }
    return press;
}

} // namespace platform::qt
