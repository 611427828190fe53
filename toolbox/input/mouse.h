// Mouse clicks in the graphic views and the close box.
#pragma once

#include "platform/platform.h"
#include "toolbox/input/hook.h"

#include <cstdint>

// Started on a worker thread after every click; does nothing unless the program installs a routine.
extern t_Hook ProgramMouseHandler;

// The view's mouse-down (UI thread), both buttons.
void viewMouseDown(std::uint8_t window, const platform::MousePress& press, bool right);

// Queues the click with its image position (−1 before, −2 after the image) and starts the program's
// handler. (x, y) is the position in the window, origin bottom-left, y up.
void t_MouseEventHandler(std::uint8_t window, const platform::MousePress& press, double x, double y);

// A close box hides its window instead of closing it.
void t_MouseEventPostCloseBoxClick(std::uint8_t window);
