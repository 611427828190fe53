// Whether a participant is being entered at this station, and the organiser's way to abandon that
// entry. The program thread marks the entry; the UI thread asks (quitting, "Eingabe abbrechen").
#pragma once

#include <cstdint>

// The entry in progress: 0 when none, else a number of its own (a later entry has another). An
// entry is in progress from its first question until it is stored or given up.
std::uint64_t entryInProgress();

// Asks entry `entry` to end without storing anything: the keys typed for it are dropped and its key
// wait wakes up. False when that entry is no longer in progress (stored, given up, another by now).
// Any thread.
bool abandonEntry(std::uint64_t entry);

// Thrown on the program thread at the entry's next key once it has been abandoned.
struct EntryAbandoned { };

// The program thread's side: one object for the time of one entry.
class EntryProgress {
public:
    EntryProgress();
    // The entry is over, however it ended.
    ~EntryProgress();
    EntryProgress(const EntryProgress&) = delete;
    EntryProgress& operator=(const EntryProgress&) = delete;

    // Throws EntryAbandoned once the entry has been abandoned. Called before and after every key.
    static void check();
    // The answers are about to be stored: from here on the entry cannot be abandoned. Throws
    // EntryAbandoned when it was abandoned before.
    void commit();
    // After EntryAbandoned: what was typed since goes too, the wake-up key among it.
    void dropTypedKeys();
};
