/*
 * Carries one broker connection from attempt to attempt. start() launches a thread that connects,
 * attemptDone() takes the result back on the event loop, and watchSocket() then lets the notifiers
 * and a timer drive the library, whose callbacks connected() and received() run inside those loop
 * calls. A loop call that fails ends in lost(), which takes the notifiers down and schedules the
 * next attempt. m_socketUp says the socket may be used, m_connected that the broker has accepted,
 * and m_finished bars further attempts.
 */
#include "mqtt/MqttClient.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <QSocketNotifier>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr int MiscIntervalMs = 1000;
constexpr int FinishWaitMs = 500;
// publish() writes these names and received() looks for them, so consoles sharing a broker must
// agree on the exact text.
constexpr char OriginProperty[] = "kelvor-origin";
constexpr char SequenceProperty[] = "kelvor-seq";

struct LibraryUse {
    LibraryUse() { mosquitto_lib_init(); }
};

// The static local runs the library's set-up once, before the first client is made, however many
// clients follow.
void useLibrary() {
    static LibraryUse use;
}

std::string where(const MqttConnection& connection) {
    return connection.host + ":" + std::to_string(connection.port);
}

}  // namespace

// The library's client object; an attempt's thread keeps it alive as long as it needs it.
struct MqttClient::Session {
    mosquitto* mosq = nullptr;
    mosquitto_property* connectProperties = nullptr;
    // The last holder may be the attempt's thread, so this can run there after the client is gone.
    // The handle is null when it could not be made.
    ~Session() {
        mosquitto_property_free_all(&connectProperties);
        if (mosq)
            mosquitto_destroy(mosq);
    }
};

// One connection attempt on its thread: it hands its outcome to the client unless the client
// has gone in the meantime.
struct MqttClient::Attempt {
    std::mutex mutex;
    // Guarded by the mutex once the thread runs; null means the client is gone and no outcome may
    // be posted.
    MqttClient* client = nullptr;
};

MqttClient::MqttClient(MqttConnection connection, std::string origin)
    : m_connection(std::move(connection)), m_origin(std::move(origin)) {
    useLibrary();
    onProblem = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    m_session = std::make_shared<Session>();
    // The false asks the broker to resume a stored session. The last argument comes back to the
    // callbacks as self.
    m_session->mosq = mosquitto_new(m_connection.clientId.c_str(), false, this);
    mosquitto* mosq = m_session->mosq;
    if (!mosq)
        return;
    // Comes before the other settings because the session expiry and the user properties exist
    // only in MQTT 5.
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    // Without this property an MQTT 5 session ends with its connection. The list stays in the
    // session object because each attempt passes it again.
    mosquitto_property_add_int32(&m_session->connectProperties, MQTT_PROP_SESSION_EXPIRY_INTERVAL,
                                 SessionExpirySeconds);
    // MQTT 5 allows a password without a user name, so each is passed on its own, null when empty.
    if (!m_connection.user.empty() || !m_connection.password.empty()) {
        mosquitto_username_pw_set(
            mosq, m_connection.user.empty() ? nullptr : m_connection.user.c_str(),
            m_connection.password.empty() ? nullptr : m_connection.password.c_str());
    }
    if (m_connection.tls) {
        const char* const cert =
            m_connection.certFile.empty() ? nullptr : m_connection.certFile.c_str();
        const char* const key =
            m_connection.keyFile.empty() ? nullptr : m_connection.keyFile.c_str();
        if (m_connection.caFile.empty()) {
            mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            mosquitto_tls_set(mosq, nullptr, nullptr, cert, key, nullptr);
        } else {
            mosquitto_tls_set(mosq, m_connection.caFile.c_str(), nullptr, cert, key, nullptr);
        }
    }
    // The will travels in the connect packet, so it has to be set before the first attempt. It
    // goes out with QoS 1 and retained, so that later subscribers see it too.
    if (!m_connection.willTopic.empty()) {
        mosquitto_will_set_v5(mosq, m_connection.willTopic.c_str(),
                              static_cast<int>(m_connection.willPayload.size()),
                              m_connection.willPayload.data(), 1, true, nullptr);
    }
    // The parameter list picks the static callback here, not the accessor of the same name.
    mosquitto_connect_v5_callback_set(mosq, &MqttClient::connected);
    mosquitto_message_v5_callback_set(mosq, &MqttClient::received);
    m_misc.setInterval(MiscIntervalMs);
    connect(&m_misc, &QTimer::timeout, this, [this] { misc(); });
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { attempt(); });
}

MqttClient::~MqttClient() {
    if (m_attempt) {
        // Waits for a thread that is just posting its outcome; afterwards the thread finds null
        // and posts nothing. A call already queued is dropped by Qt together with its receiver.
        const std::lock_guard lock(m_attempt->mutex);
        m_attempt->client = nullptr;
    }
    m_read.reset();
    m_write.reset();
}

void MqttClient::start() {
    if (!m_session->mosq)
        return problem("made", "kelvor-console: MQTT: the client could not be made");
    attempt();
}

// The library's connect looks the name up, connects and shakes hands as one blocking call: it
// runs on a thread while the windows go on.
void MqttClient::attempt() {
    // m_attempt stays set until attemptDone(), so two threads never connect the same handle at
    // once.
    if (m_finished || m_attempt)
        return;
    m_refused = false;
    m_attempt = std::make_shared<Attempt>();
    m_attempt->client = this;
    // Host, port and session are captured as copies, so the thread does not read the client's
    // members, which may be gone before the call returns.
    std::thread([attempt = m_attempt, session = m_session, host = m_connection.host,
                 port = m_connection.port] {
        const int result =
            mosquitto_connect_bind_v5(session->mosq, host.c_str(), port, KeepAliveSeconds, nullptr,
                                      session->connectProperties);
        // errno belongs to this thread and later calls may change it, so it is copied at once and
        // handed over with the result.
        const int error = errno;
        const std::lock_guard lock(attempt->mutex);
        // The lock is held across the test and the posting, so the client cannot be destroyed
        // between them.
        if (attempt->client) {
            QMetaObject::invokeMethod(
                attempt->client,
                [client = attempt->client, result, error] { client->attemptDone(result, error); },
                Qt::QueuedConnection);
        }
    }).detach();
}

void MqttClient::attemptDone(int result, int error) {
    // Cleared first, or the retry would be turned away by attempt(). Success only means the
    // connect request is under way; the broker's answer arrives through readReady() in
    // connected().
    m_attempt.reset();
    if (m_finished)
        return;
    if (result != MOSQ_ERR_SUCCESS) {
        cannotConnect(result, error);
        return retryLater();
    }
    watchSocket();
}

// Before the broker answered: no route, nobody listening, or a TLS handshake that failed, which
// either side may end with any of the library's errors.
void MqttClient::cannotConnect(int result, int error) {
    // With TLS on, a connection reset during connect is reported as a failed handshake, but
    // ECONNREFUSED keeps the system's text because nobody was listening. A failed name look-up has
    // another result code and keeps the library's text.
    const bool handshake =
        m_connection.tls &&
        (result == MOSQ_ERR_TLS || result == MOSQ_ERR_ERRNO || result == MOSQ_ERR_CONN_LOST);
    std::string why = result == MOSQ_ERR_ERRNO ? std::strerror(error) : mosquitto_strerror(result);
    if (handshake && !(result == MOSQ_ERR_ERRNO && error == ECONNREFUSED))
        why = "the TLS handshake failed (a certificate not trusted, not loaded or not accepted)";
    problem("connect", "kelvor-console: MQTT: cannot connect to " + where(m_connection) + ": " +
                           why + "; trying again");
}

void MqttClient::watchSocket() {
    const int socket = mosquitto_socket(m_session->mosq);
    if (socket < 0)
        return lost(MOSQ_ERR_NO_CONN);
    m_socketUp = true;
    // Made anew for each connection, since the socket number may differ.
    m_read = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(m_read.get(), &QSocketNotifier::activated, this, [this] { readReady(); });
    m_write = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    connect(m_write.get(), &QSocketNotifier::activated, this, [this] { writeReady(); });
    m_misc.start();
    updateWrite();
}

void MqttClient::readReady() {
    // lost() clears the flag, so a late activation does not reach the library.
    if (!m_socketUp)
        return;
    const int result = mosquitto_loop_read(m_session->mosq, 1);
    if (result != MOSQ_ERR_SUCCESS)
        return lost(result);
    updateWrite();
}

void MqttClient::writeReady() {
    if (!m_socketUp)
        return;
    const int result = mosquitto_loop_write(m_session->mosq, 1);
    if (result != MOSQ_ERR_SUCCESS)
        return lost(result);
    updateWrite();
}

void MqttClient::misc() {
    if (!m_socketUp)
        return;
    // Sends the keep-alive pings and notices a broker that stopped answering, which no socket
    // event would show.
    const int result = mosquitto_loop_misc(m_session->mosq);
    if (result != MOSQ_ERR_SUCCESS)
        return lost(result);
    updateWrite();
}

void MqttClient::updateWrite() {
    // A socket is writable nearly all the time, so a notifier left on would fire without pause; it
    // is on only while the library has bytes waiting. m_write is null after lost(), which a
    // callback can bring about through finish().
    if (m_write)
        m_write->setEnabled(m_socketUp && mosquitto_want_write(m_session->mosq));
}

// The library has closed the socket, or will on the next attempt: the notifiers go first.
void MqttClient::lost(int result) {
    // Kept before the flag is cleared: it decides between a lost connection, which is told to
    // onDisconnected, and one the broker never accepted.
    const bool wasConnected = m_connected;
    m_connected = false;
    m_socketUp = false;
    m_misc.stop();
    if (m_read) {
        // This may be running inside the notifier's own signal, so the object is deleted later,
        // and switched off now so that it cannot fire on a closed socket before then.
        m_read->setEnabled(false);
        m_read.release()->deleteLater();
    }
    if (m_write) {
        m_write->setEnabled(false);
        m_write.release()->deleteLater();
    }
    // After finish() the closing is intended: no report and no retry.
    if (m_finished)
        return;
    const int error = errno;
    if (wasConnected) {
        const std::string why =
            result == MOSQ_ERR_ERRNO ? std::strerror(error) : mosquitto_strerror(result);
        problem("lost", "kelvor-console: MQTT: lost the broker at " + where(m_connection) + ": " +
                            why + "; trying again");
        if (onDisconnected)
            onDisconnected();
    } else if (!m_refused) {
        // The handshake ends in the loop: a certificate the other side does not trust shows here.
        cannotConnect(result, error);
    }
    retryLater();
}

void MqttClient::retryLater() {
    // The current delay is used, then doubled: 1, 2, 4, 8, 16, then 30 s, as 32 is over the limit.
    m_retry.start(m_retryMs);
    m_retryMs = std::min(m_retryMs * 2, LastRetryMs);
}

// Each kind of problem once until the connection stands again.
void MqttClient::problem(const std::string& kind, const std::string& line) {
    m_hadProblem = true;
    // Only the latest kind is compared, so repeated connect failures give one line, while a
    // refusal between two of them lets the second be told again.
    if (kind == m_lastProblem)
        return;
    m_lastProblem = kind;
    if (onProblem)
        onProblem(line);
}

void MqttClient::connected(mosquitto*, void* self, int reason, int, const mosquitto_property*) {
    auto* client = static_cast<MqttClient*>(self);
    if (reason != 0) {
        // Keeps lost() from reporting the same refusal as a connection failure. The retry is
        // started there, once the loop call fails.
        client->m_refused = true;
        client->problem("refused", "kelvor-console: MQTT: the broker at " +
                                       where(client->m_connection) + " refused the connection: " +
                                       mosquitto_reason_string(reason) + "; trying again");
        return;
    }
    client->m_connected = true;
    // Reset only when the broker accepts, so one that answers but keeps refusing is still asked at
    // growing intervals.
    client->m_retryMs = FirstRetryMs;
    if (client->m_hadProblem) {
        client->onProblem("kelvor-console: MQTT: connected to " + where(client->m_connection));
        client->m_hadProblem = false;
        client->m_lastProblem.clear();
    }
    if (client->onConnected)
        client->onConnected();
}

void MqttClient::received(mosquitto*, void* self, const mosquitto_message* message,
                          const mosquitto_property* properties) {
    auto* client = static_cast<MqttClient*>(self);
    // The library's message is valid only during this callback, so everything is copied out. The
    // payload is taken by length, as it need not end in a zero byte.
    Message taken;
    taken.topic = message->topic ? message->topic : "";
    if (message->payload && message->payloadlen > 0)
        taken.payload.assign(static_cast<const char*>(message->payload),
                             static_cast<std::size_t>(message->payloadlen));
    taken.retained = message->retain;
    char* name = nullptr;
    char* value = nullptr;
    const mosquitto_property* at = mosquitto_property_read_string_pair(
        properties, MQTT_PROP_USER_PROPERTY, &name, &value, false);
    // The first read starts at the first user property; the later ones pass true to skip the one
    // just read. If a name occurs twice, the last value stays.
    while (at) {
        if (name && value && std::strcmp(name, OriginProperty) == 0)
            taken.origin = value;
        else if (name && value && std::strcmp(name, SequenceProperty) == 0)
            taken.sequence = value;
        // Each read allocates both strings for the caller. They are nulled after freeing, so a
        // read that fills neither leaves no stale pointer.
        std::free(name);
        std::free(value);
        name = value = nullptr;
        at = mosquitto_property_read_string_pair(at, MQTT_PROP_USER_PROPERTY, &name, &value, true);
    }
    if (client->onMessage)
        client->onMessage(taken);
}

bool MqttClient::publish(const std::string& topic, const std::string& payload, bool retain,
                         const std::string& sequence) {
    // Nothing is queued while disconnected: the caller sees false and must keep the value itself.
    if (!m_connected)
        return false;
    mosquitto_property* properties = nullptr;
    mosquitto_property_add_string_pair(&properties, MQTT_PROP_USER_PROPERTY, OriginProperty,
                                       m_origin.c_str());
    if (!sequence.empty())
        mosquitto_property_add_string_pair(&properties, MQTT_PROP_USER_PROPERTY, SequenceProperty,
                                           sequence.c_str());
    const int result = mosquitto_publish_v5(m_session->mosq, nullptr, topic.c_str(),
                                            static_cast<int>(payload.size()), payload.data(), 1,
                                            retain, properties);
    mosquitto_property_free_all(&properties);
    updateWrite();
    // True means that the library took the message, not that the broker has it.
    return result == MOSQ_ERR_SUCCESS;
}

bool MqttClient::subscribe(const std::string& pattern) {
    if (!m_connected)
        return false;
    const int result =
        mosquitto_subscribe_v5(m_session->mosq, nullptr, pattern.c_str(), 1, 0, nullptr);
    updateWrite();
    return result == MOSQ_ERR_SUCCESS;
}

bool MqttClient::unsubscribe(const std::string& pattern) {
    if (!m_connected)
        return false;
    const int result = mosquitto_unsubscribe_v5(m_session->mosq, nullptr, pattern.c_str(), nullptr);
    updateWrite();
    return result == MOSQ_ERR_SUCCESS;
}

void MqttClient::finish() {
    if (m_finished)
        return;
    // Set before anything is closed, so that lost() and an attempt still running on its thread
    // start no retry.
    m_finished = true;
    m_retry.stop();
    if (!m_socketUp)
        return;
    mosquitto_disconnect_v5(m_session->mosq, MQTT_RC_NORMAL_DISCONNECTION, nullptr);
    // What waits to be sent goes out now; the event loop may not run again.
    const int socket = mosquitto_socket(m_session->mosq);
    // At most 50 rounds of up to 10 ms each, which bounds the wait at about 500 ms. A round that
    // finds the socket ready counts as 10 too, though it returns sooner.
    for (int waited = 0;
         socket >= 0 && mosquitto_want_write(m_session->mosq) && waited < FinishWaitMs;
         waited += 10) {
        pollfd ready{socket, POLLOUT, 0};
        if (poll(&ready, 1, 10) > 0 && mosquitto_loop_write(m_session->mosq, 1) != MOSQ_ERR_SUCCESS)
            break;
    }
    // Takes down the notifiers and the timer; with m_finished set, it stops there.
    lost(MOSQ_ERR_SUCCESS);
}
