/*
 * Asks the print scheduler whether it answers and whether a queue can take a job, through a client
 * library loaded at run time. Ask opens a connection, sends one request and folds the reply into a
 * QueueState; CheckScheduler and CheckQueue turn that state into exceptions. The table of function
 * pointers is resolved once and shared, and functions that fetch it test it for null first.
 */
#include "platform/CupsClient.h"

#include "platform/DynamicLibrary.h"

#include <cups/cups.h>

#include <optional>

namespace CupsClient {
namespace {

// The bound of about 5 s on Ask is the sum of these two, 2000 ms to connect and 3.0 s for the
// answer. Note the different units.
constexpr int kConnectTimeoutMs = 2000;
constexpr double kAnswerTimeoutSeconds = 3.0;

// The print system's client library, opened on the first print rather than linked: it pulls in
// the TLS, Kerberos and service-discovery libraries, which would slow the start of every run
// for a printout that most runs never make. Opened once, never closed.
#define KELVOR_CUPS_CALLS(X)                                                                     \
    X(cupsDoRequest)                                                                             \
    X(cupsEncryption)                                                                            \
    X(cupsLastError) X(cupsLastErrorString) X(cupsServer) X(cupsSetPasswordCB2) X(cupsSetServer) \
        X(httpAssembleURIf) X(httpClose) X(httpConnect2) X(httpSetTimeout) X(ippAddString)       \
            X(ippAddStrings) X(ippDelete) X(ippFindAttribute) X(ippGetBoolean) X(ippGetInteger)  \
                X(ippGetStatusCode) X(ippNewRequest) X(ippPort)

struct CupsLibrary {
// decltype does not evaluate its operand, so the header's exact signature is taken without linking
// to the function.
#define KELVOR_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    KELVOR_CUPS_CALLS(KELVOR_CUPS_POINTER)
#undef KELVOR_CUPS_POINTER
};

std::optional<CupsLibrary> openCupsLibrary() {
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a print. A null
    // handle needs no test, because resolveSymbol reports it as a missing name.
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    CupsLibrary calls;
    bool complete = true;
// After the first missing name the && skips the remaining lookups; a partly filled table is not
// handed out.
#define KELVOR_CUPS_RESOLVE(name) complete = complete && resolveSymbol(library, #name, calls.name);
    KELVOR_CUPS_CALLS(KELVOR_CUPS_RESOLVE)
#undef KELVOR_CUPS_RESOLVE
    if (!complete)
        return std::nullopt;
    return calls;
}

// Null when the library is missing: then there is no print system to ask.
const CupsLibrary* cupsLibrary() {
    // A failed opening is remembered too, so a library installed later is found only by a new run.
    static const std::optional<CupsLibrary> library = openCupsLibrary();
    return library ? &*library : nullptr;
}

// Tells the library to give up on a scheduler that does not answer in time.
int giveUp(http_t*, void*) {
    return 0;
}

// A null password makes the library abandon the authentication instead of asking for one.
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
    // The 2 is the length of wanted and must change with it; readAnswer looks up the same two
    // names.
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                       nullptr, wanted);
    return request;
}

void readAnswer(const CupsLibrary& cups, ipp_t* response, QueueState& state) {
    // Success codes lie at or below this constant and errors above it. An attribute missing from
    // the reply leaves its field false.
    state.exists = cups.ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (ipp_attribute_t* accepting =
            cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        state.accepting = cups.ippGetBoolean(accepting, 0) != 0;
    if (ipp_attribute_t* printerState =
            cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        state.stopped = cups.ippGetInteger(printerState, 0) == IPP_PSTATE_STOPPED;
}

}  // namespace

QueueState Ask(const QString& queue) {
    QueueState state;
    const CupsLibrary* library = cupsLibrary();
    if (!library)
        return state;
    const CupsLibrary& cups = *library;
    // "lab/draft" becomes "lab"; an empty queue stays empty and selects the default-printer
    // request.
    const QByteArray name = queue.section(u'/', 0, 0).toUtf8();
    http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                     cups.cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
    if (!http)
        return state;
    // The connection stands, so from here on silence means a scheduler that hangs, not one that is
    // absent.
    state.scheduler = Scheduler::NotResponding;
    cups.httpSetTimeout(http, kAnswerTimeoutSeconds, giveUp, nullptr);
    // cupsDoRequest frees the request itself; only the response is left to delete.
    ipp_t* response = cups.cupsDoRequest(http, queueRequest(cups, name), "/");
    if (response) {
        state.scheduler = Scheduler::Answered;
        readAnswer(cups, response, state);
        cups.ippDelete(response);
    } else if (cups.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        // Not found is still an answer. exists stays false, and CheckQueue then reports the
        // missing queue.
        state.scheduler = Scheduler::Answered;
    }
    cups.httpClose(http);
    return state;
}

namespace {

void requireAnswer(Scheduler scheduler) {
    switch (scheduler) {
        case Scheduler::NotRunning:
            throw EPrinter(QStringLiteral(
                "The print system is not running, so there is no printer to print on."));
        case Scheduler::NotResponding:
            throw NotResponding();
        case Scheduler::Answered:
            break;
    }
}

}  // namespace

void CheckScheduler() {
    requireAnswer(Ask(QString()).scheduler);
}

void CheckQueue(const QString& queue) {
    if (queue.isEmpty()) {
        // Asked first, so that a dead scheduler is not reported as a missing printer.
        CheckScheduler();
        throw NoPrinter();
    }
    const QueueState state = Ask(queue);
    // This must precede the tests below: without an answer the fields hold their defaults, and the
    // queue would be blamed.
    requireAnswer(state.scheduler);
    if (!state.exists)
        throw EPrinter(QStringLiteral("The printer \"%1\" does not exist.").arg(queue));
    if (!state.accepting)
        throw EPrinter(QStringLiteral("The printer \"%1\" is not accepting jobs.").arg(queue));
    if (state.stopped)
        throw EPrinter(QStringLiteral("The printer \"%1\" is stopped.").arg(queue));
}

void PrepareThread() {
    if (const CupsLibrary* cups = cupsLibrary()) {
        cups->cupsSetServer(nullptr);
        cups->cupsSetPasswordCB2(noPassword, nullptr);
    }
}

void ForgetServer() {
    if (const CupsLibrary* cups = cupsLibrary())
        cups->cupsSetServer(nullptr);
}

QString LastRequestFailure() {
    const CupsLibrary* cups = cupsLibrary();
    if (!cups || cups->cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return QString();
    const QString reason = QString::fromUtf8(cups->cupsLastErrorString());
    // An empty string means success to the caller, so a failure without a text needs words of its
    // own.
    return reason.isEmpty() ? QStringLiteral("no reason given") : reason;
}

EPrinter NotResponding() {
    return EPrinter(QStringLiteral(
        "The print system does not respond. Nothing can be printed until it runs again."));
}

EPrinter NoPrinter() {
    return EPrinter(QStringLiteral(
        "There is no printer to print on. Install a printer, or choose one in the print setup."));
}

}  // namespace CupsClient
