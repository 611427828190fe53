// Shared by the plain print (print.cpp) and the long print (long_print.cpp): the control-code table,
// what the display modes make of a code, and a string's codes read in place.
#pragma once

#include "toolbox/runtime/strings.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

constexpr std::uint8_t kPauseKey = 19; // Control-S
constexpr std::uint8_t kUnknownCharacter = '?';
constexpr std::int64_t kEscapeMode = 99;
constexpr std::int64_t kNothing = -1;
constexpr std::int64_t kRefused = -3;

enum class Control : std::uint8_t {
    None,
    Bell,
    CursorLeft,
    CursorDown,
    ClearEndOfWindow,
    ClearWindow,
    Return,
    Normal,
    Inverse,
    Reverse,
    FirstColumn,
    ModeNormal,
    ModeHigh,
    ScrollDown,
    ScrollUp,
    Home,
    ClearLine,
    Escape,
    CursorRight,
    ClearEndOfLine,
    CursorUp,
    ModeAlternate,
};

constexpr std::array<Control, 32> kControls = {
    Control::None,             // 0
    Control::None,             // 1
    Control::None,             // 2
    Control::None,             // 3
    Control::None,             // 4
    Control::None,             // 5
    Control::None,             // 6
    Control::Bell,             // 7
    Control::CursorLeft,       // 8
    Control::None,             // 9
    Control::CursorDown,       // 10
    Control::ClearEndOfWindow, // 11
    Control::ClearWindow,      // 12
    Control::Return,           // 13
    Control::Normal,           // 14
    Control::Inverse,          // 15
    Control::None,             // 16
    Control::Reverse,          // 17
    Control::FirstColumn,      // 18
    Control::ModeNormal,       // 19
    Control::ModeHigh,         // 20
    Control::None,             // 21
    Control::ScrollDown,       // 22
    Control::ScrollUp,         // 23
    Control::None,             // 24
    Control::Home,             // 25
    Control::ClearLine,        // 26
    Control::Escape,           // 27
    Control::CursorRight,      // 28
    Control::ClearEndOfLine,   // 29
    Control::CursorUp,         // 30
    Control::ModeAlternate,    // 31
};

// Modes 1 and 2 draw some codes from other parts of the font.
constexpr std::int64_t modeCode(std::int64_t mode, std::int64_t c)
{
    if (mode == 1 && c >= 32 && c <= 127)
        return c + 128; // high: the font's upper half
    if (mode == 2 && c >= 96 && c <= 127)
        return c + 32; // alternate
    if (mode == 2 && c >= 64 && c <= 95)
        return c - 64;
    return c;
}

// The codes of a string read in place: UTF-8 scalar by scalar, as toScalars would give them.
struct Utf8Codes {
    const std::string& s;
    std::size_t size() const { return s.size(); }
    // The code at `at` into `code`; returns where the next one starts.
    std::size_t next(std::size_t at, std::int64_t& code) const
    {
        char32_t scalar = 0;
        const std::size_t used = nextScalar(s, at, scalar);
        code = static_cast<std::int64_t>(scalar);
        return at + used;
    }
    // Whether the byte at `at` is a whole code of its own that prints (no control, escape or scalar
    // beyond ISO 8859-1).
    bool printableByte(std::size_t at) const
    {
        const auto byte = static_cast<unsigned char>(s[at]);
        return byte >= 32 && byte < 0x80;
    }
    // The end of the run of such bytes from `at`, at most `limit`; eight bytes at a time.
    std::size_t printableRun(std::size_t at, std::size_t limit) const
    {
#if defined(__SSE2__)
        // Sixteen at a time where the processor has it: compared as signed, a byte of 128 or more
        // is below 32 as well.
        for (const __m128i space = _mm_set1_epi8(32); at + 16 <= limit; at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
            const int caught = _mm_movemask_epi8(_mm_cmplt_epi8(bytes, space));
            if (caught != 0)
                return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(caught)));
        }
#endif
        for (std::uint64_t word = 0; at + 8 <= limit; at += 8) {
            std::memcpy(&word, s.data() + at, 8);
            // A byte below 32 borrows into its top bit; one of 128 or more has it already. A borrow
            // into the next byte only follows a byte that was caught itself, so the lowest bit set
            // is the first such byte's.
            const std::uint64_t caught = ((word - 0x2020202020202020u) | word) & 0x8080808080808080u;
            if (caught == 0)
                continue;
            if constexpr (std::endian::native == std::endian::little)
                return at + static_cast<std::size_t>(std::countr_zero(caught)) / 8;
            break;
        }
        while (at < limit && printableByte(at))
            ++at;
        return at;
    }
    bool isReturn(std::size_t at) const { return s[at] == '\r'; }
};

// The codes of a byte string: each byte an ISO 8859-1 character.
struct ByteCodes {
    const Bytes& bytes;
    std::size_t size() const { return bytes.size(); }
    std::size_t next(std::size_t at, std::int64_t& code) const
    {
        code = bytes[at];
        return at + 1;
    }
    bool printableByte(std::size_t at) const { return bytes[at] >= 32; }
    bool isReturn(std::size_t at) const { return bytes[at] == '\r'; }
    std::size_t printableRun(std::size_t at, std::size_t limit) const
    {
        while (at < limit && printableByte(at))
            ++at;
        return at;
    }
};

} // namespace text
