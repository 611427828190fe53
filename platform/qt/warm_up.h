// Work of the toolkit's first window that can begin before the application object exists.
#pragma once

namespace platform::qt {

// Starts, on a thread of its own and while the toolkit connects to the display, what the first
// window would otherwise do on the UI thread: fontconfig's configuration (its files and caches, some
// 10 ms), loaded by the first text measured; fontconfig's initialisation is thread-safe, and
// whichever thread comes second uses the first's.
// Call once, before QApplication.
void warmUpToolkit();

// Starts, on a thread of its own, Qt's font database (every family fontconfig knows, and the
// general font's fallbacks), which the first text widget otherwise builds on the UI thread while
// the first window is made. Qt's font database is thread-safe. Call once, after QApplication, when
// nothing can end the application before its event loop.
void warmUpFontDatabase();

} // namespace platform::qt
