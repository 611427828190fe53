/*
 * Lets the user start, open or erase an event through dialogs, and keeps track of where its
 * exports go. An event is its data file, so choosing another one does not reload anything here:
 * both file dialogs end in switchToEvent, which gets the current event saved and then starts a
 * second instance of the program with --data. Erasing runs in a fixed order: check for other
 * stations, show the plan, have a word typed, delete, then drop what this process still holds.
 * DataFilePath is the shared state that nearly every step reads.
 */
#include "app/shell/event_dialogs.h"

#include "app/program/datafile_access.h"
#include "app/program/datafile_messages.h"
#include "app/program/event_files.h"
#include "app/program/state.h"
#include "app/shell/quit_guard.h"
#include "platform/platform.h"
#include "toolbox/runtime/filelock.h"
#include "toolbox/runtime/strings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

// Has to be typed exactly, capitals included. It holds an umlaut as UTF-8, so comparisons and
// labels go through QString::fromUtf8.
const char* const kEraseWord = "LÖSCHEN";

namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// Where the file dialogs start: for /srv/fest/event.txt that is /srv/fest. With no data file the
// home folder is used, since an empty path would otherwise resolve to the working directory.
QString dataFolder()
{
    const QFileInfo data(qt(DataFilePath));
    return DataFilePath.empty() ? QDir::homePath() : data.absolutePath();
}

const QString kDataFilter = QStringLiteral("Datendateien (*.txt)");
const QString kAnyFilter = QStringLiteral("Alle Dateien (*)");

// Detached, so that the new instance lives on when this one ends.
bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace

QString exportStartFolder()
{
    const std::string last = lastExportFolder(DataFilePath);
    return last.empty() ? dataFolder() : qt(last);
}

// Call this after an export has been written. Recording the file ties it to the event, so that
// erasing the event covers it too; the folder is stored as an absolute path and becomes the next
// answer of exportStartFolder.
void noteEventExport(const QString& path)
{
    recordEventFile(DataFilePath, path.toStdString());
    rememberExportFolder(DataFilePath, QFileInfo(path).absolutePath().toStdString());
}

bool switchToEvent(QWidget* parent, const std::string& path, const ProgramStarter& start)
{
    const QString title = QStringLiteral("Veranstaltung wechseln");
    // Both sides are made absolute first, so a relative path and its full form count as the same
    // event. Starting a second instance on the file already open here would gain nothing.
    if (QFileInfo(qt(path)).absoluteFilePath() == QFileInfo(qt(DataFilePath)).absoluteFilePath()) {
        QMessageBox::information(parent, title, QStringLiteral("Diese Veranstaltung ist bereits geöffnet."));
        return false;
    }
    // Everything of this event is saved before the other one starts; what cannot be is asked about.
    if (!mayQuitFromMenu(parent))
        return false;
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments { QStringLiteral("--data"), qt(path) };
    // A starter passed by the caller replaces the real process start; an empty one falls back to
    // startDetached. If the start fails, the current event simply stays open.
    if (!(start ? start(program, arguments) : startDetached(program, arguments))) {
        QMessageBox::warning(parent, title,
                             QStringLiteral("Das Programm konnte nicht für die Datei „%1“ gestartet werden.").arg(qt(path)));
        return false;
    }
    // True means only that the other instance was started. This function does not end the running
    // program; that is left to the caller.
    return true;
}

// Only picks a path and creates no file itself: the new instance gets the path through --data,
// whether or not a file is there yet.
bool newEventWithDialog(QWidget* parent, const ProgramStarter& start)
{
    QFileDialog dialog(parent, QStringLiteral("Neue Veranstaltung"));
    dialog.setObjectName(QStringLiteral("newEventDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is not replaced: it is offered to be opened below.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({ kDataFilter, kAnyFilter });
    // Added when the typed name has no suffix: "Sommerfest" becomes "Sommerfest.txt", which also
    // keeps it visible under the first name filter.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setDirectory(dataFolder());
    dialog.selectFile(QStringLiteral("Kennenlernen-%1.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().constFirst();
    // Since the dialog's own overwrite question is off, this one takes its place and offers to
    // open the file. Anything but Yes, closing the box included, leaves the current event as it
    // is.
    if (QFileInfo::exists(path)
        && QMessageBox::question(parent, dialog.windowTitle(),
                                 QStringLiteral("Die Datei „%1“ gibt es schon. Diese Veranstaltung öffnen?")
                                     .arg(QFileInfo(path).fileName()))
            != QMessageBox::Yes)
        return false;
    return switchToEvent(parent, path.toStdString(), start);
}

bool openEventWithDialog(QWidget* parent, const ProgramStarter& start)
{
    QFileDialog dialog(parent, QStringLiteral("Veranstaltung öffnen"));
    dialog.setObjectName(QStringLiteral("openEventDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({ kDataFilter, kAnyFilter });
    dialog.setDirectory(dataFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return switchToEvent(parent, dialog.selectedFiles().constFirst().toStdString(), start);
}

bool eraseEventWithDialog(QWidget* parent)
{
    const QString title = QStringLiteral("Veranstaltung abschließen und Daten löschen");
    const QString others = QStringLiteral("Eine andere Station hat diese Datendatei geöffnet:\n%1\n\n"
                                          "Bitte das Programm dort zuerst beenden; dann lassen sich die Daten löschen.")
                               .arg(qt(DataFilePath));
    // Asked before the plan is shown, so that nobody confirms a deletion that another open station
    // rules out. eraseEvent can still refuse later, because this dialog may stay open for a long
    // time.
    if (othersPresentNow(DataFilePath) > 0) {
        QMessageBox::warning(parent, title, others);
        return false;
    }
    const std::vector<EventFile> files = eventFiles(DataFilePath);
    QString plan;
    QString kept;
    // An empty KeptBecause marks a file for deletion; any other file is listed with its reason. If
    // nothing lands in the plan, there is nothing to confirm and the function stops below.
    for (const EventFile& file : files) {
        if (file.KeptBecause.empty())
            plan += qt(file.Path) + QLatin1Char('\n');
        else
            kept += QStringLiteral("%1 (%2)\n").arg(qt(file.Path), qt(file.KeptBecause));
    }
    if (plan.isEmpty()) {
        QMessageBox::information(parent, title,
                                 QStringLiteral("Zu dieser Datendatei gibt es nichts zu löschen:\n%1%2")
                                     .arg(qt(DataFilePath), kept.isEmpty() ? QString() : QStringLiteral("\n\n") + kept));
        return false;
    }
    QString limits;
    for (const std::string& line : eraseLimits())
        limits += qt(line) + QLatin1Char(' ');

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("eraseDialog"));
    dialog.setWindowTitle(title);
    auto* intro = new QLabel(QStringLiteral("Die Veranstaltung wird abgeschlossen. Diese Dateien werden gelöscht, "
                                            "danach endet das Programm:"),
                             &dialog);
    intro->setWordWrap(true);
    auto* list = new QPlainTextEdit(plan + (kept.isEmpty() ? QString() : QStringLiteral("\nNicht gelöscht:\n") + kept), &dialog);
    list->setObjectName(QStringLiteral("eraseList"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* note = new QLabel(limits.trimmed(), &dialog);
    note->setWordWrap(true);
    auto* ask = new QLabel(QStringLiteral("Zum Bestätigen bitte %1 eintippen:").arg(QString::fromUtf8(kEraseWord)), &dialog);
    auto* word = new QLineEdit(&dialog);
    word->setObjectName(QStringLiteral("confirmWord"));
    ask->setBuddy(word);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* erase = buttons->addButton(QStringLiteral("Daten löschen"), QDialogButtonBox::DestructiveRole);
    erase->setObjectName(QStringLiteral("eraseButton"));
    // Three settings guard against a hasty Enter: the button starts disabled, it cannot become the
    // default by taking focus, and Cancel is the default. Pressing Enter in the word field
    // therefore closes the dialog without deleting.
    erase->setEnabled(false);
    erase->setAutoDefault(false);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setDefault(true);
    // Checked again on each change, so the button is disabled once more if the word is altered.
    // Spaces around it are ignored: " LÖSCHEN " passes, "löschen" does not.
    QObject::connect(word, &QLineEdit::textChanged, erase, [erase](const QString& typed) {
        erase->setEnabled(typed.trimmed() == QString::fromUtf8(kEraseWord));
    });
    // A button with the destructive role does not make the box emit accepted, so its click is
    // connected to accept directly. Cancel has the reject role and arrives through the box's
    // rejected signal.
    QObject::connect(erase, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(intro);
    layout->addWidget(list);
    layout->addWidget(note);
    layout->addWidget(ask);
    layout->addWidget(word);
    layout->addWidget(buttons);
    dialog.resize(640, 420);
    word->setFocus();
    // The word is compared once more here, so deletion depends on the text itself and not just on
    // the button's state.
    if (dialog.exec() != QDialog::Accepted || word->text().trimmed() != QString::fromUtf8(kEraseWord))
        return false;

    const EraseOutcome outcome = eraseEvent(DataFilePath);
    // A refusal leaves before forgetParticipants, so the participants stay in memory and the
    // program can carry on with the event.
    if (!outcome.Refused.empty()) {
        QMessageBox::warning(parent, title, qt(outcome.Refused) + QStringLiteral("\n\nNichts wurde gelöscht."));
        return false;
    }
    // Nothing of the event is written again: not at the end, not as an emergency copy.
    forgetParticipants();
    // An evaluation this program put on the clipboard goes; what others copied since stays.
    platform::backend().replaceOwnClipboardText({});
    QString said = QStringLiteral("Gelöscht:\n");
    for (const std::string& path : outcome.Deleted)
        said += qt(path) + QLatin1Char('\n');
    if (!outcome.Failed.empty()) {
        said += QStringLiteral("\nNicht gelöscht werden konnten:\n");
        for (const std::string& failed : outcome.Failed)
            said += qt(failed) + QLatin1Char('\n');
    }
    if (!outcome.Kept.empty()) {
        said += QStringLiteral("\nNicht gelöscht:\n");
        for (const EventFile& file : outcome.Kept)
            said += QStringLiteral("%1 (%2)\n").arg(qt(file.Path), qt(file.KeptBecause));
    }
    said += QLatin1Char('\n') + limits.trimmed() + QStringLiteral("\n\nDas Programm wird jetzt beendet.");
    // Files that could not be deleted turn the message into a warning, but the result is still
    // true: the participants are already forgotten, so the event cannot simply be continued.
    QMessageBox box(outcome.Failed.empty() ? QMessageBox::Information : QMessageBox::Warning, title, said,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("erasedMessage"));
    box.exec();
    return true;
}
