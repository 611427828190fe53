/*
 * Supplies the printer and its dialog behind a table of plain function pointers, so the caller
 * handles only a QPagedPaintDevice. The caller creates a printer, lets ask() set it up, reads the
 * choices with settings() and finally hands it to destroyPrinter(). Each function casts the device
 * back to QPrinter, so it must come from createPrinter().
 */
#include "app/shell/print_module.h"

#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace {

QPagedPaintDevice* createPrinter(const QString& docName)
{
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    // Puts the origin at the sheet's corner instead of the printable area's.
    printer->setFullPage(true);
    printer->setDocName(docName);
    return printer;
}

void destroyPrinter(QPagedPaintDevice* printer)
{
    delete static_cast<QPrinter*>(printer);
}

bool ask(QPagedPaintDevice* device, QWidget* parent, const QString& title, int pages, const QString& fileName)
{
    QPrintDialog dialog(static_cast<QPrinter*>(device), parent);
    dialog.setObjectName(QStringLiteral("printDialog"));
    dialog.setWindowTitle(title);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    // With 0 pages the range is still 1 to 1, never a maximum below the minimum.
    dialog.setMinMax(1, std::max(1, pages));
    // The file field's start; the printer chosen stays Qt's.
    if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
        field->setText(fileName);
    return dialog.exec() == QDialog::Accepted;
}

KlPrinterSettings settings(const QPagedPaintDevice* device)
{
    const auto& printer = *static_cast<const QPrinter*>(device);
    KlPrinterSettings chosen;
    chosen.PageRange = printer.printRange() == QPrinter::PageRange;
    chosen.Ranges = printer.pageRanges();
    chosen.FromPage = printer.fromPage();
    chosen.ToPage = printer.toPage();
    chosen.MakesCopies = printer.supportsMultipleCopies();
    chosen.Copies = printer.copyCount();
    chosen.Collate = printer.collateCopies();
    chosen.OutputFileName = printer.outputFileName();
    chosen.PrinterName = printer.printerName();
    return chosen;
}

// Filled by position, so the order must follow KlPrintModule's fields.
constexpr KlPrintModule kModule { KlPrintModuleVersion, createPrinter, destroyPrinter, ask, settings };

} // namespace

// C linkage keeps the name unmangled, so it can be looked up as KlPrintModuleEntry.
extern "C" __attribute__((visibility("default"))) const KlPrintModule* kl_print_module()
{
    return &kModule;
}
