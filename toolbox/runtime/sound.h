// The toolbox's beep.
#pragma once

inline constexpr const char* BeepSoundName = "sysbeep.aif";

// Plays "sysbeep.aif" unless it still plays; without that sound, the platform's alert beep.
// Callable from any thread; the sound's availability is asked once.
void t_Beep();
