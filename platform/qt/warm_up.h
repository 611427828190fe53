// Work of the toolkit's first window that can begin before the application object exists.
#pragma once

namespace platform::qt {

// Starts, on a thread of its own and while the toolkit connects to the display, what the first
// window would otherwise do on the UI thread: fontconfig's configuration (its files and caches, some
// 10 ms), loaded by the first text measured; fontconfig's initialisation is thread-safe, and
// whichever thread comes second uses the first's.
// Call once, before QApplication.
void warmUpToolkit();

} // namespace platform::qt
