/*
 * Shows the Qt print dialog for a page span, or hands the printer and span to an installed
 * answerer instead; the answerer sits in a function-local static that setAnswerer swaps.
 */
#include "platform/dialogs/printdialogs.h"

#include <QPrintDialog>

namespace printdialogs {

namespace {
Answerer& answerer() {
    static Answerer a;
    return a;
}
}  // namespace

Answer choose(QPrinter& printer, int minPage, int maxPage, QWidget* parent) {
    if (answerer()) return answerer()(printer, minPage, maxPage);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    dialog.setMinMax(minPage, maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    Answer a;
    if (dialog.exec() != QDialog::Accepted) return a;
    a.accepted = true;
    // from and to stay 0 unless the user chose a page range, so 0 means all pages; the printer
    // object keeps the other chosen settings.
    if (printer.printRange() == QPrinter::PageRange) {
        a.from = printer.fromPage();
        a.to = printer.toPage();
    }
    return a;
}

Answerer setAnswerer(Answerer a) {
    Answerer old = answerer();
    answerer() = std::move(a);
    return old;
}

}  // namespace printdialogs
