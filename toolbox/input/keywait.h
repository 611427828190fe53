// Waiting for single keys on the program thread.
#pragma once

#include <cstdint>
#include <string>

// The string of the one scalar with that value; U+0000 for a surrogate or a value out of range.
std::string keyString(std::int64_t value);

// The oldest queued key as a one-character string (U+0000 for a value that is no scalar). Shows the
// window's text cursor only while it has to wait; waits without a timeout. Program thread only.
std::string t_GetKey(std::uint8_t window);

// 1 for J or Y, 0 for N, −1 for Escape, −2 for any other key, `defaultAnswer` for Return and space.
// With `echo`, blanks the cell at the cursor first and prints "J" (answer 1) or "N" afterwards.
std::int64_t t_GetYesNo(std::uint8_t window, std::int64_t defaultAnswer, bool echo);
