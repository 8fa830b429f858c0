#pragma once

#include "remote/ConsoleTargets.h"
#include "remote/OscAddresses.h"
#include "remote/OscTransport.h"
#include "remote/ProblemLog.h"
#include "remote/RemoteCore.h"

#include <QObject>

#include <cstdint>

// Show control of the console: its targets, the core that applies and tells changes, and OSC
// as the transport. Every change of a control, whatever its cause, goes to the reply
// addresses, all changes of one moment in one packet.
class RemoteControl : public QObject {
    Q_OBJECT

public:
    RemoteControl(const RemoteOptions& options, const PanelRing& panels, LauncherHooks hooks,
                  ProblemLog log = ProblemLog(), RemoteCore::Clock clock = {});
    ~RemoteControl() override;

    // Binds the listening sockets; on failure says why in one line.
    bool open(QString* error) { return m_osc.open(error); }
    // The port listened on (the one the system chose, for port 0), or 0.
    quint16 port() const { return m_osc.port(); }
    // The receive buffer the system granted the listening socket, in bytes.
    int receiveBufferSize() const { return m_osc.receiveBufferSize(); }
    // Keeps the receive buffer at the given size; for measuring.
    void setReceiveBuffer(int bytes) { m_osc.setReceiveBuffer(bytes); }

    // The launcher's lights or hum may have changed: the shell calls this from their menu items.
    void launcherChanged() { m_core.changed(-1); }

    // Takes a packet as from the network.
    void receive(const QByteArray& packet, const QHostAddress& from, quint16 port,
                 QUdpSocket* socket = nullptr) {
        m_osc.receive(packet, from, port, socket);
    }
    // While following another console: asks it to start or stop its light show.
    bool following() const { return m_osc.following(); }
    void askLeaderLights(bool on) { m_osc.askLeaderLights(on); }
    // Applies what has fallen due by the clock (for a clock of the caller's).
    void runDue() { m_core.runDue(); }

    const ConsoleTargets& targets() const { return m_targets; }
    // The core, for another transport: it hands requests in with submit and hears every change
    // of the console through listen.
    RemoteCore& core() { return m_core; }
    void listen(ChangeReporter::Listener listener);
    // Packets taken so far, whatever they held; for measuring.
    std::uint64_t packetsTaken() const { return m_osc.packetsTaken(); }

    static constexpr int FrameMs = RemoteCore::FrameMs;

private:
    ProblemLog m_log;
    ConsoleTargets m_targets;
    OscAddresses m_addresses;
    RemoteCore m_core;
    OscTransport m_osc;
    bool m_watching = false;
};
