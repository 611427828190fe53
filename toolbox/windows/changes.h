// What changed in each graphic window's memory since its view was last asked to show it: a count
// and the bounding rectangle in image pixels. The update loop sleeps until something changes.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <optional>

// Rows top to bottom, as in the window image. Cheap and allocation-free: called for every glyph.
// The caller may hold the screen lock.
void noteWindowChange(std::uint8_t n, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
// The whole window changed (cleared, initialised, moved in memory).
void noteWindowChange(std::uint8_t n);
// Bytes [start, start + count) of video memory were written: marks the rows of every window whose
// graphic block they touch.
void noteMemoryChange(std::int64_t start, std::int64_t count);

// Takes window n's pending change (and forgets it); none when nothing changed since the last take.
// The rows it covers are taken as shown as they are now (see findUnnotedWrites).
std::optional<platform::ImageRect> takeWindowChange(std::uint8_t n);
// Forgets window n's pending change: its view has just built its whole image from the memory as it
// is now, and the paint under way shows that. The caller holds the screen lock, the same hold as the
// build's.
void forgetWindowChange(std::uint8_t n);
// Bytes written into the graphic memory of a window with AutoUpdate past the operations that note
// their changes: compares each row outside the pending change with a digest of the row as last
// shown, and marks the rows that differ as changed (which wakes the loop as any change does).
// A pass over the memory of those windows; the update loop calls it a few times a second.
void findUnnotedWrites();
// Whether window n has a change that has not been taken.
bool windowChanged(std::uint8_t n);

// Changes noted so far, over all windows; grows with every change.
std::uint64_t changeGeneration();
// Sleeps until the generation differs from `seen` or `timeoutMs` passes (negative: no timeout).
void waitForChange(std::uint64_t seen, std::int64_t timeoutMs);
// The thread writing the screen is about to wait for input: what it has written is complete.
void noteOutputSettled();
// Sleeps until nothing has been noted since a writer last settled, or `timeoutMs` passes: so that
// the loop shows a key's whole echo (cursor, letter, cursor) at once rather than its first part.
void waitForSettledOutput(std::int64_t timeoutMs);
// Wakes a waiter as a change would, without one (a window that may now join the loop).
void wakeChangeWaiters();
