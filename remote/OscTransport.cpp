#include "remote/OscTransport.h"

#include "remote/OscTranslate.h"
#include "remote/RemoteCore.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QUdpSocket>
#include <QVariant>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace {

// Time spent reading and translating in one turn of the event loop before the window gets its
// turn: a datagram may hold a few or thousands of messages, so the budget is time, not a count.
constexpr qint64 ReadBudgetNs = 4'000'000;

// A reading in the type each kind has always been told in: whole numbers as int32, a knob's
// position as float32, the circles' mode as a string.
OscOutgoing outgoing(const std::string& address, const TargetReading& reading) {
    switch (reading.form) {
        case TargetReading::Form::Position:
            return OscFloat(address, reading.position);
        case TargetReading::Form::Name:
            return OscString(address, reading.name);
        case TargetReading::Form::Whole:
            break;
    }
    return OscInt(address, reading.whole);
}

// A follower asks for every change for a while, and renews the request before it ends. Until
// its leader first answers (a leader started at the same time may not listen yet, and a request
// it never saw would leave every change until the renewal untold), it asks again soon.
constexpr qint64 FollowLeaseMs = 6000;
constexpr int FollowRenewMs = 2000;
constexpr int FollowRetryMs = 100;
constexpr std::size_t FollowerLimit = 16;
const QByteArray FollowRequest("/kelvor/follow\0\0,\0\0\0", 20);

// What a follower takes from its leader: the panels' controls and the circles. Shown panels,
// the hum and the rest stay each console's own.
bool followed(TargetKind kind) {
    return IsPanelControl(kind) || kind == TargetKind::Circles;
}

// Who sent a packet, as a key: the address's sixteen bytes and the port.
std::string senderKey(const QHostAddress& host, quint16 port) {
    const Q_IPV6ADDR address = host.toIPv6Address();
    std::string key(reinterpret_cast<const char*>(address.c), sizeof address.c);
    key += static_cast<char>(port >> 8);
    key += static_cast<char>(port & 0xff);
    return key;
}

// One datagram from a socket, without waiting: its size, or -1 when none waits (or the system
// reports an error left by an earlier send, which taking clears).
qint64 takeDatagram(qintptr descriptor, QByteArray& buffer, QHostAddress* host, quint16* port) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    ssize_t size = 0;
    do {
        size = ::recvfrom(static_cast<int>(descriptor), buffer.data(),
                          static_cast<std::size_t>(buffer.size()), MSG_DONTWAIT,
                          reinterpret_cast<sockaddr*>(&from), &length);
    } while (size < 0 && errno == EINTR);
    if (size < 0)
        return -1;
    host->setAddress(reinterpret_cast<const sockaddr*>(&from));
    *port = ntohs(from.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&from)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&from)->sin_port);
    return size;
}

}  // namespace

OscTransport::OscTransport(const RemoteOptions& options, const OscAddresses& addresses,
                           RemoteCore& core, ProblemLog& log)
    : m_options(options), m_addresses(addresses), m_core(core), m_log(log) {
    m_buffer.resize(65536);
    m_monotonic.start();
}

OscTransport::~OscTransport() = default;

bool OscTransport::open(QString* error) {
    if (m_options.follow)
        startFollowing();
    if (!m_options.listen)
        return true;
    if (!m_options.listenAddress.isNull())
        return bind(m_options.listenAddress, m_options.listenPort, error);
    if (!bind(QHostAddress(QHostAddress::LocalHost), m_options.listenPort, error))
        return false;
    // "localhost" may name the IPv6 loopback first; where the system has it, listen there too.
    QString ignored;
    bind(QHostAddress(QHostAddress::LocalHostIPv6), port(), &ignored);
    return true;
}

bool OscTransport::bind(const QHostAddress& address, quint16 port, QString* error) {
    auto socket = std::make_unique<QUdpSocket>();
    // Not shared: a port another program listens on is refused, not split between the two.
    if (!socket->bind(address, port, QAbstractSocket::DontShareAddress)) {
        *error = QStringLiteral("cannot listen for OSC on %1 port %2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(socket->errorString());
        return false;
    }
    QUdpSocket* raw = socket.get();
    m_windows[raw] = ReceiveWindow();
    askReceiveBuffer(raw, ReceiveWindow::Initial);
    watch(raw, [this, raw] { readPending(raw); });
    m_sockets.push_back(std::move(socket));
    return true;
}

quint16 OscTransport::port() const {
    return m_sockets.empty() ? 0 : m_sockets.front()->localPort();
}

int OscTransport::receiveBufferSize() const {
    if (m_sockets.empty())
        return 0;
    return m_sockets.front()->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
}

void OscTransport::setReceiveBuffer(int bytes) {
    m_fixedBuffer = true;
    for (const auto& socket : m_sockets)
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, bytes);
}

// Packets are read as soon as the system has them, through a notifier of the transport's own:
// the socket's readyRead stops for good when a turn of reading ends in a way it does not expect,
// which a flood of heavy bundles brought about.
void OscTransport::watch(QUdpSocket* socket, std::function<void()> read) {
    auto notifier =
        std::make_unique<QSocketNotifier>(socket->socketDescriptor(), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, std::move(read));
    m_notifiers.push_back(std::move(notifier));
}

// The system counts a datagram's bookkeeping in the buffer and grants twice what is asked.
void OscTransport::askReceiveBuffer(QUdpSocket* socket, int bytes) {
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, bytes / 2);
}

// As much as the turn's budget allows, one datagram at least: what is left is read on the next
// turn of the event loop, after the window's own events. The system's buffer holds about a
// tenth of a second of reading; what it cannot hold meanwhile is dropped there, as UDP allows.
void OscTransport::readPending(QUdpSocket* socket) {
    QElapsedTimer turn;
    turn.start();
    std::size_t datagrams = 0;
    std::size_t bytes = 0;
    bool waiting = true;
    while (turn.nsecsElapsed() < ReadBudgetNs || datagrams == 0) {
        QHostAddress host;
        quint16 port = 0;
        const qint64 size = takeDatagram(socket->socketDescriptor(), m_buffer, &host, &port);
        if (size < 0) {
            waiting = false;
            break;
        }
        ++datagrams;
        bytes += static_cast<std::size_t>(size);
        receive(QByteArray::fromRawData(m_buffer.constData(), size), host, port, socket);
    }
    if (m_fixedBuffer)
        return;
    if (const int size = m_windows[socket].turn(m_monotonic.elapsed(), datagrams, bytes, waiting))
        askReceiveBuffer(socket, size);
}

void OscTransport::receive(const QByteArray& packet, const QHostAddress& from, quint16 port,
                           QUdpSocket* socket) {
    ++m_packetsTaken;
    if (packet == FollowRequest || packet == FollowRequest.left(16))
        return addFollower(from, port, socket);
    OscRequests requests = TranslateOscPacket(m_addresses, packet.constData(),
                                              static_cast<std::size_t>(packet.size()));
    if (requests.fault)
        return m_log.report(*requests.fault);
    std::vector<RemoteCore::Group> groups;
    bool timed = false;
    for (OscTimedChanges& group : requests.groups) {
        timed = timed || group.timeTag != OscImmediately;
        groups.push_back({OscTimeTagToUnixMs(group.timeTag), std::move(group.changes)});
    }
    // The sockets live as long as the transport, and with them every answer that waits.
    StateRequest sender{senderKey(from, port), timed ? from.toString().toStdString() : "",
                        [this, from, port, socket](const std::vector<TargetReading>& state) {
                            answer(packetOf(state, OscFraming::AlwaysBundle), from, port, socket);
                        }};
    m_core.submit(std::move(groups), sender);
}

// Beyond the loopback, a sender's source address may be forged: answers are bounded.
void OscTransport::answer(const QByteArray& packet, const QHostAddress& to, quint16 port,
                          QUdpSocket* socket) {
    const bool bounded = !to.isLoopback();
    if (bounded &&
        !m_answers.allow(to.toString().toStdString(), static_cast<std::size_t>(packet.size()),
                         m_monotonic.elapsed())) {
        m_log.report({RemoteProblem::Overloaded,
                      "state requests not answered: more than 4 a second from an address or "
                      "256 KiB a second in all"});
        return;
    }
    send(packet, to, port, socket);
}

QByteArray OscTransport::packetOf(const std::vector<TargetReading>& readings,
                                  OscFraming framing) const {
    std::vector<OscOutgoing> messages;
    messages.reserve(readings.size());
    for (const TargetReading& reading : readings)
        messages.push_back(outgoing(m_addresses.address(reading.target), reading));
    return WriteOscPacket(messages, framing);
}

void OscTransport::tell(const std::vector<TargetReading>& changed) {
    const qint64 now = m_monotonic.elapsed();
    std::erase_if(m_followers, [now](const Follower& f) { return f.untilMs < now; });
    if (m_options.replies.empty() && m_followers.empty())
        return;
    const QByteArray packet = packetOf(changed, OscFraming::MessageWhenSingle);
    if (packet.isEmpty())
        return;
    for (const RemoteAddress& reply : m_options.replies)
        send(packet, reply.host, reply.port);
    for (const Follower& follower : m_followers) {
        // A follow request's source may be forged too: beyond the loopback, what followers get
        // counts against the answers' bytes.
        if (!follower.host.isLoopback() &&
            !m_answers.allowBytes(static_cast<std::size_t>(packet.size()), now)) {
            m_log.report({RemoteProblem::Overloaded,
                          "changes not sent to followers: 256 KiB a second in all"});
            continue;
        }
        send(packet, follower.host, follower.port, follower.socket);
    }
}

// A console that follows this one: it hears every change from now on, and the whole state at
// once, as an answer (bounded as answers are).
void OscTransport::addFollower(const QHostAddress& host, quint16 port, QUdpSocket* socket) {
    const qint64 until = m_monotonic.elapsed() + FollowLeaseMs;
    auto known = std::find_if(m_followers.begin(), m_followers.end(),
                              [&](const Follower& f) { return f.host == host && f.port == port; });
    if (known != m_followers.end()) {
        known->untilMs = until;
    } else if (m_followers.size() < FollowerLimit) {
        m_followers.push_back({host, port, socket, until});
    } else {
        return m_log.report({RemoteProblem::Overloaded, "more followers than the console keeps"});
    }
    const int state = m_addresses.table().find("state");
    StateRequest request{senderKey(host, port), "",
                         [this, host, port, socket](const std::vector<TargetReading>& all) {
                             answer(packetOf(all, OscFraming::AlwaysBundle), host, port, socket);
                         }};
    m_core.submit({{0, {{state, 0}}}}, request);
}

// A socket of its own asks the leader for its changes now and every few seconds, and takes
// what comes back from the leader only.
void OscTransport::startFollowing() {
    const QHostAddress leader = m_options.follow->host;
    const bool six = leader.protocol() == QAbstractSocket::IPv6Protocol;
    m_leaderSocket = std::make_unique<QUdpSocket>();
    m_leaderSocket->bind(
        leader.isLoopback()
            ? QHostAddress(six ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost)
            : QHostAddress(six ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4),
        0);
    watch(m_leaderSocket.get(), [this] { readLeader(); });
    auto ask = [this] {
        send(FollowRequest, m_options.follow->host, m_options.follow->port, m_leaderSocket.get());
    };
    connect(&m_followTimer, &QTimer::timeout, this, ask);
    m_followTimer.start(FollowRetryMs);
    ask();
}

void OscTransport::askLeaderLights(bool on) {
    if (m_options.follow)
        send(WriteOscPacket({OscInt("/kelvor/lights", on ? 1 : 0)}, OscFraming::MessageWhenSingle),
             m_options.follow->host, m_options.follow->port, m_leaderSocket.get());
}

void OscTransport::readLeader() {
    QElapsedTimer turn;
    turn.start();
    while (turn.nsecsElapsed() < ReadBudgetNs) {
        QHostAddress host;
        quint16 port = 0;
        const qint64 size =
            takeDatagram(m_leaderSocket->socketDescriptor(), m_buffer, &host, &port);
        if (size < 0)
            break;
        if (host.isEqual(m_options.follow->host, QHostAddress::TolerantConversion) &&
            port == m_options.follow->port) {
            // The leader has the request: from now on it is renewed only.
            if (m_followTimer.interval() != FollowRenewMs)
                m_followTimer.start(FollowRenewMs);
            takeLeaderPacket(QByteArray::fromRawData(m_buffer.constData(), size));
        }
    }
}

// The leader's values as they are, at once, whatever their time tags: lamps last, so that a
// knob's stop or the switch taking its lamp along cannot leave a lamp other than the leader's.
void OscTransport::takeLeaderPacket(const QByteArray& packet) {
    OscRequests requests = TranslateOscPacket(m_addresses, packet.constData(),
                                              static_cast<std::size_t>(packet.size()));
    if (requests.fault)
        return m_log.report(*requests.fault);
    const TargetTable& table = m_addresses.table();
    std::vector<TargetChange> others;
    std::vector<TargetChange> lamps;
    for (const OscTimedChanges& group : requests.groups) {
        for (const TargetChange& change : group.changes) {
            const TargetKind kind = table.target(change.target).kind;
            if (kind == TargetKind::Lights && m_leaderLights)
                m_leaderLights(change.value == 1);
            else if (followed(kind))
                (kind == TargetKind::Lamp ? lamps : others).push_back(change);
        }
    }
    others.insert(others.end(), lamps.begin(), lamps.end());
    m_core.submit({{0, std::move(others)}}, {});
}

void OscTransport::send(const QByteArray& packet, const QHostAddress& host, quint16 port,
                        QUdpSocket* through) {
    QUdpSocket* socket = through ? through : socketFor(host);
    if (socket && socket->writeDatagram(packet, host, port) >= 0)
        return;
    // Named once a second for each target and reason; the console goes on.
    const QString reason = socket ? socket->errorString() : QStringLiteral("no socket");
    m_log.report({RemoteProblem::Unsent, QStringLiteral("to %1 port %2: %3")
                                             .arg(host.toString())
                                             .arg(port)
                                             .arg(reason)
                                             .toStdString()});
}

// A listening socket that can reach the address, so that replies come from the port listened
// on: one of the same family bound to every interface, or to the loopback when the address is
// the loopback too. Otherwise a socket that only sends, bound where it needs to be.
QUdpSocket* OscTransport::socketFor(const QHostAddress& host) {
    const bool six = host.protocol() == QAbstractSocket::IPv6Protocol;
    for (const auto& socket : m_sockets) {
        const QHostAddress local = socket->localAddress();
        if ((local.protocol() == QAbstractSocket::IPv6Protocol) != six)
            continue;
        const bool anywhere = local == QHostAddress::AnyIPv4 || local == QHostAddress::AnyIPv6;
        if (anywhere || local.isLoopback() == host.isLoopback())
            return socket.get();
    }
    const bool loopback = host.isLoopback();
    std::unique_ptr<QUdpSocket>& sendOnly =
        six ? (loopback ? m_sendOnly6 : m_sendOnlyOut6) : (loopback ? m_sendOnly4 : m_sendOnlyOut4);
    if (!sendOnly) {
        sendOnly = std::make_unique<QUdpSocket>();
        const QHostAddress local =
            loopback ? QHostAddress(six ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost)
                     : QHostAddress(six ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4);
        sendOnly->bind(local, 0);
    }
    return sendOnly.get();
}
