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
// A pass over the memory of those windows; the update loop calls it within a second of a toolbox
// thread's writing (see update.cpp), and never while every such thread waits for input.
void findUnnotedWrites();
// Whether window n has a change that has not been taken.
bool windowChanged(std::uint8_t n);

// What the update loop and a settling writer look at to decide when to show window n. The caller
// holds the screen lock.
struct PendingChange {
    bool changed { false };
    std::int64_t since { 0 }; // steady-clock nanoseconds of the first change since the last take
    bool handedOver { false }; // a trip to the UI thread that will take the change is under way
};
PendingChange pendingChange(std::uint8_t n);
// Set when a trip to the UI thread is on its way to take window n's change; takeWindowChange clears
// it. The caller holds the screen lock.
void setHandedOver(std::uint8_t n, bool handedOver);
// Whether nothing has been noted since a writer last settled.
bool outputSettled();
// The thread writing the screen is about to wait for input: what it has written is complete, and
// what is due is handed to the UI thread from here (showSettledChanges), without a trip through
// the update loop.
void noteOutputSettled();

// Implemented by the update loop (update.cpp).
// Window n has its first change since the last take, noted at `since` (steady-clock nanoseconds);
// `byWriter` false when a look found it. Arms the loop's alarm for when it is to be shown, without
// waking it now. The caller holds the screen lock.
void scheduleChange(std::uint8_t n, std::int64_t since, bool byWriter);
// Hands every window's change that is due to the UI thread, as the loop would.
void showSettledChanges();
// The calling thread goes to wait for input (true) or comes back from it (false). Only the
// toolbox's own threads write graphic memory (the program thread, the handlers); while every one
// of them waits, nothing can change it unnoticed, and the loop does not look for unnoted writes.
void noteWaitingForInput(bool waiting);
// Has the loop look at every window again now (a window that may now join it).
void wakeChangeWaiters();
