#include "app/shell/result_export.h"

#include "app/program/datafile_messages.h"
#include "app/program/evaluation.h"
#include "app/program/event_details.h"
#include "app/program/ranking.h"
#include "app/program/state.h"
#include "app/program/stored_participants.h"
#include "app/shell/event_dialogs.h"
#include "app/shell/match_cards.h"
#include "app/shell/print_module.h"
#include "platform/bundle_module.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPageRanges>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>
#include <sys/stat.h>

const char* const kTooFewParticipants =
    "Es müssen mindestens 2 Teilnehmer vorhanden sein, um eine Auswertung erstellen zu können.";

namespace {

// The save dialog's chosen filter is compared with these same strings, so the list offered and the
// comparison must share them.
const QString kCsvFilter = QStringLiteral("CSV-Tabelle (*.csv)");
const QString kPdfFilter = QStringLiteral("Empfehlungskarten als PDF (*.pdf)");

// The stored participants, or none after telling the operator why there is nothing to export.
std::shared_ptr<const std::vector<Participant>> participantsToExport(QWidget* parent, const QString& title)
{
    auto participants = storedParticipants();
    if (participants->size() >= 2)
        return participants;
    QMessageBox::information(parent, title, QString::fromUtf8(kTooFewParticipants));
    // Null means the operator has already been told, so callers return without a message of their
    // own.
    return nullptr;
}

// Exports of a few hundred participants take a moment: show that something is happening.
struct WaitCursor {
    // Qt keeps override cursors on a stack; the destructor takes off exactly the one pushed here,
    // even when the export throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The event that heads the cards and whether the organisers' overview comes too: asked before
// every print and PDF export, filled in with what was given last for this data file.
class CardOptionsDialog : public QDialog {
public:
    CardOptionsDialog(QWidget* parent, const QString& title, const QString& overviewText)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("cardOptionsDialog"));
        setWindowTitle(title);
        const CardEvent remembered = cardEvent(rememberedEvent(DataFilePath));
        m_name = new QLineEdit(remembered.Name, this);
        m_name->setObjectName(QStringLiteral("eventName"));
        m_name->setPlaceholderText(QStringLiteral("zum Beispiel: Sommerfest im Gemeindehaus"));
        m_name->setMaxLength(120);
        m_date = new QDateEdit(remembered.Date.isValid() ? remembered.Date : QDate::currentDate(), this);
        m_date->setObjectName(QStringLiteral("eventDate"));
        m_date->setCalendarPopup(true);
        // German month and day names in the calendar, whatever the desktop's language.
        m_date->setLocale(QLocale(QLocale::German, QLocale::Germany));
        m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        m_overview = new QCheckBox(overviewText, this);
        m_overview->setObjectName(QStringLiteral("overviewBox"));
        m_overview->setChecked(false);

        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("&Veranstaltung:"), m_name);
        form->addRow(QStringLiteral("&Datum:"), m_date);
        auto* note = new QLabel(QStringLiteral("Name und Datum stehen über jeder Karte und werden für diese "
                                               "Datendatei gemerkt."),
                                this);
        note->setWordWrap(true);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Weiter"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(note);
        layout->addWidget(m_overview);
        layout->addWidget(buttons);
    }

    CardEvent event() const { return { m_name->text().simplified(), m_date->date() }; }
    bool overview() const { return m_overview->isChecked(); }

    // Asks; on OK remembers the event for the data file (a failure only costs the memory).
    bool ask()
    {
        if (exec() != QDialog::Accepted)
            return false;
        rememberEvent(DataFilePath, eventDetails(event()));
        return true;
    }

private:
    QLineEdit* m_name { nullptr };
    QDateEdit* m_date { nullptr };
    QCheckBox* m_overview { nullptr };
};

bool askToReplace(QWidget* parent, const QString& title, const QString& path)
{
    return !QFileInfo::exists(path)
        || QMessageBox::question(parent, title,
                                 QStringLiteral("Die Datei „%1“ gibt es schon. Soll sie ersetzt werden?")
                                     .arg(QFileInfo(path).fileName()))
        == QMessageBox::Yes;
}

// A written export is noted as the event's; a failed one is told. Whether it was written.
bool exportWritten(QWidget* parent, const QString& title, const QString& path, int error)
{
    if (error == 0) {
        noteEventExport(path);
        return true;
    }
    QMessageBox::warning(parent, title,
                         QStringLiteral("Die Auswertung konnte nicht gespeichert werden.\n\nDatei: %1\nGrund: %2")
                             .arg(path, QString::fromStdString(saveErrorReason(error))));
    return false;
}

bool writeExport(QWidget* parent, const QString& title, const QString& path, const std::string& bytes)
{
    return exportWritten(parent, title, path, writePrivateFile(path.toStdString(), bytes));
}

// The print module, loaded at the first print; null after logging why not.
const KlPrintModule* printModule()
{
    static const KlPrintModule* const module = [] {
        std::string error;
        const KlPrintModule* found = platform::loadBundleModule<KlPrintModule>(
            KL_PRINT_MODULE, KlPrintModuleEntry, KlPrintModuleVersion, "print", error);
        if (!found)
            qWarning("print: No print module (%s).", error.c_str());
        return found;
    }();
    return module;
}

// A printer set up for the cards, through the module: A4, the whole sheet painted.
class CardPrinter {
public:
    CardPrinter(const KlPrintModule& module, const QString& docName)
        : m_module(module), m_printer(module.createPrinter(docName))
    {
    }
    ~CardPrinter() { m_module.destroyPrinter(m_printer); }
    CardPrinter(const CardPrinter&) = delete;
    CardPrinter& operator=(const CardPrinter&) = delete;

    QPagedPaintDevice& device() const { return *m_printer; }

    // The print dialog for a set of `pages` pages; false when cancelled.
    bool ask(QWidget* parent, const QString& title, int pages) const
    {
        // Printing into a file starts where the event's exports go.
        return m_module.ask(m_printer, parent, title, pages,
                            QDir(exportStartFolder()).filePath(QStringLiteral("Kennenlernen-Karten.pdf")));
    }

    KlPrinterSettings settings() const { return m_module.settings(m_printer); }

private:
    const KlPrintModule& m_module;
    QPagedPaintDevice* m_printer;
};

// The module, or null after telling the operator that nothing can be printed.
const KlPrintModule* printModuleFor(QWidget* parent, const QString& title)
{
    const KlPrintModule* module = printModule();
    if (!module)
        QMessageBox::warning(parent, title,
                             QStringLiteral("Drucken ist nicht möglich: die Druckunterstützung des Programms fehlt."));
    return module;
}

// Paints the set on a printer that the print dialog has set up: its page range, and its copies where
// the printer does not make them itself. False (after telling why) when nothing was printed.
bool printCardSet(QWidget* parent, const CardPrinter& printer, const CardSet& set, const QString& title)
{
    const KlPrinterSettings chosen = printer.settings();
    PageChoice choice;
    if (chosen.PageRange) {
        const QPageRanges ranges = chosen.Ranges;
        if (!ranges.isEmpty())
            choice.Wanted = [ranges](int page) { return ranges.contains(page); };
        else if (chosen.FromPage > 0) {
            const int from = chosen.FromPage;
            const int to = chosen.ToPage > 0 ? chosen.ToPage : std::numeric_limits<int>::max();
            choice.Wanted = [from, to](int page) { return page >= from && page <= to; };
        }
    }
    // A printer that makes the copies itself was told their number by the dialog.
    if (!chosen.MakesCopies) {
        choice.Copies = chosen.Copies;
        choice.Collate = chosen.Collate;
    }
    const int pages = matchCardPageCount(printer.device(), set);
    if (choice.Wanted) {
        bool any = false;
        for (int page = 1; page <= pages && !any; ++page)
            any = choice.Wanted(page);
        if (!any) {
            QMessageBox::information(parent, title,
                                     QStringLiteral("Im gewählten Bereich liegt keine Seite: der Druck hat %1 %2.")
                                         .arg(pages)
                                         .arg(pages == 1 ? QStringLiteral("Seite") : QStringLiteral("Seiten")));
            return false;
        }
    }
    bool printed = false;
    {
        const WaitCursor wait;
        printed = paintMatchCards(printer.device(), set, choice);
    }
    if (!printed) {
        QMessageBox::warning(parent, title,
                             QStringLiteral("Der Drucker „%1“ hat den Druck nicht angenommen.")
                                 .arg(chosen.OutputFileName.isEmpty() ? chosen.PrinterName : chosen.OutputFileName));
        return false;
    }
    // Printed into a file: it holds personal data like every export.
    if (!chosen.OutputFileName.isEmpty()) {
        ::chmod(chosen.OutputFileName.toLocal8Bit().constData(), 0600);
        noteEventExport(chosen.OutputFileName);
    }
    return true;
}

} // namespace

std::optional<ExportFormat> exportFormatNamed(const std::string& name)
{
    if (name == "text")
        return ExportFormat::Text;
    if (name == "csv")
        return ExportFormat::Csv;
    if (name == "pdf")
        return ExportFormat::Pdf;
    // Names match exactly, including case: "pdf" gives Pdf, while "PDF" gives no format.
    return std::nullopt;
}

namespace {

// withLinuxLineEnds for a text that comes in pieces: a CR LF split between two pieces is one line end.
class LinuxLineEnds {
public:
    std::string operator()(std::string_view piece)
    {
        std::string text(piece);
        if (m_afterCr && !text.empty() && text.front() == '\n')
            text.erase(0, 1);
        m_afterCr = !piece.empty() && piece.back() == '\r';
        return withLinuxLineEnds(std::move(text));
    }

private:
    bool m_afterCr { false };
};

} // namespace

int streamExport(const std::vector<Participant>& participants, ExportFormat format,
                 const std::function<int(std::string_view)>& put)
{
    int error = 0;
    auto pass = [&](std::string_view piece) {
        error = put(piece);
        return error == 0;
    };
    if (format == ExportFormat::Text) {
        LinuxLineEnds lineEnds;
        writeEvaluation(participants, [&](std::string_view piece) { return pass(lineEnds(piece)); });
    } else if (format == ExportFormat::Csv) {
        writeRankingCsv(participants, pass);
    }
    return error;
}

std::string exportBytes(const std::vector<Participant>& participants, ExportFormat format, const CardEvent& event)
{
    switch (format) {
    case ExportFormat::Text:
    case ExportFormat::Csv: {
        std::string bytes;
        streamExport(participants, format, [&bytes](std::string_view piece) {
            bytes += piece;
            return 0;
        });
        return bytes;
    }
    case ExportFormat::Pdf: {
        const MatchEvening evening(participants);
        return matchCardsPdf(CardSet::all(evening, event, false)).toStdString();
    }
    }
    return {};
}

std::string overviewPathFor(const std::string& cardsPath)
{
    std::string base = cardsPath;
    if (base.size() > 4 && QString::fromStdString(base.substr(base.size() - 4)).compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0)
        base.resize(base.size() - 4);
    return base + "-Übersicht.pdf";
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
    // Where this event's exports went last, else beside its data file.
    dialog.setDirectory(exportStartFolder());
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
        if (!askToReplace(parent, title, path))
            return;
    }
    const ExportFormat format = endsWith(".pdf") ? ExportFormat::Pdf : ExportFormat::Csv;

    CardEvent event;
    QString overviewPath;
    if (format == ExportFormat::Pdf) {
        const QString overviewFile = QString::fromStdString(overviewPathFor(path.toStdString()));
        CardOptionsDialog options(parent, QStringLiteral("Empfehlungskarten als PDF"),
                                  QStringLiteral("Übersicht für die Veranstalter als eigene Datei „%1“")
                                      .arg(QFileInfo(overviewFile).fileName()));
        if (!options.ask())
            return;
        event = options.event();
        if (options.overview()) {
            overviewPath = overviewFile;
            if (!askToReplace(parent, title, overviewPath))
                return;
        }
    }

    // Read after the dialogs: whoever was entered meanwhile is in it.
    const auto participants = participantsToExport(parent, title);
    if (!participants)
        return;
    const WaitCursor wait;
    if (format == ExportFormat::Csv) {
        // Written as it is ranked, one participant's rows at a time.
        const FileContent content = [&](const auto& put) { return streamExport(*participants, format, put); };
        exportWritten(parent, title, path, writeFile(path.toStdString(), content, WriteMode::Private).Error);
        return;
    }
    const MatchEvening evening(*participants);
    if (!writeExport(parent, title, path, matchCardsPdf(CardSet::all(evening, event, false)).toStdString()))
        return;
    if (!overviewPath.isEmpty())
        writeExport(parent, title, overviewPath, matchCardsPdf({ &evening, event, {}, true }).toStdString());
}

void printMatchCardsWithDialog(QWidget* parent)
{
    const QString title = QStringLiteral("Empfehlungskarten drucken");
    if (!participantsToExport(parent, title))
        return;
    CardOptionsDialog options(parent, title, QStringLiteral("Übersicht für die Veranstalter mitdrucken"));
    if (!options.ask())
        return;
    const KlPrintModule* module = printModuleFor(parent, title);
    if (!module)
        return;
    const CardPrinter printer(*module, QStringLiteral("Das Kennenlernen – Empfehlungskarten"));
    {
        const MatchEvening evening(*storedParticipants());
        if (!printer.ask(parent, title,
                         matchCardPageCount(printer.device(), CardSet::all(evening, options.event(), options.overview()))))
            return;
    }
    const auto participants = participantsToExport(parent, title);
    if (!participants)
        return;
    const MatchEvening evening(*participants);
    printCardSet(parent, printer, CardSet::all(evening, options.event(), options.overview()), title);
}

void printParticipantCardWithDialog(QWidget* parent, const std::string& name)
{
    const QString title = QStringLiteral("Karte drucken");
    if (!participantsToExport(parent, title))
        return;
    const KlPrintModule* module = printModuleFor(parent, title);
    if (!module)
        return;
    const CardPrinter printer(*module, QStringLiteral("Das Kennenlernen – Karte für ") + QString::fromStdString(name));
    if (!printer.ask(parent, title, 1))
        return;
    const auto participants = participantsToExport(parent, title);
    if (!participants)
        return;
    const MatchEvening evening(*participants);
    const std::optional<std::size_t> found = evening.find(name);
    if (!found) {
        QMessageBox::information(parent, title,
                                 QStringLiteral("„%1“ ist nicht mehr unter den Teilnehmern.").arg(QString::fromStdString(name)));
        return;
    }
    printCardSet(parent, printer, { &evening, cardEvent(rememberedEvent(DataFilePath)), { *found }, false }, title);
}
