// Shared by the text layer's sources: the text-ready preamble and the cells of the text memory.
// Callers hold screenMutex() while they use the returned entry.
#pragma once

#include "toolbox/windows/window.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace text {

void logNotInitialized(std::string_view operation, std::uint8_t window);

// The graphic-window preamble plus a text memory; logs and answers nullptr when either is missing.
t_Window* textWindow(std::string_view operation, std::uint8_t window);

// Address of the colour plane: the middle of the text block, wherever rounding put it.
inline std::int64_t colourPlane(const t_Window& w)
{
    return w.TextMemoryStart + (w.TextMemoryEnd - w.TextMemoryStart + 1) / 2;
}

inline std::int64_t cellIndex(const t_Window& w, std::int64_t x, std::int64_t y)
{
    return w.TextWidth * (y - 1) + (x - 1);
}

inline std::uint8_t cellCharacter(const t_Window& w, std::int64_t x, std::int64_t y)
{
    return VideoMemory[static_cast<std::size_t>(w.TextMemoryStart + cellIndex(w, x, y))];
}

inline std::uint8_t cellColour(const t_Window& w, std::int64_t x, std::int64_t y)
{
    return VideoMemory[static_cast<std::size_t>(colourPlane(w) + cellIndex(w, x, y))];
}

// The bytes `count` calls of t_ScrollUp leave, in one move. Only for a full-width area whose cells
// fill the pixel rows exactly and whose font draws the blank (the long print's fit check in
// long_print.cpp makes sure); counts below 1 do nothing.
void scrollUpLines(std::uint8_t window, t_Window& w, std::int64_t count);

// How many bytes a long print puts out at most before it lets go of the screen (up to the next
// carriage return); small values let tests cut texts into many pieces.
void setLongPrintPieceBytes(std::size_t bytes);

} // namespace text
