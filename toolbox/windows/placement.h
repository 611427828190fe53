// Placement, size, title and visibility of the toolkit windows 0–12, in the toolbox's coordinates
// (origin bottom-left of the screen, y up), and the border colour of a graphic window.
// Every call goes to the UI thread and waits (t_WindowTitle from a background thread does not):
// never call these while holding ScreenLock.
#pragma once

#include <cstdint>
#include <string>

void t_WindowCenter(std::uint8_t n);
// Shows the window, makes it the key window and orders it to the front.
void t_WindowFront(std::uint8_t n);
// For 8 the pasteboard's text is put into its text view first; a missing auxiliary window beeps.
void t_WindowVisible(std::uint8_t n, bool visible);
// Fire-and-forget from a background thread: a following query may still see the old title.
void t_WindowTitle(std::uint8_t n, const std::string& title);
void t_WindowTitleVisible(std::uint8_t n, bool visible);
// -1 keeps the current value; a graphic window's frame is the image plus border plus title height.
void t_WindowSize(std::uint8_t n, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
// Geometry selectors 0–20 (text area, image, content, frame, screen, title, border); 0 otherwise.
std::int64_t t_WindowPos(std::uint8_t n, std::int64_t selector);

// Border colour = palette colour (index modulo 16), also the toolkit window's background.
void t_ColorBorder(std::uint8_t n, std::int64_t index);
