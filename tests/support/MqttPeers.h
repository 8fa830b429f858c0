#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>

// The broker the MQTT suites talk to: the one scripts/test.sh started (KELVOR_MQTT_*), else one
// of the suite's own from scripts/mqtt-start.sh, stopped again at the end.
class TestBroker {
public:
    TestBroker();
    ~TestBroker();
    // Empty when the broker is there; else why not.
    QString problem() const { return m_problem; }
    QString dir() const { return m_dir; }
    int port() const { return m_port; }
    int authPort() const { return m_authPort; }
    int tlsPort() const { return m_tlsPort; }
    QString file(const QString& name) const { return m_dir + u'/' + name; }
    // SIGKILL, then the same broker again on the same ports with its saved state.
    bool killAndRestart();

private:
    bool start(const QString& dir);
    QTemporaryDir m_own;
    QString m_dir;
    int m_port = 0;
    int m_authPort = 0;
    int m_tlsPort = 0;
    bool m_started = false;
    QString m_problem;
};

// One console program without a display (the offscreen platform), asked for its state over OSC.
class ConsoleProcess {
public:
    explicit ConsoleProcess(const QStringList& arguments,
                            const QMap<QString, QString>& environment = {});
    ~ConsoleProcess();
    bool waitStarted();
    // Every value of the console by OSC address ("/kelvor/panel/6/Lever_Left" -> "3"), or
    // nothing when it does not answer within the time.
    QMap<QString, QString> state(int timeoutMs = 3000);
    // The values every console on a prefix shares: no shown panels, no hum.
    QMap<QString, QString> sharedState(int timeoutMs = 3000);
    // Waits until the console tells, among the changes it sends to its OSC reply address, that
    // the address took the value.
    bool tells(const QString& address, const QString& value, int timeoutMs = 20000);
    // Sends an OSC message to the console as a sender on the loopback would.
    void send(const QByteArray& packet);
    QString errors();
    void kill();
    void terminate();
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QProcess& process() { return m_process; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QUdpSocket m_asker;
    QUdpSocket m_replies;
    quint16 m_oscPort = 0;
    QElapsedTimer m_lastAsked;
    QString m_errors;
};

// mosquitto_pub once: QoS 1, to the plain listener.
bool MqttPublish(int port, const QString& topic, const QByteArray& payload, bool retain = false);

// mosquitto_sub on a filter in the background, each message as "topic payload" or, with origins,
// "origin topic payload" (the console's name it published with).
class MqttWatch {
public:
    MqttWatch(int port, const QStringList& filters, bool origins = false);
    ~MqttWatch();
    bool waitStarted();
    QStringList lines();

private:
    void readLines();
    int m_port = 0;
    QString m_probe;
    bool m_probed = false;
    QProcess m_process;
    QString m_partial;
    QStringList m_lines;
};

// The retained messages under a filter now: "topic payload", read by mosquitto_sub.
QStringList MqttRetained(int port, const QString& filter);
