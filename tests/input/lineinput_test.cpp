/*
 * Drives the one-line input field with keys and checks the returned string, the screen and the
 * clipboard. Usually type() queues the keys, t_InputForm runs inside a ProgramRun, and a Return or
 * Escape among the keys ends it. With true as its fourth argument t_InputForm returns at once, and
 * the test then feeds the open field through t_InputInsert and t_InputEdit. The field's state
 * lives in WindowTable, so tests that touch it directly take ScreenLock first.
 */
#include "input_fixture.h"

#include "toolbox/input/lineinput.h"
#include "toolbox/text/print.h"

using namespace inputtest;
using namespace std::string_literals;

namespace {

// One run of t_InputForm. The keys must contain a Return or Escape that ends the input, or
// run.get() would wait for ever.
struct FormCase {
    const char* name;
    std::string prompt;
    std::string preset;
    std::int64_t mode;
    std::int64_t max;
    std::u32string keys; // key values as characters: 2 Home, 8 Left, 127 Delete, …
    std::string result;
    std::string shown;   // text line 1 afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormCase; failures then show the case name instead of the struct's bytes.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// Some cases need working out. The prompt "Eine Frage: " takes 12 cells and 7 letters fit after
// it, although max is 80. Code 30 starts a decimal code: in "65x" the x just ends the number,
// while "066" is complete after its third digit and a following key would count as typed. A
// control code is shown as the character 64 higher, 0x1F as "_" and 0x01 as "A". Literals are
// split after a hex escape where the next letter or digit would otherwise be read as part of it.
const FormCase kFormCases[] = {
    { "length limit", "> ", "", 0, 5, U"abcdef\r", "abcde", "> abcde" },
    { "preset cut to the limit", "> ", "abcdefgh", 0, 5, U"x\r", "abcde", "> abcde" },
    { "preset with room", "> ", "ab", 0, 5, U"c\r", "abc", "> abc" },
    { "no room at all", "> ", "ab", 0, 0, U"c\r", "", "> " },
    { "last column stays free", "Eine Frage: ", "", 0, 80, U"abcdefghij\r", "abcdefg", "Eine Frage: abcdefg" },
    { "integer minus first", ": ", "", 2, 25, U"-12\r", "-12", ": -12" },
    { "integer minus later", ": ", "", 2, 25, U"1-2a\r", "12", ": 12" },
    { "integer minus at home", ": ", "", 2, 25, U"12\x02-\r", "-12", ": -12" },
    { "real comma once", ": ", "", 3, 25, U"1.5.\r", "1,5", ": 1,5" },
    { "real exponent", ": ", "", 3, 25, U"2E-3e\r", "2e-3", ": 2e-3" },
    { "real minus after a digit", ": ", "", 3, 25, U"1-,2\r", "1,2", ": 1,2" },
    { "range", ": ", "", 4, 25, U"-10-20-\r", "10-20", ": 10-20" },
    { "backspace at the start", ": ", "", 0, 25, U"ab\x02\x7f\r", "ab", ": ab" },
    { "backspace", ": ", "", 0, 25, U"abc\x08\x7f\r", "ac", ": ac" },
    { "forward delete", ": ", "", 0, 25, U"abc\x01\x07\r", "bc", ": bc" },
    { "insert in the middle", ": ", "", 0, 25, U"abc\x08\x08X\x05Y\r", "aXbcY", ": aXbcY" },
    { "cursor stays inside", ": ", "", 0, 25, U"ab\x15\x15\x15X\x08\x08\x08\x08\x08Y\r", "YabX", ": YabX" },
    { "word left", ": ", "", 0, 25, U"ab cd\x13X\x13\x13Y\r", "Yab Xcd", ": Yab Xcd" },
    { "word right", ": ", "", 0, 25, U"ab cd\x02\x04X\x04Y\r", "ab XcdY", ": ab XcdY" },
    { "cut to the start", ": ", "", 0, 25, U"abcd\x08\x08\x18X\r", "Xcd", ": Xcd" },
    { "clear goes on", ": ", "", 0, 25, U"abc\x1a" U"d\r", "d", ": d" },
    { "escape ends empty", ": ", "", 0, 25, U"abc\x1b", "", ": " },
    { "ignored keys", ": ", "", 0, 25, U"a\x09\x0e\x14\x17\x1c" U"b\r", "ab", ": ab" },
    { "control-option-L redraws", ": ", "", 0, 25, U"ab\x08\x00X\r"s, "aXb", ": aXb" },
    { "function key in mode 0", ": ", "", 0, 25, U"\u0081\r", "\u0081", ": \x81" },
    { "decimal code, two digits", ": ", "", 0, 25, U"\x1e" U"65x\r", "A", ": A" },
    { "decimal code, three digits", ": ", "", 0, 25, U"\x1e" U"066\r", "B", ": B" },
    { "decimal code, no digit", ": ", "", 0, 25, U"\x1eqz\r", "z", ": z" },
    { "decimal code, control code refused", ": ", "", 0, 25, U"\x1e" U"031\r", "", ": " },
    { "decimal code, control code in mode 1", ": ", "", 1, 25, U"\x1e" U"031\r", "\x1f", ": _" },
    { "decimal code, above 255", ": ", "", 1, 25, U"\x1e" U"300\r", "", ": " },
    { "prompt shows its control codes", "\x01:", "", 0, 25, U"\r", "", "A:" },
};

class LineInput : public ::testing::TestWithParam<FormCase> { };

} // namespace

TEST_P(LineInput, EditsTheField)
{
    const FormCase& c = GetParam();
    openWindow(0);
    type(c.keys);
    ProgramRun<std::string> run([&c] { return t_InputForm(0, c.prompt, c.preset, false, c.mode, c.max); });
    EXPECT_EQ(run.get(), c.result);
    EXPECT_EQ(row(0, 1), padded(c.shown));
    // The input ends with a new line, and every key was used.
    EXPECT_EQ(entry(0).TextVpos, 2);
    EXPECT_EQ(entry(0).TextHpos, 1);
    EXPECT_TRUE(KeyEventQueue.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, LineInput, ::testing::ValuesIn(kFormCases), [](const auto& info) {
    // GoogleTest accepts letters, digits and underscores in these names, and they must be unique,
    // so two case names may not differ in punctuation alone: "length limit" becomes
    // "length_limit".
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(LineInputScreen, EscapeAndClearBlankTheField)
{
    openWindow(0);
    t_Print(0, "\x0c\r\r\r");
    // Text left of the field and right of it survives: only the field's own cells change.
    t_Print(0, "\x19" "..........");
    {
        ScreenLock lock(screenMutex());
        // Back to column 1, so that the prompt is written over the first of the ten dots.
        WindowTable[0].TextHpos = 1;
    }
    type(U"abc\x1a" U"de\x1b");
    ProgramRun<std::string> run([] { return t_InputForm(0, ">", "", false, 0, 25); });
    EXPECT_EQ(run.get(), "");
    // The prompt covers one dot and "abc" three more. Clear and Escape blank those three cells,
    // and the remaining six dots stay.
    EXPECT_EQ(row(0, 1), padded(">   ......"));
}

TEST(LineInputScreen, DeletingRedrawsWithATrailingBlank)
{
    openWindow(0);
    // Home and forward delete leave "bcd", then End and backspace leave "bc". Cells freed at the
    // end must be blanked, or old letters would stay visible behind the text.
    type(U"abcd\x02\x07\x05\x7f\r");
    ProgramRun<std::string> run([] { return t_InputForm(0, ">", "", false, 0, 25); });
    EXPECT_EQ(run.get(), "bc");
    EXPECT_EQ(row(0, 1), padded(">bc"));
}

TEST(LineInputPaste, PastesTheFirstLineAsTypedKeys)
{
    // A carriage return and a line feed both end the pasted line.
    const struct {
        std::string clipboard;
        std::string result;
    } cases[] = { { "Zeile eins\rZeile zwei", "Zeile eins" }, { "eins\nzwei", "eins" }, { "", "" } };
    for (const auto& c : cases) {
        openWindow(0);
        backend().setClipboardText(c.clipboard);
        type(U"\x16");
        ProgramRun<std::string> run([] { return t_InputForm(0, ">", "", false, 0, 25); });
        // The Return may be queued only after the pasted keys are used up, or it could end the
        // input too early. With an empty clipboard it is the empty queue that shows the paste key
        // was taken.
        ASSERT_TRUE(eventually([&] { return entry(0).InputString == c.result && KeyEventQueue.empty(); }));
        type(U"\r");
        EXPECT_EQ(run.get(), c.result);
    }
}

TEST(LineInputPaste, ACharacterAbove255EndsTheInputAsItsEscape)
{
    openWindow(0);
    // The euro sign is pasted as the sequence Escape, 20AC, 0x1D, and its first character acts as
    // the Escape key, which discards the "ab" already entered.
    backend().setClipboardText("ab€c");
    type(U"\x16");
    ProgramRun<std::string> first([] { return t_InputForm(0, ">", "", false, 0, 25); });
    EXPECT_EQ(first.get(), "");
    // The rest of the escape sequence and of the line is not left for the next prompt to read.
    EXPECT_TRUE(KeyEventQueue.empty());
    type(U"ok\r");
    ProgramRun<std::string> next([] { return t_InputForm(0, ">", "", false, 0, 25); });
    EXPECT_EQ(next.get(), "ok");
}

TEST(LineInputCopy, CopiesTheFieldWithEscapesUndone)
{
    openWindow(0);
    ProgramRun<std::string> run([] {
        const std::string started = t_InputForm(0, ">", "x", true, 0, 25);
        for (char c : std::string("\x1b" "20AC\x1d"))
            t_InputInsert(0, c);
        // Edit code 12 copies the field: the clipboard gets the real euro sign, while InputString
        // keeps the escape sequence and the input stays open.
        t_InputEdit(0, 12);
        return started;
    });
    EXPECT_EQ(run.get(), "x");
    EXPECT_EQ(backend().clipboardText(), "x€");
    EXPECT_FALSE(entry(0).InputFinished);
    EXPECT_EQ(entry(0).InputString, "x\x1b" "20AC\x1d");
}

TEST(LineInputCopy, ACursorSetOutsideTheTextIsKeptInside)
{
    openWindow(0);
    ProgramRun<std::string> run([] {
        t_InputForm(0, ">", "ab", true, 3, 25);
        // Position 99 is pulled back to the end of "ab", where "-" is dropped and "1" gives "ab1".
        // Position -7 becomes the start, where both are taken and give "-1ab1".
        for (std::int64_t cursor : { 99, -7 }) {
            {
                ScreenLock lock(screenMutex());
                WindowTable[0].InputCursorPos = cursor;
            }
            t_InputInsert(0, '-');
            t_InputInsert(0, '1');
        }
        ScreenLock lock(screenMutex());
        return WindowTable[0].InputString;
    });
    // Mode 3 takes "-" only at the start: at the far end it is dropped, at the clamped start it is not.
    EXPECT_EQ(run.get(), "-1ab1");
}

TEST(LineInputWindows, RefusesWindowsWithoutAField)
{
    const struct {
        std::uint8_t window;
        std::vector<std::string> log;
    } cases[] = {
        { 8, { "t_InputForm: Window is not a graphic window.", "t_InputEdit: Window is not a graphic window.",
               "t_InputInsert: Window is not a graphic window." } },
        { 3, { "t_InputForm: Window #3 not initialized.", "t_InputEdit: Window #3 not initialized.",
               "t_InputInsert: Window #3 not initialized." } },
    };
    openWindow(0);
    // Window 8 is not a graphic window, and 3 is one that was not opened. The form returns an
    // empty string here, not the preset "abc".
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(t_InputForm(c.window, ">", "abc", false, 0, 25), "");
        t_InputEdit(c.window, 'a');
        t_InputInsert(c.window, 'a');
        EXPECT_EQ(log.lines("t_Input"), c.log);
    }
}
