#pragma once

#include "platform/Form.h"
#include "remote/ConsoleTargets.h"
#include "remote/PendingChanges.h"
#include "remote/ProblemLog.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QUdpSocket;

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
};

// The console driven and heard over OSC on UDP. Packets are read on the window thread; the
// latest value per control is kept and applied at most once per frame, in the order of last
// arrival;
// bundles wait for their time tag. Every change of a control, whatever its cause, goes to the
// reply addresses, all changes of one moment in one packet.
class RemoteControl : public QObject {
    Q_OBJECT

public:
    RemoteControl(const RemoteOptions& options, const std::array<TPanelFrame*, 6>& panels,
                  LauncherHooks hooks, ProblemLog log = ProblemLog());
    ~RemoteControl() override;

    // Binds the listening sockets; on failure says why in one line.
    bool open(QString* error);
    // The port listened on (the one the system chose, for port 0), or 0.
    quint16 port() const;
    // The receive buffer the system granted the listening socket, in bytes.
    int receiveBufferSize() const;

    // The launcher's lights or hum may have changed: the shell calls this from their menu items.
    void launcherChanged() { scheduleReport(); }

    // Takes a packet as from the network.
    void receive(const QByteArray& packet, const QHostAddress& from, quint16 port,
                 QUdpSocket* socket = nullptr);

    const ConsoleTargets& targets() const { return m_targets; }
    // Packets taken so far, whatever they held; for measuring.
    std::uint64_t packetsTaken() const { return m_packetsTaken; }

    static constexpr int FrameMs = 16;

private:
    struct Sender {
        QHostAddress host;
        quint16 port;
        QUdpSocket* socket;
    };
    struct Scheduled {
        std::vector<OscChange> changes;
        std::optional<Sender> sender;
    };

    bool bind(const QHostAddress& address, quint16 port, QString* error);
    void readPending(QUdpSocket* socket);
    void enqueue(const std::vector<OscChange>& changes, const std::optional<Sender>& sender);
    void schedule(std::int64_t dueMs, Scheduled scheduled);
    void runDue();
    void applyFrame();
    void answerState(const Sender& sender);
    void watchPanels();
    void scheduleReport();
    void report();
    void send(const QByteArray& packet, const QHostAddress& host, quint16 port,
              QUdpSocket* through = nullptr);
    QUdpSocket* socketFor(const QHostAddress& host);

    RemoteOptions m_options;
    ConsoleTargets m_targets;
    ProblemLog m_log;
    std::vector<std::unique_ptr<QUdpSocket>> m_sockets;
    std::unique_ptr<QUdpSocket> m_sendOnly4;
    std::unique_ptr<QUdpSocket> m_sendOnly6;
    QByteArray m_buffer;

    PendingChanges m_pending;
    std::vector<Sender> m_stateSenders;  // of the state requests waiting for the frame
    QTimer m_frame;
    QElapsedTimer m_sinceFrame;
    std::multimap<std::int64_t, Scheduled> m_scheduled;
    QTimer m_scheduleTimer;

    std::set<int> m_changed;
    std::vector<std::optional<OscOutgoing>> m_lastSent;
    QTimer m_reportTimer;
    std::uint64_t m_packetsTaken = 0;
    std::vector<TControlWatch> m_watches;
};

// A time tag as milliseconds since 1970, or 0 for "at once" and any time before 1970.
std::int64_t OscTimeTagToUnixMs(std::uint64_t timeTag);
