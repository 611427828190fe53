// Glyph drawing: one character cell into a graphic window's memory, at any bit depth.
#pragma once

#include <cstdint>

// Draws the glyph of `code` in cell (x, y) (both from 1) with the colour byte (ink high four bits,
// paper low four bits; exchanged when the window prints inverse) and records the cell in text memory.
// A code outside the font's range, or a font that is not uncompressed grey, only records the cell.
// Does not move the cursor.
void t_PrintSymbol(std::uint8_t n, std::uint8_t code, std::uint8_t color, std::int64_t x, std::int64_t y);
