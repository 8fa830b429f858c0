#include "platform/PrinterSetupDialog.h"

#include "platform/Form.h"
#include "platform/Printer.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

bool TPrinterSetupDialog::Execute(TForm* owner) {
    QPrinter& printer = Printer().device();
    QPrintDialog dialog(&printer, owner ? owner->Window() : nullptr);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    // Only the printer and its settings are chosen here; pages and copies do not apply.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Setting up prints nothing: the button that confirms the choice says so.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    }
    return dialog.exec() == QDialog::Accepted;
}
