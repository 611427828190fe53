// Line input: one edited field per graphic window, kept in the window's Input fields.
#pragma once

#include <cstdint>
#include <string>

// Prints the prompt, then the preset (cut to `maxCharacters`), and unless `immediate` edits the
// field until Return or Escape; returns the text ("" after Escape). Input modes: 2 integer, 3 real
// with decimal comma and exponent, 4 digits with one inner "-", anything else every character
// (1 also allows codes 1 to 31 in decimal code entry).
std::string t_InputForm(std::uint8_t window, const std::string& prompt, const std::string& preset,
                        bool immediate, std::int64_t mode, std::int64_t maxCharacters);

// Applies one key value of the key queue to the window's field.
void t_InputEdit(std::uint8_t window, std::int64_t key);

// Inserts one character at the field's cursor when the mode, the length limit and the window's last
// column allow it, and redraws the field.
void t_InputInsert(std::uint8_t window, std::int64_t code);
