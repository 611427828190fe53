/*
 * Implements the text operations on UTF-8 strings and on 8-bit byte strings. Most position-based
 * functions take one path: graphemes cuts the string into clusters, a 1-based position picks among
 * them, and joinRange glues the chosen clusters back together with their bytes unchanged. Beneath
 * that, decodeScalar and fromScalar convert between bytes and code points and put U+FFFD in place
 * of what is invalid. Number formatting and parsing, escape sequences, line ends and path pieces
 * build on the same helpers. Nothing is remembered between calls, and out-of-range arguments
 * mostly give an empty string or 0 instead of an error.
 */
#include "toolbox/runtime/strings.h"

#include "toolbox/runtime/startup.h"

#include <utf8proc.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t ESC = 27;
constexpr char32_t GS = 29;

// One scalar at `at`; an invalid byte counts as U+FFFD and is consumed alone.
std::size_t decodeScalar(const std::string& s, std::size_t at, char32_t& scalar)
{
    utf8proc_int32_t code = 0;
    const auto used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + at),
                                       static_cast<utf8proc_ssize_t>(s.size() - at), &code);
    // The library reports broken UTF-8 with a negative result. Stepping over one byte keeps the
    // callers' loops moving and lets decoding resume at the next byte.
    if (used <= 0) {
        scalar = kReplacement;
        return 1;
    }
    scalar = static_cast<char32_t>(code);
    return static_cast<std::size_t>(used);
}

// Takes 64 bits so that a number from outside can be tested before it is narrowed. The range D800
// to DFFF holds the UTF-16 surrogates, which are not characters.
bool isValidScalar(std::int64_t code)
{
    return code >= 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

// The first scalar of a character (cluster).
char32_t firstScalar(const std::string& cluster)
{
    // An empty string yields 0, so t_FirstCode cannot tell it from a string that starts with
    // U+0000.
    if (cluster.empty())
        return 0;
    char32_t scalar = 0;
    decodeScalar(cluster, 0, scalar);
    return scalar;
}

// Joins the clusters from index `from` up to but not including `to`, both 0-based. A `to` past the
// end is clipped, and an empty range gives an empty string.
std::string joinRange(const std::vector<std::string>& clusters, std::size_t from, std::size_t to)
{
    std::string result;
    for (std::size_t i = from; i < to && i < clusters.size(); ++i)
        result += clusters[i];
    return result;
}

// Tab needs its own test because Unicode files it under control characters, not under space
// separators (Zs). CR and LF are in neither group, so trimming leaves line ends alone.
bool isHorizontalSpace(char32_t c)
{
    return c == U'\t' || (isValidScalar(c) && utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ZS);
}

// Whole characters are dropped, so what stays keeps its bytes (broken UTF-8 included).
std::string trimHorizontalSpace(const std::string& s)
{
    const std::vector<std::string> clusters = graphemes(s);
    auto isSpace = [](const std::string& cluster) {
        char32_t scalar = 0;
        // The one scalar must fill the whole cluster: a blank carrying a combining accent is
        // visible text and stays.
        return decodeScalar(cluster, 0, scalar) == cluster.size() && isHorizontalSpace(scalar);
    };
    std::size_t begin = 0;
    std::size_t end = clusters.size();
    while (begin < end && isSpace(clusters[begin]))
        ++begin;
    // Stopping at `begin` matters for a string of blanks only, where the first loop has already
    // consumed everything.
    while (end > begin && isSpace(clusters[end - 1]))
        --end;
    return joinRange(clusters, begin, end);
}

bool isAscii(const std::string& s)
{
    // The cast is needed where char is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isDigitCluster(const std::string& cluster)
{
    return cluster.size() == 1 && cluster[0] >= '0' && cluster[0] <= '9';
}

} // namespace

std::size_t TextHash::operator()(const Text& text) const noexcept
{
    // FNV-1a over the count and the bytes.
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    std::uint64_t count = text.Elements.size();
    // Shifting takes the lowest byte first whatever the machine's byte order: a count of 3 mixes
    // in 3 and then seven zeros.
    for (int i = 0; i < 8; ++i)
        mix(static_cast<std::uint8_t>(count >> (8 * i)));
    for (std::uint8_t byte : text.Elements)
        mix(byte);
    return static_cast<std::size_t>(hash);
}

std::size_t nextScalar(const std::string& s, std::size_t at, char32_t& scalar)
{
    // ASCII bytes are their own code points, so the library call is spared. `at` must lie inside
    // the string.
    if (const auto byte = static_cast<unsigned char>(s[at]); byte < 0x80) {
        scalar = byte;
        return 1;
    }
    return decodeScalar(s, at, scalar);
}

std::u32string toScalars(const std::string& s)
{
    std::u32string result;
    // A scalar takes at least one byte, so the byte count is enough room and the loop never
    // reallocates.
    result.reserve(s.size());
    for (std::size_t at = 0; at < s.size();) {
        char32_t scalar = 0;
        at += nextScalar(s, at, scalar);
        result.push_back(scalar);
    }
    return result;
}

std::string fromScalar(char32_t c)
{
    if (!isValidScalar(c))
        c = kReplacement;
    // Four bytes is the longest UTF-8 form. The check above has already replaced whatever could
    // not be encoded.
    utf8proc_uint8_t buffer[4];
    const auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buffer);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::string fromScalars(const std::u32string& s)
{
    std::string result;
    result.reserve(s.size());
    for (char32_t c : s)
        result += fromScalar(c);
    return result;
}

// Cuts a string into user-perceived characters. Joined again, the clusters give exactly the input,
// invalid bytes included; an empty string gives no clusters.
std::vector<std::string> graphemes(const std::string& s)
{
    std::vector<std::string> clusters;
    if (isAscii(s)) {
        // Between two ASCII characters every position is a boundary, except inside CR LF.
        clusters.reserve(s.size());
        for (std::size_t at = 0; at < s.size(); ++at) {
            // "a\r\nb" gives three clusters: "a", "\r\n" and "b". The step after the push skips
            // the LF that was already taken.
            const std::size_t length = s[at] == '\r' && at + 1 < s.size() && s[at + 1] == '\n' ? 2 : 1;
            clusters.push_back(s.substr(at, length));
            at += length - 1;
        }
        return clusters;
    }
    // The library carries context from pair to pair in `state`, for example to group flag letters
    // in twos. It must start at 0 for a new string and see the scalars in order.
    utf8proc_int32_t state = 0;
    char32_t previous = 0;
    std::size_t clusterStart = 0;
    for (std::size_t at = 0; at < s.size();) {
        char32_t scalar = 0;
        const std::size_t used = decodeScalar(s, at, scalar);
        // The first scalar has no predecessor to break from, hence the test on `at`.
        if (at > 0 && utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                                        static_cast<utf8proc_int32_t>(scalar), &state)) {
            clusters.push_back(s.substr(clusterStart, at - clusterStart));
            clusterStart = at;
        }
        previous = scalar;
        at += used;
    }
    // A cluster is stored only when the next one begins, so the last one is still open here.
    if (clusterStart < s.size())
        clusters.push_back(s.substr(clusterStart));
    return clusters;
}

std::int64_t t_Length(const std::string& s)
{
    // Must agree with the ASCII branch of graphemes without building the vector: "a\r\nb" has 4
    // bytes and one pair, which makes 3.
    if (isAscii(s)) {
        std::int64_t pairs = 0;
        for (std::size_t at = 1; at < s.size(); ++at)
            pairs += s[at - 1] == '\r' && s[at] == '\n';
        return static_cast<std::int64_t>(s.size()) - pairs;
    }
    return static_cast<std::int64_t>(graphemes(s).size());
}

// Looks at the first scalar, not the whole cluster: an e followed by a combining accent gives 101,
// the code of the e.
std::int64_t t_FirstCode(const std::string& s)
{
    return static_cast<std::int64_t>(firstScalar(s));
}

std::string t_CharAt(const std::string& s, std::int64_t n)
{
    const auto clusters = graphemes(s);
    // Checked on the signed value, since a zero or negative n would turn into a huge index once
    // cast.
    if (n < 1 || n > static_cast<std::int64_t>(clusters.size()))
        return {};
    return clusters[static_cast<std::size_t>(n - 1)];
}

std::string t_MidFrom(const std::string& s, std::int64_t n)
{
    // Positions below 2 mean the whole string, which saves cutting it up.
    if (n < 2)
        return s;
    const auto clusters = graphemes(s);
    if (n > static_cast<std::int64_t>(clusters.size()))
        return {};
    return joinRange(clusters, static_cast<std::size_t>(n - 1), clusters.size());
}

std::string t_Mid(const std::string& s, std::int64_t start, std::int64_t length)
{
    if (length < 1)
        return {};
    const auto clusters = graphemes(s);
    const auto count = static_cast<std::int64_t>(clusters.size());
    // A start below 1 moves to 1 without shortening the length: start -3 with length 2 still gives
    // the first two characters. For "abcde" with start 4 and length 9, two characters remain, so
    // the result is "de".
    const std::int64_t from = start < 2 ? 1 : start;
    if (from > count)
        return {};
    // Taking at most what remains keeps from - 1 + length from overflowing.
    const std::int64_t take = std::min(length, count - from + 1);
    return joinRange(clusters, static_cast<std::size_t>(from - 1), static_cast<std::size_t>(from - 1 + take));
}

// Returns the 1-based position of the first match at or after `start`, or 0 for none. Whole
// clusters are compared, so a plain "e" is not found inside an e with a combining accent.
std::int64_t t_InStr(const std::string& s, const std::string& search, std::int64_t start)
{
    if (search.empty() || start < 1)
        return 0;
    const auto clusters = graphemes(s);
    const auto wanted = graphemes(search);
    // Must come before the subtraction below, which is unsigned and would wrap for a search longer
    // than the text.
    if (wanted.size() > clusters.size())
        return 0;
    // The last 0-based index where the search still fits. Looking for "ca" in "abcabc" gives 6 - 2
    // = 4; the match at index 2 is returned as 3. A start beyond `last` skips the loop and gives
    // 0.
    const auto last = static_cast<std::int64_t>(clusters.size() - wanted.size());
    for (std::int64_t i = start - 1; i <= last; ++i) {
        bool match = true;
        for (std::size_t k = 0; k < wanted.size() && match; ++k)
            match = clusters[static_cast<std::size_t>(i) + k] == wanted[k];
        if (match)
            return i + 1;
    }
    return 0;
}

std::string withLinuxLineEnds(std::string text)
{
    const std::size_t size = text.size();
    char* const data = text.data();
    std::size_t read = 0;
#if defined(__SSE2__)
    // Up to the first LF nothing moves and every CR just becomes an LF, 16 bytes at a time: the
    // evaluation's tens of megabytes have no LF at all.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // CR is 13 and LF is 10, so this is 7, and 13 xor 7 is 10. Where a byte is no CR the mask
    // below is 0, and the xor leaves it as it is.
    const __m128i crToLf = _mm_set1_epi8('\r' ^ '\n');
    for (; read + 16 <= size; read += 16) {
        auto* at = reinterpret_cast<__m128i*>(data + read);
        const __m128i bytes = _mm_loadu_si128(at);
        // Leaves before the block is stored, so the loop further down meets its CRs unconverted
        // and can pair them with their LFs.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)) != 0)
            break;
        _mm_storeu_si128(at, _mm_xor_si128(bytes, _mm_and_si128(_mm_cmpeq_epi8(bytes, cr), crToLf)));
    }
#endif
    // No byte has moved or vanished up to here, so both positions start equal. From now on `write`
    // may fall behind `read` but never passes it, which is what makes working in place possible.
    std::size_t write = read;
    // An LF there now was a CR (there was no LF before): with an LF following, they were one CR LF.
    if (read > 0 && read < size && data[read - 1] == '\n' && data[read] == '\n')
        ++read;
    // From there on, after the first CR LF the rest moves down, a line at a time.
    while (read < size) {
        const void* found = std::memchr(data + read, '\r', size - read);
        const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
        // The ranges can overlap, which memmove allows. Until the first CR LF has shrunk the text
        // the positions are equal and nothing needs copying.
        if (write != read)
            std::memmove(data + write, data + read, end - read);
        write += end - read;
        read = end;
        if (read == size)
            break;
        data[write++] = '\n';
        // A CR LF is skipped as a pair, a lone CR alone. "a\r\nb\rc" becomes "a\nb\nc": six bytes
        // shrink to five, and the resize below cuts off the leftover.
        read += (read + 1 < size && data[read + 1] == '\n') ? 2 : 1;
    }
    text.resize(write);
    return text;
}

std::string t_FirstLine(const std::string& s)
{
    // Bytes, not clusters: CR LF is one cluster, yet its CR ends the line.
    auto end = s.find('\r');
    // LF counts only in a text without any CR: "a\nb\rc" gives "a\nb".
    if (end == std::string::npos)
        end = s.find('\n');
    return end == std::string::npos ? s : s.substr(0, end);
}

std::int64_t t_LowerCode(std::int64_t code)
{
    // Tested before the cast, which would otherwise cut a large number down to some unrelated
    // character.
    if (!isValidScalar(code))
        return 0;
    return utf8proc_tolower(static_cast<utf8proc_int32_t>(code));
}

std::string t_Spaces(std::int64_t n)
{
    // A count above 32767 gives an empty string; it is not clipped to the limit.
    if (n < 1 || n > 32767)
        return {};
    return std::string(static_cast<std::size_t>(n), ' ');
}

std::string t_RepeatString(const std::string& s, std::int64_t n)
{
    // The same limits as in t_Spaces, applied to the repetitions and not to the resulting length.
    if (n < 1 || n > 32767 || s.empty())
        return {};
    std::string result;
    result.reserve(s.size() * static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        result += s;
    return result;
}

Bytes t_RepeatByte(std::uint8_t byte, std::int64_t n)
{
    // Bounded like t_Spaces: a huge count must not fail the allocation.
    if (n < 1 || n > 32767)
        return {};
    return Bytes(static_cast<std::size_t>(n), byte);
}

// Sets `left` and `right` at the two edges of a field of `width` characters. "ab" and "cd" give
// "ab  cd" for width 6; for width 3 the gap is -1 and the joined text is cut to "abc".
std::string t_SpreadText(const std::string& left, const std::string& right, std::int64_t width)
{
    if (width < 1)
        return {};
    // Width is at least 1 here and the lengths are sizes, so the difference cannot overflow.
    const std::int64_t gap = width - t_Length(left) - t_Length(right);
    // A gap beyond 32767 blanks adds none, as a fill does in t_FormatInteger.
    if (gap > 32767)
        return left + right;
    if (gap >= 1)
        return left + std::string(static_cast<std::size_t>(gap), ' ') + right;
    // Clusters are counted again on the joined text, because the end of `left` and the start of
    // `right` can merge into one, such as CR and LF.
    const auto clusters = graphemes(left + right);
    return joinRange(clusters, 0, static_cast<std::size_t>(std::min<std::int64_t>(width, static_cast<std::int64_t>(clusters.size()))));
}

// Splits off the first item of a comma-separated list and returns it with the rest. The rest keeps
// its leading blanks: " a , b" gives "a" and " b". An empty rest looks the same whether or not a
// comma ended the item.
std::pair<std::string, std::string> t_SplitItem(const std::string& s)
{
    const auto clusters = graphemes(s);
    std::string item;
    bool insideQuotes = false;
    bool quoted = false;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        const std::string& c = clusters[i];
        if (c == "'" && !insideQuotes) {
            // Text in front of the opening quote is dropped, and commas inside the quotes belong
            // to the item: "x'a,b' y,c" gives "a,b" and "c".
            item.clear();
            insideQuotes = true;
            quoted = true;
        } else if (c == "'") {
            // The closing quote: whatever follows up to the next comma is dropped.
            for (std::size_t k = i + 1; k < clusters.size(); ++k)
                if (clusters[k] == ",")
                    return { item, joinRange(clusters, k + 1, clusters.size()) };
            return { item, {} };
        } else if (c == "," && !insideQuotes) {
            return { quoted ? item : trimHorizontalSpace(item), joinRange(clusters, i + 1, clusters.size()) };
        } else {
            item += c;
        }
    }
    // Reached without a comma or a closing quote. An item whose quote never closes runs to the end
    // and keeps its blanks.
    return { quoted ? item : trimHorizontalSpace(item), {} };
}

std::string t_FormatInteger(std::int64_t value, std::int64_t fill, std::int64_t width, bool grouping)
{
    // The magnitude as unsigned, so the most negative value has one too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (grouping) {
        std::string grouped;
        const std::size_t count = digits.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Counts the digits still to come, so groups form from the right: 1234567 has 7 digits
            // and gets its dots before indexes 1 and 4, giving "1.234.567".
            if (i > 0 && (count - i) % 3 == 0)
                grouped.push_back('.');
            grouped.push_back(digits[i]);
        }
        digits = std::move(grouped);
    }
    // The sign is added after grouping, so it cannot shift the dots, and before measuring, so it
    // takes up one place of the width.
    if (value < 0)
        digits.insert(digits.begin(), '-');
    const auto length = static_cast<std::int64_t>(digits.size());
    // Compared before subtracting, so a very negative width cannot overflow.
    const std::int64_t missing = width > length ? width - length : 0;
    // `fill` is a code point. If it is invalid, or more than 32767 places are missing, the number
    // comes back unpadded. A number longer than the width is never cut.
    if (missing > 0 && missing <= 32767 && isValidScalar(fill)) {
        const std::string filler = fromScalar(static_cast<char32_t>(fill));
        std::string padded;
        padded.reserve(filler.size() * static_cast<std::size_t>(missing) + digits.size());
        for (std::int64_t i = 0; i < missing; ++i)
            padded += filler;
        digits = padded + digits;
    }
    return digits;
}

std::string t_RealToText(double x)
{
    char buffer[512];
    const double magnitude = std::fabs(x);
    // Plain decimals between 1e-4 and 2^53, an exponent form outside.
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
    // Without a precision, to_chars writes the fewest digits that read back as the same double.
    // With the steps below, 0.25 becomes "0,25", 5 becomes "5" and 2^53 becomes
    // "9,007199254740992e15".
    const auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    // t_TextToReal reads no plus sign in the exponent.
    if (const auto plus = text.find("e+"); plus != std::string::npos)
        text.erase(plus + 1, 1);
    if (plain && text.find('.') == std::string::npos)
        text += ".0";
    for (char& c : text)
        if (c == '.')
            c = ',';
    if (text.size() >= 3 && text.compare(text.size() - 2, 2, ",0") == 0)
        text.resize(text.size() - 2);
    return text;
}

// Reads leading blanks, an optional minus that blanks may follow, then digits up to the first
// other byte: "- 12a" gives -12. Without digits the result is 0; a plus sign counts as such a
// stop.
std::int64_t t_TextToInteger(const Bytes& bytes)
{
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] == ' ')
        ++i;
    bool negative = false;
    if (i < bytes.size() && bytes[i] == '-') {
        negative = true;
        ++i;
        while (i < bytes.size() && bytes[i] == ' ')
            ++i;
    }
    // Unsigned arithmetic wraps modulo 2^64 by definition.
    std::uint64_t value = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        value = value * 10 + (bytes[i] - '0');
    if (negative)
        value = 0 - value;
    return static_cast<std::int64_t>(value);
}

std::int64_t t_TextToInteger(const std::string& s)
{
    return t_TextToInteger(t_StringBytes(s));
}

namespace {

// digits "." fraction × 10^exponent, rounded once. Ten times a step at a time drifts in the last bits,
// so a value written in exponent form would not read back as itself.
double scaledDecimal(const std::string& digits, const std::string& fraction, std::int64_t exponent)
{
    // The added zeros guarantee a digit on both sides of the point even when a part is empty:
    // "12", "5" and 3 give "12.50e3", which is 12500.
    const std::string decimal = (digits.empty() ? "0" : digits) + "." + fraction + "0e" + std::to_string(exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    // from_chars leaves `value` untouched when the result does not fit, so overflow and underflow
    // are told apart by the exponent's sign: 1e400 becomes infinity, 1e-400 becomes 0. A mantissa
    // of zeros stays 0 whatever the exponent.
    if (error == std::errc::result_out_of_range) {
        const bool zero = decimal.find_first_not_of("0.", 0) == decimal.find('e');
        value = exponent > 0 && !zero ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

} // namespace

double t_TextToReal(const std::string& text)
{
    auto clusters = graphemes(text);
    // The sign is set aside and applied at the end. In "-0,5" the integer part is 0 and could not
    // carry it.
    bool negative = false;
    if (!clusters.empty() && clusters.front() == "-") {
        negative = true;
        clusters.erase(clusters.begin());
    }
    const std::size_t count = clusters.size();
    auto at = [&](std::size_t position) -> const std::string& { // 1-based, "" beyond the end
        static const std::string none;
        return position >= 1 && position <= count ? clusters[position - 1] : none;
    };
    // The 1-based position just after the leading digits. It stays 1 when there are none, so ",5"
    // is still read as a fraction.
    std::size_t separator = 1;
    if (isDigitCluster(at(1))) {
        separator = 2;
        while (separator <= count && isDigitCluster(at(separator)))
            ++separator;
    }
    const std::string rest = joinRange(clusters, 0, count);
    double value = static_cast<double>(t_TextToInteger(rest));
    std::size_t exponentAt = separator;
    if (at(separator) == "." || at(separator) == ",") {
        std::string fraction = "0.";
        std::size_t k = separator + 1;
        while (k <= count && isDigitCluster(at(k)))
            fraction += at(k++);
        double part = 0;
        // More than "0." means at least one digit followed the separator; "3," simply stays 3.
        if (fraction.size() > 2)
            std::from_chars(fraction.data(), fraction.data() + fraction.size(), part);
        value += part;
        exponentAt = k;
    }
    if (at(exponentAt) == "e" || at(exponentAt) == "E") {
        // `exponentAt` is 1-based and joinRange 0-based, so the range begins right after the "e".
        // For "1,5e3" the separator is at 2 and the "e" at 4: the digits are "1", the fraction "5"
        // and the exponent 3, giving 1500. This replaces the sum built above instead of scaling
        // it, so rounding happens once.
        const std::int64_t exponent = t_TextToInteger(joinRange(clusters, exponentAt, count));
        value = scaledDecimal(isDigitCluster(at(1)) ? joinRange(clusters, 0, separator - 1) : std::string {},
                              exponentAt > separator ? joinRange(clusters, separator, exponentAt - 1) : std::string {}, exponent);
    }
    return negative ? -value : value;
}

std::string t_TimeText(std::int64_t milliseconds, std::int64_t mode, bool hours)
{
    auto digits = [](std::int64_t value, std::int64_t width) { return t_FormatInteger(value, '0', width, false); };
    std::string result;
    if (hours) {
        // For 3723456 ms this gives 1 hour and 62 - 60 = 2 minutes, so mode 3 ends up as
        // "1:02:03:456". Without hours the minutes run on past 59: "62:03:456".
        const std::int64_t h = milliseconds / 3600000;
        result = digits(h, 1) + ":" + digits(milliseconds / 60000 - 60 * h, 2);
    } else {
        result = digits(milliseconds / 60000, 2);
    }
    const auto field = [&result, &digits](std::int64_t value, std::int64_t width) { result.append(":").append(digits(value, width)); };
    field((milliseconds / 1000) % 60, 2);
    // Smaller units are cut off, not rounded: 456 ms shows as 4 in mode 1 and as 45 in mode 2.
    // Other modes stop at the seconds.
    switch (mode) {
    case 1: field((milliseconds % 1000) / 100, 1); break;
    case 2: field((milliseconds % 1000) / 10, 2); break;
    case 3: field(milliseconds % 1000, 3); break;
    default: break;
    }
    return result;
}

std::int64_t t_DaysInMonth(std::int64_t month, std::int64_t year)
{
    // 0 marks a month or year outside the calendar, so callers can use the result as a validity
    // test.
    if (month < 1 || month > 12 || year < 1)
        return 0;
    if (month == 4 || month == 6 || month == 9 || month == 11)
        return 30;
    if (month == 2)
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    return 31;
}

Bytes t_Hex4(std::int64_t value)
{
    // Only the low 16 bits are written, as upper-case ASCII digits: 0x20AC gives "20AC" and -1
    // gives "FFFF".
    const auto bits = static_cast<std::uint64_t>(value);
    return { HexDigitTable[(bits >> 12) & 15], HexDigitTable[(bits >> 8) & 15], HexDigitTable[(bits >> 4) & 15],
             HexDigitTable[bits & 15] };
}

// Copies the UTF-8 bytes as they are. This does not reverse t_TextToString, which reads a byte as
// one ISO 8859-1 character: an é here becomes two bytes, and those would come back as two
// characters.
Bytes t_StringBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

std::string t_TextToString(const Bytes& bytes)
{
    std::string result;
    result.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // An escape is six bytes: ESC, four hex digits, GS. The bound makes sure all six exist
        // before they are read. ESC 20AC GS becomes the euro sign.
        if (bytes[i] == ESC && i + 5 < bytes.size() && bytes[i + 5] == GS) {
            std::int64_t value = 0;
            bool allDigits = true;
            for (std::size_t k = 1; k <= 4; ++k) {
                const std::int64_t digit = HexValueTable[bytes[i + k]];
                allDigits = allDigits && digit >= 0;
                // A bad digit is -1 and spoils the value, but `allDigits` then keeps it from being
                // used.
                value = value * 16 + digit;
            }
            // A malformed escape stays as its six bytes.
            if (allDigits) {
                // Four digits can still name a surrogate, which becomes U+0000. The 5 added below
                // and the loop's own step together pass the six bytes.
                result += fromScalar(isValidScalar(value) ? static_cast<char32_t>(value) : 0);
                i += 5;
                continue;
            }
        }
        // ISO 8859-1 codes equal the first 256 Unicode code points, so the byte serves directly as
        // a scalar: 0xE9 gives é.
        result += fromScalar(bytes[i]);
    }
    return result;
}

std::string t_EscapeString(const std::string& s)
{
    std::string result;
    for (char32_t c : toScalars(s)) {
        // Characters up to 255 exist in ISO 8859-1 and need no escape, though in this string they
        // stay UTF-8. The euro sign becomes ESC 20AC GS.
        if (c > 255) {
            result += static_cast<char>(ESC);
            for (std::uint8_t digit : t_Hex4(c & 0xFFFF))
                result += static_cast<char>(digit);
            result += static_cast<char>(GS);
        } else if (c == '\n') {
            result += '\r';
        } else {
            result += fromScalar(c);
        }
    }
    return result;
}

std::string t_UnescapeString(const std::string& s)
{
    if (s.find(static_cast<char>(ESC)) == std::string::npos)
        return s;
    // Control characters such as ESC and GS always form clusters of their own, so comparing whole
    // clusters finds them.
    auto clusters = graphemes(s);
    const std::string esc(1, static_cast<char>(ESC));
    const std::string gs(1, static_cast<char>(GS));
    std::size_t i = 0;
    while (i < clusters.size()) {
        if (clusters[i] != esc) {
            ++i;
            continue;
        }
        std::size_t close = i + 1;
        while (close < clusters.size() && clusters[close] != gs)
            ++close;
        // Without a closing GS, or with nothing in between, the ESC is kept as ordinary text.
        if (close >= clusters.size() || close == i + 1) {
            ++i;
            continue;
        }
        std::int64_t value = 0;
        bool anyDigit = false;
        for (std::size_t k = i + 1; k < close; ++k) {
            const std::int64_t digit = HexValueTable[firstScalar(clusters[k]) & 0x7F];
            // The first non-digit ends the number, and the rest up to GS is dropped with it: ESC
            // 41x GS gives "A". Unlike in t_TextToString, the number of digits is free.
            if (digit < 0)
                break;
            anyDigit = true;
            // Past the last scalar the value is invalid anyway; stop it from growing.
            value = std::min<std::int64_t>(value * 16 + digit, 0x110000);
        }
        const char32_t scalar = anyDigit && isValidScalar(value) ? static_cast<char32_t>(value) : 0;
        clusters[i] = fromScalar(scalar);
        // Removes everything after the replacement up to and including the GS. At least two
        // clusters go each time, so the loop ends even though `i` stays put and a decoded ESC may
        // open another escape.
        clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       clusters.begin() + static_cast<std::ptrdiff_t>(close) + 1);
        // The search goes on from the replacement itself.
    }
    return joinRange(clusters, 0, clusters.size());
}

// Keeps the final slash, so this and t_PathFileName together give the path again: "a/b.txt" splits
// into "a/" and "b.txt". Without a slash the directory is empty.
std::string t_PathDirectory(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string {} : path.substr(0, slash + 1);
}

std::string t_PathFileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Orders by the first differing byte, taken as unsigned; if one text is the beginning of the
// other, the shorter comes first. The result is exactly -1, 0 or 1.
int t_CompareText(const Text& a, const Text& b)
{
    const std::size_t common = std::min(a.Elements.size(), b.Elements.size());
    for (std::size_t i = 0; i < common; ++i)
        if (a.Elements[i] != b.Elements[i])
            return a.Elements[i] > b.Elements[i] ? 1 : -1;
    if (a.Elements.size() == b.Elements.size())
        return 0;
    return a.Elements.size() > b.Elements.size() ? 1 : -1;
}

std::string composedText(std::string text)
{
    // Everything below U+0300 (UTF-8 lead bytes below 0xCC) is composed already: German and other
    // Latin names never reach the library.
    bool plain = true;
    for (const unsigned char c : text)
        plain = plain && c < 0xCC;
    if (plain)
        return text;
    utf8proc_uint8_t* composed = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                                 static_cast<utf8proc_ssize_t>(text.size()), &composed,
                                                 static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // A negative length reports an error such as broken UTF-8, and the text then stays as it was.
    // The library allocates the buffer with malloc, so it is freed here once its bytes have been
    // copied.
    if (length >= 0)
        text.assign(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length));
    std::free(composed);
    return text;
}
