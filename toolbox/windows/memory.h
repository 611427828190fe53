// The emulated video memory: its start-up, the window lookups, the preambles every window operation
// runs first, and t_InitWindow with the allocation and compaction of the graphic and text blocks.
#pragma once

#include "toolbox/windows/window.h"

#include <cstdint>
#include <string>
#include <string_view>

// Creates VideoMemory, the window table and the menu action table, tidies the menus and prepares the
// pasteboard text view. Only the first call does anything.
void t_InitMemory();
// Starts filling the 16 MiB of video memory on a thread of its own, so that t_InitMemory finds it
// done; called once at process start, before the toolkit comes up. Optional.
void prepareVideoMemory();

// Makes sure t_InitMemory has run to its end (starts it, or waits in 10 ms steps for another thread).
void ensureMemory();

// The toolkit window behind 0–12 (for 0–7 the one holding the view), or kAbsent. Waiting UI call.
ToolkitRef t_GetWindow(std::uint8_t n);
// The view 0–7 of the same number, or kAbsent. Waiting UI call.
ToolkitRef t_GetView(std::uint8_t n);

// The graphic-window preamble: logs "<operation>: Window is not a graphic window." for 8 and up, or
// "<operation>: Window #n not initialized." before the memory exists or the entry is initialised,
// and returns nullptr; otherwise the entry. Hold ScreenLock while using the entry afterwards.
t_Window* t_GraphicWindow(std::string_view operation, std::uint8_t n);

// The window-object preamble for 0–12: logs "<operation>: Window does not exist." and returns kAbsent
// when there is no toolkit window; otherwise its reference. Waiting UI call: never hold ScreenLock.
ToolkitRef t_WindowObject(std::string_view operation, std::uint8_t n);

// Takes (or re-takes) the window's memory and sets up its entry; an empty font.Data means no text.
// Runs on the program thread; do not hold ScreenLock when calling it (it makes UI calls).
void t_InitWindow(std::uint8_t n, std::int64_t bitDepth, bool autoUpdate, std::int64_t width,
                  std::int64_t height, std::int64_t borderWidth, std::int64_t borderHeight, t_Font font,
                  bool titleVisible);

// Zeroes the graphic rows (opaque black at 32 bits) and fills the text grid with blanks in TextColor.
void t_ClearWindowMemory(std::uint8_t n);

// The low 32 bits as eight upper-case hexadecimal digits.
std::string t_HexText(std::int64_t value);

// Decimal comma, optional "." grouping, left fill up to width; the fraction is cut, not rounded, to
// |decimals| digits (negative: trailing zeros dropped). t_FormatNumber(' ', 1, 2, true, 3000.0) is
// "3.000,00".
std::string t_FormatNumber(std::int64_t fill, std::int64_t width, std::int64_t decimals, bool grouping,
                           double value);
