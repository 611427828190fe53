// Names typed at a station or edited into the data file by hand may hold control characters (an
// ESC that steers a terminal) or bidirectional marks (that turn the text around them). Files and
// exports keep the bytes as stored; text shown to a person goes through these.
#pragma once

#include <string>
#include <string_view>

// For a terminal: C0 controls but line feed and tab, and DEL, in caret form ("^[" for ESC, "^?"),
// a carriage return kept only before a line feed; C1 controls and the bidirectional controls as
// "<U+202E>"; bytes that are not UTF-8 as U+FFFD.
std::string terminalSafe(std::string_view text);

// For the program's own screen: the bidirectional controls, which have no glyph, left out; control
// characters in caret form as above, so that they print as characters and steer nothing.
std::string screenSafe(std::string_view text);
