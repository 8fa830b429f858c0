/*
 * Serves a small page and its WebSocket to clients that offer the token, with limits on request
 * size, time and open connections. GuardedTcpServer accepts a connection and ties a
 * ConnectionGuard to it before Qt's HTTP server reads from it. A parsed request goes to
 * handleRequest, which answers pages itself and lets sockets through to be upgraded; when it
 * returns false, Qt calls missingHandler, which runs judge again to choose the refusal. The
 * handlers must report back through RequestDone and BecameSocket, or the guard's clock keeps
 * running and aborts the connection. Upgraded sockets come out in takeSockets and go to OnSocket.
 */
#include "web/WebServer.h"

#include "web/WebAccess.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

using Status = QHttpServerResponder::StatusCode;

// A connection's account: what it has sent towards its request, and its time.
class ConnectionGuard : public QObject {
public:
    static constexpr const char* Name = "kelvor-connection-guard";
    // The socket is the parent, so the guard and its clock die with it and the raw pointer in the
    // lambda stays valid. The clock starts at once, which also covers a client that connects and
    // sends nothing.
    ConnectionGuard(QTcpSocket* socket, const WebLimits& limits)
        : QObject(socket), m_limit(limits.requestBytes) {
        setObjectName(QLatin1String(Name));
        m_clock.setSingleShot(true);
        m_clock.setInterval(limits.requestMs);
        connect(&m_clock, &QTimer::timeout, socket, &QAbstractSocket::abort);
        m_clock.start();
        // Ahead of the server's own reader, which connects later: the bytes are still there.
        connect(socket, &QIODevice::readyRead, this, [this, socket] {
            // Adds up what is waiting at each signal, so the sum relies on the server's reader
            // emptying the buffer in between. With a limit of 16384, chunks of 10000 and 7000
            // bytes make 17000 and trip it on the second; exactly 16384 still passes.
            m_received += socket->bytesAvailable();
            if (m_received > m_limit && !m_overflowed) {
                m_overflowed = true;
                // Not from inside the signal that the server's reader is still to hear.
                QMetaObject::invokeMethod(socket, &QAbstractSocket::abort, Qt::QueuedConnection);
            }
        });
    }

    // Makes the limits count per request, not per connection. A kept-alive connection that then
    // stays idle is aborted when the restarted clock runs out.
    void requestDone() {
        m_received = 0;
        m_clock.start();
    }
    // A WebSocket may live long and carry many messages, so neither the request clock nor the byte
    // count may end it. Message sizes are bounded in takeSockets instead.
    void becameSocket() {
        m_clock.stop();
        m_limit = std::numeric_limits<qint64>::max();
    }
    bool overflowed() const { return m_overflowed; }

private:
    QTimer m_clock;
    qint64 m_received = 0;
    qint64 m_limit;
    bool m_overflowed = false;
};

// Null for a null socket or one without a guard; callers check for it.
ConnectionGuard* guardOf(const QTcpSocket* socket) {
    // The guard has no meta-object of its own: it is found by its name.
    QObject* child = socket ? socket->findChild<QObject*>(QLatin1String(ConnectionGuard::Name),
                                                          Qt::FindDirectChildrenOnly)
                            : nullptr;
    return dynamic_cast<ConnectionGuard*>(child);
}

struct PageFile {
    const char* path;
    const char* resource;
    const char* type;
};
constexpr PageFile PageFiles[] = {
    {"/", ":/web/index.html", "text/html; charset=utf-8"},
    {"/app.js", ":/web/app.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/web/style.css", "text/css; charset=utf-8"},
};
constexpr const char* SocketPath = "/socket";

// The path must match exactly: "/index.html" finds nothing, though "/" serves that resource.
const PageFile* pageFile(const QString& path) {
    for (const PageFile& file : PageFiles) {
        if (path == QLatin1String(file.path))
            return &file;
    }
    return nullptr;
}

// The first match wins, and a missing header reads the same as an empty one.
QByteArray header(const QHttpServerRequest& request, const char* name) {
    for (const auto& [key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool asksForSocket(const QHttpServerRequest& request) {
    return header(request, "upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

void respond(QHttpServerResponder&& responder, Status status, const QByteArray& type,
             const QByteArray& body, const QList<std::pair<QByteArray, QByteArray>>& extra = {}) {
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    // The page loads nothing from elsewhere and talks only to its own server.
    responder.writeHeader("Content-Security-Policy",
                          "default-src 'none'; script-src 'self'; style-src 'self'; "
                          "img-src 'self' blob: data:; connect-src 'self'; frame-ancestors 'none'; "
                          "base-uri 'none'; form-action 'none'");
    for (const auto& [key, value] : extra)
        responder.writeHeader(key, value);
    responder.writeBody(body);
}

}  // namespace

GuardedTcpServer::GuardedTcpServer(const WebLimits& limits, QObject* parent)
    : QTcpServer(parent), m_limits(limits) {}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    // Closed or deleted sockets leave the list first, so they take no place in the count. With a
    // limit of 48, the next connection is refused while 48 are still open.
    m_open.removeIf([](const QPointer<QTcpSocket>& socket) {
        return !socket || socket->state() == QAbstractSocket::UnconnectedState;
    });
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (m_open.size() >= m_limits.connections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Must come before addPendingConnection: Qt calls slots in the order they were connected, and
    // the guard has to count the bytes before the server's reader takes them.
    new ConnectionGuard(socket, m_limits);
    m_open.append(socket);
    addPendingConnection(socket);
}

void GuardedTcpServer::RequestDone(QTcpSocket* socket) {
    if (ConnectionGuard* guard = guardOf(socket))
        guard->requestDone();
}

void GuardedTcpServer::BecameSocket(QTcpSocket* socket) {
    if (ConnectionGuard* guard = guardOf(socket))
        guard->becameSocket();
}

bool GuardedTcpServer::Overflowed(const QTcpSocket* socket) {
    const ConnectionGuard* guard = guardOf(socket);
    return guard && guard->overflowed();
}

WebServer::WebServer(const QByteArray& token, const WebLimits& limits, QObject* parent)
    : QAbstractHttpServer(parent), m_token(token), m_limits(limits) {
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] { takeSockets(); });
}

WebServer::~WebServer() = default;

bool WebServer::Listen(const QHostAddress& address, quint16 port, QString* problem) {
    auto listener = std::make_unique<GuardedTcpServer>(m_limits);
    if (!listener->listen(address, port)) {
        *problem = QStringLiteral("--web: cannot listen on %1 port %2: %3")
                       .arg(address.toString())
                       .arg(port)
                       .arg(listener->errorString());
        return false;
    }
    // Taken before release() empties the pointer. Later addresses leave it alone, so with port 0
    // Port() gives the number the system chose for the first.
    if (!m_listener)
        m_listener = listener.get();
    bind(listener.release());
    return true;
}

quint16 WebServer::Port() const {
    return m_listener ? m_listener->serverPort() : 0;
}

// The first failed check decides the answer. GET /socket without an upgrade header is NotFound, as
// is an upgrade on "/app.js"; POST on "/" is NotAllowed whether or not a token came with it.
WebServer::Verdict WebServer::judge(const QHttpServerRequest& request, QTcpSocket* socket) const {
    if (GuardedTcpServer::Overflowed(socket))
        return Verdict::TooLarge;
    const bool wantsSocket = asksForSocket(request);
    const QString path = request.url().path();
    if (wantsSocket ? path != QLatin1String(SocketPath) : !pageFile(path))
        return Verdict::NotFound;
    if (request.method() != QHttpServerRequest::Method::Get)
        return Verdict::NotAllowed;
    const QByteArray offered = WebAccess::OfferedToken(request.url(), header(request, "cookie"));
    if (!WebAccess::TokenMatches(offered, m_token))
        return Verdict::Forbidden;
    if (!wantsSocket)
        return Verdict::Page;
    // Browsers let a page from one site open a WebSocket to another, so the token alone does not
    // show which page is asking.
    if (!WebAccess::SameOrigin(header(request, "origin"), header(request, "host")))
        return Verdict::Forbidden;
    return Verdict::Socket;
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const Verdict verdict = judge(request, socket);
    if (verdict == Verdict::Socket) {
        // The server upgrades the connection once this returns true.
        GuardedTcpServer::BecameSocket(socket);
        return true;
    }
    if (verdict != Verdict::Page || asksForSocket(request))
        return false;
    GuardedTcpServer::RequestDone(socket);
    // Never null here: judge gives Page only for a path in the table.
    const PageFile* file = pageFile(request.url().path());
    QFile resource(QString::fromLatin1(file->resource));
    if (!resource.open(QIODevice::ReadOnly)) {
        respond(makeResponder(request, socket), Status::InternalServerError, "text/plain",
                "missing\n");
        return true;
    }
    QList<std::pair<QByteArray, QByteArray>> extra;
    // A browser that came with the token keeps it until it closes: no expiry date.
    if (file->path == std::string_view("/")) {
        // Only a client that has just offered the right token gets this far, so the cookie tells
        // it nothing new. The page's scripts, styles and socket can then be fetched without the
        // token in their addresses.
        extra.append({"Set-Cookie", QByteArray(WebAccess::CookieName) + '=' + m_token +
                                        "; Path=/; HttpOnly; SameSite=Strict"});
    }
    respond(makeResponder(request, socket), Status::Ok, file->type, resource.readAll(), extra);
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    static const std::pair<Verdict, std::pair<Status, const char*>> answers[] = {
        {Verdict::Forbidden, {Status::Forbidden, "forbidden\n"}},
        {Verdict::TooLarge, {Status::PayloadTooLarge, "too large\n"}},
        {Verdict::NotAllowed, {Status::MethodNotAllowed, "not allowed\n"}},
        {Verdict::NotFound, {Status::NotFound, "not found\n"}}};
    // handleRequest passes no verdict on, so it is worked out anew from the same request. One
    // without a row in the table falls back to 404.
    const Verdict verdict = judge(request, socket);
    Status status = Status::NotFound;
    const char* text = "not found\n";
    for (const auto& [v, answer] : answers) {
        if (v == verdict)
            std::tie(status, text) = answer;
    }
    GuardedTcpServer::RequestDone(socket);
    respond(makeResponder(request, socket), status, "text/plain; charset=utf-8", text,
            {{"Connection", "close"}});
    // Closes only after the queued answer is written, where abort() would drop it. The clock
    // restarted by RequestDone bounds the wait for a client that does not read.
    socket->disconnectFromHost();
}

void WebServer::takeSockets() {
    // Empties the whole queue, since several sockets may be waiting by the time this runs.
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (!socket)
            continue;
        // Set before the socket is handed over, so its new owner never holds one without these
        // bounds.
        socket->setMaxAllowedIncomingFrameSize(m_limits.messageBytes);
        socket->setMaxAllowedIncomingMessageSize(m_limits.messageBytes);
        if (OnSocket)
            OnSocket(std::move(socket));
        else
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    }
}
