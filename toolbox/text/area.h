// Arranging a text window: ink colour, the text area, the header line and horizontal lines.
// The border colour (t_ColorBorder) lives in toolbox/windows/placement.h. t_Header prints with
// t_Print: never call it while holding ScreenLock.
#pragma once

#include <cstdint>
#include <string>

// Ink := index modulo 16; the paper stays.
void t_Color(std::uint8_t window, std::int64_t index);
// Sets the columns and the lines of the text area, each pair only when valid, then homes the cursor.
void t_Area(std::uint8_t window, std::int64_t firstColumn, std::int64_t firstLine, std::int64_t lastColumn,
            std::int64_t lastLine);
// The whole window; the cursor stays.
void t_FullArea(std::uint8_t window);
// One line across the area: title left, credit right (joined and cut when too long). The last cell is
// drawn without moving the cursor, so a full line neither wraps nor scrolls.
void t_Header(std::uint8_t window, const std::string& title, const std::string& credit);
// The line character (code 156) from the cursor to the area's last column, then a carriage return.
void t_TextLine(std::uint8_t window);
// Draws `code` in columns x1 to x2 of line y; the cursor stays.
void t_TextHline(std::uint8_t window, std::int64_t x1, std::int64_t x2, std::int64_t y, std::uint8_t code);

// Code of the font's horizontal-line glyph.
constexpr std::uint8_t kLineCharacter = 156;
