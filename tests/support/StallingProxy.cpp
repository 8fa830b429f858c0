/*
 * Listens on a local socket path and either relays a connection to the upstream socket or holds it
 * open unanswered. The listener's notifier calls accept(), which spends one unit of m_passOn per
 * relayed connection and hands it to forward(); once the count is used up, descriptors go to
 * m_stalled. A relayed connection becomes a Pipe whose two notifiers drive copy(), one for each
 * direction. Nothing moves unless the owning thread's event loop runs.
 */
#include "StallingProxy.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>

namespace {

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy cuts a path that is too long and still ends it with a zero byte.
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    return address;
}

// Copies what is waiting on `from` to `to`; false once `from` is closed.
bool copy(int from, int to) {
    char buffer[16384];
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    // write() may take fewer bytes than offered, so the rest is offered again until the whole
    // block is out.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t wrote = ::write(to, buffer + sent, got - sent);
        if (wrote <= 0)
            return false;
        sent += wrote;
    }
    return true;
}

}  // namespace

// One connection passed on: both ends, each read as it becomes readable.
struct StallingProxy::Pipe {
    int client = -1;
    int server = -1;
    std::unique_ptr<QSocketNotifier> fromClient;
    std::unique_ptr<QSocketNotifier> fromServer;
    ~Pipe() {
        // Notifiers go first, so that none still watches a descriptor that has been closed.
        fromClient.reset();
        fromServer.reset();
        ::close(client);
        if (server >= 0)
            ::close(server);
    }
    // Called from a notifier's own signal, so it disables the notifiers instead of deleting them;
    // the descriptors stay open until the Pipe is destroyed.
    void close() {
        fromClient->setEnabled(false);
        fromServer->setEnabled(false);
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
    }
};

StallingProxy::StallingProxy(const QString& path, const QString& upstream)
    : m_path(path), m_upstream(upstream) {
    // bind() fails on a path that already exists, so a leftover socket file has to go first.
    QFile::remove(path);
    const sockaddr_un address = addressOf(path);
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0) {
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_accepting = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_accepting, &QSocketNotifier::activated, this, [this] { accept(); });
}

StallingProxy::~StallingProxy() {
    delete m_accepting;
    m_pipes.clear();
    for (int socket : m_stalled)
        ::close(socket);
    if (m_listener >= 0)
        ::close(m_listener);
    QFile::remove(m_path);
}

void StallingProxy::accept() {
    const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    if (m_passOn <= 0) {
        m_stalled.push_back(client);
        return;
    }
    --m_passOn;
    forward(client);
}

void StallingProxy::forward(int client) {
    auto pipe = std::make_unique<Pipe>();
    pipe->client = client;
    pipe->server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(m_upstream);
    if (pipe->server < 0 ||
        ::connect(pipe->server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return;  // the client sees its connection closed
    // Moving the unique_ptr into m_pipes leaves the Pipe at the same address, so the lambdas can
    // keep this pointer.
    Pipe* raw = pipe.get();
    raw->fromClient = std::make_unique<QSocketNotifier>(client, QSocketNotifier::Read);
    raw->fromServer = std::make_unique<QSocketNotifier>(raw->server, QSocketNotifier::Read);
    connect(raw->fromClient.get(), &QSocketNotifier::activated, this, [raw] {
        if (!copy(raw->client, raw->server))
            raw->close();
    });
    connect(raw->fromServer.get(), &QSocketNotifier::activated, this, [raw] {
        if (!copy(raw->server, raw->client))
            raw->close();
    });
    m_pipes.push_back(std::move(pipe));
}
