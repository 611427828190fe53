// Work of the toolkit's first text that can begin before the application object exists.
#pragma once

namespace platform::qt {

// Loads the font configuration (fontconfig's files and caches, some 10 ms) on a thread of its own,
// while the toolkit connects to the display; the first text the UI thread measures then finds it
// loaded instead of loading it itself. Safe to call once before QApplication: fontconfig's
// initialisation is thread-safe, and whichever thread comes second uses the first one's.
void warmUpFontConfiguration();

} // namespace platform::qt
