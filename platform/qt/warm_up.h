// Work of the toolkit's first window that can begin before the application object exists.
#pragma once

namespace platform::qt {

// Starts, on threads of their own and while the toolkit connects to the display, what the first
// window would otherwise do on the UI thread:
// - fontconfig's configuration (its files and caches, some 10 ms), loaded by the first text measured;
//   fontconfig's initialisation is thread-safe, and whichever thread comes second uses the first's;
// - the image format plugins (several libraries opened, some 5 ms), which the first menu bar loads to
//   read its extension button's icon; Qt's plugin loader is thread-safe and keeps what it opened.
// Call once, before QApplication.
void warmUpToolkit();

} // namespace platform::qt
