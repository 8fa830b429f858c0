#include "platform/Printer.h"

#include "platform/Exception.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>
#include <QtEndian>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A stopped scheduler still accepts connections and then never answers, and the print system's
// own calls wait about a minute for it; these bounds keep the user's wait short.
constexpr int kConnectTimeoutMs = 2000;
constexpr int kAnswerTimeoutMs = 3000;

enum class Scheduler { Answered, NotRunning, NotResponding };

struct QueueState {
    Scheduler scheduler = Scheduler::NotRunning;
    bool exists = false;
    bool accepting = false;
    bool stopped = false;
};

// A socket that closes itself.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Waits for `events` on the socket until `deadline`; false on timeout or error.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int result = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

bool connectWithin(int fd, const sockaddr* address, socklen_t length, int timeoutMs) {
    if (::connect(fd, address, length) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    if (!waitFor(fd, POLLOUT, QDeadlineTimer(timeoutMs)))
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// Connects to the scheduler where the print system's clients find it: CUPS_SERVER, else the
// local socket, else port 631 of this machine. Returns -1 when nothing listens there.
int connectToScheduler() {
    QByteArray server = qgetenv("CUPS_SERVER");
    const QByteArray localSocket = "/run/cups/cups.sock";
    if (server.isEmpty())
        server = QFileInfo::exists(QString::fromLatin1(localSocket)) ? localSocket : "localhost";
    if (server.startsWith('/')) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(server.size()) >= sizeof address.sun_path)
            return -1;
        qstrncpy(address.sun_path, server.constData(), sizeof address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0 && !connectWithin(fd, reinterpret_cast<const sockaddr*>(&address),
                                      sizeof address, kConnectTimeoutMs)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    server = server.split('/').constFirst();  // "host:port/version=2.0"
    QByteArray port = "631";
    if (server.count(':') == 1) {
        port = server.split(':').constLast();
        server = server.split(':').constFirst();
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(server.constData(), port.constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* candidate = found; candidate && fd < 0; candidate = candidate->ai_next) {
        fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                      candidate->ai_protocol);
        if (fd >= 0 &&
            !connectWithin(fd, candidate->ai_addr, candidate->ai_addrlen, kConnectTimeoutMs)) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

void appendShort(QByteArray& data, quint16 value) {
    const quint16 bigEndian = qToBigEndian(value);
    data.append(reinterpret_cast<const char*>(&bigEndian), 2);
}

void appendAttribute(QByteArray& ipp, quint8 tag, const QByteArray& name, const QByteArray& value) {
    ipp.append(char(tag));
    appendShort(ipp, quint16(name.size()));
    ipp.append(name);
    appendShort(ipp, quint16(value.size()));
    ipp.append(value);
}

// An IPP request, Get-Printer-Attributes for `queue` or CUPS-Get-Default without one.
QByteArray ippRequest(const QString& queue) {
    QByteArray ipp;
    ipp.append("\x02\x00", 2);
    appendShort(ipp, queue.isEmpty() ? 0x4001 : 0x000B);
    ipp.append("\x00\x00\x00\x01", 4);
    ipp.append('\x01');  // operation attributes
    appendAttribute(ipp, 0x47, "attributes-charset", "utf-8");
    appendAttribute(ipp, 0x48, "attributes-natural-language", "en");
    if (!queue.isEmpty()) {
        // A queue may be chosen as "name/instance"; the scheduler knows only the name.
        const QByteArray name = QUrl::toPercentEncoding(queue.section(u'/', 0, 0));
        appendAttribute(ipp, 0x45, "printer-uri", "ipp://localhost/printers/" + name);
        appendAttribute(ipp, 0x44, "requested-attributes", "printer-is-accepting-jobs");
        appendAttribute(ipp, 0x44, QByteArray(), "printer-state");
    }
    ipp.append('\x03');  // end of attributes
    return ipp;
}

// Reads what the scheduler said about the queue; false unless it is a whole IPP answer.
bool readIppAnswer(const QByteArray& ipp, QueueState& state) {
    if (ipp.size() < 9)
        return false;
    state.exists = qFromBigEndian<quint16>(ipp.constData() + 2) < 0x0100;
    qsizetype at = 8;
    while (at < ipp.size()) {
        const quint8 tag = quint8(ipp[at++]);
        if (tag == 0x03)
            return true;
        if (tag < 0x10)
            continue;  // the next group begins
        if (at + 2 > ipp.size())
            return false;
        const quint16 nameLength = qFromBigEndian<quint16>(ipp.constData() + at);
        at += 2;
        if (at + nameLength + 2 > ipp.size())
            return false;
        const QByteArray name = ipp.mid(at, nameLength);
        at += nameLength;
        const quint16 valueLength = qFromBigEndian<quint16>(ipp.constData() + at);
        at += 2;
        if (at + valueLength > ipp.size())
            return false;
        const QByteArray value = ipp.mid(at, valueLength);
        at += valueLength;
        if (name == "printer-is-accepting-jobs" && tag == 0x22 && valueLength == 1)
            state.accepting = value[0] != 0;
        else if (name == "printer-state" && tag == 0x23 && valueLength == 4)
            state.stopped = qFromBigEndian<quint32>(value.constData()) == 5;
    }
    return false;
}

// The body of an HTTP answer once all of it has arrived, else a null array.
QByteArray completeBody(const QByteArray& answer) {
    const qsizetype headerEnd = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.") || headerEnd < 0)
        return {};
    qsizetype length = -1;
    for (const QByteArray& line : answer.left(headerEnd).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    const QByteArray body = answer.mid(headerEnd + 4);
    return length >= 0 && body.size() >= length ? body.left(length) : QByteArray();
}

// Asks the scheduler about `queue`, or only whether it answers when `queue` is empty. Speaks IPP
// itself because the print system's client library cannot be made to give up in time.
QueueState askScheduler(const QString& queue) {
    QueueState state;
    const Socket socket(connectToScheduler());
    if (socket.fd() < 0)
        return state;
    state.scheduler = Scheduler::NotResponding;
    const QByteArray body = ippRequest(queue);
    const QByteArray request =
        "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/ipp\r\n"
        "Connection: close\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    for (qsizetype sent = 0; sent < request.size();) {
        if (!waitFor(socket.fd(), POLLOUT, deadline))
            return state;
        const ssize_t written =
            ::send(socket.fd(), request.constData() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return state;
        sent += qMax<ssize_t>(written, 0);
    }
    QByteArray answer;
    QByteArray ipp;
    while (ipp.isNull()) {
        if (!waitFor(socket.fd(), POLLIN, deadline))
            return state;
        char buffer[4096];
        const ssize_t received = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
            return state;
        answer.append(buffer, qMax<ssize_t>(received, 0));
        ipp = completeBody(answer);
    }
    if (readIppAnswer(ipp, state))
        state.scheduler = Scheduler::Answered;
    return state;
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
    return QStringLiteral("KELVOR Console Simulator");
}

QPrinter& TPrinter::device() {
    // Qt asks the print system while it makes the printer and while a print dialog runs.
    if (askScheduler(QString()).scheduler == Scheduler::NotResponding)
        throw notResponding();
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
