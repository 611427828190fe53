// Nobody entered at this station is lost when the program ends: Beenden saves first and asks when
// that fails; the end itself (SIGTERM too) puts what is still unsaved into an emergency copy.
#pragma once

class QWidget;

// Saves the participants entered here; when that fails, a dialog names them and the reason and
// offers to try again, to quit anyway or to stay. True when the program may end.
bool mayQuitFromMenu(QWidget* parent);

// The last act before the program ends: save, and where that fails write the emergency copy into
// the user's data folder (its path is logged). Asks nothing.
void saveOrKeepEmergencyCopy();
