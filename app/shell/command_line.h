// What the program does before it opens a window: --help and --version, and the check that there is
// a display to open one on.
#pragma once

#include <optional>
#include <string>

// The German usage text that --help prints: every option with what it does.
std::string helpText();

// "Kennenlernen <version>".
std::string versionText();

// Handles --help and --version (printed to standard output, exit 0) and, when the program is to open
// a window, makes sure one can be opened: without a display a German message goes to standard error
// and the program ends with 1 instead of Qt's abort. Returns the exit code when the program should
// end now. Call it before the QApplication exists.
std::optional<int> handleEarlyOptions(int argc, char** argv);

// While the QApplication is made: a fatal platform message (the display named by DISPLAY cannot be
// reached) ends the program with the German message and 1. Other messages pass through.
void reportDisplayFailureInGerman();
// After the QApplication is made: Qt's own message handling again.
void restoreMessageHandling();
