// The toolbox's text operations. Strings are UTF-8 std::string; positions, lengths and counts are
// extended grapheme clusters, counted from 1. Text is the toolbox's 8-bit byte string (ISO 8859-1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct Text {
    Bytes Elements;
    friend bool operator==(const Text& a, const Text& b) { return a.Elements == b.Elements; }
};

struct TextHash {
    std::size_t operator()(const Text& text) const noexcept;
};

// Number of grapheme clusters.
std::int64_t t_Length(const std::string& s);

std::int64_t t_FirstCode(const std::string& s);
std::string t_CharAt(const std::string& s, std::int64_t n);
std::string t_MidFrom(const std::string& s, std::int64_t n);
std::string t_Mid(const std::string& s, std::int64_t start, std::int64_t length);
std::int64_t t_InStr(const std::string& s, const std::string& search, std::int64_t start);
std::string t_FirstLine(const std::string& s);
std::int64_t t_LowerCode(std::int64_t code);
std::string t_Spaces(std::int64_t n);
std::string t_RepeatString(const std::string& s, std::int64_t n);
Bytes t_RepeatByte(std::uint8_t byte, std::int64_t n);
std::string t_SpreadText(const std::string& left, const std::string& right, std::int64_t width);
std::pair<std::string, std::string> t_SplitItem(const std::string& s);
std::string t_FormatInteger(std::int64_t value, std::int64_t fill, std::int64_t width, bool grouping);
std::string t_RealToText(double x);
std::int64_t t_TextToInteger(const Bytes& bytes);
std::int64_t t_TextToInteger(const std::string& s); // t_TextToInteger(t_StringBytes(s))
double t_TextToReal(const std::string& s);
std::string t_TimeText(std::int64_t milliseconds, std::int64_t mode, bool hours);
std::int64_t t_DaysInMonth(std::int64_t month, std::int64_t year);
Bytes t_Hex4(std::int64_t value);
Bytes t_StringBytes(const std::string& s);
std::string t_TextToString(const Bytes& bytes);
std::string t_EscapeString(const std::string& s);
std::string t_UnescapeString(const std::string& s);
std::string t_PathDirectory(const std::string& path);
std::string t_PathFileName(const std::string& path);
int t_CompareText(const Text& a, const Text& b);

// Helpers of our own: UTF-8 <-> scalars, and the grapheme clusters of a string.
std::u32string toScalars(const std::string& s);
// The scalar at byte `at` as toScalars reads it (an invalid byte is U+FFFD); returns the bytes it takes.
std::size_t nextScalar(const std::string& s, std::size_t at, char32_t& scalar);
std::string fromScalars(const std::u32string& s);
std::string fromScalar(char32_t c);
std::vector<std::string> graphemes(const std::string& s);
// Text on its way out of the program (clipboard, files, standard output): inside, a line ends with
// CR; outside, Linux programs expect LF. Every CR LF and every lone CR becomes one LF, in place.
std::string withLinuxLineEnds(std::string text);
// Unicode normalisation form C (é precomposed, as people read e and its accent alike); text that
// is not valid UTF-8 comes back unchanged.
std::string composedText(std::string text);
