// The data file as the program reads and writes it, and as several entry stations share it: the
// tolerant load with its report, a copy of a file that was not fully understood, the merge under
// the save lock on every save, and the participants entered here that are not saved yet. What the
// operator is told is in datafile_messages.h, the copies are written by datafile_copies.h.
//
// Every function takes the store's lock itself, so the user-interface thread may save before the
// program ends while the program thread waits for a key. None of them waits for a key or the screen.
#pragma once

#include "app/program/answer_rules.h"
#include "app/program/datafile_messages.h"
#include "app/program/matching.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Whether a load keeps a copy of a file it did not fully understand: the evaluation from the
// command line never writes the data file, so it needs none.
enum class Copies { Keep, None };

// Creates the participant table when it is not there yet and reads the data file into it as the
// program does at start: CR, CR LF and LF line ends, a byte-order mark, Latin-1 names. A file not
// fully understood is copied first (next to it, date and time in the name, 0600; an identical copy
// already there is enough). A file that is there but cannot be read loads nothing and is reported
// (ReadError); until a read works, no save writes over it. For the evaluation from the command
// line too.
DataFileReport loadParticipantFile(const std::string& path, Copies copies = Copies::Keep);

// The store's participants in record order.
std::vector<Participant> currentParticipants();

// The start of a station: stale temporary files removed, the other stations looked for, the file
// loaded from `loadPath` (the data file, or a read-only one next to the application), and the
// German lines the first screen shows about all that.
std::vector<std::string> openDataFile(const std::string& loadPath);

// The lines openDataFile gave at start, for the first screen.
extern std::vector<std::string> DataFileNotices;

// Whether saves take the lock, re-read and merge (false: the single-station behaviour).
bool stationsShareTheFile();

// Re-reads the data file, so that every station's participants count; this station's unsaved
// participants stay. ParticipantCount is the program thread's to set from participantCount().
// Returns the German notice for the screen when the file could not be read (the store stays as
// it was), "" otherwise.
std::string refreshFromFile();

// Why the last read of the data file failed although it is there (German), or nothing when it
// worked: the first screen offers to try again.
std::optional<std::string> dataFileReadFailure();

// Called on the waiting thread, once, when a save or re-read has waited half a second for another
// station's lock, with that station's name: the program shows it at once.
void setLockWaitHandler(std::function<void(const std::string& holder)> handler);

// The German notice of the last save when it went through with a disturbed lock file or none at
// all, once; "" otherwise.
std::string takeSaveNotice();

// The record of that name (any letter case) in the file as it is now, or -1.
std::int64_t storedRecordOf(const std::string& name);

// Stores the participant in memory (replacing one of that name) and keeps it for the next save.
// Returns its record number; `isNew` tells whether the name was new.
std::int64_t rememberParticipant(const std::string& name, const std::string& answers, bool& isNew);

enum class ChangeResult {
    Done,      // changed and saved
    NotStored, // no participant of that name in the file as it is now
    NameTaken, // the new name is another participant's
    NotSaved,  // changed here, but the save failed (Reason): it is saved with the next one
};

struct ChangeOutcome {
    ChangeResult Result { ChangeResult::Done };
    std::string Reason; // in German, for NotSaved
    std::string StoredName; // the participant's name as it was stored, when found
};

// Changes of a stored participant, named as the entry's name check compares names (any letter
// case). Each looks at the file as it is now, under the save lock, and saves at once; a later save
// of any station keeps the change.
ChangeOutcome renameParticipant(const std::string& name, const std::string& newName);
// The personal details and wishes; the 38 ratings stay as they are stored.
ChangeOutcome changeParticipantDetails(const std::string& name, const Details& details);
ChangeOutcome removeParticipant(const std::string& name);

struct SaveOutcome {
    bool Saved { false };
    std::string Reason; // in German, for the operator
};

// Under the save lock: re-read, lay this station's changes since its last read over it (entered,
// renamed, corrected and removed participants, in the order they were made), write atomically
// where that is sound. On success nothing is left unsaved.
SaveOutcome saveDataFile();

// The changes made here and not saved yet: the names entered, "A → B" for a rename, "A (entfernt)"
// and "A (Angaben geändert)".
std::vector<std::string> unsavedParticipants();

// After the event's files were erased: the participants and this station's changes are dropped,
// so that no later save or emergency copy writes them again.
void forgetParticipants();

// Before the program ends: saves what is unsaved; true when nothing is left unsaved.
bool saveBeforeQuit();

// Writes the whole store (with the unsaved participants) to a new file 0600 in `folder` (with its
// trailing "/"; the user's data folder when empty) and logs its path; "" when even that failed.
// A store just written to a copy that is still there is not written again: that copy's path.
std::string writeEmergencyCopy(const std::string& folder = {});

// The store's readable layout, as the command S shows it.
std::string storeLayoutText();

// Participants stored, for the entry prompt.
std::int64_t participantCount();

