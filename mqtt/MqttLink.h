#pragma once

#include <functional>
#include <string>

// What the console's show control needs of a connection to a broker: connect and keep connected,
// publish and subscribe with QoS 1, and hand over what arrives. MqttClient is the real one; the
// suites drive the control through a link of their own.
class MqttLink {
public:
    struct Message {
        std::string topic;
        std::string payload;
        // Sent by the broker from its retained store (on a subscription), not passed on live.
        bool retained = false;
        // Who published it, as the publisher said (empty when it did not say).
        std::string origin;
        // Where it stands in its publisher's numbered messages, as the publisher said.
        std::string sequence;
    };

    virtual ~MqttLink() = default;

    // The first attempt; later ones follow by themselves.
    virtual void start() = 0;
    virtual bool connected() const = 0;
    // QoS 1, with this client's origin and, when given, the message's sequence. False when there
    // is no connection: the caller publishes again on the next one.
    virtual bool publish(const std::string& topic, const std::string& payload, bool retain,
                         const std::string& sequence = {}) = 0;
    // QoS 1; the broker sends what it retains under the filter again, even when the filter is
    // already subscribed.
    virtual bool subscribe(const std::string& pattern) = 0;
    virtual bool unsubscribe(const std::string& pattern) = 0;
    // Says goodbye and sends what waits, for a short while at most.
    virtual void finish() = 0;

    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    std::function<void(const Message& message)> onMessage;
};
