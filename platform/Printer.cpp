#include "platform/Printer.h"

#include "platform/Application.h"
#include "platform/DynamicLibrary.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>
#include <QTimer>

#include <cups/cups.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

namespace {

// A stopped scheduler still accepts connections and then never answers, and the print system's
// calls would wait about a minute for it; these bounds keep the user's wait short.
constexpr int kConnectTimeoutMs = 2000;
constexpr double kAnswerTimeoutSeconds = 3.0;
// The question runs on a thread of its own; past this the answer is no longer awaited.
constexpr int kGiveUpMs = 8000;

enum class Scheduler { Answered, NotRunning, NotResponding };

struct QueueState {
    Scheduler scheduler = Scheduler::NotRunning;
    bool exists = false;
    bool accepting = false;
    bool stopped = false;
};

// The print system's client library, opened on the first print rather than linked: it pulls in
// the TLS, Kerberos and service-discovery libraries, which would slow the start of every run
// for a printout that most runs never make. Opened once, never closed.
#define KELVOR_CUPS_CALLS(X)                                                                    \
    X(cupsDoRequest)                                                                            \
    X(cupsEncryption) X(cupsLastError) X(cupsServer) X(cupsSetPasswordCB2) X(cupsSetServer)     \
        X(httpAssembleURIf) X(httpClose) X(httpConnect2) X(httpSetTimeout) X(ippAddString)      \
            X(ippAddStrings) X(ippDelete) X(ippFindAttribute) X(ippGetBoolean) X(ippGetInteger) \
                X(ippGetStatusCode) X(ippNewRequest) X(ippPort)

struct CupsLibrary {
#define KELVOR_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    KELVOR_CUPS_CALLS(KELVOR_CUPS_POINTER)
#undef KELVOR_CUPS_POINTER
};

std::optional<CupsLibrary> openCupsLibrary() {
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    CupsLibrary calls;
    bool complete = true;
#define KELVOR_CUPS_RESOLVE(name) complete = complete && resolveSymbol(library, #name, calls.name);
    KELVOR_CUPS_CALLS(KELVOR_CUPS_RESOLVE)
#undef KELVOR_CUPS_RESOLVE
    if (!complete)
        return std::nullopt;
    return calls;
}

// Null when the library is missing: then there is no print system to ask.
const CupsLibrary* cupsLibrary() {
    static const std::optional<CupsLibrary> library = openCupsLibrary();
    return library ? &*library : nullptr;
}

// Tells the library to give up on a scheduler that does not answer in time.
int giveUp(http_t*, void*) {
    return 0;
}

// A question that needs a password is refused: the library would otherwise ask on the terminal.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// Get-Printer-Attributes for `queue`, or CUPS-Get-Default when it is empty.
ipp_t* queueRequest(const CupsLibrary& cups, const QByteArray& queue) {
    if (queue.isEmpty())
        return cups.ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                          cups.ippPort(), "/printers/%s", queue.constData());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                       nullptr, wanted);
    return request;
}

void readAnswer(const CupsLibrary& cups, ipp_t* response, QueueState& state) {
    state.exists = cups.ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (ipp_attribute_t* accepting =
            cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        state.accepting = cups.ippGetBoolean(accepting, 0) != 0;
    if (ipp_attribute_t* printerState =
            cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        state.stopped = cups.ippGetInteger(printerState, 0) == IPP_PSTATE_STOPPED;
}

// Asks the scheduler the desktop's client settings name (CUPS_SERVER, client.conf). Runs on a
// thread of its own: the library keeps its choice of server per thread, so a fresh thread sees
// the settings as they are now, and the windows go on painting while it waits.
QueueState queryScheduler(const QByteArray& queue) {
    QueueState state;
    const CupsLibrary* library = cupsLibrary();
    if (!library)
        return state;
    const CupsLibrary& cups = *library;
    cups.cupsSetPasswordCB2(noPassword, nullptr);
    http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                     cups.cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
    if (!http)
        return state;
    state.scheduler = Scheduler::NotResponding;
    cups.httpSetTimeout(http, kAnswerTimeoutSeconds, giveUp, nullptr);
    ipp_t* response = cups.cupsDoRequest(http, queueRequest(cups, queue), "/");
    if (response) {
        state.scheduler = Scheduler::Answered;
        readAnswer(cups, response, state);
        cups.ippDelete(response);
    } else if (cups.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        state.scheduler = Scheduler::Answered;
    }
    cups.httpClose(http);
    return state;
}

// Asks about `queue` (a queue may be chosen as "name/instance"; the scheduler knows only the
// name), or only whether the scheduler answers when `queue` is empty. Waits with the windows
// painting but without taking the user's input, which could start another print meanwhile.
QueueState askScheduler(const QString& queue) {
    const QByteArray name = queue.section(u'/', 0, 0).toUtf8();
    auto promise = std::make_shared<std::promise<QueueState>>();
    std::future<QueueState> answer = promise->get_future();
    QThread* worker =
        QThread::create([promise, name] { promise->set_value(queryScheduler(name)); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // Left to end on its own, within the library's timeouts.
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        if (worker->isFinished())
            delete worker;
        QueueState silent;
        silent.scheduler = Scheduler::NotResponding;
        return silent;
    }
    worker->wait();
    delete worker;
    return answer.get();
}

EPrinter notResponding() {
    return EPrinter(QStringLiteral(
        "The print system does not respond. Nothing can be printed until it runs again."));
}

EPrinter noPrinter() {
    return EPrinter(QStringLiteral(
        "There is no printer to print on. Install a printer, or choose one in the print setup."));
}

// Throws what keeps a job from reaching the named queue; a job sent to a queue that rejects
// jobs or is stopped would be reported as printed while nothing comes out.
void checkQueue(const QString& queue) {
    const QueueState state = askScheduler(queue);
    switch (state.scheduler) {
        case Scheduler::NotRunning:
            throw EPrinter(QStringLiteral(
                "The print system is not running, so there is no printer to print on."));
        case Scheduler::NotResponding:
            throw notResponding();
        case Scheduler::Answered:
            break;
    }
    if (queue.isEmpty())
        throw noPrinter();
    if (!state.exists)
        throw EPrinter(QStringLiteral("The printer \"%1\" does not exist.").arg(queue));
    if (!state.accepting)
        throw EPrinter(QStringLiteral("The printer \"%1\" is not accepting jobs.").arg(queue));
    if (state.stopped)
        throw EPrinter(QStringLiteral("The printer \"%1\" is stopped.").arg(queue));
}

}  // namespace

TPrinter::TPrinter() = default;
TPrinter::~TPrinter() = default;

QString TPrinter::documentName() {
    // The program names its jobs with the title it gives itself.
    if (Application && !Application->Title().isEmpty())
        return Application->Title();
    return QCoreApplication::applicationName();
}

QPrinter& TPrinter::device() {
    // Qt asks the print system while it makes the printer and while a print dialog runs.
    if (askScheduler(QString()).scheduler == Scheduler::NotResponding)
        throw notResponding();
    // Qt asks on this thread, where the library keeps the server it found first; make it look
    // again, so that Qt asks the scheduler that was just checked.
    if (const CupsLibrary* cups = cupsLibrary())
        cups->cupsSetServer(nullptr);
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Until a printer is chosen, the system's default one is used, also one installed later.
    if (m_printer->printerName().isEmpty() && m_printer->outputFileName().isEmpty()) {
        const QPrinterInfo system = QPrinterInfo::defaultPrinter();
        if (!system.isNull())
            m_printer->setPrinterName(system.printerName());
    }
    return *m_printer;
}

void TPrinter::PrintImage(const QImage& image, int imageDpi) {
    QPrinter& printer = device();
    // A printer with neither a queue nor a file prints to nothing at all.
    const bool toFile = !printer.outputFileName().isEmpty();
    if (!toFile)
        checkQueue(printer.printerName());

    printer.setFullPage(true);
    printer.setDocName(documentName());
    printer.setCopyCount(1);
    printer.setFromTo(0, 0);

    const QString target = toFile ? printer.outputFileName() : printer.printerName();
    QPainter painter;
    if (!painter.begin(&printer))
        throw EPrinter(QStringLiteral("The print job could not be started on \"%1\".").arg(target));
    // Without the lossless hint the image would be stored as a JPEG; the art is pixel art, so
    // it is enlarged without smoothing.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const qreal dpi = imageDpi > 0 ? imageDpi : 96;
    const QRectF placed(0, 0, image.width() * printer.logicalDpiX() / dpi,
                        image.height() * printer.logicalDpiY() / dpi);
    painter.drawImage(placed, image);
    if (!painter.end() || printer.printerState() == QPrinter::Error ||
        printer.printerState() == QPrinter::Aborted)
        throw EPrinter(QStringLiteral("The print job on \"%1\" failed.").arg(target));
}

TPrinter& Printer() {
    static TPrinter printer;
    return printer;
}
