#include "remote/OscTransport.h"

#include "remote/OscTranslate.h"
#include "remote/RemoteCore.h"

#include <QUdpSocket>

namespace {

// Datagrams read in one go before the window gets its turn.
constexpr int ReadBatch = 256;
constexpr int ReceiveBuffer = 8 * 1024 * 1024;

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

// Who sent a packet, as a key: the address's sixteen bytes and the port.
std::string senderKey(const QHostAddress& host, quint16 port) {
    const Q_IPV6ADDR address = host.toIPv6Address();
    std::string key(reinterpret_cast<const char*>(address.c), sizeof address.c);
    key += static_cast<char>(port >> 8);
    key += static_cast<char>(port & 0xff);
    return key;
}

}  // namespace

OscTransport::OscTransport(const RemoteOptions& options, const OscAddresses& addresses,
                           RemoteCore& core, ProblemLog& log)
    : m_options(options), m_addresses(addresses), m_core(core), m_log(log) {
    m_buffer.resize(65536);
}

OscTransport::~OscTransport() = default;

bool OscTransport::open(QString* error) {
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
    // A flood fills the default buffer in a few milliseconds; the system may grant less.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBuffer);
    QUdpSocket* raw = socket.get();
    connect(raw, &QUdpSocket::readyRead, this, [this, raw] { readPending(raw); });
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

// A batch at a time: what is left is read on the next turn of the event loop, after the
// window's own events.
void OscTransport::readPending(QUdpSocket* socket) {
    for (int i = 0; i < ReadBatch && socket->hasPendingDatagrams(); ++i) {
        QHostAddress host;
        quint16 port = 0;
        const qint64 size = socket->readDatagram(m_buffer.data(), m_buffer.size(), &host, &port);
        if (size < 0)
            break;
        receive(QByteArray::fromRawData(m_buffer.constData(), size), host, port, socket);
    }
}

void OscTransport::receive(const QByteArray& packet, const QHostAddress& from, quint16 port,
                           QUdpSocket* socket) {
    ++m_packetsTaken;
    OscRequests requests = TranslateOscPacket(m_addresses, packet.constData(),
                                              static_cast<std::size_t>(packet.size()));
    if (requests.fault)
        return m_log.report(*requests.fault);
    std::vector<RemoteCore::Group> groups;
    for (OscTimedChanges& group : requests.groups)
        groups.push_back({OscTimeTagToUnixMs(group.timeTag), std::move(group.changes)});
    // The sockets live as long as the transport, and with them every answer that waits.
    StateRequest sender{senderKey(from, port),
                        [this, from, port, socket](const std::vector<TargetReading>& state) {
                            send(packetOf(state, OscFraming::AlwaysBundle), from, port, socket);
                        }};
    m_core.submit(std::move(groups), sender);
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
    const QByteArray packet = packetOf(changed, OscFraming::MessageWhenSingle);
    if (packet.isEmpty())
        return;
    for (const RemoteAddress& reply : m_options.replies)
        send(packet, reply.host, reply.port);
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
