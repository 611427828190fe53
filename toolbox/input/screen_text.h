// A graphic window's text screen read back as text: for the copy-text command and, through the view
// client, for assistive technology.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

// Window n's characters as the copy-text command gives them: plain characters for the block and line
// graphics, trailing blanks and empty lines removed, lines joined by CR. Logs as t_GetScreen does.
std::string t_ScreenPlainText(std::uint8_t n);

// What view `view` (0-7) shows of its text screen, for platform::ViewClient::screenText: the same
// characters with LF between lines, the caret at the text cursor, and the character grid. False, and
// no log line, where there is no text screen on show (memory not started, window uninitialised or
// hidden, no text memory).
bool t_ViewScreenText(int view, platform::ScreenText& text);
