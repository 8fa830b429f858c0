#include "platform/PrinterSetupDialog.h"

#include "platform/Printer.h"

#include <QPrintDialog>
#include <QPrinter>

bool TPrinterSetupDialog::Execute(QWidget* parent) {
    QPrinter& printer = Printer().device();
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    // Only the printer and its settings are chosen here; pages and copies do not apply.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}
