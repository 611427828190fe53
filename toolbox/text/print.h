// The character stream of a text window: printing, control codes, display modes, escape commands,
// inverse output and the redirection of a window's output.
// Never call these while holding ScreenLock: the bell, the border colour command and the pause test
// at line ends reach the UI thread or wait for a key.
#pragma once

#include "toolbox/runtime/strings.h"

#include <cstdint>
#include <string>

// Prints the string's Unicode scalars at the cursor; codes below 32 are executed in modes 0 to 2.
// Scalars beyond ISO 8859-1 print as "?". An empty string only runs the pause test.
void t_Print(std::uint8_t window, const std::string& s);
// The same for a byte string (each byte an ISO 8859-1 character).
void t_PrintText(std::uint8_t window, const Text& text);
// Prints one code through the display mode; never executes it as a control code.
void t_PrintChar(std::uint8_t window, std::uint8_t code);
void t_PrintSpc(std::uint8_t window, std::int64_t count);
// Prints `fill` until the cursor reaches the absolute column; nothing when it is there already.
void t_PrintTab(std::uint8_t window, std::int64_t column, std::uint8_t fill);
// Executes one control code (0 to 31); with output redirected to standard output it writes it there.
void t_PrintControl(std::uint8_t window, std::uint8_t code);

// What the display mode makes of a code: the code to draw (negative for none), and the inverse flag
// and colour byte the window keeps after this one character.
struct t_DisplayResult {
    std::int64_t Code { -1 };
    bool Inverse { false };
    std::uint8_t Color { 0xF0 };
};
t_DisplayResult t_ApplyDisplayMode(std::uint8_t window, std::int64_t code);

// Display modes: 0 normal, 1 high, 2 alternate, 3 controls shown inverse, 4 controls shown in
// colour 1, 99 escape (the next character is a command). Any value is accepted.
void t_DisplayMode(std::uint8_t window, std::int64_t mode);
void t_Inverse(std::uint8_t window);
void t_Normal(std::uint8_t window);
void t_Reverse(std::uint8_t window);
// 1 the window, 2 standard output, anything else nowhere.
void t_RedirectOutput(std::uint8_t window, std::int64_t selector);
