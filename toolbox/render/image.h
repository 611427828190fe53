// The window image (32-bit ARGB built from graphic memory), the view's draw logic, and the screen
// read back as pictures and text.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <optional>
#include <string>

// Builds window n's image as 0xAARRGGBB pixels (alpha 255), rows top to bottom, and sets the entry's
// UpdateDuration and UpdateFinished. None before memory start-up, for n >= 8, for a hidden window
// (silently) and for an uninitialised one (logged).
std::optional<platform::Image> t_WindowImage(std::uint8_t n);

// The same into the caller's image, reusing its pixel storage; false where the above gives none
// (the image is then left as it was).
bool t_WindowImage(std::uint8_t n, platform::Image& image);

// Only the pixels of `area` (clamped to the window) when the caller's image already has the window's
// size and holds an earlier build of it; the pixels outside are left as they were. An image of any
// other size is built whole.
bool t_WindowImage(std::uint8_t n, platform::Image& image, const platform::ImageRect& area);

// The window's image for the clipboard; none when there is no view for n, n >= 8 or no image.
std::optional<platform::Image> t_WindowPicture(std::uint8_t n);

// The text memory as a string, one line per text line followed by lineEnd. With a non-empty lineEnd
// trailing blanks and trailing empty lines are removed and lines are joined by carriage returns.
std::string t_GetScreen(std::uint8_t n, const std::string& lineEnd);

// What view `view` (0-7) shows, for platform::ViewClient::image: the image (only `area` of it, as
// above) and where to draw it in the view (the whole view). False when there is nothing to show; the
// view then keeps or paints nothing. View 0 lowers window 0's VerticalBlank while it builds.
bool t_ViewImage(int view, platform::Image& image, const platform::ImageRect& area, platform::Rect& drawingRect,
                 double viewWidth, double viewHeight);
