#include "app/shell/result_export.h"

#include "app/program/datafile_messages.h"
#include "app/program/evaluation.h"
#include "app/program/ranking.h"
#include "app/program/stored_participants.h"
#include "app/shell/match_cards.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/strings.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

#include <sys/stat.h>

const char* const kTooFewParticipants =
    "Es müssen mindestens 2 Teilnehmer vorhanden sein, um eine Auswertung erstellen zu können.";

namespace {

const QString kCsvFilter = QStringLiteral("CSV-Tabelle (*.csv)");
const QString kPdfFilter = QStringLiteral("Empfehlungskarten als PDF (*.pdf)");

// The stored participants, or none after telling the operator why there is nothing to export.
std::shared_ptr<const std::vector<Participant>> participantsToExport(QWidget* parent, const QString& title)
{
    auto participants = storedParticipants();
    if (participants->size() >= 2)
        return participants;
    QMessageBox::information(parent, title, QString::fromUtf8(kTooFewParticipants));
    return nullptr;
}

// Exports of a few hundred participants take a moment: show that something is happening.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

std::optional<ExportFormat> exportFormatNamed(const std::string& name)
{
    if (name == "text")
        return ExportFormat::Text;
    if (name == "csv")
        return ExportFormat::Csv;
    if (name == "pdf")
        return ExportFormat::Pdf;
    return std::nullopt;
}

std::string exportBytes(const std::vector<Participant>& participants, ExportFormat format)
{
    switch (format) {
    case ExportFormat::Text:
        return withLinuxLineEnds(evaluationText(participants));
    case ExportFormat::Csv:
        return rankingCsv(rankParticipants(participants));
    case ExportFormat::Pdf:
        return matchCardsPdf(rankParticipants(participants)).toStdString();
    }
    return {};
}

void exportEvaluationWithDialog(QWidget* parent)
{
    const QString title = QStringLiteral("Auswertung exportieren");
    if (!participantsToExport(parent, title))
        return;

    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("exportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({ kCsvFilter, kPdfFilter });
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog.setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    dialog.selectFile(QStringLiteral("Kennenlernen-Auswertung.csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().constFirst();
    const bool pdfChosen = dialog.selectedNameFilter() == kPdfFilter;
    auto endsWith = [&path](const char* ending) { return path.endsWith(QLatin1String(ending), Qt::CaseInsensitive); };
    if (!endsWith(".pdf") && !endsWith(".csv")) {
        // The type's ending is added here, not by the dialog, which would not know a type chosen
        // after the name; so a file of the full name is asked about here too.
        path += pdfChosen ? QStringLiteral(".pdf") : QStringLiteral(".csv");
        if (QFileInfo::exists(path)
            && QMessageBox::question(parent, title,
                                     QStringLiteral("Die Datei „%1“ gibt es schon. Soll sie ersetzt werden?")
                                         .arg(QFileInfo(path).fileName()))
                != QMessageBox::Yes)
            return;
    }
    const ExportFormat format = endsWith(".pdf") ? ExportFormat::Pdf : ExportFormat::Csv;

    // Read after the dialog: whoever was entered meanwhile is in it.
    const auto participants = participantsToExport(parent, title);
    if (!participants)
        return;
    int error = 0;
    {
        const WaitCursor wait;
        error = writePrivateFile(path.toStdString(), exportBytes(*participants, format));
    }
    if (error != 0)
        QMessageBox::warning(parent, title,
                             QStringLiteral("Die Auswertung konnte nicht gespeichert werden.\n\nDatei: %1\nGrund: %2")
                                 .arg(path, QString::fromStdString(saveErrorReason(error))));
}

void printMatchCardsWithDialog(QWidget* parent)
{
    const QString title = QStringLiteral("Empfehlungskarten drucken");
    if (!participantsToExport(parent, title))
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Das Kennenlernen – Empfehlungskarten"));
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printDialog"));
    dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto participants = participantsToExport(parent, title);
    if (!participants)
        return;
    bool printed = false;
    {
        const WaitCursor wait;
        printed = paintMatchCards(printer, rankParticipants(*participants));
    }
    if (!printed) {
        QMessageBox::warning(parent, title,
                             QStringLiteral("Der Drucker „%1“ hat den Druck nicht angenommen.")
                                 .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                                         : printer.outputFileName()));
        return;
    }
    // Printed into a file: it holds personal data like every export.
    if (!printer.outputFileName().isEmpty())
        ::chmod(printer.outputFileName().toLocal8Bit().constData(), 0600);
}
