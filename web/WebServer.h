#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QWebSocket>

#include <functional>
#include <memory>

// What the server allows one client and all of them together.
struct WebLimits {
    // Open connections at once, sockets among them.
    int connections = 48;
    int sockets = 16;
    // A request's line, headers and body together.
    qint64 requestBytes = 16 * 1024;
    // A connection that has not completed a request by then is closed.
    int requestMs = 10000;
    // One message from a page.
    qint64 messageBytes = 1024;
};

// The listening socket the HTTP server is handed: it takes a bounded number of connections,
// closes one that sends more than a request may hold, and one that completes no request in
// time. Qt's HTTP server has no such limits of its own.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit GuardedTcpServer(const WebLimits& limits, QObject* parent = nullptr);

    // A connection's request is complete: the time for the next one starts.
    static void RequestDone(QTcpSocket* socket);
    // The connection has become a WebSocket: it is no longer an HTTP connection's business.
    static void BecameSocket(QTcpSocket* socket);
    // Whether the connection sent more than a request may hold.
    static bool Overflowed(const QTcpSocket* socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    WebLimits m_limits;
    QList<QPointer<QTcpSocket>> m_open;
};

// The console's web server: the page and its files for whoever holds the token, and its
// socket for the page's own origin. Everything else is refused.
class WebServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    WebServer(const QByteArray& token, const WebLimits& limits = {}, QObject* parent = nullptr);
    ~WebServer() override;

    // Listens on one more address; false with a problem line when the address or port cannot
    // be had. Port() is the first one's.
    bool Listen(const QHostAddress& address, quint16 port, QString* problem);
    quint16 Port() const;
    const QByteArray& Token() const { return m_token; }
    const WebLimits& Limits() const { return m_limits; }

    // Called with each socket the page opens, once it has passed the checks.
    std::function<void(std::unique_ptr<QWebSocket>)> OnSocket;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    enum class Verdict { Page, Socket, Forbidden, TooLarge, NotFound, NotAllowed };
    Verdict judge(const QHttpServerRequest& request, QTcpSocket* socket) const;
    void takeSockets();

    QByteArray m_token;
    WebLimits m_limits;
    GuardedTcpServer* m_listener = nullptr;
};
