#pragma once

#include "mqtt/MqttTopics.h"
#include "remote/TargetTable.h"

#include <string>
#include <vector>

// A retained message to publish.
struct MqttRetained {
    std::string topic;
    std::string payload;
    bool operator==(const MqttRetained&) const = default;
};

// The console as Home Assistant's MQTT discovery finds it: one device per console, an entity per
// lamp, switch, lever and knob, the light show, the circles and the hum, each config retained
// under homeassistant/<component>/<object id>/config. Announced: each config as JSON; taken back:
// the same topics with empty payloads, which remove them.
std::vector<MqttRetained> DiscoveryConfigs(const TargetTable& table, const MqttTopics& topics,
                                           bool announce);
