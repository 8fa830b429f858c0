#pragma once

#include "mqtt/MqttLink.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;
struct mosquitto;
struct mosquitto_message;
typedef struct mqtt5__property mosquitto_property;

// Where and how to reach the broker. The password is held here only for the connection.
struct MqttConnection {
    std::string host;
    int port = 1883;
    bool tls = false;
    std::string user;
    std::string password;
    // Empty: the system's certificate authorities.
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    std::string clientId;
    // Published by the broker for the client when it goes without saying goodbye.
    std::string willTopic;
    std::string willPayload;
};

// One client of a broker through libmosquitto, in Qt's event loop: the socket is watched with
// socket notifiers and read and written only when it is ready, so the windows never wait for
// the network. Only a connection attempt (name look-up, TCP connect, TLS handshake) runs on a
// thread of its own, and nothing else touches the client meanwhile. MQTT 5, clean start off and
// a session that the broker keeps for a day, so that what was sent while the console was away
// waits for it. A connection that fails or is lost is tried again after 1 s, doubling up to
// 30 s; each new problem is named once on standard error.
class MqttClient : public QObject, public MqttLink {
    Q_OBJECT

public:
    using Message = MqttLink::Message;

    // origin: the name this client puts on everything it publishes.
    MqttClient(MqttConnection connection, std::string origin);
    ~MqttClient() override;

    void start() override;
    bool connected() const override { return m_connected; }
    bool publish(const std::string& topic, const std::string& payload, bool retain,
                 const std::string& sequence = {}) override;
    bool subscribe(const std::string& pattern) override;
    bool unsubscribe(const std::string& pattern) override;
    // Says goodbye (the broker then keeps the last will back).
    void finish() override;

    // A line about the connection: refused, lost, back again. Standard error by default.
    std::function<void(const std::string& line)> onProblem;

    static constexpr int SessionExpirySeconds = 24 * 60 * 60;
    static constexpr int KeepAliveSeconds = 30;
    static constexpr int FirstRetryMs = 1000;
    static constexpr int LastRetryMs = 30000;

private:
    struct Session;
    struct Attempt;

    static void connected(mosquitto*, void* self, int reason, int flags, const mosquitto_property*);
    static void received(mosquitto*, void* self, const mosquitto_message* message,
                         const mosquitto_property* properties);

    void attempt();
    void attemptDone(int result, int error);
    void cannotConnect(int result, int error);
    void watchSocket();
    void readReady();
    void writeReady();
    void misc();
    void updateWrite();
    void lost(int result);
    void retryLater();
    void problem(const std::string& kind, const std::string& line);

    MqttConnection m_connection;
    std::string m_origin;
    std::shared_ptr<Session> m_session;
    std::shared_ptr<Attempt> m_attempt;
    std::unique_ptr<QSocketNotifier> m_read;
    std::unique_ptr<QSocketNotifier> m_write;
    QTimer m_misc;
    QTimer m_retry;
    int m_retryMs = FirstRetryMs;
    bool m_connected = false;
    bool m_socketUp = false;
    bool m_finished = false;
    bool m_refused = false;
    std::string m_lastProblem;
    bool m_hadProblem = false;
};
