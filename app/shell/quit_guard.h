// Nobody entered at this station is lost unasked: Beenden asks while a participant is being entered,
// saves first and asks when that fails; the end itself (SIGTERM too) puts what is still unsaved into
// an emergency copy. "Ablage → Eingabe abbrechen" gives up an entry only once the organiser says so.
#pragma once

#include "app/program/datafile_access.h"

class QWidget;

// saveDataFile for the user-interface thread: the save runs on a worker while the event loop goes
// on (the windows paint), and a dialog tells after half a second that it waits.
SaveOutcome saveWhileTheWindowsPaint(QWidget* parent);

// In the middle of an entry a dialog says so and offers to quit anyway (the entry is lost) or to
// stay. Then saves the participants entered here; when that fails, a dialog names them and the
// reason and offers to try again, to quit anyway or to stay. True when the program may end.
bool mayQuitFromMenu(QWidget* parent);

// "Ablage → Eingabe abbrechen", for when a participant walks away half-way: asks first; on yes the
// entry ends at once (nothing stored, a stored entry being changed stays as it was) and the entry
// prompt comes back. Says so when no entry is in progress. UI thread.
void abandonEntryWithDialog(QWidget* parent);

// The last act before the program ends: save, and where that fails write the emergency copy into
// the user's data folder (its path is logged). Asks nothing.
void saveOrKeepEmergencyCopy();
