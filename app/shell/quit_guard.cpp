#include "app/shell/quit_guard.h"

#include "app/program/datafile_access.h"
#include "app/program/state.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

bool mayQuitFromMenu(QWidget* parent)
{
    for (;;) {
        if (unsavedParticipants().empty())
            return true;
        const SaveOutcome outcome = saveDataFile();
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
            return true;
        if (box.clickedButton() != retry)
            return false;
    }
}

void saveOrKeepEmergencyCopy()
{
    if (!saveBeforeQuit())
        writeEmergencyCopy();
}
