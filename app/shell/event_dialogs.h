// The organiser's event from "Ablage": a new or another event (the program starts afresh on its
// data file once this one has saved everything), and closing the event with its data erased.
#pragma once

#include <QStringList>

#include <functional>
#include <string>

class QWidget;

// Starts a program: QProcess::startDetached unless a caller gives another way.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

// "Ablage → Neue Veranstaltung…": a save dialog for a data file that is not there yet (an existing
// one is offered to be opened), then switchToEvent. UI thread.
bool newEventWithDialog(QWidget* parent, const ProgramStarter& start = {});

// "Ablage → Veranstaltung öffnen…": an open dialog for an existing data file, then switchToEvent.
bool openEventWithDialog(QWidget* parent, const ProgramStarter& start = {});

// Saves everything (asking as Beenden does when that fails) and starts the program on `path`. True
// when it started: this one is to end now. False when it stays (the operator chose to, or the start
// failed: said). The two dialogs above answer the same.
bool switchToEvent(QWidget* parent, const std::string& path, const ProgramStarter& start = {});

// "Ablage → Veranstaltung abschließen und Daten löschen…": lists what it deletes, takes a typed
// word as the confirmation, refuses while another station has the file open, deletes, empties the
// clipboard when it holds this program's text, says what it deleted and what deleting cannot
// promise. Returns true when the event was erased: the program then ends.
bool eraseEventWithDialog(QWidget* parent);

// The word the erase confirmation asks for.
extern const char* const kEraseWord;

// Where the export and print dialogs start for this event: the folder of its last export, else
// the data file's folder.
QString exportStartFolder();
// Notes an export written at `path` for the event: listed for erasing, its folder remembered.
void noteEventExport(const QString& path);
