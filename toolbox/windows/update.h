// The automatic update: a background loop marks the views of windows with AutoUpdate for display as
// soon as their memory changes, at most RefreshRate times a second, and sleeps while nothing
// changes; t_WindowUpdate asks for a display at once.
#pragma once

#include <cstdint>

// The loop; runs until the process ends. Started by t_InitWindow through t_CallAsync.
void t_WindowAutoUpdateProcess();

// deferred true only marks the view for display; false makes it display now. Waits for the UI thread.
void t_WindowUpdate(std::uint8_t n, bool deferred);

// Starts the loop through t_CallAsync unless it runs or is being started (t_InitWindow's step).
void startAutoUpdate();
