#include "platform/Printer.h"

#include "platform/Application.h"
#include "platform/CupsClient.h"
#include "platform/Exception.h"
#include "platform/PrintThread.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinterInfo>

namespace {

// Past this the window thread stops waiting for a job and reports the print system as not
// responding. The scheduler questions are bounded at about 5 s each; a job that gets past them
// and then hangs in Qt's own calls is held by this bound alone.
constexpr std::chrono::milliseconds kJobBound{8000};

// Qt's print engine keeps the job options of its print dialog under this key.
const auto kJobOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

struct Job {
    TPrinterChoice choice;
    QImage image;
    int imageDpi = 96;
    QString documentName;
};

void applyChoice(QPrinter& printer, const TPrinterChoice& choice) {
    if (!choice.outputFileName.isEmpty())
        printer.setOutputFileName(choice.outputFileName);
    else if (!choice.printerName.isEmpty())
        printer.setPrinterName(choice.printerName);
    if (choice.pageLayout.isValid())
        printer.setPageLayout(choice.pageLayout);
    if (choice.duplex)
        printer.setDuplex(*choice.duplex);
    if (choice.colorMode)
        printer.setColorMode(*choice.colorMode);
    if (choice.outputFileName.isEmpty() && !choice.jobOptions.isEmpty())
        printer.printEngine()->setProperty(kJobOptionsKey, choice.jobOptions);
}

// Qt's print support takes over the library's password question on the thread that first uses
// it, with a window; the print thread must never open one, so the support is loaded before the
// thread's questions are set up.
void prepareThread() {
    QPrinterInfo::printerInfo(QString());
    CupsClient::PrepareThread();
}

// The queue a job goes to: the chosen one, or the system's default one as it is now.
QString targetQueue(const TPrinterChoice& choice) {
    if (!choice.printerName.isEmpty())
        return choice.printerName;
    CupsClient::CheckScheduler();
    const QString queue = QPrinterInfo::defaultPrinterName();
    if (queue.isEmpty())
        throw CupsClient::NoPrinter();
    return queue;
}

void draw(QPrinter& printer, const Job& job, const QString& target) {
    QPainter painter;
    if (!painter.begin(&printer))
        throw EPrinter(QStringLiteral("The print job could not be started on \"%1\".").arg(target));
    // Without the lossless hint the image would be stored as a JPEG; the art is pixel art, so
    // it is enlarged without smoothing.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const qreal dpi = job.imageDpi > 0 ? job.imageDpi : 96;
    const QRectF placed(0, 0, job.image.width() * printer.logicalDpiX() / dpi,
                        job.image.height() * printer.logicalDpiY() / dpi);
    painter.drawImage(placed, job.image);
    if (!painter.end() || printer.printerState() == QPrinter::Error ||
        printer.printerState() == QPrinter::Aborted)
        throw EPrinter(QStringLiteral("The print job on \"%1\" failed.").arg(target));
}

// The whole job, on the print thread. Returns without printing when the window thread stopped
// waiting before the job reached the print system.
void print(const Job& job, const std::atomic_bool& abandoned) {
    prepareThread();
    const bool toFile = !job.choice.outputFileName.isEmpty();
    QString target = job.choice.outputFileName;
    if (!toFile) {
        target = targetQueue(job.choice);
        CupsClient::CheckQueue(target);
    }
    if (abandoned)
        return;

    QPrinter printer(QPrinter::HighResolution);
    TPrinterChoice choice = job.choice;
    if (!toFile)
        choice.printerName = target;
    applyChoice(printer, choice);
    // Qt keeps its printer when asked for one it cannot find: the job would go elsewhere.
    if (!toFile && printer.printerName() != target)
        throw EPrinter(QStringLiteral("The printer \"%1\" does not exist.").arg(target));
    printer.setFullPage(true);
    printer.setDocName(job.documentName);
    printer.setCopyCount(1);
    printer.setFromTo(0, 0);
    if (abandoned)
        return;

    draw(printer, job, target);
    // Qt does not look at whether the print system took the job.
    if (!toFile) {
        if (const QString failure = CupsClient::LastRequestFailure(); !failure.isEmpty())
            throw EPrinter(
                QStringLiteral("The print job on \"%1\" failed: %2").arg(target, failure));
    }
}

void showFailure(const QString& failure) {
    if (!failure.isEmpty())
        Guard([&] { throw EPrinter(failure); });
}

}  // namespace

QString TPrinter::documentName() {
    // The program names its jobs with the title it gives itself.
    if (Application && !Application->Title().isEmpty())
        return Application->Title();
    return QCoreApplication::applicationName();
}

void TPrinter::PrintImage(const QImage& image, int imageDpi, Done done) {
    auto job = std::make_shared<const Job>(Job{m_choice, image, imageDpi, documentName()});
    PrintThread::Run(
        [job](const std::atomic_bool& abandoned) {
            try {
                print(*job, abandoned);
                return QString();
            } catch (const EPrinter& error) {
                return error.Message();
            }
        },
        kJobBound, CupsClient::NotResponding().Message(), done ? std::move(done) : showFailure);
}

std::unique_ptr<QPrinter> TPrinter::CreateDevice() const {
    CupsClient::ForgetServer();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    applyChoice(*printer, m_choice);
    return printer;
}

void TPrinter::Choose(QPrinter& printer) {
    TPrinterChoice choice;
    choice.outputFileName = printer.outputFileName();
    if (choice.outputFileName.isEmpty()) {
        choice.printerName = printer.printerName();
        choice.jobOptions = printer.printEngine()->property(kJobOptionsKey).toStringList();
    }
    choice.pageLayout = printer.pageLayout();
    choice.duplex = printer.duplex();
    choice.colorMode = printer.colorMode();
    m_choice = choice;
}

TPrinter& Printer() {
    static TPrinter printer;
    return printer;
}
