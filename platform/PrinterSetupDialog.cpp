#include "platform/PrinterSetupDialog.h"

#include "platform/CupsClient.h"
#include "platform/Form.h"
#include "platform/PrintThread.h"
#include "platform/Printer.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <optional>

namespace {

constexpr std::chrono::milliseconds kCheckBound{8000};

// Qt's dialog asks the print system on the window thread, where nothing bounds the wait, so it
// opens only once the scheduler has answered the print thread, or is found not to run at all.
// Meanwhile the windows paint but take no input, which could start another dialog.
void checkPrintSystem() {
    const QString late = CupsClient::NotResponding().Message();
    std::optional<QString> outcome;
    QEventLoop loop;
    PrintThread::Run(
        [late](const std::atomic_bool&) {
            CupsClient::PrepareThread();
            const bool silent =
                CupsClient::Ask(QString()).scheduler == CupsClient::Scheduler::NotResponding;
            return silent ? late : QString();
        },
        kCheckBound, late,
        [&](const QString& failure) {
            outcome = failure;
            loop.quit();
        });
    if (!outcome)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!outcome->isEmpty())
        throw EPrinter(*outcome);
}

}  // namespace

bool TPrinterSetupDialog::Execute(TForm* owner) {
    checkPrintSystem();
    const std::unique_ptr<QPrinter> printer = Printer().CreateDevice();
    QPrintDialog dialog(printer.get(), owner ? owner->Window() : nullptr);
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
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Printer().Choose(*printer);
    return true;
}
