/*
 * Turns the target table into Home Assistant discovery messages, one for each target whose kind
 * maps to a component. DiscoveryConfigs walks the table in order, takes the component from the
 * target's kind and the object id from console and target name, and joins them into the topic. The
 * topic is the same whether it announces or not, so a take-back reaches the topics of an earlier
 * announcement as long as table and console name are unchanged. Nothing is published or kept here;
 * the caller gets the list.
 */
#include "mqtt/MqttDiscovery.h"

#include "panels/Pan4.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Letters, digits and '_' only, as object ids are.
std::string objectIdOf(const std::string& console, const std::string& target) {
    // Console "desk.1" and target "panel/6/YellowLight_TopLeft" give
    // "kelvor_desk_1_panel_6_YellowLight_TopLeft"; a slash left in would add levels to the config
    // topic.
    std::string id = "kelvor_" + console + "_" + target;
    for (char& c : id) {
        const bool good =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!good)
            c = '_';
    }
    return id;
}

// The component a target shows as, or empty for one that has none.
std::string componentOf(TargetKind kind) {
    switch (kind) {
        case TargetKind::Lamp:
        case TargetKind::Switch:
        case TargetKind::Lights:
        case TargetKind::Hum:
            return "switch";
        case TargetKind::Knob:
        case TargetKind::Lever:
            return "number";
        case TargetKind::Circles:
            return "select";
        default:
            return {};
    }
}

// "panel/6/YellowLight_TopLeft" as "Panel 6 YellowLight_TopLeft", "lights" as "Lights".
QString entityName(const RemoteTarget& target) {
    QString name = text(target.name);
    // Section 2 onward is what follows "panel/6/". Without a panel the name is used whole and must
    // not be empty, since its first letter is replaced.
    if (target.panel > 0)
        name = QStringLiteral("Panel %1 %2").arg(target.panel).arg(name.section(u'/', 2));
    else
        name[0] = name[0].toUpper();
    return name;
}

QJsonObject configOf(const RemoteTarget& target, int index, const MqttTopics& topics,
                     const std::string& objectId) {
    const std::string& console = topics.console();
    QJsonObject config{
        {"name", entityName(target)},
        {"unique_id", text(objectId)},
        {"state_topic", text(topics.stateTopic(index))},
        {"command_topic", text(topics.commandTopic(index))},
        {"availability_topic", text(topics.statusTopic())},
        {"payload_available", "online"},
        {"payload_not_available", "offline"},
        {"device", QJsonObject{{"identifiers", QJsonArray{text("kelvor_" + console)}},
                               {"name", text("KELVOR console " + console)}}},
    };
    switch (target.kind) {
        case TargetKind::Knob:
            config.insert("min", 0);
            config.insert("max", 1);
            config.insert("step", 0.01);
            break;
        case TargetKind::Lever:
            config.insert("min", 0);
            config.insert("max", 7);
            config.insert("step", 1);
            break;
        case TargetKind::Circles: {
            QJsonArray options;
            // The option texts come from the same function PayloadOfValue uses, so the state
            // payload of a mode reads exactly like its option.
            for (std::uint8_t mode = 0; mode < TwinCirclesModeCount; ++mode)
                options.append(QString::fromLatin1(TwinCirclesModeName(mode)));
            config.insert("options", options);
            break;
        }
        default:
            // Home Assistant also compares the state topic with these two texts when no separate
            // state values are given, so they must match the whole numbers PayloadOfValue writes.
            config.insert("payload_on", "1");
            config.insert("payload_off", "0");
            break;
    }
    return config;
}

}  // namespace

std::vector<MqttRetained> DiscoveryConfigs(const TargetTable& table, const MqttTopics& topics,
                                           bool announce) {
    std::vector<MqttRetained> configs;
    for (int index = 0; index < table.size(); ++index) {
        const RemoteTarget& target = table.target(index);
        const std::string component = componentOf(target.kind);
        // Lamps and State, whose state topic is empty, have no component either, so no config with
        // an empty state topic arises.
        if (component.empty())
            continue;
        const std::string objectId = objectIdOf(topics.console(), target.name);
        MqttRetained config{"homeassistant/" + component + "/" + objectId + "/config", {}};
        if (announce) {
            config.payload = QJsonDocument(configOf(target, index, topics, objectId))
                                 .toJson(QJsonDocument::Compact)
                                 .toStdString();
        }
        configs.push_back(std::move(config));
    }
    return configs;
}
