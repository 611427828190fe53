#include "toolbox/render/glyph.h"

#include "toolbox/render/font.h"
#include "toolbox/runtime/log.h"
#include "toolbox/windows/changes.h"
#include "toolbox/windows/palette.h"
#include "toolbox/windows/window.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Every grey level of a glyph blended between one ink and one paper colour, in each pixel format.
struct Blend {
    std::array<std::uint32_t, 256> rgb; // red, green, blue in the first three bytes of memory order
    std::array<std::uint8_t, 256> index4;
    std::array<std::uint8_t, 256> grey;
    std::array<std::uint8_t, 256> bit;
};

std::uint8_t nearestPaletteIndex(int r, int g, int b)
{
    if (r == g && g == b) {
        const int s = r + g + b;
        return s < 192 ? 0 : s <= 383 ? 5 : s <= 575 ? 10 : 15;
    }
    auto distance = [&](std::size_t i) {
        const int dr = r - PaletteRed[i];
        const int dg = g - PaletteGreen[i];
        const int db = b - PaletteBlue[i];
        return dr * dr + dg * dg + db * db;
    };
    std::uint8_t best = 0;
    int bestDistance = std::min(65535, distance(0));
    for (std::size_t i = 1; i < 16; ++i) {
        const int d = distance(i);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

int greyOf(std::size_t i) { return (PaletteRed[i] + PaletteGreen[i] + PaletteBlue[i]) / 3; }

void fill(Blend& blend, std::size_t ink, std::size_t paper)
{
    for (int g = 0; g < 256; ++g) {
        const int r = g * PaletteRed[ink] / 255 + (255 - g) * PaletteRed[paper] / 255;
        const int gr = g * PaletteGreen[ink] / 255 + (255 - g) * PaletteGreen[paper] / 255;
        const int b = g * PaletteBlue[ink] / 255 + (255 - g) * PaletteBlue[paper] / 255;
        const std::uint8_t bytes[4] { static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(gr),
                                      static_cast<std::uint8_t>(b), 0 };
        std::memcpy(&blend.rgb[static_cast<std::size_t>(g)], bytes, 4);
        blend.index4[static_cast<std::size_t>(g)] = nearestPaletteIndex(r, gr, b);
        blend.grey[static_cast<std::size_t>(g)]
            = static_cast<std::uint8_t>(g * greyOf(ink) / 255 + (255 - g) * greyOf(paper) / 255);
        blend.bit[static_cast<std::size_t>(g)] = (r + gr + b) / 3 >= 128 ? 1 : 0;
    }
}

// The palette never changes, so each colour pair is blended once for the life of the process.
const Blend& blendFor(std::uint8_t ink, std::uint8_t paper)
{
    static std::array<Blend, 256> blends;
    static std::array<std::once_flag, 256> done;
    const std::size_t pair = ink * 16u + paper;
    std::call_once(done[pair], [&] { fill(blends[pair], ink, paper); });
    return blends[pair];
}

#if defined(__SSE2__)
// Eight pixels at a time in 16-bit lanes, with the same arithmetic as the blend tables:
// g * ink / 255 + (255 - g) * paper / 255 per channel. For x < 65536, x / 255 is exactly
// (x * 0x8081) >> 23, a high multiply and a shift.
class SimdBlend {
public:
    SimdBlend(std::uint8_t ink, std::uint8_t paper)
        : m_inkR(lanes(PaletteRed[ink])), m_inkG(lanes(PaletteGreen[ink])), m_inkB(lanes(PaletteBlue[ink])),
          m_paperR(lanes(PaletteRed[paper])), m_paperG(lanes(PaletteGreen[paper])), m_paperB(lanes(PaletteBlue[paper]))
    {
    }

    // Eight grey levels become eight 24-bit pixels (r, g, b bytes), 24 bytes at `out`.
    void rgb24(const std::uint8_t* glyph, std::uint8_t* out) const
    {
        __m128i low, high;
        pixels(glyph, low, high);
        const __m128i a = squeeze(low);
        const __m128i b = squeeze(high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_srli_si128(b, 4));
    }

    // Eight grey levels into eight 32-bit pixels whose first byte stays as it was.
    void rgb32(const std::uint8_t* glyph, std::uint8_t* out) const
    {
        __m128i low, high;
        pixels(glyph, low, high);
        const __m128i keep = _mm_set1_epi32(0xFF);
        auto* to = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(to), keep), _mm_slli_epi32(low, 8)));
        _mm_storeu_si128(to + 1, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(to + 1), keep), _mm_slli_epi32(high, 8)));
    }

private:
    static __m128i lanes(int value) { return _mm_set1_epi16(static_cast<short>(value)); }

    static __m128i divide255(__m128i x)
    {
        return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
    }

    static __m128i channel(__m128i grey, __m128i rest, __m128i ink, __m128i paper)
    {
        return _mm_add_epi16(divide255(_mm_mullo_epi16(grey, ink)), divide255(_mm_mullo_epi16(rest, paper)));
    }

    // Pixels 0-3 and 4-7 as 32-bit lanes r | g << 8 | b << 16.
    void pixels(const std::uint8_t* glyph, __m128i& low, __m128i& high) const
    {
        const __m128i grey = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(glyph)), _mm_setzero_si128());
        const __m128i rest = _mm_sub_epi16(lanes(255), grey);
        const __m128i r = channel(grey, rest, m_inkR, m_paperR);
        const __m128i g = channel(grey, rest, m_inkG, m_paperG);
        const __m128i b = channel(grey, rest, m_inkB, m_paperB);
        const __m128i rg = _mm_or_si128(r, _mm_slli_epi16(g, 8));
        low = _mm_unpacklo_epi16(rg, b);
        high = _mm_unpackhi_epi16(rg, b);
    }

    // Four 32-bit pixels packed into their first 12 bytes of three each.
    static __m128i squeeze(__m128i p)
    {
        const __m128i pairs = _mm_or_si128(_mm_and_si128(p, _mm_set1_epi64x(0xFFFFFF)),
                                           _mm_and_si128(_mm_srli_epi64(p, 8), _mm_set1_epi64x(0xFFFFFF000000)));
        return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
    }

    __m128i m_inkR, m_inkG, m_inkB, m_paperR, m_paperG, m_paperB;
};
#endif

#if !defined(__SSE2__)
struct SimdBlend {
    SimdBlend(std::uint8_t, std::uint8_t) { }
};
#endif

// One glyph row of `width` pixels at 24 bits: eight at a time in lanes, then four as 12 bytes in two
// stores, then single pixels with a 4-byte store whose fourth byte is the next pixel's red, written
// again next.
void drawRow24(const Blend& blend, [[maybe_unused]] const SimdBlend& simd, const std::uint8_t* glyph,
               std::uint8_t* out, std::int64_t width)
{
    std::int64_t s = 0;
#if defined(__SSE2__)
    for (; s + 8 <= width; s += 8, out += 24)
        simd.rgb24(glyph + s, out);
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; s + 4 <= width; s += 4, out += 12) {
            const std::uint32_t p0 = blend.rgb[glyph[s]];
            const std::uint32_t p1 = blend.rgb[glyph[s + 1]];
            const std::uint32_t p2 = blend.rgb[glyph[s + 2]];
            const std::uint32_t p3 = blend.rgb[glyph[s + 3]];
            const std::uint64_t low = p0 | std::uint64_t { p1 } << 24 | std::uint64_t { p2 } << 48;
            const std::uint32_t high = p2 >> 16 | p3 << 8;
            std::memcpy(out, &low, 8);
            std::memcpy(out + 8, &high, 4);
        }
    }
    for (; s + 1 < width; ++s, out += 3)
        std::memcpy(out, &blend.rgb[glyph[s]], 4);
    if (s < width)
        std::memcpy(out, &blend.rgb[glyph[s]], 3);
}

// The cells drawn last at 24 bits, each with the grey levels and colours it was made from. Text
// repeats few glyphs in few colours, so a cell is mostly copied rather than blended again; comparing
// the grey levels (not the font's address) keeps a changed font from ever showing an old cell.
// Guarded by the screen lock; static, so drawing allocates nothing.
struct CachedCell {
    bool used { false };
    std::uint8_t ink { 0 };
    std::uint8_t paper { 0 };
    std::int64_t width { 0 };
    std::int64_t height { 0 };
    std::array<std::uint8_t, 512> grey {};
    std::array<std::uint8_t, 3 * 512> pixels {};
};
constexpr std::size_t kCachedCells = 128;
std::array<CachedCell, kCachedCells> cellCache;

// The 24-bit pixels of a glyph cell, rows of 3 × width bytes without gaps; nullptr for a cell too
// large to keep.
const std::uint8_t* cachedCell24(const std::uint8_t* glyph, std::uint8_t code, std::uint8_t ink, std::uint8_t paper,
                                 std::int64_t width, std::int64_t height)
{
    const auto greyBytes = static_cast<std::size_t>(width * height);
    if (width <= 0 || height <= 0 || greyBytes > CachedCell {}.grey.size())
        return nullptr;
    // Codes times an odd number: one colour pair's codes never share a slot.
    CachedCell& cell = cellCache[(code * 31u + ink * 16u + paper) % kCachedCells];
    if (!cell.used || cell.ink != ink || cell.paper != paper || cell.width != width || cell.height != height
        || std::memcmp(cell.grey.data(), glyph, greyBytes) != 0) {
        cell.used = true;
        cell.ink = ink;
        cell.paper = paper;
        cell.width = width;
        cell.height = height;
        std::memcpy(cell.grey.data(), glyph, greyBytes);
        const Blend& blend = blendFor(ink, paper);
        const SimdBlend simd(ink, paper);
        for (std::int64_t r = 0; r < height; ++r)
            drawRow24(blend, simd, glyph + r * width, cell.pixels.data() + r * 3 * width, width);
    }
    return cell.pixels.data();
}

// A cell's rows into graphic memory; the program's 16-pixel cells with a copy of known size. With
// `askNext`, the rows of the cell to the right are asked into the cache. Kept out of line so that its
// loops keep their values in registers.
[[gnu::noinline]] void copyCell24(std::uint8_t* to, std::int64_t rowBytes, const std::uint8_t* cell, std::int64_t width,
                                  std::int64_t height, bool askNext)
{
    if (askNext)
        for (std::int64_t r = 0; r < height; ++r)
            __builtin_prefetch(to + r * rowBytes + 6 * width - 1, 1);
#if defined(__SSE2__)
    if (width == 16) {
        // Three vector moves a row (a copy of 48 bytes may become a string move, slow to start).
        for (std::int64_t r = 0; r < height; ++r, to += rowBytes, cell += 48) {
            const auto* from = reinterpret_cast<const __m128i*>(cell);
            auto* into = reinterpret_cast<__m128i*>(to);
            const __m128i a = _mm_loadu_si128(from);
            const __m128i b = _mm_loadu_si128(from + 1);
            const __m128i c = _mm_loadu_si128(from + 2);
            _mm_storeu_si128(into, a);
            _mm_storeu_si128(into + 1, b);
            _mm_storeu_si128(into + 2, c);
        }
        return;
    }
#endif
    const auto bytes = static_cast<std::size_t>(3 * width);
    for (std::int64_t r = 0; r < height; ++r, to += rowBytes, cell += bytes)
        std::memcpy(to, cell, bytes);
}

// A glyph's grey levels blended into graphic memory at any depth, row by row.
void drawGlyph(std::int64_t depth, const Blend& blend, [[maybe_unused]] const SimdBlend& simd, const std::uint8_t* glyph,
               std::uint8_t* memory, std::int64_t rowBytes, std::int64_t px0, std::int64_t py0, std::int64_t fw,
               std::int64_t fh)
{
    for (std::int64_t r = 0; r < fh; ++r, glyph += fw) {
        std::uint8_t* row = memory + (py0 + r) * rowBytes;
        switch (depth) {
        case 1:
            for (std::int64_t s = 0; s < fw; ++s) {
                const std::int64_t px = px0 + s;
                const auto mask = static_cast<std::uint8_t>(0x80u >> (px & 7));
                std::uint8_t& byte = row[px >> 3];
                byte = blend.bit[glyph[s]] ? byte | mask : byte & static_cast<std::uint8_t>(~mask);
            }
            break;
        case 4:
            if ((px0 & 1) == 0 && (fw & 1) == 0) {
                // Whole bytes: two pixels at a time.
                std::uint8_t* out = row + (px0 >> 1);
                for (const std::uint8_t *g = glyph, *end = glyph + fw; g != end; g += 2)
                    *out++ = static_cast<std::uint8_t>(blend.index4[g[0]] << 4 | blend.index4[g[1]]);
                break;
            }
            for (std::int64_t s = 0; s < fw; ++s) {
                const std::int64_t px = px0 + s;
                std::uint8_t& byte = row[px >> 1];
                const std::uint8_t index = blend.index4[glyph[s]];
                byte = (px & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | index)
                                : static_cast<std::uint8_t>((byte & 0x0F) | (index << 4));
            }
            break;
        case 8:
            for (std::int64_t s = 0; s < fw; ++s)
                row[px0 + s] = blend.grey[glyph[s]];
            break;
        case 16:
            for (std::int64_t s = 0; s < fw; ++s)
                row[2 * (px0 + s) + 1] = blend.grey[glyph[s]];
            break;
        case 24:
            drawRow24(blend, simd, glyph, row + 3 * px0, fw);
            break;
        case 32: {
            std::uint8_t* out = row + 4 * px0;
            std::int64_t s = 0;
#if defined(__SSE2__)
            for (; s + 8 <= fw; s += 8, out += 32)
                simd.rgb32(glyph + s, out);
#endif
            for (; s < fw; ++s, out += 4)
                std::memcpy(out + 1, &blend.rgb[glyph[s]], 3);
            break;
        }
        }
    }
}

void notInitialized(std::uint8_t n)
{
    t_Log("t_PrintSymbol", "Window #" + std::to_string(n) + " not initialized.");
}

} // namespace

void t_PrintSymbol(std::uint8_t n, std::uint8_t code, std::uint8_t color, std::int64_t x, std::int64_t y)
{
    if (n >= kGraphicWindowCount) {
        t_Log("t_PrintSymbol", "Window is not a graphic window.");
        return;
    }
    if (!MemoryInitDone) {
        notInitialized(n);
        return;
    }
    ScreenLock lock(screenMutex());
    const t_Window& w = WindowTable[n];
    if (w.TextRedirectOutput == 2) {
        if (LogLevel >= 1) {
            const std::string utf8 = fromScalar(static_cast<char32_t>(code));
            std::fwrite(utf8.data(), 1, utf8.size(), stdout);
            std::fflush(stdout);
        }
        return;
    }
    if (w.TextRedirectOutput != 1)
        return;
    const t_Font& font = w.Font;
    if (!w.Initialized || w.TextMemoryStart < 0 || font.Data.empty()) {
        notInitialized(n);
        return;
    }
    const std::int64_t fw = font.Width;
    const std::int64_t fh = font.Height;
    // cell × position > size, asked without the product overflowing (and without a division,
    // which costs more than drawing a row).
    auto outside = [](std::int64_t cell, std::int64_t position, std::int64_t size) {
        std::int64_t product = 0;
        return position < 1
            || (cell > 0 ? __builtin_mul_overflow(cell, position, &product) || product > size : size < 0);
    };
    if (outside(fw, x, w.Width) || outside(fh, y, w.Height)) {
        t_Log("t_PrintSymbol", "Window #" + std::to_string(n) + " illegal coordinates (x = " + std::to_string(x)
                  + ", y = " + std::to_string(y) + ").");
        return;
    }
    std::uint8_t ink = color >> 4;
    std::uint8_t paper = color & 0x0F;
    if (w.TextInverse)
        std::swap(ink, paper);

    bool draw = code >= font.Start && code <= font.End;
    if (draw && font.Format != kFontFormatGrey) {
        const bool compressedOrPlain = font.Format == kFontFormatPlain || font.Format == kFontFormatPlainLZW
            || font.Format == kFontFormatGreyLZW;
        t_Log("t_PrintSymbol", compressedOrPlain ? "Font format must be uncompressed grey for text-printing."
                                                 : "Illegal font format.");
        draw = false;
    }
    const std::int64_t rowBytes = bytesPerRow(w.BitDepth, w.Width);
    const auto glyphSize = static_cast<std::size_t>(fw * fh);
    const std::size_t glyphStart = code * glyphSize;
    // A font too short for this code has no glyph; a block outside the memory is never touched.
    if (draw && (rowBytes == 0 || glyphStart + glyphSize > font.Data.size() || w.MemoryStart < 0
                 || static_cast<std::uint64_t>(w.MemoryStart + rowBytes * w.Height) > VideoMemory.size()))
        draw = false;

    if (draw) {
        const std::uint8_t* glyph = font.Data.data() + glyphStart;
        std::uint8_t* memory = VideoMemory.data() + w.MemoryStart;
        const std::int64_t px0 = (x - 1) * fw;
        const std::int64_t py0 = (y - 1) * fh;
        const std::uint8_t* cell = w.BitDepth == 24 ? cachedCell24(glyph, code, ink, paper, fw, fh) : nullptr;
        if (cell) {
            std::uint8_t* to = memory + py0 * rowBytes + 3 * px0;
            // Printing along a line (this cell right of the last one drawn): ask for the next cell's
            // rows now, so that their cache misses overlap with the work before the next glyph
            // instead of stalling its stores. A cell drawn over and over asks for nothing.
            static const std::uint8_t* expected = nullptr; // guarded by the screen lock
            copyCell24(to, rowBytes, cell, fw, fh, to == expected && px0 + 2 * fw <= w.Width);
            expected = to + 3 * fw;
        } else
            drawGlyph(w.BitDepth, blendFor(ink, paper), SimdBlend(ink, paper), glyph, memory, rowBytes, px0, py0, fw, fh);
        noteWindowChange(n, (x - 1) * fw, (y - 1) * fh, fw, fh);
    }

    const std::int64_t half = (w.TextMemoryEnd - w.TextMemoryStart + 1) / 2;
    // After t_WindowFont with a smaller cell (or one of no width, which passes every column) a
    // coordinate can lie beyond the text grid: keep the write inside the window's own text block.
    std::int64_t i = 0;
    if (__builtin_mul_overflow(w.TextWidth, y - 1, &i) || __builtin_add_overflow(i, x - 1, &i) || i < 0
        || i >= half || static_cast<std::uint64_t>(w.TextMemoryEnd) >= VideoMemory.size())
        return;
    VideoMemory[static_cast<std::size_t>(w.TextMemoryStart + i)] = code;
    VideoMemory[static_cast<std::size_t>(w.TextMemoryStart + half + i)] = static_cast<std::uint8_t>(ink * 16 + paper);
}
