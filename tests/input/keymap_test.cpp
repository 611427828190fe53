// Real QKeyEvents sent to a real graphic view on the offscreen platform, through the view client
// into the key queue.
#include "platform/qt/graphic_view.h"
#include "platform/qt/keymap.h"
#include "tests/events/events_fixture.h"
#include "toolbox/input/view_client.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <set>

using namespace eventstest;

namespace {

// One QApplication serves the whole process: the first call builds it and later calls return the
// same object. The platform variable has to be set before that, because Qt picks its platform
// plugin while the application object is constructed; a value that is already set stays.
QApplication& application()
{
    // kl_add_test's environment list reaches the test only in part; make sure of the platform here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes argc by reference and goes on using argv, so both must live as long as
    // the object does. Static storage gives them that; plain locals would dangle after the first
    // call returns.
    static int argc = 1;
    static char name[] = "keymap_test";
    static char* argv[] = { name, nullptr };
    // Never destroyed: Qt's own statics go first at exit and would be torn down twice.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// A view of window 0 wired to the toolbox as the shell wires it.
class KeyView {
public:
    // The window is opened first, which also installs the recording backend, so window 0 exists
    // before the view takes its number and starts handing events to the client.
    KeyView()
    {
        openWindow(0);
        m_view.setNumber(0);
        m_view.setClient(&m_client);
    }

    // Window 0 with a 160 x 32 image in a 16-pixel border fills a view of 192 x 64.
    void openBordered()
    {
        // Sets up window 0 again in place of the borderless one from the constructor. The sizes
        // add up to 16 + 160 + 16 = 192 and 16 + 32 + 16 = 64, so one view pixel is one image
        // pixel and an image position is the view position minus 16.
        t_InitWindow(0, 24, false, 160, 32, 16, 16, squareFont(), true);
        m_view.resize(192, 64);
    }

    // Sends a press only, with no release. sendEvent delivers before it returns, so a test can
    // read the queue straight afterwards without running an event loop.
    void click(QPointF position, Qt::MouseButton button)
    {
        // The button appears twice because Qt wants both the button that caused the event and the
        // set of buttons held down at that moment.
        QMouseEvent event(QEvent::MouseButtonPress, position, m_view.mapToGlobal(position), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(&m_view, &event);
    }

    // The fifth argument of the event, the keysym, is 0 here, so the toolbox has to work from key
    // code, Qt key and text. Tests that need a keysym use pressX11, which in turn leaves the
    // native modifiers at 0.
    void send(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode, const QString& text,
              quint32 nativeModifiers = 0)
    {
        QKeyEvent event(type, qtKey, modifiers, scanCode, 0, nativeModifiers, text);
        QApplication::sendEvent(&m_view, &event);
    }

    // A key press as X11 delivers it: key code and keysym (nativeVirtualKey).
    void pressX11(int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode, quint32 keysym, const QString& text)
    {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, scanCode, keysym, 0, text);
        QApplication::sendEvent(&m_view, &event);
    }

private:
    // Members are built in the order they are declared, and Qt aborts when a widget is created
    // without an application, so this line must stay above m_view. m_client also stands before the
    // view, so the pointer given to setClient stays valid until the view is gone.
    QApplication& m_application { application() }; // before the widget
    platform::ViewClient m_client { t_ViewClient() };
    platform::qt::GraphicView m_view;
};

// Marks a row that must queue nothing. The test returns before it looks at the index, so the index
// in such a row is not checked.
constexpr std::int64_t kNone = -1;
constexpr quint32 kOffscreen = 0; // no X11 key code: the position comes from Qt::Key

// One key press and the event it must give. The first fields go into the QKeyEvent; index is the
// expected virtual key code (Index) and value the expected character or control value (Value). For
// example, the A key is evdev code 30, so X11 sends 38, and the row expects index 0 and 'a'.
struct QtKeyCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode; // X11 key code = evdev + 8
    QString text;
    std::int64_t index;
    std::int64_t value;
    bool cursorKey = false;
    bool functionKey = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to be in the same namespace as the
// struct. Without it a failure would show the row as raw bytes.
void PrintTo(const QtKeyCase& c, std::ostream* os) { *os << c.name; }

const Qt::KeyboardModifiers kNo = Qt::NoModifier;
const Qt::KeyboardModifiers kShiftMod = Qt::ShiftModifier;
// Without an X11 key code this flag is what tells a keypad key from its twin: keypad 3 with Num
// Lock off arrives as Key_PageDown and must give '3' at 85, while the real Page Down gives 3 at
// 121.
const Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

// Rows with a key code test the lookup by X11 position, rows with kOffscreen the fallback by Qt
// key; where a key has both, they must agree, as z does with index 16 for code 29 and for code 0.
// Names must stay distinct even after other characters become underscores, since they turn into
// test names.
const QtKeyCase kQtKeyCases[] = {
    { "a", Qt::Key_A, kNo, 38, "a", 0, 'a' },
    { "shift A", Qt::Key_A, kShiftMod, 38, "A", 0, 'A' },
    { "z beside t", Qt::Key_Z, kNo, 29, "z", 16, 'z' },
    { "y beside x", Qt::Key_Y, kNo, 52, "y", 6, 'y' },
    { "ue", Qt::Key_Udiaeresis, kNo, 34, QString::fromUtf8("ü"), 33, 0xFC },
    { "shift OE", Qt::Key_Odiaeresis, kShiftMod, 47, QString::fromUtf8("Ö"), 41, 0xD6 },
    { "ae", Qt::Key_Adiaeresis, kNo, 48, QString::fromUtf8("ä"), 39, 0xE4 },
    { "sharp s", Qt::Key_ssharp, kNo, 20, QString::fromUtf8("ß"), 27, 0xDF },
    { "Return", Qt::Key_Return, kNo, 36, "\r", 36, 13 },
    { "keypad Enter", Qt::Key_Enter, kKeypad, 104, "\r", 76, 13 },
    { "Escape", Qt::Key_Escape, kNo, 9, "\x1b", 53, 27 },
    { "Backspace", Qt::Key_Backspace, kNo, 22, "\b", 51, 127 },
    { "forward Delete", Qt::Key_Delete, kNo, 119, "\x7f", 117, 7 },
    { "Left", Qt::Key_Left, kNo, 113, "", 123, 8, true },
    { "Right", Qt::Key_Right, kNo, 114, "", 124, 21, true },
    { "Up", Qt::Key_Up, kNo, 111, "", 126, 11, true },
    { "Down", Qt::Key_Down, kNo, 116, "", 125, 10, true },
    { "Home", Qt::Key_Home, kNo, 110, "", 115, 2, true },
    { "End", Qt::Key_End, kNo, 115, "", 119, 5, true },
    { "Page Up", Qt::Key_PageUp, kNo, 112, "", 116, 18, true },
    { "Page Down", Qt::Key_PageDown, kNo, 117, "", 121, 3, true },
    { "F1", Qt::Key_F1, kNo, 67, "", 122, 129, false, true },
    { "F12", Qt::Key_F12, kNo, 96, "", 111, 140, false, true },
    { "Tab", Qt::Key_Tab, kNo, 23, "\t", 48, 9 },
    { "Shift-Tab", Qt::Key_Backtab, kShiftMod, 23, "", 48, 20 },
    { "AltGr-E euro", Qt::Key_E, Qt::GroupSwitchModifier, 26, QString::fromUtf8("€"), 14, 164 },
    { "dead circumflex", Qt::Key_Dead_Circumflex, kNo, 49, "", 10, 94 },
    { "dead acute", Qt::Key_Dead_Acute, kNo, 21, "", 24, 180 },
    { "dead grave", Qt::Key_Dead_Grave, kShiftMod, 21, "", 24, 96 },
    { "above 255 on a letter", Qt::Key_A, kNo, 38, QString::fromUtf8("ā"), 0, kNone },
    { "Control-S without text", Qt::Key_S, Qt::ControlModifier, 39, "", 1, 19 },
    { "Control-S with the letter", Qt::Key_S, Qt::ControlModifier, 39, "s", 1, 19 },
    { "Control-V as X11 gives it", Qt::Key_V, Qt::ControlModifier, 55, "\x16", 9, 22 },
    { "Alt keypad 8", Qt::Key_8, Qt::AltModifier | Qt::KeypadModifier, 80, "8", 91, 230 },
    { "keypad 8", Qt::Key_8, kKeypad, 80, "8", 91, '8' },
    // With Num Lock off X11 gives the navigation keys without text; the keypad still gives its digits.
    { "keypad 1 with Num Lock off", Qt::Key_End, kKeypad, 87, "", 83, '1' },
    { "keypad 0 with Num Lock off", Qt::Key_Insert, kKeypad, 90, "", 82, '0' },
    { "keypad 5 with Num Lock off", Qt::Key_Clear, kKeypad, 84, "", 87, '5' },
    { "keypad 9 with Num Lock off", Qt::Key_PageUp, kKeypad, 81, "", 92, '9' },
    { "keypad decimal with Num Lock off", Qt::Key_Delete, kKeypad, 91, "", 65, ',' },
    { "keypad decimal with Num Lock on", Qt::Key_Comma, kKeypad, 91, ",", 65, ',' },
    { "keypad minus", Qt::Key_Minus, kKeypad, 82, "-", 78, '-' },
    { "offscreen keypad 3 with Num Lock off", Qt::Key_PageDown, kKeypad, kOffscreen, "", 85, '3' },
    { "left of Y", Qt::Key_Less, kNo, 94, "<", 50, '<' },
    { "offscreen z", Qt::Key_Z, kNo, kOffscreen, "z", 16, 'z' },
    { "offscreen less", Qt::Key_Less, kNo, kOffscreen, "<", 50, '<' },
    { "offscreen dead circumflex", Qt::Key_Dead_Circumflex, kNo, kOffscreen, "", 10, 94 },
    { "offscreen dead acute", Qt::Key_Dead_Acute, kNo, kOffscreen, "", 24, 180 },
    { "offscreen keypad Enter", Qt::Key_Enter, kKeypad, kOffscreen, "\r", 76, 13 },
    { "offscreen keypad 0", Qt::Key_0, kKeypad, kOffscreen, "0", 82, '0' },
    { "offscreen F1", Qt::Key_F1, kNo, kOffscreen, "", 122, 129, false, true },
    { "offscreen Delete", Qt::Key_Delete, kNo, kOffscreen, "\x7f", 117, 7 },
    { "offscreen Backspace", Qt::Key_Backspace, kNo, kOffscreen, "\b", 51, 127 },
    { "offscreen Down", Qt::Key_Down, kNo, kOffscreen, "", 125, 10, true },
    { "offscreen AltGr-E euro", 0x20AC, Qt::GroupSwitchModifier, kOffscreen, QString::fromUtf8("€"), 14, 164 },
    { "offscreen AltGr-Q at", Qt::Key_At, Qt::GroupSwitchModifier, kOffscreen, "@", 12, '@' },
    { "offscreen AltGr-sharp s backslash", Qt::Key_Backslash, Qt::GroupSwitchModifier, kOffscreen, "\\", 27, '\\' },
};

class QtKeys : public ::testing::TestWithParam<QtKeyCase> { };

} // namespace

TEST_P(QtKeys, ReachTheQueueAsTheToolboxsKeys)
{
    const QtKeyCase& c = GetParam();
    KeyView view;
    view.send(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, c.text);
    // The row concerned types ā, code 257, which does not fit in a byte. The euro sign is above
    // 255 too but has a value of its own, 164.
    if (c.value == kNone) {
        EXPECT_TRUE(KeyEventQueue.empty());
        return;
    }
    // ASSERT rather than EXPECT, because the next line dereferences newest() and must not run on
    // an empty queue.
    ASSERT_EQ(KeyEventQueue.size(), 1u);
    const t_Event e = *KeyEventQueue.newest();
    EXPECT_EQ(e.Index, c.index);
    EXPECT_EQ(e.Value, c.value);
    EXPECT_EQ(e.CursorKeyPressed, c.cursorKey);
    EXPECT_EQ(e.FunctionKeyPressed, c.functionKey);
    // Derived from the row's modifiers rather than listed, so the shifted dead grave expects true
    // without a column of its own.
    EXPECT_EQ(e.ShiftPressed, c.modifiers.testFlag(Qt::ShiftModifier));
    EXPECT_EQ(e.Window, 0);
    // Picks the two euro rows, with and without a key code. AltGr arrives as GroupSwitchModifier
    // and must be reported as Option, and Description keeps the character itself where Value holds
    // only 164.
    if (c.value == 164) {
        EXPECT_EQ(e.Description, "€");
        EXPECT_TRUE(e.OptionPressed);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, QtKeys, ::testing::ValuesIn(kQtKeyCases), [](const auto& info) {
    // GoogleTest accepts only letters, digits and underscores in a test name, so "shift A" becomes
    // "shift_A". The cast matters because isalnum is undefined for negative char values.
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(QtKeyEvents, ControlKeypad8RedirectsOutputAndQueuesNothing)
{
    KeyView view;
    view.send(QEvent::KeyPress, Qt::Key_8, Qt::ControlModifier | Qt::KeypadModifier, 80, "8");
    EXPECT_TRUE(KeyEventQueue.empty());
    EXPECT_EQ(entry(0).TextRedirectOutput, 2);
    // Keypad 9 goes without a key code, so the fallback is covered as well. It expects 1 where
    // keypad 8 left 2, so the check cannot pass on the earlier state.
    view.send(QEvent::KeyPress, Qt::Key_9, Qt::ControlModifier | Qt::KeypadModifier, kOffscreen, "9");
    EXPECT_EQ(entry(0).TextRedirectOutput, 1);
}

TEST(QtKeyEvents, ReleasesAndModifierKeysAloneQueueNothing)
{
    KeyView view;
    // The same A key would queue 'a' if this were a press.
    view.send(QEvent::KeyRelease, Qt::Key_A, kNo, 38, "a");
    view.send(QEvent::KeyPress, Qt::Key_Shift, kShiftMod, 50, "");
    view.send(QEvent::KeyPress, Qt::Key_AltGr, kNo, 108, "");
    view.send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37, "");
    view.send(QEvent::KeyPress, Qt::Key_CapsLock, kNo, 66, "");
    EXPECT_TRUE(KeyEventQueue.empty());
    // The modifier state arrives with the next key.
    view.send(QEvent::KeyPress, Qt::Key_A, kShiftMod, 38, "A", 0x02);
    ASSERT_EQ(KeyEventQueue.size(), 1u);
    EXPECT_TRUE(KeyEventQueue.newest()->ShiftPressed);
    // Qt has no keyboard modifier for Caps Lock, so its state can only come from the native
    // modifiers: 0x02 is X11's lock bit.
    EXPECT_TRUE(KeyEventQueue.newest()->CapsLockPressed);
}

TEST(QtMouseEvents, ClicksInARealViewGiveImagePositions)
{
    KeyView view;
    view.openBordered();
    view.click({ 16, 16 }, Qt::LeftButton);   // the image's top-left pixel (Qt's y runs down)
    view.click({ 175, 47 }, Qt::LeftButton);  // its bottom-right pixel
    // The image ends at y = 16 + 32 = 48, so 60 lies below it. A border click gives a code instead
    // of a distance: -1 for x on the left and -2 for y at the bottom, not 5 - 16 = -11 and 60 - 16
    // = 44.
    view.click({ 5, 60 }, Qt::RightButton);   // the left and the bottom border
    const std::vector<t_Event> events = MouseEventQueue.events();
    ASSERT_EQ(events.size(), 3u);
    using Position = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(Position(events[0].ClickX, events[0].ClickY), Position(0, 0));
    EXPECT_EQ(Position(events[1].ClickX, events[1].ClickY), Position(159, 31));
    EXPECT_EQ(Position(events[2].ClickX, events[2].ClickY), Position(-1, -2));
    // For mouse events Index holds the button, 1 for left and 2 for right.
    EXPECT_EQ(events[0].Index, 1);
    EXPECT_EQ(events[2].Index, 2);
}

TEST(QtKeyEvents, OptionLayerRowsByTheirGermanKeys)
{
    // Each key of the translation table pressed by its X11 key code with the character the table names.
    const struct {
        // A key code may occur twice with different characters, as 33 does with π (240) and ∏
        // (208). Shift is never sent, so the text has to decide between them.
        quint32 scanCode;
        const char* text;
        std::int64_t value;
    } cases[] = {
        { 38, "å", 176 }, { 39, "‚", 168 }, { 40, "∂", 173 }, { 41, "ƒ", 130 }, { 43, "ª", 131 },
        { 53, "≈", 132 }, { 55, "√", 253 }, { 56, "∫", 222 }, { 25, "∑", 221 }, { 26, "€", 164 },
        { 29, "Ω", 128 }, { 28, "†", 189 }, { 11, "“", 163 }, { 20, "¿", 166 }, { 19, "≠", 172 },
        { 30, "", 175 },  { 34, "•", 184 }, { 31, "⁄", 129 }, { 33, "π", 240 }, { 33, "∏", 208 },
        { 44, "º", 183 }, { 45, "∆", 254 }, { 47, "œ", 190 }, { 51, "‘", 180 }, { 59, "∞", 255 },
        { 61, "–", 154 }, { 57, "", 126 },  { 60, "…", 191 }, { 94, "≤", 197 }, { 94, "≥", 198 },
    };
    KeyView view;
    for (const auto& c : cases) {
        KeyEventQueue.clear();
        // Key_unknown gives no hint about the key, which leaves the key code and the text to find
        // the value.
        view.send(QEvent::KeyPress, Qt::Key_unknown, Qt::GroupSwitchModifier, c.scanCode, QString::fromUtf8(c.text));
        ASSERT_EQ(KeyEventQueue.size(), 1u) << c.scanCode << " " << c.text;
        EXPECT_EQ(KeyEventQueue.newest()->Value, c.value) << c.scanCode << " " << c.text;
    }
    // Control-Option-L redraws the field: control value 0.
    KeyEventQueue.clear();
    // Here Option comes as AltModifier. Control-L alone would be 12, the text sent along, so the
    // expected 0 shows that Option changes the result.
    view.send(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, 46, "\x0c");
    ASSERT_EQ(KeyEventQueue.size(), 1u);
    EXPECT_EQ(KeyEventQueue.newest()->Value, 0);
}

TEST(QtKeyMap, EveryLetterAndDigitHasItsOwnPosition)
{
    // X11 key codes of the letter and digit rows; no two may share a virtual key code.
    std::set<int> codes;
    // Ten digits and 26 letters, 36 codes in all. Their positions must lie between 0 and 50; the
    // keypad and function keys in the table above have higher ones.
    for (quint32 x11 : { 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 24u, 25u, 26u, 27u, 28u, 29u, 30u, 31u,
                         32u, 33u, 38u, 39u, 40u, 41u, 42u, 43u, 44u, 45u, 46u, 52u, 53u, 54u, 55u, 56u, 57u, 58u }) {
        const int code = platform::qt::virtualKeyFromX11(x11);
        EXPECT_GE(code, 0) << x11;
        EXPECT_LE(code, 50) << x11;
        // insert reports false in second when the code is already in the set, which means two keys
        // share a position.
        EXPECT_TRUE(codes.insert(code).second) << x11;
    }
    // -1 means no known position; for key code 0 that is the case in which the Qt key has to
    // supply it.
    EXPECT_EQ(platform::qt::virtualKeyFromX11(0), -1);
    EXPECT_EQ(platform::qt::virtualKeyFromX11(255), -1);
}

TEST(QtKeyEvents, DeadKeysComposeThroughTheComposeTables)
{
    struct Key {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        quint32 keysym;
        const char* text;
    };
    // Acute and grave are the same key, 21, without and with Shift, so both accents are expected
    // at index 24. Dead keys carry no text.
    const Key acute { Qt::Key_Dead_Acute, kNo, 21, 0xfe51, "" };
    const Key grave { Qt::Key_Dead_Grave, kShiftMod, 21, 0xfe50, "" };
    const Key circumflex { Qt::Key_Dead_Circumflex, kNo, 49, 0xfe52, "" };
    const Key a { Qt::Key_A, kNo, 38, 'a', "a" };
    const Key e { Qt::Key_E, kNo, 26, 'e', "e" };
    const Key shiftE { Qt::Key_E, kShiftMod, 26, 'E', "E" };
    const Key n { Qt::Key_N, kNo, 57, 'n', "n" };
    const Key x { Qt::Key_X, kNo, 53, 'x', "x" };
    const Key blank { Qt::Key_Space, kNo, 65, 0x20, " " };
    // The keysym is the plain letter while the text is already the control character, 0x13 = 19.
    const Key controlS { Qt::Key_S, Qt::ControlModifier, 39, 's', "\x13" };
    using Queued = std::vector<std::pair<std::int64_t, std::int64_t>>; // (Value, Index)
    // A composed letter takes the index of the second key: acute and e give 233 at 14. A blank or
    // a second acute leaves one accent at its own index. A key that does not combine keeps both,
    // accent first, and Control-S still arrives as 19. In "René" five presses give four events,
    // and the first e stays as it was.
    const struct {
        const char* what;
        std::vector<Key> keys;
        Queued expected;
    } cases[] = {
        { "acute e", { acute, e }, { { 233, 14 } } },
        { "circumflex a", { circumflex, a }, { { 226, 0 } } },
        { "grave e", { grave, e }, { { 232, 14 } } },
        { "acute shift E", { acute, shiftE }, { { 201, 14 } } },
        { "acute blank: the accent", { acute, blank }, { { 180, 24 } } },
        { "circumflex blank", { circumflex, blank }, { { 94, 10 } } },
        { "grave blank", { grave, blank }, { { 96, 24 } } },
        { "acute x: both", { acute, x }, { { 180, 24 }, { 'x', 7 } } },
        { "acute twice", { acute, acute }, { { 180, 24 } } },
        { "circumflex x", { circumflex, x }, { { 94, 10 }, { 'x', 7 } } },
        { "grave x", { grave, x }, { { 96, 24 }, { 'x', 7 } } },
        { "acute then Control-S", { acute, controlS }, { { 180, 24 }, { 19, 1 } } },
        { "René", { Key { Qt::Key_R, kShiftMod, 27, 'R', "R" }, e, n, acute, e },
          { { 'R', 15 }, { 'e', 14 }, { 'n', 45 }, { 233, 14 } } },
    };
    // One view serves all cases, and clearing the queue does not end an unfinished accent. A new
    // case should therefore finish with a key that completes or breaks its sequence, or it may
    // affect the next one.
    KeyView view;
    for (const auto& c : cases) {
        KeyEventQueue.clear();
        for (const Key& key : c.keys)
            view.pressX11(key.qtKey, key.modifiers, key.scanCode, key.keysym, QString::fromUtf8(key.text));
        Queued queued;
        for (const t_Event& event : KeyEventQueue.events())
            queued.emplace_back(event.Value, event.Index);
        // Compares the whole list, oldest first, so an extra, lost or swapped event fails as well.
        EXPECT_EQ(queued, c.expected) << c.what;
    }
}
