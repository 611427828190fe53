// Ending the program thread.
#pragma once

#include <cstdint>

// Prints "(Programm Ende)" at the bottom of the window (when it exists), shows it, and ends the
// calling thread through the runtime's exit signal. Does not return.
[[noreturn]] void t_QuitProgram(std::uint8_t window);
