#include "toolbox/render/font.h"

#include "platform/platform.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"
#include "toolbox/windows/memory.h"

#include <cstdint>
#include <algorithm>
#include <future>
#include <limits>
#include <mutex>
#include <optional>

namespace {

// The fixed fields run up to offset 13; a shorter file cannot supply them.
constexpr std::size_t kFixedHeaderBytes = 14;

// Reads the header and the still compressed data of a file that is not empty into `font`; answers why
// the bytes are no font file (the log message), or nothing.
const char* readFontFile(std::span<const std::uint8_t> bytes, t_Font& font)
{
    font.HeaderSize = bytes[0];
    if (bytes.size() < static_cast<std::size_t>(font.HeaderSize) || bytes.size() < kFixedHeaderBytes)
        return "Invalid header size";
    font.Identifier.assign(bytes.begin() + 1, bytes.begin() + 5);
    if (font.Identifier != Bytes { 'm', 'x', 'f', 'n' })
        return "Invalid file type";
    font.Format = bytes[5];
    font.Size = t_ReadUInt32BE(bytes, 6);
    font.Start = bytes[10];
    font.End = bytes[11];
    font.Width = bytes[12];
    font.Height = bytes[13];
    font.Reserved = bytes.size() >= 16 ? (std::int64_t { bytes[14] } << 8) | bytes[15] : 0;
    font.Data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(font.HeaderSize), bytes.end());
    return nullptr;
}

std::string resourcePath(const std::string& name)
{
    return platform::bundlePath() + "/Contents/Resources/" + name;
}

struct Prefetch {
    std::string name;
    std::future<std::optional<t_Font>> font;
};

std::mutex prefetchMutex;

// Never destroyed, so the process can end while a prefetch still runs.
std::vector<Prefetch>& prefetches()
{
    static auto* pending = new std::vector<Prefetch>;
    return *pending;
}

// The font of the first prefetch of `name`, or nothing when there was none or it failed.
std::optional<t_Font> takePrefetched(const std::string& name)
{
    std::future<std::optional<t_Font>> font;
    {
        std::lock_guard lock(prefetchMutex);
        auto& pending = prefetches();
        const auto found = std::find_if(pending.begin(), pending.end(), [&](const Prefetch& p) { return p.name == name; });
        if (found == pending.end())
            return std::nullopt;
        font = std::move(found->font);
        pending.erase(found);
    }
    return font.get();
}

} // namespace

std::int64_t t_ReadUInt32BE(std::span<const std::uint8_t> bytes, std::int64_t offset)
{
    if (offset < 0 || static_cast<std::uint64_t>(offset) + 4 > bytes.size())
        return 0;
    const auto at = static_cast<std::size_t>(offset);
    return (std::int64_t { bytes[at] } << 24) | (std::int64_t { bytes[at + 1] } << 16)
        | (std::int64_t { bytes[at + 2] } << 8) | std::int64_t { bytes[at + 3] };
}

std::vector<std::int64_t> t_UnpackBitCodes(std::span<const std::uint8_t> bytes, std::int64_t width)
{
    std::vector<std::int64_t> codes;
    if (width <= 0)
        return codes;
    constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
    codes.reserve(bytes.size() * 8 / static_cast<std::uint64_t>(width));
    // A code of more than 63 bits becomes a value no dictionary reaches (it saturates) that keeps the
    // code's low 8 bits, which a first code contributes as the first byte.
    std::uint64_t a = 0;
    bool wide = false;
    std::int64_t k = 0;
    for (const std::uint8_t byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            wide = wide || a > static_cast<std::uint64_t>(kHuge - 1) / 2;
            a = 2 * a + ((byte >> bit) & 1u); // unsigned: wraps once wide, only the low bits still count
            if (++k == width) {
                codes.push_back(wide ? (kHuge & ~std::int64_t { 0xFF }) | static_cast<std::int64_t>(a & 0xFF)
                                     : static_cast<std::int64_t>(a));
                a = 0;
                wide = false;
                k = 0;
            }
        }
    }
    return codes;
}

Bytes t_DecodeLZW(std::span<const std::int64_t> codes, std::size_t limit)
{
    Bytes out;
    if (codes.empty())
        return out;
    // Entries beyond 255 as (prefix code, last byte, length): memory stays linear in the code count.
    struct Entry {
        std::int64_t prefix;
        std::uint8_t last;
        std::uint8_t first;
        std::size_t length;
    };
    std::vector<Entry> entries;
    entries.reserve(std::min(codes.size(), limit));
    auto lengthOf = [&](std::int64_t code) -> std::size_t {
        return code < 256 ? 1 : entries[static_cast<std::size_t>(code - 256)].length;
    };
    auto firstOf = [&](std::int64_t code) -> std::uint8_t {
        return code < 256 ? static_cast<std::uint8_t>(code) : entries[static_cast<std::size_t>(code - 256)].first;
    };
    // Writes the string of `code` at the end of `out`, back to front.
    auto append = [&](std::int64_t code) {
        const std::size_t length = lengthOf(code);
        out.resize(out.size() + length);
        std::size_t at = out.size();
        while (code >= 256) {
            const Entry& e = entries[static_cast<std::size_t>(code - 256)];
            out[--at] = e.last;
            code = e.prefix;
        }
        out[--at] = static_cast<std::uint8_t>(code);
    };

    std::int64_t previous = codes[0] & 0xFF;
    out.push_back(static_cast<std::uint8_t>(previous));
    for (std::size_t i = 1; i < codes.size(); ++i) {
        const std::int64_t x = codes[i];
        const auto next = static_cast<std::int64_t>(256 + (i - 1));
        std::uint8_t firstOfEntry = 0;
        if (x >= 0 && x < next)
            firstOfEntry = firstOf(x);
        else if (x == next)
            firstOfEntry = firstOf(previous);
        else
            return {};
        const std::size_t length = x == next ? lengthOf(previous) + 1 : lengthOf(x);
        if (length > limit || out.size() > limit - length)
            return {};
        entries.push_back(Entry { previous, firstOfEntry, firstOf(previous), lengthOf(previous) + 1 });
        append(x);
        previous = x;
    }
    return out;
}

t_Font t_DecompressFont(t_Font font)
{
    if (font.Format != kFontFormatPlainLZW && font.Format != kFontFormatGreyLZW)
        return font;
    if (!font.Data.empty()) {
        const std::span<const std::uint8_t> data(font.Data);
        const std::uint8_t width = data[0];
        // Every code yields at least one byte: more codes than kMaxFontData can only decode as
        // corrupt, so they are not unpacked at all.
        if (width > 0 && (data.size() - 1) * 8 / width > kMaxFontData)
            font.Data.clear();
        else
            font.Data = t_DecodeLZW(t_UnpackBitCodes(data.subspan(1), width));
    }
    font.Format = font.Format == kFontFormatPlainLZW ? kFontFormatPlain : kFontFormatGrey;
    return font;
}

t_Font t_FontFromBytes(const std::string& name, std::span<const std::uint8_t> bytes)
{
    t_Font font = emptyFont();
    if (bytes.empty()) {
        t_Log("t_LoadFontResource", "Could not load file \u201E" + name + "\u201C");
        return font;
    }
    if (const char* problem = readFontFile(bytes, font)) {
        t_Log("t_LoadFontResource", problem);
        return font;
    }
    return t_DecompressFont(std::move(font));
}

t_Font t_LoadFontResource(const std::string& name)
{
    if (std::optional<t_Font> prefetched = takePrefetched(name))
        return std::move(*prefetched);
    const Bytes bytes = getbinaryfromfile(resourcePath(name));
    return t_FontFromBytes(name, bytes);
}

void prefetchFontResources(const std::vector<std::string>& names)
{
    std::lock_guard lock(prefetchMutex);
    for (const std::string& name : names)
        prefetches().push_back({ name, std::async(std::launch::async, [name]() -> std::optional<t_Font> {
            // Nothing is logged here: what fails is loaded again by t_LoadFontResource, which logs.
            std::string error;
            const auto bytes = platform::readWholeFile(resourcePath(name), error);
            t_Font font = emptyFont();
            if (!bytes || bytes->empty() || readFontFile(*bytes, font))
                return std::nullopt;
            return t_DecompressFont(std::move(font));
        }) });
}

void t_WindowFont(std::uint8_t n, const t_Font& font)
{
    ScreenLock lock(screenMutex());
    if (t_Window* w = t_GraphicWindow("t_WindowFont", n))
        w->Font = font;
}

void t_InitTextWindow(std::uint8_t n, std::int64_t bitDepth, std::int64_t columns, std::int64_t lines,
                      std::int64_t border, const std::string& fontName)
{
    ensureMemory();
    t_Font font = t_LoadFontResource(fontName);
    if (font.Data.empty()) {
        t_Log("t_InitWindow", "Font '" + fontName + "' not found.");
        return;
    }
    // Saturating products: an absurd column count must not overflow; t_InitWindow rejects the size.
    auto cells = [](std::int64_t cell, std::int64_t count) -> std::int64_t {
        if (cell != 0 && (count > std::numeric_limits<std::int64_t>::max() / cell
                          || count < std::numeric_limits<std::int64_t>::min() / cell))
            return count > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
        return cell * count;
    };
    const std::int64_t width = cells(font.Width, columns);
    const std::int64_t height = cells(font.Height, lines);
    t_InitWindow(n, bitDepth, true, width, height, border, border, std::move(font), true);
}
