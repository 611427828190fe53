// Cursor movement, clearing, scrolling, inverting cells and the visible cursor of a text window.
// t_Htab and t_Hpos count columns from the text area's first column; t_Vtab, t_Vpos and t_InvertRect
// use absolute columns and lines. Scrolling does nothing while the window's ScrollLock is set.
#pragma once

#include <cstdint>

void t_Htab(std::uint8_t window, std::int64_t column);
void t_Vtab(std::uint8_t window, std::int64_t line);
std::int64_t t_Hpos(std::uint8_t window);
std::int64_t t_Vpos(std::uint8_t window);
void t_CursorHome(std::uint8_t window);
void t_CursorEnd(std::uint8_t window);
// Past the area's last column: carriage return (which may scroll).
void t_CursorRight(std::uint8_t window);
// Before the area's first column: last column of the line above (which may scroll down).
void t_CursorLeft(std::uint8_t window);
void t_CursorDown(std::uint8_t window);
void t_CursorUp(std::uint8_t window);
// First column of the next line; past the area's last line the area scrolls up.
void t_Cr(std::uint8_t window);
void t_ClearEndOfLine(std::uint8_t window);
void t_ClearEndOfWindow(std::uint8_t window);
void t_ScrollUp(std::uint8_t window);
void t_ScrollDown(std::uint8_t window);
// Exchanges ink and paper of every cell; twice restores the rectangle.
void t_InvertRect(std::uint8_t window, std::int64_t left, std::int64_t top, std::int64_t right,
                  std::int64_t bottom);
void t_CursorDraw(std::uint8_t window);
// Nest: the cursor cell is shown inverted while the level is at least 1.
void t_CursorOn(std::uint8_t window);
void t_CursorOff(std::uint8_t window);

// Copies bytes inside VideoMemory, correct for overlapping ranges; a range outside the memory or a
// count below 1 copies nothing.
void t_MemoryMove(std::int64_t source, std::int64_t destination, std::int64_t count);
