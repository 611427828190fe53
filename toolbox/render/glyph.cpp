#include "toolbox/render/glyph.h"

#include "toolbox/render/font.h"
#include "toolbox/runtime/log.h"
#include "toolbox/windows/palette.h"
#include "toolbox/windows/window.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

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
    // cell × position > size, asked without the product overflowing.
    auto outside = [](std::int64_t cell, std::int64_t position, std::int64_t size) {
        return position < 1 || (cell > 0 ? position > size / cell : size < 0);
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
        const Blend& blend = blendFor(ink, paper);
        const std::uint8_t* glyph = font.Data.data() + glyphStart;
        std::uint8_t* memory = VideoMemory.data() + w.MemoryStart;
        const std::int64_t px0 = (x - 1) * fw;
        const std::int64_t py0 = (y - 1) * fh;
        for (std::int64_t r = 0; r < fh; ++r, glyph += fw) {
            std::uint8_t* row = memory + (py0 + r) * rowBytes;
            switch (w.BitDepth) {
            case 1:
                for (std::int64_t s = 0; s < fw; ++s) {
                    const std::int64_t px = px0 + s;
                    const auto mask = static_cast<std::uint8_t>(0x80u >> (px & 7));
                    std::uint8_t& byte = row[px >> 3];
                    byte = blend.bit[glyph[s]] ? byte | mask : byte & static_cast<std::uint8_t>(~mask);
                }
                break;
            case 4:
                if (px0 % 2 == 0 && fw % 2 == 0) {
                    // Whole bytes: two pixels at a time.
                    std::uint8_t* out = row + px0 / 2;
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
            case 24: {
                // Four pixels as 12 bytes in two stores, then single pixels with a 4-byte store whose fourth byte
                // is the next pixel's red, written again next.
                std::uint8_t* out = row + 3 * px0;
                std::int64_t s = 0;
                if constexpr (std::endian::native == std::endian::little) {
                    for (; s + 4 <= fw; s += 4, out += 12) {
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
                for (; s + 1 < fw; ++s, out += 3)
                    std::memcpy(out, &blend.rgb[glyph[s]], 4);
                if (s < fw)
                    std::memcpy(out, &blend.rgb[glyph[s]], 3);
                break;
            }
            case 32: {
                std::uint8_t* out = row + 4 * px0;
                for (std::int64_t s = 0; s < fw; ++s, out += 4)
                    std::memcpy(out + 1, &blend.rgb[glyph[s]], 3);
                break;
            }
            }
        }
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
