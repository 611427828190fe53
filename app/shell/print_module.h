// The entry point of the print module, kennenlernen-print.so beside the executable: the one part of the
// program that links Qt Print Support (the printer and its dialog), loaded at the first print instead
// of by the dynamic linker at every start. Loader and module share Qt's own types only (they use the
// same Qt libraries); a module from another build shows itself by its version.
#pragma once

#include <QPageRanges>
#include <QString>

class QPagedPaintDevice;
class QWidget;

// What the print dialog left on the printer that the painting follows.
struct KlPrinterSettings {
    bool PageRange { false }; // a range of pages was chosen
    QPageRanges Ranges;       // that range, or empty where the printer gives only from and to
    int FromPage { 0 };
    int ToPage { 0 };
    bool MakesCopies { false }; // the printer makes the copies itself
    int Copies { 1 };
    bool Collate { true };
    QString OutputFileName; // empty unless printed into a file
    QString PrinterName;
};

struct KlPrintModule {
    int version;
    // A printer for the match cards: high resolution, A4, the whole sheet painted, under docName.
    QPagedPaintDevice* (*createPrinter)(const QString& docName);
    void (*destroyPrinter)(QPagedPaintDevice* printer);
    // The print dialog for `pages` pages, printing into a file starting at fileName; false when
    // cancelled. UI thread.
    bool (*ask)(QPagedPaintDevice* printer, QWidget* parent, const QString& title, int pages,
                const QString& fileName);
    KlPrinterSettings (*settings)(const QPagedPaintDevice* printer);
};

extern "C" const KlPrintModule* kl_print_module();

inline constexpr int KlPrintModuleVersion = 1;
inline constexpr char KlPrintModuleEntry[] = "kl_print_module";
