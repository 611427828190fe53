/*
 * Both public functions run one scan over the UTF-8 text, which copies harmless characters and
 * rewrites the rest; the target only decides whether a bidirectional control is spelled out or
 * dropped.
 */
#include "app/program/terminal_text.h"

#include "toolbox/runtime/strings.h"

#include <cstdio>

namespace {

bool bidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string codePoint(char32_t c)
{
    char text[16] {};
    // At least four digits: 0x9B becomes "<U+009B>". The longest form, "<U+10FFFF>", has 10
    // characters and fits the buffer.
    std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(c));
    return text;
}

enum class Target { Terminal, Screen };

std::string harmless(std::string_view text, Target target)
{
    const std::string source(text);
    std::string out;
    out.reserve(source.size());
    for (std::size_t at = 0; at < source.size();) {
        char32_t c = 0;
        const std::size_t length = nextScalar(source, at, c);
        // U+FFFD may really stand in the text, as the bytes EF BF BD; any other bytes that yield
        // it did not decode.
        const bool invalid = c == 0xFFFD && source.compare(at, length, "\xEF\xBF\xBD") != 0;
        const bool lineEnd = c == '\r' && at + 1 < source.size() && source[at + 1] == '\n';
        if (invalid)
            out += "\xEF\xBF\xBD";
        else if ((c < 0x20 && c != '\n' && c != '\t' && !lineEnd) || c == 0x7F)
            out += std::string("^") + static_cast<char>(c == 0x7F ? '?' : c + 0x40);
        else if (c >= 0x80 && c <= 0x9F)
            out += codePoint(c);
        else if (bidiControl(c))
            out += target == Target::Terminal ? codePoint(c) : std::string();
        else
            out.append(source, at, length);
        at += length;
    }
    return out;
}

} // namespace

std::string terminalSafe(std::string_view text)
{
    return harmless(text, Target::Terminal);
}

std::string screenSafe(std::string_view text)
{
    return harmless(text, Target::Screen);
}
