#include "remote/RemoteControl.h"

#include "panels/PanelFrame.h"
#include "platform/Application.h"

#include <QDateTime>
#include <QPointer>
#include <QUdpSocket>

#include <algorithm>

namespace {

// Seconds from 1900, where OSC time begins, to 1970.
constexpr std::uint64_t SecondsTo1970 = 2208988800u;
constexpr std::int64_t DayMs = 24 * 60 * 60 * 1000;
// What the console keeps waiting at most; anything beyond is dropped and reported.
constexpr std::size_t ScheduledLimit = 1024;
constexpr std::size_t StateSenderLimit = 64;
// Datagrams read in one go before the window gets its turn.
constexpr int ReadBatch = 256;
constexpr int ReceiveBuffer = 8 * 1024 * 1024;

std::uint64_t keyOf(const OscChange& change, bool stateRequest) {
    const auto target = static_cast<std::uint64_t>(change.target) << 32;
    return stateRequest ? target | static_cast<std::uint32_t>(change.value) : target;
}

bool isControl(OscTargetKind kind) {
    return kind == OscTargetKind::Lamp || kind == OscTargetKind::Lever ||
           kind == OscTargetKind::Switch || kind == OscTargetKind::Knob;
}

}  // namespace

std::int64_t OscTimeTagToUnixMs(std::uint64_t timeTag) {
    const std::uint64_t seconds = timeTag >> 32;
    if (timeTag == OscImmediately || seconds < SecondsTo1970)
        return 0;
    const std::uint64_t fraction = timeTag & 0xffffffffu;
    return static_cast<std::int64_t>((seconds - SecondsTo1970) * 1000 + ((fraction * 1000) >> 32));
}

RemoteControl::RemoteControl(const RemoteOptions& options,
                             const std::array<TPanelFrame*, 6>& panels, LauncherHooks hooks,
                             ProblemLog log)
    : m_options(options), m_targets(panels, std::move(hooks)), m_log(std::move(log)) {
    m_buffer.resize(65536);
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, [this] { applyFrame(); });
    m_scheduleTimer.setSingleShot(true);
    m_scheduleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_scheduleTimer, &QTimer::timeout, this, [this] { runDue(); });
    m_reportTimer.setSingleShot(true);
    m_reportTimer.setInterval(0);
    connect(&m_reportTimer, &QTimer::timeout, this, [this] { report(); });

    m_lastSent.resize(m_targets.space().size());
    for (int target : m_targets.stateTargets())
        m_lastSent[target] = m_targets.read(target);
    if (!m_options.replies.empty())
        watchPanels();
}

RemoteControl::~RemoteControl() = default;

// Controls tell their form of every change; a panel's window tells when it is shown or hidden.
void RemoteControl::watchPanels() {
    for (int number = 1; number <= 6; ++number) {
        TPanelFrame* panel = m_targets.panel(number);
        m_watches.push_back(panel->WatchControls([this](TControl* control, const QRect&) {
            if (const int target = m_targets.targetOf(control); target >= 0)
                m_changed.insert(target);
            // Any other control is one of the twin circles' dots: the mode may have changed.
            scheduleReport();
        }));
        QPointer<RemoteControl> self(this);
        for (TNotifyEvent* event : {&panel->OnShow, &panel->OnHide}) {
            *event = [self, previous = *event](TObject* sender) {
                if (previous)
                    previous(sender);
                if (self)
                    self->scheduleReport();
            };
        }
    }
}

bool RemoteControl::open(QString* error) {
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

bool RemoteControl::bind(const QHostAddress& address, quint16 port, QString* error) {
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

quint16 RemoteControl::port() const {
    return m_sockets.empty() ? 0 : m_sockets.front()->localPort();
}

int RemoteControl::receiveBufferSize() const {
    if (m_sockets.empty())
        return 0;
    return m_sockets.front()->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
}

// A batch at a time: what is left is read on the next turn of the event loop, after the
// window's own events.
void RemoteControl::readPending(QUdpSocket* socket) {
    for (int i = 0; i < ReadBatch && socket->hasPendingDatagrams(); ++i) {
        QHostAddress host;
        quint16 port = 0;
        const qint64 size = socket->readDatagram(m_buffer.data(), m_buffer.size(), &host, &port);
        if (size < 0)
            break;
        receive(QByteArray::fromRawData(m_buffer.constData(), size), host, port, socket);
    }
}

void RemoteControl::receive(const QByteArray& packet, const QHostAddress& from, quint16 port,
                            QUdpSocket* socket) {
    ++m_packetsTaken;
    const OscDispatch dispatch = DispatchOscPacket(m_targets.space(), packet.constData(),
                                                   static_cast<std::size_t>(packet.size()));
    if (dispatch.fault) {
        m_log.report(*dispatch.fault);
        return;
    }
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    for (const OscTimedChanges& group : dispatch.groups) {
        if (OscTimeTagToUnixMs(group.timeTag) - now > DayMs) {
            m_log.report({OscProblem::OutOfRange, "time tag more than a day ahead"});
            return;
        }
    }
    const Sender sender{from, port, socket};
    for (const OscTimedChanges& group : dispatch.groups) {
        const std::int64_t due = OscTimeTagToUnixMs(group.timeTag);
        if (due <= now)
            enqueue(group.changes, sender);
        else
            schedule(due, {group.changes, sender});
    }
}

void RemoteControl::enqueue(const std::vector<OscChange>& changes,
                            const std::optional<Sender>& sender) {
    for (OscChange change : changes) {
        const bool stateRequest =
            m_targets.space().target(change.target).kind == OscTargetKind::State;
        if (stateRequest) {
            if (!sender)
                continue;
            auto same = [&](const Sender& s) {
                return s.host == sender->host && s.port == sender->port;
            };
            auto it = std::find_if(m_stateSenders.begin(), m_stateSenders.end(), same);
            if (it == m_stateSenders.end()) {
                if (m_stateSenders.size() >= StateSenderLimit) {
                    m_log.report({OscProblem::Overloaded, "state requests from too many senders"});
                    continue;
                }
                it = m_stateSenders.insert(m_stateSenders.end(), *sender);
            }
            change.value = static_cast<std::int32_t>(it - m_stateSenders.begin());
        }
        m_pending.put(keyOf(change, stateRequest), change);
    }
    if (m_pending.empty() || m_frame.isActive())
        return;
    // A change after a quiet spell goes on at the next turn of the event loop; within a frame
    // of the last one it waits for the frame's end, so a flood costs one pass a frame.
    const qint64 sinceLast = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : FrameMs;
    m_frame.start(static_cast<int>(std::max<qint64>(FrameMs - sinceLast, 0)));
}

void RemoteControl::schedule(std::int64_t dueMs, Scheduled scheduled) {
    if (m_scheduled.size() >= ScheduledLimit) {
        m_log.report({OscProblem::Overloaded, "bundles waiting for their time"});
        return;
    }
    m_scheduled.emplace(dueMs, std::move(scheduled));
    const std::int64_t wait = m_scheduled.begin()->first - QDateTime::currentMSecsSinceEpoch();
    m_scheduleTimer.start(static_cast<int>(std::max<std::int64_t>(wait, 0)));
}

void RemoteControl::runDue() {
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    while (!m_scheduled.empty() && m_scheduled.begin()->first <= now) {
        enqueue(m_scheduled.begin()->second.changes, m_scheduled.begin()->second.sender);
        m_scheduled.erase(m_scheduled.begin());
    }
    if (!m_scheduled.empty())
        m_scheduleTimer.start(
            static_cast<int>(std::max<std::int64_t>(m_scheduled.begin()->first - now, 0)));
}

// The controls' own setters run here, each repainting at once as the user's changes do; a
// flood costs one change per control per frame.
void RemoteControl::applyFrame() {
    m_sinceFrame.start();
    const std::vector<OscChange> changes = m_pending.take();
    const std::vector<Sender> senders = std::move(m_stateSenders);
    m_stateSenders.clear();
    for (const OscChange& change : changes) {
        Guard([&] {
            if (m_targets.space().target(change.target).kind == OscTargetKind::State)
                answerState(senders.at(change.value));
            else
                m_targets.apply(change);
        });
    }
    scheduleReport();
}

void RemoteControl::answerState(const Sender& sender) {
    std::vector<OscOutgoing> state;
    for (int target : m_targets.stateTargets()) {
        if (std::optional<OscOutgoing> value = m_targets.read(target))
            state.push_back(std::move(*value));
    }
    send(WriteOscPacket(state, OscFraming::AlwaysBundle), sender.host, sender.port, sender.socket);
}

void RemoteControl::scheduleReport() {
    if (!m_options.replies.empty() && !m_reportTimer.isActive())
        m_reportTimer.start();
}

// Everything that changed since the last report, read from the controls now, in one packet.
// The window shows, the lights, the hum and the circles are looked at every time: they are
// few, and some of their changes come without a control's notification.
void RemoteControl::report() {
    std::vector<OscOutgoing> changed;
    auto consider = [&](int target) {
        std::optional<OscOutgoing> value = m_targets.read(target);
        if (!value || value == m_lastSent[target])
            return;
        m_lastSent[target] = value;
        changed.push_back(std::move(*value));
    };
    for (int target : m_targets.stateTargets()) {
        if (!isControl(m_targets.space().target(target).kind))
            consider(target);
    }
    for (int target : m_changed)
        consider(target);
    m_changed.clear();
    const QByteArray packet = WriteOscPacket(changed, OscFraming::MessageWhenSingle);
    if (packet.isEmpty())
        return;
    for (const RemoteAddress& reply : m_options.replies)
        send(packet, reply.host, reply.port);
}

void RemoteControl::send(const QByteArray& packet, const QHostAddress& host, quint16 port,
                         QUdpSocket* through) {
    QUdpSocket* socket = through ? through : socketFor(host);
    if (socket)
        socket->writeDatagram(packet, host, port);
}

// A listening socket of the address's family, so that answers come from the port listened on;
// without one, a socket that only sends, bound where it needs to be.
QUdpSocket* RemoteControl::socketFor(const QHostAddress& host) {
    const bool six = host.protocol() == QAbstractSocket::IPv6Protocol;
    for (const auto& socket : m_sockets) {
        if ((socket->localAddress().protocol() == QAbstractSocket::IPv6Protocol) == six)
            return socket.get();
    }
    std::unique_ptr<QUdpSocket>& sendOnly = six ? m_sendOnly6 : m_sendOnly4;
    if (!sendOnly) {
        sendOnly = std::make_unique<QUdpSocket>();
        const QHostAddress local =
            host.isLoopback()
                ? QHostAddress(six ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost)
                : QHostAddress(six ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4);
        sendOnly->bind(local, 0);
    }
    return sendOnly.get();
}
