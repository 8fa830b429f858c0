#pragma once

#include "shell/NetworkEndpoint.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Where the shown panels go at start.
enum class PanelArrangement { Stack, Grid, Saved };
// Whether the panels are kept above or below the other windows of the desktop.
enum class PanelLayer { Normal, Above, Below };

// A broker as --mqtt names it: mqtt://[USER@]HOST[:PORT] or mqtts://...; the host as written.
struct MqttBroker {
    bool tls = false;
    QString user;
    QString host;
    std::uint16_t port = 1883;
    bool operator==(const MqttBroker&) const = default;
};

// What the command line asks of one run. Without options every member keeps its default, and
// the program starts as it always has.
struct StartPlan {
    // Panel numbers 1 to 6 in ring order; empty when no panel is asked for.
    std::vector<int> show;
    bool showGiven = false;
    std::optional<PanelArrangement> arrange;
    // Qt's name of the screen; empty for the primary screen.
    QString screen;
    bool lights = false;
    // Panel Four's twin-circle mode as its menu numbers it (0 to 3 rotating, 4 off).
    std::optional<std::uint8_t> circles;
    bool hum = false;
    QString humFile;
    PanelLayer layer = PanelLayer::Normal;
    bool remember = false;
    bool stage = false;

    // Show control.
    std::optional<NetworkEndpoint> osc;
    std::vector<NetworkEndpoint> oscReplies;
    std::optional<NetworkEndpoint> oscFollow;
    // The console in a browser's tab, and the file that keeps its token.
    std::optional<NetworkEndpoint> web;
    QString webTokenFile;
    // The console on an MQTT broker; the files are read at start, never the password itself
    // from the command line.
    std::optional<MqttBroker> mqtt;
    QString mqttPasswordFile;
    QString mqttCa;
    QString mqttCert;
    QString mqttKey;
    QString mqttTopic = QStringLiteral("kelvor");
    // Empty: the host's name and the display's number.
    QString mqttName;
    bool mqttDiscovery = false;
    // The console in one window.
    bool view = false;
    std::optional<std::uint32_t> windowId;
    bool root = false;

    // Qt's own options, kept so that start-up knows a platform or display was chosen.
    QString qtPlatform;
    QString qtDisplay;

    bool operator==(const StartPlan&) const = default;

    // The arrangement in force: a stage lays its panels out as a grid unless told otherwise.
    PanelArrangement arrangement() const {
        return arrange.value_or(stage ? PanelArrangement::Grid : PanelArrangement::Stack);
    }
};

// The outcome of reading the command line: run with the plan, print a text and end, or refuse.
struct StartPlanOutcome {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    StartPlan plan;
    // The help or version text, or the one line that names the problem.
    QString text;
};

// Whether an option may be given more than once.
enum class OptionRepeat { Once, Repeatable };

// One option of the command line: what --help and the manual list, and how it is read.
struct ProgramOption {
    // The names without dashes; a one-letter name takes one dash.
    QStringList names;
    // Empty for a flag.
    QString valueName;
    QString description;
    // Reads the option into the plan (a flag with an empty value); the problem in one line, or
    // an empty text. Null for --help and --version, which end the run.
    std::function<QString(const QString& value, StartPlan& plan)> read;
    OptionRepeat repeat = OptionRepeat::Once;
    // The name of an option this one cannot stand with.
    QString excludes;
    // The name of an option without which this one means nothing.
    QString needs;
};

// The program's options in the order --help lists them.
const std::vector<ProgramOption>& ProgramOptions();
// The command lines --help ends with.
const QStringList& HelpExamples();

// Reads the arguments (the program's name first) into a plan. Pure: it looks at no file,
// screen or environment.
StartPlanOutcome ParseStartPlan(const QStringList& arguments);
