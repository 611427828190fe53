// The fast path for long prints: a dry run of the pen counts the scrolls, the old screen moves once,
// and only what is still visible at the end is drawn. Used by t_Print and t_PrintText (print.cpp).
#pragma once

#include "toolbox/text/codes.h"

#include <cstddef>
#include <cstdint>

namespace text {

// Prints codes [from, to) of the string on the fast path and answers true, or answers false with
// nothing changed where the plain path has to do it. Call without ScreenLock.
bool printLong(std::uint8_t window, const Utf8Codes& codes, std::size_t from, std::size_t to);
bool printLong(std::uint8_t window, const ByteCodes& codes, std::size_t from, std::size_t to);

// Off: every print goes character by character, for comparing the long-print path against it.
void setLongPrintPath(bool on);
// How many prints took the long path, so tests can tell which path ran.
std::int64_t longPrints();

} // namespace text
