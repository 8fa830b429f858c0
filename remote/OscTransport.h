#pragma once

#include "remote/AnswerBudget.h"
#include "remote/OscAddresses.h"
#include "remote/OscWriter.h"
#include "remote/ProblemLog.h"
#include "remote/ReceiveWindow.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QSocketNotifier;
class QUdpSocket;
class RemoteCore;

struct RemoteAddress {
    QHostAddress host;
    quint16 port = 0;
};

// Show control over OSC: where to listen, and where to tell every change.
struct RemoteOptions {
    bool listen = false;
    // Null: the loopback interface only (IPv4, and IPv6 where the system has it).
    QHostAddress listenAddress;
    quint16 listenPort = 0;
    std::vector<RemoteAddress> replies;
    // The console to follow, if any.
    std::optional<RemoteAddress> follow;
};

// OSC on UDP as one transport of show control: packets read on the window thread, their
// messages matched against the console's addresses and handed to the core; state answers and
// every change told back as OSC packets.
class OscTransport : public QObject {
    Q_OBJECT

public:
    OscTransport(const RemoteOptions& options, const OscAddresses& addresses, RemoteCore& core,
                 ProblemLog& log);
    ~OscTransport() override;

    // Binds the listening sockets; on failure says why in one line.
    bool open(QString* error);
    // The port listened on (the one the system chose, for port 0), or 0.
    quint16 port() const;
    // The receive buffer the system granted the listening socket, in bytes.
    int receiveBufferSize() const;
    // Asks the system for a receive buffer of the given size on every listening socket, kept
    // from now on in place of one that follows the reading rate; for measuring.
    void setReceiveBuffer(int bytes);

    // Takes a packet as from the network; socket is the one it came through, if any.
    void receive(const QByteArray& packet, const QHostAddress& from, quint16 port,
                 QUdpSocket* socket = nullptr);
    // Whether there may be anyone to tell changes to: reply addresses, or followers to come.
    bool tellsChanges() const { return !m_options.replies.empty() || m_options.listen; }
    // Tells changes to every reply address, in one packet.
    void tell(const std::vector<TargetReading>& changed);

    std::uint64_t packetsTaken() const { return m_packetsTaken; }

    // Following another console: whether this one does, and asking it to start or stop its
    // light show. The leader's light show is shown through the callback.
    bool following() const { return m_options.follow.has_value(); }
    void askLeaderLights(bool on);
    void setLeaderLights(std::function<void(bool on)> shown) { m_leaderLights = std::move(shown); }

private:
    bool bind(const QHostAddress& address, quint16 port, QString* error);
    void readPending(QUdpSocket* socket);
    static void askReceiveBuffer(QUdpSocket* socket, int bytes);
    void watch(QUdpSocket* socket, std::function<void()> read);
    void answer(const QByteArray& packet, const QHostAddress& to, quint16 port, QUdpSocket* socket);
    QByteArray packetOf(const std::vector<TargetReading>& readings, OscFraming framing) const;
    void send(const QByteArray& packet, const QHostAddress& host, quint16 port,
              QUdpSocket* through = nullptr);
    QUdpSocket* socketFor(const QHostAddress& host);
    void addFollower(const QHostAddress& host, quint16 port, QUdpSocket* socket);
    void startFollowing();
    void readLeader();
    void takeLeaderPacket(const QByteArray& packet);

    struct Follower {
        QHostAddress host;
        quint16 port = 0;
        QUdpSocket* socket = nullptr;
        qint64 untilMs = 0;
    };

    RemoteOptions m_options;
    const OscAddresses& m_addresses;
    RemoteCore& m_core;
    ProblemLog& m_log;
    std::vector<std::unique_ptr<QUdpSocket>> m_sockets;
    std::unordered_map<QUdpSocket*, ReceiveWindow> m_windows;
    bool m_fixedBuffer = false;
    std::unique_ptr<QUdpSocket> m_sendOnly4;
    std::unique_ptr<QUdpSocket> m_sendOnly6;
    std::unique_ptr<QUdpSocket> m_sendOnlyOut4;  // to other hosts, while listening on loopback
    std::unique_ptr<QUdpSocket> m_sendOnlyOut6;
    QByteArray m_buffer;
    std::uint64_t m_packetsTaken = 0;
    AnswerBudget m_answers;
    std::vector<Follower> m_followers;
    std::unique_ptr<QUdpSocket> m_leaderSocket;
    QTimer m_followTimer;
    std::function<void(bool on)> m_leaderLights;
    QElapsedTimer m_monotonic;
    // Last, so that they go before the sockets they watch.
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
};
