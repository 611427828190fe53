// The font maker's pieces: our own block and line glyphs, the LZW encoder and the font file writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkfont {

constexpr int kCellWidth = 16;
constexpr int kCellHeight = 32;
constexpr int kCodes = 256;

// A 16 x 32 grey cell, rows top to bottom, 0 paper, 255 ink.
struct Cell {
    std::uint8_t grey[kCellHeight][kCellWidth] {};
};

// The codes we draw ourselves instead of taking them from the face: 127 to 160.
constexpr int kFirstDrawnCode = 127;
constexpr int kLastDrawnCode = 160;

// The block or line glyph of a code from 127 to 160.
Cell drawnGlyph(int code);

// LZW codes for `data` (dictionary from 256 up, no clear or end code) and a width of at least 8 bits
// that fits them.
struct Codes {
    std::vector<std::uint32_t> values;
    int width { 0 };
};
Codes encodeLZW(const std::vector<std::uint8_t>& data);

// `width`-bit codes, most significant bit first, the last byte filled with zero bits.
std::vector<std::uint8_t> packCodes(const std::vector<std::uint32_t>& codes, int width);

// A whole font file: 16-byte header "mxfn", first code 0, last 255, 16 x 32 cells, then the glyph data
// (format 2), or its LZW form (format 102) behind the code width byte.
std::vector<std::uint8_t> fontFile(const std::vector<Cell>& cells, bool compressed);

} // namespace mkfont
