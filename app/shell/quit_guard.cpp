#include "app/shell/quit_guard.h"

#include "app/program/datafile_access.h"
#include "app/program/datafile_place.h"
#include "app/program/entry_progress.h"
#include "app/program/state.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <optional>
#include <thread>

namespace {

const QString kAbandonTitle = QStringLiteral("Eingabe abbrechen");

// A question whose yes loses something: no is the default, and Esc answers it.
bool confirmed(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
               const QString& yes, const QString& no)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QPushButton* yesButton = box.addButton(yes, QMessageBox::DestructiveRole);
    QPushButton* noButton = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    return box.clickedButton() == yesButton;
}

// At the prompts nothing is asked; only a participant's answers, not stored yet, would be lost.
bool mayQuitDuringEntry(QWidget* parent)
{
    return entryInProgress() == 0
        || confirmed(parent, QMessageBox::Warning, QStringLiteral("Beenden"),
                     QStringLiteral("Ein Teilnehmer gibt gerade seine Daten ein.\n\n"
                                    "Trotzdem beenden? Seine Eingabe geht dann verloren."),
                     QStringLiteral("Trotzdem &beenden"), QStringLiteral("&Nicht beenden"));
}

// "Trotzdem beenden": the emergency copy is written now, so that the end promises nothing it could
// not keep. When it cannot be written, the operator hears so and may choose another folder.
bool emergencyCopyBeforeQuitting(QWidget* parent)
{
    std::string folder; // the user's data folder first
    for (;;) {
        if (!writeEmergencyCopy(folder).empty())
            return true;
        const std::string tried = folder.empty() ? userDataFolder() : folder;
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Das Kennenlernen"),
                        QStringLiteral("Die Notfallkopie konnte nicht geschrieben werden%1.\n\n"
                                       "Endet das Programm jetzt, gehen die nicht gespeicherten Teilnehmer "
                                       "verloren. Die Notfallkopie in einem anderen Ordner speichern?")
                            .arg(tried.empty() ? QString() : QStringLiteral(" (Ordner: %1)").arg(QString::fromStdString(tried))),
                        QMessageBox::NoButton, parent);
        QPushButton* elsewhere = box.addButton(QStringLiteral("Anderen Ordner wählen …"), QMessageBox::AcceptRole);
        QPushButton* lose = box.addButton(QStringLiteral("Ohne Kopie beenden"), QMessageBox::DestructiveRole);
        QPushButton* stay = box.addButton(QStringLiteral("Nicht beenden"), QMessageBox::RejectRole);
        box.setDefaultButton(elsewhere);
        box.setEscapeButton(stay);
        box.exec();
        if (box.clickedButton() == lose)
            return true;
        if (box.clickedButton() != elsewhere)
            return false;
        QFileDialog dialog(parent, QStringLiteral("Ordner für die Notfallkopie"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            continue;
        folder = dialog.selectedFiles().front().toStdString();
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
    }
}

} // namespace

SaveOutcome saveWhileTheWindowsPaint(QWidget* parent)
{
    // The save may wait up to 15 s for another station's lock: it runs beside the event loop, which
    // goes on painting, and after half a second a dialog says what is happening. The dialog is
    // application-modal, so nothing else can be chosen meanwhile.
    std::optional<SaveOutcome> outcome;
    QEventLoop loop;
    QProgressDialog progress(QStringLiteral("Die Teilnehmer werden gespeichert …\n"
                                            "Speichert gerade eine andere Station, wartet das Programm bis zu 15 Sekunden."),
                             QString(), 0, 0, parent);
    progress.setWindowTitle(QStringLiteral("Das Kennenlernen"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0x7fffffff); // shown by the timer below, not by progress values
    progress.reset();
    QTimer::singleShot(500, &progress, &QProgressDialog::show);
    std::thread worker([&] {
        outcome = saveDataFile();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return *outcome;
}

void abandonEntryWithDialog(QWidget* parent)
{
    // The entry the organiser is asked about: should it end and another begin while the dialog is
    // open, the new one is not abandoned.
    const std::uint64_t entry = entryInProgress();
    if (entry == 0) {
        QMessageBox::information(parent, kAbandonTitle, QStringLiteral("Gerade wird kein Teilnehmer eingegeben."));
        return;
    }
    if (!confirmed(parent, QMessageBox::Question, kAbandonTitle,
                   QStringLiteral("Die Eingabe des Teilnehmers abbrechen?\n\n"
                                  "Nichts davon wird gespeichert; war es die Änderung einer gespeicherten "
                                  "Eintragung, bleibt diese, wie sie war. Danach wartet das Programm auf den "
                                  "nächsten Teilnehmer."),
                   QStringLiteral("Eingabe &abbrechen"), QStringLiteral("&Weiter eingeben")))
        return;
    if (!abandonEntry(entry))
        QMessageBox::information(parent, kAbandonTitle,
                                 QStringLiteral("Die Eingabe war inzwischen beendet; abgebrochen wurde nichts."));
}

bool mayQuitFromMenu(QWidget* parent)
{
    if (!mayQuitDuringEntry(parent))
        return false;
    for (;;) {
        if (unsavedParticipants().empty())
            return true;
        const SaveOutcome outcome = saveWhileTheWindowsPaint(parent);
        if (outcome.Saved)
            return true;
        QString names;
        for (const std::string& name : unsavedParticipants())
            names += QStringLiteral("    ") + QString::fromStdString(name) + QLatin1Char('\n');
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Das Kennenlernen"),
                        QStringLiteral("Diese Teilnehmer sind noch nicht gespeichert:\n\n%1\nDatei: %2\nGrund: %3\n\n"
                                       "Trotzdem beenden? Sie werden dann in eine Notfallkopie im "
                                       "Datenordner des Benutzers geschrieben.")
                            .arg(names, QString::fromStdString(DataFilePath), QString::fromStdString(outcome.Reason)),
                        QMessageBox::NoButton, parent);
        QPushButton* retry = box.addButton(QStringLiteral("Erneut versuchen"), QMessageBox::AcceptRole);
        QPushButton* quit = box.addButton(QStringLiteral("Trotzdem beenden"), QMessageBox::DestructiveRole);
        QPushButton* stay = box.addButton(QStringLiteral("Nicht beenden"), QMessageBox::RejectRole);
        box.setDefaultButton(stay);
        box.setEscapeButton(stay);
        box.exec();
        if (box.clickedButton() == quit)
            return emergencyCopyBeforeQuitting(parent);
        if (box.clickedButton() != retry)
            return false;
    }
}

void saveOrKeepEmergencyCopy()
{
    if (!saveBeforeQuit())
        writeEmergencyCopy();
}
