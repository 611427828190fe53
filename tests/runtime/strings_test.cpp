// The string operations, one table of cases per operation.
#include "toolbox/runtime/strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Runs each string operation over a table of inputs and expected results, with single expectations
// where one call says enough. The tables fix the shared conventions: positions start at 1 and
// count grapheme clusters instead of bytes, and input out of range gives an empty or zero result
// instead of an error. The tests are independent of each other and share only the constants and
// the byte helper below. Most loops stream the input into the failure message, since the line
// number alone does not tell which row failed.
const std::string ESC = "\x1b";
// Closes an escape that ESC opens: ESC, hexadecimal digits and GS together stand for one
// character, so ESC 20AC GS is the euro sign.
const std::string GS = "\x1d";
const std::string aUmlaut = "\xc3\xa4";          // ä, precomposed
const std::string aCombining = "a\xcc\x88";      // a + combining diaeresis: one character
const std::string euro = "\xe2\x82\xac";         // U+20AC

// Copies the bytes one for one with nothing decoded, for the operations that take Bytes.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Strings, CountsGraphemeClusters)
{
    EXPECT_EQ(t_Length(""), 0);
    EXPECT_EQ(t_Length("Haus"), 4);
    // Seven code points but six characters, as the a and its combining mark count as one.
    EXPECT_EQ(t_Length("H" + aCombining + "user"), 6);
    EXPECT_EQ(t_Length("\r\n"), 1);
    // Four regional indicators pair off from the left, so the result is two, not one or four.
    EXPECT_EQ(t_Length("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa" "\xf0\x9f\x87\xa6\xf0\x9f\x87\xb9"), 2); // two flags
    EXPECT_EQ(t_Length("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"), 1);                   // a ZWJ sequence
    EXPECT_EQ(t_Length("\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8"), 1);                             // a Hangul syllable in jamo
    EXPECT_EQ(t_CharAt("x" + aCombining + "y", 2), aCombining);
    // Gives the first code point, not a composed character: the combining form yields 97 and the
    // precomposed one 228, so the two spellings stay distinct.
    EXPECT_EQ(t_FirstCode(aCombining), 'a');
    EXPECT_EQ(t_FirstCode(aUmlaut), 228);
    EXPECT_EQ(t_FirstCode(""), 0);
    // Broken UTF-8 is kept byte for byte.
    EXPECT_EQ(t_Mid("a\xff" "b", 1, 3), "a\xff" "b");
    // The stray byte counts as one character of its own. The literal is split because b is a
    // hexadecimal digit and would otherwise be read as part of the \xff escape.
    EXPECT_EQ(t_Length("a\xff" "b"), 3);
}

TEST(Strings, AsciiShortcutSegmentsLikeTheUnicodeRules)
{
    // A trailing "é" sends the same text through the full segmentation.
    const std::string eAcute = "\xc3\xa9";
    // The inputs centre on CR and LF, where plain ASCII does not split byte by byte: CR CR LF is
    // two characters, CR and then CR LF, while LF CR is two separate ones.
    for (const std::string ascii : { "abc", "\r\n", "\r\r\n", "\n\r", "a\r\nb\n\rc", "\x1b" "20AC\x1d", "\t \x7f\x01" }) {
        auto full = graphemes(ascii + eAcute);
        // Must hold before the pop below: if the é had joined the cluster before it, removing the
        // last element would also drop part of the text under test. ASSERT therefore ends the test
        // here.
        ASSERT_EQ(full.back(), eAcute) << ascii;
        full.pop_back();
        EXPECT_EQ(graphemes(ascii), full) << ascii;
        EXPECT_EQ(t_Length(ascii), static_cast<std::int64_t>(full.size())) << ascii;
    }
}

TEST(Strings, CharAtMidFromMid)
{
    struct Case { std::string s; std::int64_t start; std::int64_t length; std::string expected; };
    // A start below 1 counts as 1 and does not shorten the length: start 0 with length 2 gives
    // "ab", not "a". A length past the end is cut, and the largest length must not overflow when
    // it is combined with the start.
    const Case mids[] = {
        { "Fragebogen", 1, 5, "Frage" }, { "abc", 2, 10, "bc" }, { "abc", 0, 2, "ab" }, { "abc", 4, 1, "" },
        { "abc", -5, 10, "abc" }, { "abc", 1, 0, "" }, { "abc", 2, -1, "" }, { "abc", 3, 1, "c" },
        { "abc", 2, std::numeric_limits<std::int64_t>::max(), "bc" },
        { "x" + aCombining + "yz", 2, 2, aCombining + "y" },
    };
    for (const auto& c : mids)
        EXPECT_EQ(t_Mid(c.s, c.start, c.length), c.expected) << c.s << " " << c.start << " " << c.length;

    struct At { std::string s; std::int64_t n; std::string charAt; std::string midFrom; };
    // The two operations part ways below position 1: t_CharAt gives nothing, while t_MidFrom gives
    // the whole text. Past the end both are empty.
    const At ats[] = {
        { "Haus", 0, "", "Haus" }, { "Haus", 1, "H", "Haus" }, { "Haus", 4, "s", "s" },
        { "Haus", 5, "", "" }, { "Haus", -1, "", "Haus" }, { "Haus", 2, "a", "aus" }, { "", 1, "", "" },
    };
    for (const auto& c : ats) {
        EXPECT_EQ(t_CharAt(c.s, c.n), c.charAt) << c.s << " " << c.n;
        EXPECT_EQ(t_MidFrom(c.s, c.n), c.midFrom) << c.s << " " << c.n;
    }
}

TEST(Strings, InStr)
{
    struct Case { std::string s; std::string search; std::int64_t start; std::int64_t expected; };
    // The result counts from the beginning of the text, not from the start position: "c" in
    // "abcabc" from 4 is found at 6. A match must begin at or after the start, so "bc" from 3
    // gives 0. An empty search text and a start of 0 also give 0. In the umlaut row the answer is
    // character 3, although the match begins at the fourth byte.
    const Case cases[] = {
        { "abcabc", "c", 4, 6 }, { "abcabc", "c", 1, 3 }, { "abc", "", 1, 0 }, { "abc", "d", 1, 0 },
        { "abc", "abcd", 1, 0 }, { "abc", "bc", 3, 0 }, { "abc", "C", 1, 0 }, { "abc", "a", 0, 0 },
        { aUmlaut + "b" + aUmlaut, aUmlaut, 2, 3 },
        // A base letter does not match inside a character that carries a mark.
        { aCombining + "a", "a", 1, 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_InStr(c.s, c.search, c.start), c.expected) << c.s << " / " << c.search << " @" << c.start;
}

TEST(Strings, FirstLine)
{
    struct Case { std::string s; std::string expected; };
    // A CR takes precedence over an earlier LF: "a\nb\rc" is cut at the CR and keeps its LF. An LF
    // ends the line only in a text without a CR.
    const Case cases[] = {
        { "eins\r\nzwei", "eins" }, { "eins\nzwei", "eins" }, { "\reins", "" }, { "eins", "eins" },
        { "a\nb\rc", "a\nb" }, { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_FirstLine(c.s), c.expected);
}

TEST(Strings, LowerCode)
{
    struct Case { std::int64_t code; std::int64_t expected; };
    // A code without a lower-case form, such as 49, comes back unchanged. Negative numbers,
    // surrogates and values above 0x10FFFF are not characters and give 0.
    const Case cases[] = {
        { 65, 97 }, { 196, 228 }, { 97, 97 }, { 49, 49 }, { 0x0391, 0x03B1 }, { -1, 0 },
        { 0xD800, 0 }, { 0x110000, 0 }, { std::numeric_limits<std::int64_t>::min(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_LowerCode(c.code), c.expected) << c.code;
}

TEST(Strings, SpacesAndRepeats)
{
    EXPECT_EQ(t_Spaces(0), "");
    EXPECT_EQ(t_Spaces(-3), "");
    EXPECT_EQ(t_Spaces(3), "   ");
    EXPECT_EQ(t_Spaces(32767), std::string(32767, ' '));
    // One past the limit of 32767 gives an empty text, not one cut to the limit.
    EXPECT_EQ(t_Spaces(32768), "");

    EXPECT_EQ(t_RepeatString("ab", 3), "ababab");
    EXPECT_EQ(t_RepeatString("ab", 0), "");
    EXPECT_EQ(t_RepeatString("", 5), "");
    EXPECT_EQ(t_RepeatString("x", 32768), "");
    // The limit applies to the count and not to the size: these 32767 characters take 65534 bytes.
    EXPECT_EQ(t_Length(t_RepeatString(aUmlaut, 32767)), 32767);

    EXPECT_EQ(t_RepeatByte(7, 3), (Bytes { 7, 7, 7 }));
    EXPECT_TRUE(t_RepeatByte(7, 0).empty());
    EXPECT_TRUE(t_RepeatByte(7, -1).empty());
    EXPECT_EQ(t_RepeatByte(0, 32767).size(), 32767u);
    // Bounded like its siblings: a huge count gives nothing instead of an allocation failure.
    EXPECT_TRUE(t_RepeatByte(0, 32768).empty());
    EXPECT_TRUE(t_RepeatByte(0, std::numeric_limits<std::int64_t>::max()).empty());
}

TEST(Strings, SpreadText)
{
    struct Case { std::string left; std::string right; std::int64_t width; std::string expected; };
    // The gap is the width less the characters of both sides: "Titel" and "(c)" take 8 of 10,
    // leaving two blanks. Without room for a gap the joined text is cut to the width, so width 3
    // turns "abcd" into "abc". Width 32771 less 4 is exactly the largest gap of 32767.
    const Case cases[] = {
        { "Titel", "(c)", 10, "Titel  (c)" }, { "ab", "cd", 5, "ab cd" }, { "ab", "cd", 4, "abcd" },
        { "ab", "cd", 3, "abc" }, { "ab", "cd", 0, "" }, { "ab", "cd", -2, "" },
        { aUmlaut, aUmlaut, 3, aUmlaut + " " + aUmlaut },
        { "ab", "cd", std::numeric_limits<std::int64_t>::min(), "" }, // the gap must not wrap around
        { "ab", "cd", 32771, "ab" + std::string(32767, ' ') + "cd" },
        // A gap beyond 32767 blanks adds none, instead of failing to allocate.
        { "ab", "cd", 32772, "abcd" }, { "ab", "cd", std::numeric_limits<std::int64_t>::max(), "abcd" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_SpreadText(c.left, c.right, c.width), c.expected) << c.left << "|" << c.right << " " << c.width;
}

TEST(Strings, SplitItem)
{
    struct Case { std::string s; std::string item; std::string rest; };
    // The item ends at the first comma outside quotes, and the rest starts right after that comma
    // with its blanks kept. An unquoted item is trimmed. A quoted one is taken exactly as it
    // stands between the quotes, and text before the opening quote or between the closing quote
    // and the comma is dropped. A quote left open runs to the end.
    const Case cases[] = {
        { "a, b", "a", " b" }, { " 'x, y' z ,c", "x, y", "c" }, { "'open", "open", "" }, { "", "", "" },
        { "x", "x", "" }, { "a,,b", "a", ",b" }, { " \t a b \t,c", "a b", "c" }, { "' padded ',z", " padded ", "z" },
        { "'q' tail", "q", "" }, { "skip'new,x',y", "new,x", "y" },
        { "\xc2\xa0" "a" "\xc2\xa0" ",b", "a", "b" }, // no-break spaces are horizontal white space
        { " a\xff ,b", "a\xff", "b" },                    // trimming keeps the bytes it does not drop
    };
    for (const auto& c : cases) {
        const auto [item, rest] = t_SplitItem(c.s);
        EXPECT_EQ(item, c.item) << c.s;
        EXPECT_EQ(rest, c.rest) << c.s;
    }
}

TEST(Strings, FormatInteger)
{
    struct Case { std::int64_t value; std::int64_t fill; std::int64_t width; bool grouping; std::string expected; };
    // The width is a minimum, so grouped 1234 keeps its five characters at width 4. The fill is a
    // character code and goes before the sign: "-1.234.567" has 10 characters, so width 12 adds
    // two asterisks. An invalid fill code, or a shortfall above 32767, adds nothing. The smallest
    // integer is there because its magnitude does not fit in the signed type.
    const Case cases[] = {
        { 1234, ' ', 4, true, "1.234" }, { 7, '0', 3, false, "007" }, { -1234567, '*', 12, true, "**-1.234.567" },
        { -12, ' ', 5, false, "  -12" }, { 1234567, ' ', 0, true, "1.234.567" }, { 123, ' ', 0, true, "123" },
        { 0, ' ', 1, false, "0" }, { 5, -1, 4, false, "5" }, { 5, '0', 32769, false, "5" },
        { 123456, ' ', 0, true, "123.456" }, { 42, 228, 4, false, aUmlaut + aUmlaut + "42" },
        { std::numeric_limits<std::int64_t>::min(), ' ', 0, true, "-9.223.372.036.854.775.808" },
        { std::numeric_limits<std::int64_t>::max(), ' ', 0, false, "9223372036854775807" },
        { 5, '0', std::numeric_limits<std::int64_t>::min(), false, "5" }, // no shortfall, no overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_FormatInteger(c.value, c.fill, c.width, c.grouping), c.expected) << c.value;
    EXPECT_EQ(t_FormatInteger(5, '0', 32768, false).size(), 32768u); // a shortfall of 32767 still fills
}

TEST(Strings, RealToText)
{
    struct Case { double x; std::string expected; };
    // The decimal sign is a comma, whole numbers carry none, and negative zero keeps its sign.
    // 1e15 is still written out in full.
    const Case cases[] = {
        { 3.0, "3" }, { 2.5, "2,5" }, { -0.0, "-0" }, { 100.0, "100" }, { 0.25, "0,25" }, { 0.0, "0" },
        { -1.75, "-1,75" }, { 0.1, "0,1" }, { 1.0 / 3.0, "0,3333333333333333" }, { 1e15, "1000000000000000" },
        { 1234567.0, "1234567" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_RealToText(c.x), c.expected) << c.x;
    // Huge and tiny magnitudes take an exponent form, and still read back.
    EXPECT_NE(t_RealToText(1e300).find('e'), std::string::npos);
    // Written out in full, this value would need 301 digits.
    EXPECT_LT(t_RealToText(1e300).size(), 30u);
    EXPECT_NE(t_RealToText(1e-9).find('e'), std::string::npos);
    // The exponent carries no plus sign, which the reading side would stop at.
    EXPECT_EQ(t_RealToText(9007199254740992.0), "9,007199254740992e15");
    EXPECT_EQ(t_RealToText(-1e300), "-1e300");
}

TEST(Strings, RealsSurviveTextAndBack)
{
    // Values where a lost digit would show: around 2^53, above which neighbouring doubles are 2
    // apart, at 2^64, at both ends of the range, and fractions without an exact binary form.
    const double cases[] = {
        9007199254740992.0, 9007199254740994.0, 9007199254740990.0, 1e16, 1e20, 1e22, 1e23, 1e30,
        18446744073709551616.0, 123456789012345678901234.0, 1.2345678901234567e200,
        std::numeric_limits<double>::max(), 1e-4, 9.99e-5, 1e-9, 3.0e-300, std::numeric_limits<double>::denorm_min(),
        0.1, 2.5, 1234567.0, 1.0 / 3.0, 4503599627370496.5,
    };
    for (const double x : cases) {
        // Compared exactly and not within a tolerance, since text and back must give the very same
        // double.
        EXPECT_EQ(t_TextToReal(t_RealToText(x)), x) << t_RealToText(x);
        EXPECT_EQ(t_TextToReal(t_RealToText(-x)), -x) << t_RealToText(-x);
    }
}

TEST(Strings, TextToInteger)
{
    struct Case { std::string s; std::int64_t expected; };
    // Blanks are skipped before and after the minus sign, but a tab or a plus sign stops the
    // reading and gives 0. Digits are read up to the first other character, and values too large
    // wrap modulo 2^64.
    const Case cases[] = {
        { "  - 42x", -42 }, { "12 34", 12 }, { "abc", 0 }, { "", 0 }, { "+5", 0 }, { "-", 0 }, { "007", 7 },
        { "\t5", 0 }, { "9223372036854775807", std::numeric_limits<std::int64_t>::max() },
        { "-9223372036854775808", std::numeric_limits<std::int64_t>::min() },
        { "18446744073709551616", 0 },  // 2^64 wraps to 0
        { "18446744073709551617", 1 },
    };
    for (const auto& c : cases) {
        // The operation takes both bytes and strings, and the two forms must agree on every row.
        EXPECT_EQ(t_TextToInteger(bytesOf(c.s)), c.expected) << c.s;
        EXPECT_EQ(t_TextToInteger(c.s), c.expected) << c.s;
    }
    // 10^23 mod 2^64, computed in unsigned arithmetic here too.
    std::uint64_t wrapped = 0;
    // Each step appends a digit 9. Unsigned arithmetic wraps by definition, whereas signed
    // overflow would be undefined.
    for (int i = 0; i < 23; ++i)
        wrapped = wrapped * 10 + 9;
    EXPECT_EQ(t_TextToInteger(std::string(23, '9')), static_cast<std::int64_t>(wrapped));
}

TEST(Strings, TextToReal)
{
    struct Case { std::string s; double expected; };
    // Comma and point both serve as decimal sign. An exponent with a plus sign is ignored and the
    // number before it stays, so "1e+5" is 1, while a blank before the exponent digits is skipped.
    // A zero stays zero under a huge exponent instead of turning into something that is not a
    // number.
    const Case cases[] = {
        { "3,25", 3.25 }, { "3.25", 3.25 }, { "12", 12 }, { "1e3", 1000 }, { "1.5e2", 150 }, { ".5", 0.5 },
        { " 1.5", 1 }, { "1e+5", 1 }, { "-2,5", -2.5 }, { "", 0 }, { "abc", 0 }, { "2E-2", 0.02 },
        { "1,5e 2", 150 }, { "-.25", -0.25 }, { "7.", 7 },
        { "1e30", 1e30 }, { "1,5e-3", 0.0015 }, { "2,5e0", 2.5 }, { "e5", 0 }, { ",5e1", 5 }, { "0e400", 0 },
        { "1e400", std::numeric_limits<double>::infinity() }, { "1e-400", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_TextToReal(c.s), c.expected) << c.s;
    // Absurd exponents end at infinity and zero instead of stepping for ever.
    EXPECT_TRUE(std::isinf(t_TextToReal("1e9223372036854775807")));
    EXPECT_EQ(t_TextToReal("1e-9223372036854775807"), 0.0);
}

TEST(Strings, TimeText)
{
    struct Case { std::int64_t ms; std::int64_t mode; bool hours; std::string expected; };
    // Modes 1 to 3 give the number of digits after the seconds: 75250 ms is 1 min 15 s and 250 ms,
    // shown as 2, 25 or 250. Modes 0 and 9 show none. Without hours the minutes run past 59, so
    // 6000000 ms is "100:00"; the hours have no leading zero.
    const Case cases[] = {
        { 75250, 0, false, "01:15" }, { 75250, 2, false, "01:15:25" }, { 3723000, 0, true, "1:02:03" },
        { 75250, 1, false, "01:15:2" }, { 75250, 3, false, "01:15:250" }, { 75250, 9, false, "01:15" },
        { 0, 0, false, "00:00" }, { 6000000, 0, false, "100:00" }, { 36000000 + 59999, 3, true, "10:00:59:999" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_TimeText(c.ms, c.mode, c.hours), c.expected) << c.ms;
}

TEST(Strings, DaysInMonth)
{
    struct Case { std::int64_t month; std::int64_t year; std::int64_t expected; };
    // Century years are leap years only when divisible by 400, hence 28 days for 1900 and 29 for
    // 2000. A month outside 1 to 12 or the year 0 gives 0.
    const Case cases[] = {
        { 2, 1900, 28 }, { 2, 2000, 29 }, { 2, 2024, 29 }, { 2, 2023, 28 }, { 13, 2024, 0 }, { 12, 0, 0 },
        { 0, 2024, 0 }, { 1, 2024, 31 }, { 4, 2024, 30 }, { 6, 1, 30 }, { 9, 1, 30 }, { 11, 1, 30 }, { 12, 1, 31 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_DaysInMonth(c.month, c.year), c.expected) << c.month << "/" << c.year;
}

TEST(Strings, ByteConversions)
{
    EXPECT_EQ(t_Hex4(0x20AC), bytesOf("20AC"));
    // Only the low 16 bits are written, always as four upper-case digits, so the leading 1 is
    // lost.
    EXPECT_EQ(t_Hex4(0x1F600), bytesOf("F600"));
    EXPECT_EQ(t_Hex4(0), bytesOf("0000"));
    EXPECT_EQ(t_Hex4(-1), bytesOf("FFFF"));
    EXPECT_EQ(t_StringBytes(aUmlaut), (Bytes { 0xC3, 0xA4 }));

    struct Case { Bytes bytes; std::string expected; };
    // Bytes outside an escape are read as Latin-1, so 0xE4 becomes ä. An escape needs exactly four
    // hexadecimal digits of either case, otherwise it stays as text. A surrogate gives a zero
    // character, built with a count because a "\0" literal would convert to an empty string.
    const Case cases[] = {
        { bytesOf(ESC + "20AC" + GS), euro },
        { bytesOf(ESC + "20ac" + GS + "x"), euro + "x" },
        { bytesOf(ESC + "20A" + GS), ESC + "20A" + GS },
        { bytesOf(ESC + "D800" + GS), std::string(1, '\0') },
        { bytesOf(ESC + "20G0" + GS), ESC + "20G0" + GS },   // not hexadecimal: kept as it is
        { Bytes { 0xE4, 0x41, 0xFF }, aUmlaut + "A" + "\xc3\xbf" },
        { Bytes { 0x1B }, ESC },
        { Bytes {}, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_TextToString(c.bytes), c.expected);
}

TEST(Strings, EscapeAndUnescape)
{
    EXPECT_EQ(t_EscapeString(euro + "\n"), ESC + "20AC" + GS + "\r");
    EXPECT_EQ(t_EscapeString("\xf0\x9f\x98\x80"), ESC + "F600" + GS); // only the low 16 bits fit
    EXPECT_EQ(t_EscapeString("a" + aUmlaut), "a" + aUmlaut);
    // The full round trip: the escape makes the euro sign plain ASCII, which survives the step
    // through bytes that are read back as Latin-1.
    EXPECT_EQ(t_TextToString(t_StringBytes(t_EscapeString(euro))), euro);

    struct Case { std::string s; std::string expected; };
    // Looser than t_TextToString: any number of digits may stand before the GS, and reading stops
    // at the first character that is not one, so "41x" gives "A". No digits at all, as in "zz", or
    // a value out of range gives a zero character. An ESC without a GS, or directly followed by
    // one, is kept.
    const Case cases[] = {
        { ESC + "20ac" + GS, euro },
        { "x" + ESC, "x" + ESC },
        { ESC + GS + "a", ESC + GS + "a" },
        { ESC + "zz" + GS, std::string(1, '\0') },
        { ESC + "41x" + GS, "A" },
        { ESC + "1B" + GS + "41" + GS, "A" },     // the search goes on at the replacement
        { ESC + ESC + "42" + GS, std::string(1, '\0') }, // the first ESC pairs with the GS
        { ESC + "FFFFFFFFFFFF" + GS, std::string(1, '\0') },
        { "plain", "plain" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_UnescapeString(c.s), c.expected);
}

TEST(Strings, LinuxLineEndsForTextLeavingTheProgram)
{
    struct Case { std::string s; std::string expected; };
    const Case cases[] = {
        { "", "" },
        { "ohne", "ohne" },
        { "eins\rzwei\r", "eins\nzwei\n" },
        { "\r\r\r", "\n\n\n" },
        { "a\r\nb\rc\nd", "a\nb\nc\nd" }, // CR LF is one line end, an LF stays
        { "\r\n\r\n", "\n\n" },
        { "\n\r", "\n\n" },
        { "x\r\n", "x\n" },
        { "Grüße\r" + euro + "\r\nEnde", "Grüße\n" + euro + "\nEnde" },
    };
    // PrintToString shows CR and LF as escapes, which would be invisible in a raw message.
    for (const auto& c : cases)
        EXPECT_EQ(withLinuxLineEnds(c.s), c.expected) << testing::PrintToString(c.s);
    // Past the first CR LF every later line moves down; a long text checks the moved runs.
    std::string in, out;
    // Every third line ends in CR LF, 334 of them, so the distance between reading and writing
    // position keeps growing along the text.
    for (int i = 0; i < 1000; ++i) {
        const std::string line = "Zeile " + std::to_string(i);
        in += line + (i % 3 == 0 ? "\r\n" : "\r");
        out += line + "\n";
    }
    EXPECT_EQ(withLinuxLineEnds(in), out);
    // Line ends at every place around the 16-byte steps before the first LF, and a CR LF across
    // that point, against the rule applied a byte at a time.
    auto byteAtATime = [](const std::string& s) {
        std::string r;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Steps over a CR that has an LF behind it, so the line below copies the LF and the
            // pair yields one line end.
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            r += s[i] == '\r' ? '\n' : s[i];
        }
        return r;
    };
    // Positions 0 to 39 cross the step borders at 16 and 32; at 15, a CR LF has its CR in one step
    // and its LF in the next.
    for (std::size_t cr = 0; cr < 40; ++cr)
        for (const std::string end : { "\r", "\r\n", "\n", "\n\r" }) {
            std::string s(48, 'x');
            s.replace(cr, end.size(), end);
            // A lone CR behind the varied line end, which reaches byte 41 at most. It checks that
            // conversion goes on after the first LF or CR LF.
            s[45] = '\r';
            EXPECT_EQ(withLinuxLineEnds(s), byteAtATime(s)) << testing::PrintToString(s);
        }
}

TEST(Strings, Paths)
{
    struct Case { std::string path; std::string directory; std::string fileName; };
    // The directory keeps its final slash, so directory and file name joined give the path again
    // in every row.
    const Case cases[] = {
        { "/a/b/c.txt", "/a/b/", "c.txt" }, { "c.txt", "", "c.txt" }, { "", "", "" }, { "/a/b/", "/a/b/", "" },
        { "/", "/", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t_PathDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(t_PathFileName(c.path), c.fileName) << c.path;
    }
}

TEST(Strings, CompareAndHashText)
{
    struct Case { Bytes a; Bytes b; int expected; };
    // Bytes compare as unsigned, so 0xFF is greater than 0x01, and a text that is the beginning of
    // another sorts before it. The result is exactly -1, 0 or 1.
    const Case cases[] = {
        { {}, {}, 0 }, { { 1, 2 }, { 1, 2 }, 0 }, { { 1, 2 }, { 1, 3 }, -1 }, { { 0xFF }, { 0x01 }, 1 },
        { { 1 }, { 1, 0 }, -1 }, { { 1, 0 }, { 1 }, 1 }, { {}, { 0 }, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_CompareText(Text { c.a }, Text { c.b }), c.expected);
    TextHash hash;
    EXPECT_EQ(hash(Text { { 1, 2 } }), hash(Text { { 1, 2 } }));
    // The length has to influence the hash, as texts made only of zero bytes differ in nothing
    // else.
    EXPECT_NE(hash(Text { { 0 } }), hash(Text { { 0, 0 } }));
}

} // namespace
