#include "shell/StartPlan.h"

#include "BuildSettings.h"

#include <arpa/inet.h>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <array>
#include <functional>

namespace {

// One option of the command line. Options whose effect is still to come are parsed and
// checked but kept out of the help text.
struct ProgramOption {
    QStringList names;
    QString valueName;
    QString description;
};

// Qt's own options, read by the application object: accepted, passed on and never listed.
const char* const qtValueOptions[] = {"platform",      "platformpluginpath",
                                      "platformtheme", "plugin",
                                      "qmljsdebugger", "qwindowgeometry",
                                      "qwindowicon",   "qwindowtitle",
                                      "session",       "display",
                                      "geometry",      "title",
                                      "name",          "style",
                                      "stylesheet",    "visual"};
const char* const qtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

const std::vector<ProgramOption>& programOptions() {
    static const std::vector<ProgramOption> options = {
        {{"h", "help"}, {}, "show this help and exit"},
        {{"v", "version"}, {}, "show the version and exit"},
        {{"show"}, "LIST", "show these panels at start: numbers 1 to 6 (1,4,6) or all"},
        {{"arrange"},
         "MODE",
         "where shown panels go: stack (the top-left corner, the default), "
         "grid (side by side, fitted to the screen) or saved (where they "
         "stood when last remembered)"},
        {{"screen"},
         "NAME",
         "put the launcher and the panels on this screen (as xrandr names "
         "it); the primary screen by default"},
        {{"lights"}, {}, "run the random light simulation from the start"},
        {{"circles"},
         "MODE",
         "set Panel Four's twin circles: cw,cw / ccw,ccw / cw,ccw / "
         "ccw,cw (left ring first; cw clockwise) or off"},
        {{"hum"}, {}, "play the stored hum sound from the start"},
        {{"hum-file"}, "FILE", "play FILE as the hum for this run, without storing it"},
        {{"above"}, {}, "keep the panels above other windows"},
        {{"below"}, {}, "keep the panels below other windows"},
        {{"remember"}, {}, "at the end, remember which panels are shown and where they stand"},
        {{"stage"},
         {},
         "a black full-screen stage under the panels, the launcher minimised, "
         "the pointer hidden when idle; Ctrl+Q exits"},
        {{"osc"},
         "[ADDRESS:]PORT",
         "receive show control (OSC) on this UDP port, on the loopback interface "
         "unless an address is given"},
        {{"osc-reply"},
         "HOST:PORT",
         "send every change of the console to HOST:PORT as OSC (repeatable)"},
        {{"mqtt"},
         "URL",
         "put the console on an MQTT broker: mqtt://[USER@]HOST[:PORT] (port 1883), "
         "mqtts://[USER@]HOST[:PORT] (TLS, port 8883) or HOST[:PORT]; consoles on one "
         "broker and topic share their panels' controls, the light show and the circles"},
        {{"mqtt-password-file"},
         "FILE",
         "the broker's password: the first line of FILE (else the environment's "
         "KELVOR_MQTT_PASSWORD; never on the command line)"},
        {{"mqtt-ca"},
         "FILE",
         "trust the broker's certificate if this CA signed it (else the system's)"},
        {{"mqtt-cert"}, "FILE", "the client certificate shown to the broker (with --mqtt-key)"},
        {{"mqtt-key"}, "FILE", "the client certificate's private key"},
        {{"mqtt-topic"}, "PREFIX", "the topics the console lives under (kelvor by default)"},
        {{"mqtt-name"},
         "NAME",
         "this console's name among those on the topic, and its client id (the host's name "
         "and display number by default)"},
        {{"mqtt-discovery"},
         {},
         "announce the console to Home Assistant through its MQTT discovery topics"},
        {{"view"},
         {},
         "the whole console in one window, the six panels round the hexagon; "
         "with --stage, full screen in place of the panel windows"},
        {{"window-id"},
         "ID",
         "draw the console into this X window, as a screen saver: lights and "
         "circles running, no other window, no sound"},
        {{"root"}, {}, "the same into the window XSCREENSAVER_WINDOW names, else the root window"},
    };
    return options;
}

const char* const examples[] = {
    "kelvor-console --show all --arrange grid",
    "kelvor-console --show 1,4,6 --screen HDMI-1 --above",
    "kelvor-console --stage --show all --lights --circles cw,ccw --hum",
    "kelvor-console --remember --arrange saved",
    "kelvor-console --show 3 --hum-file /usr/share/sounds/hum.wav",
    "kelvor-console --show 6 --osc 9000 --osc-reply 127.0.0.1:9001",
    "kelvor-console --view --lights --circles cw,ccw",
    "kelvor-console --show 3 --stage --mqtt mqtt://console@broker.local --mqtt-name three",
};

constexpr int descriptionColumn = 23;
constexpr int lineWidth = 79;

// The description in lines that end before the line width, the first after the lead.
QString wrapped(const QString& lead, const QString& description) {
    QString text;
    QString line = lead.size() < descriptionColumn
                       ? lead.leftJustified(descriptionColumn)
                       : lead + u'\n' + QString(descriptionColumn, u' ');
    const QString indent(descriptionColumn, u' ');
    qsizetype lineStart = line.lastIndexOf(u'\n') + 1;
    bool first = true;
    for (const QString& word : description.split(u' ', Qt::SkipEmptyParts)) {
        if (!first && line.size() - lineStart + 1 + word.size() > lineWidth) {
            text += line + u'\n';
            line = indent;
            lineStart = 0;
            first = true;
        }
        if (!first)
            line += u' ';
        line += word;
        first = false;
    }
    return text + line + u'\n';
}

QString helpText() {
    QString text = QStringLiteral(
        "Usage: kelvor-console [OPTION]...\n"
        "The KELVOR Console Simulator: the six panels of the KELVOR main control\n"
        "console, with lamps, sliders, levers, a switch, a random light show and a\n"
        "looping hum.\n"
        "\n");
    for (const ProgramOption& option : programOptions()) {
        QStringList names;
        for (const QString& name : option.names)
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!option.valueName.isEmpty())
            left += QLatin1Char(' ') + option.valueName;
        text += wrapped(left, option.description);
    }
    text += QStringLiteral(
        "\nQt's own options (such as -platform) are accepted as well.\n"
        "\nExamples:\n");
    for (const char* example : examples)
        text += QStringLiteral("  ") + QString::fromLatin1(example) + u'\n';
    return text;
}

// The problem with a value, or an empty text; each reader fills the plan when the value is good.
using ValueReader = std::function<QString(const QString&, StartPlan&)>;

std::optional<std::uint16_t> portNumber(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

bool isAddressLiteral(const QString& text, int family) {
    unsigned char buffer[16];
    const QByteArray bytes = text.toUtf8();
    return bytes == text.toLatin1() && inet_pton(family, bytes.constData(), buffer) == 1;
}

bool isHostName(const QString& text) {
    static const QRegularExpression name(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return name.match(text).hasMatch();
}

// "HOST:PORT", "[IPV6]:PORT" or, where a port alone is allowed, "PORT".
std::optional<NetworkEndpoint> endpoint(const QString& text, bool hostNames, bool portAlone,
                                        QString* problem) {
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0 && !portAlone) {
        *problem = QStringLiteral("'%1' is not HOST:PORT").arg(text);
        return std::nullopt;
    }
    const QString portText = text.mid(colon + 1);
    const std::optional<std::uint16_t> port = portNumber(portText);
    if (!port) {
        *problem = QStringLiteral("'%1' is no port number (1 to 65535)").arg(portText);
        return std::nullopt;
    }
    if (colon < 0)
        return NetworkEndpoint{QStringLiteral("127.0.0.1"), *port};
    QString host = text.left(colon);
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    const bool good = bracketed
                          ? isAddressLiteral(host, AF_INET6)
                          : isAddressLiteral(host, AF_INET) || (hostNames && isHostName(host));
    if (!good) {
        *problem = QStringLiteral("'%1' is no %2")
                       .arg(host, hostNames ? "host name or address" : "IP address");
        return std::nullopt;
    }
    return NetworkEndpoint{host, *port};
}

QString readShow(const QString& value, StartPlan& plan) {
    std::array<bool, 6> wanted{};
    if (value.trimmed().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        wanted.fill(true);
    } else {
        for (const QString& part : value.split(u',')) {
            const QString number = part.trimmed();
            if (number.size() != 1 || number[0] < u'1' || number[0] > u'6')
                return QStringLiteral("'%1' is no panel number (1 to 6, or all)").arg(number);
            wanted[number[0].unicode() - u'1'] = true;
        }
    }
    plan.show.clear();
    for (int i = 0; i < 6; ++i) {
        if (wanted[i])
            plan.show.push_back(i + 1);
    }
    plan.showGiven = true;
    return {};
}

QString readArrange(const QString& value, StartPlan& plan) {
    static const std::pair<const char*, PanelArrangement> modes[] = {
        {"stack", PanelArrangement::Stack},
        {"grid", PanelArrangement::Grid},
        {"saved", PanelArrangement::Saved}};
    for (const auto& [name, mode] : modes) {
        if (value == QLatin1String(name)) {
            plan.arrange = mode;
            return {};
        }
    }
    return QStringLiteral("'%1' is none of stack, grid, saved").arg(value);
}

QString readScreen(const QString& value, StartPlan& plan) {
    if (value.isEmpty())
        return QStringLiteral("the screen name is empty");
    plan.screen = value;
    return {};
}

QString readCircles(const QString& value, StartPlan& plan) {
    plan.circles = TwinCirclesModeFromText(value);
    if (!plan.circles)
        return QStringLiteral("'%1' is none of cw,cw / ccw,ccw / cw,ccw / ccw,cw / off").arg(value);
    return {};
}

QString readHumFile(const QString& value, StartPlan& plan) {
    if (value.isEmpty())
        return QStringLiteral("the file name is empty");
    plan.humFile = value;
    return {};
}

QString readOsc(const QString& value, StartPlan& plan) {
    QString problem;
    plan.osc = endpoint(value, false, true, &problem);
    return problem;
}

QString readOscReply(const QString& value, StartPlan& plan) {
    QString problem;
    if (const auto reply = endpoint(value, true, false, &problem))
        plan.oscReplies.push_back(*reply);
    return problem;
}

QString readMqtt(const QString& value, StartPlan& plan) {
    static const QRegularExpression form(QStringLiteral(
        "^(?:([a-z]+)://)?(?:([^@/]*)@)?(\\[[^\\]/]*\\]|[^:/@\\[\\]]*)(?::([^/]*))?$"));
    const QRegularExpressionMatch match = form.match(value);
    if (!match.hasMatch())
        return QStringLiteral("'%1' is no broker URL (mqtt://[USER@]HOST[:PORT])").arg(value);
    MqttBroker broker;
    const QString scheme = match.captured(1);
    if (scheme == u"mqtts")
        broker.tls = true;
    else if (!scheme.isEmpty() && scheme != u"mqtt")
        return QStringLiteral("'%1' is neither mqtt:// nor mqtts://").arg(scheme + "://");
    broker.port = broker.tls ? 8883 : 1883;
    if (match.hasCaptured(2)) {
        broker.user = match.captured(2);
        if (broker.user.contains(u':'))
            return QStringLiteral(
                "a password does not go on the command line, where others can read it: use "
                "--mqtt-password-file or KELVOR_MQTT_PASSWORD");
        if (broker.user.isEmpty())
            return QStringLiteral("the user name before '@' is empty");
    }
    QString host = match.captured(3);
    const bool bracketed = host.startsWith(u'[');
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    const bool good = bracketed ? isAddressLiteral(host, AF_INET6)
                                : isAddressLiteral(host, AF_INET) || isHostName(host);
    if (!good)
        return QStringLiteral("'%1' is no host name or address").arg(host);
    broker.host = host;
    if (match.hasCaptured(4)) {
        const std::optional<std::uint16_t> port = portNumber(match.captured(4));
        if (!port)
            return QStringLiteral("'%1' is no port number (1 to 65535)").arg(match.captured(4));
        broker.port = *port;
    }
    plan.mqtt = broker;
    return {};
}

// The value of an option that names a file: not empty.
QString readFileName(const QString& value, QString& into) {
    if (value.isEmpty())
        return QStringLiteral("the file name is empty");
    into = value;
    return {};
}

QString readMqttTopic(const QString& value, StartPlan& plan) {
    static const QRegularExpression form(
        QStringLiteral("^(?!\\$)[^/+#\\x00-\\x1f\\x7f]+(/[^/+#\\x00-\\x1f\\x7f]+)*$"));
    if (value.toUtf8().size() > 128 || !form.match(value).hasMatch())
        return QStringLiteral(
                   "'%1' is no topic prefix (levels between '/', no '+' or '#', not starting with "
                   "'$')")
            .arg(value);
    plan.mqttTopic = value;
    return {};
}

QString readMqttName(const QString& value, StartPlan& plan) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    if (!form.match(value).hasMatch())
        return QStringLiteral("'%1' is no console name (1 to 64 letters, digits, '.', '_', '-')")
            .arg(value);
    plan.mqttName = value;
    return {};
}

QString readWindowId(const QString& value, StartPlan& plan) {
    static const QRegularExpression form(QStringLiteral("^(0[xX][0-9A-Fa-f]{1,8}|[0-9]{1,10})$"));
    bool ok = false;
    const qulonglong id = form.match(value).hasMatch() ? value.toULongLong(&ok, 0) : 0;
    if (!ok || id == 0 || id > 0xFFFFFFFFull)
        return QStringLiteral("'%1' is no X window id (decimal or 0x hex)").arg(value);
    plan.windowId = static_cast<std::uint32_t>(id);
    return {};
}

const std::vector<std::pair<QString, ValueReader>>& valueReaders() {
    static const std::vector<std::pair<QString, ValueReader>> readers = {
        {QStringLiteral("show"), readShow},
        {QStringLiteral("arrange"), readArrange},
        {QStringLiteral("screen"), readScreen},
        {QStringLiteral("circles"), readCircles},
        {QStringLiteral("hum-file"), readHumFile},
        {QStringLiteral("osc"), readOsc},
        {QStringLiteral("osc-reply"), readOscReply},
        {QStringLiteral("window-id"), readWindowId},
        {QStringLiteral("mqtt"), readMqtt},
        {QStringLiteral("mqtt-password-file"),
         [](const QString& value, StartPlan& plan) {
             return readFileName(value, plan.mqttPasswordFile);
         }},
        {QStringLiteral("mqtt-ca"),
         [](const QString& value, StartPlan& plan) { return readFileName(value, plan.mqttCa); }},
        {QStringLiteral("mqtt-cert"),
         [](const QString& value, StartPlan& plan) { return readFileName(value, plan.mqttCert); }},
        {QStringLiteral("mqtt-key"),
         [](const QString& value, StartPlan& plan) { return readFileName(value, plan.mqttKey); }},
        {QStringLiteral("mqtt-topic"), readMqttTopic},
        {QStringLiteral("mqtt-name"), readMqttName},
    };
    return readers;
}

void readFlags(const QCommandLineParser& parser, StartPlan& plan) {
    const std::pair<const char*, bool StartPlan::*> flags[] = {
        {"lights", &StartPlan::lights},
        {"hum", &StartPlan::hum},
        {"remember", &StartPlan::remember},
        {"stage", &StartPlan::stage},
        {"view", &StartPlan::view},
        {"root", &StartPlan::root},
        {"mqtt-discovery", &StartPlan::mqttDiscovery}};
    for (const auto& [name, member] : flags)
        plan.*member = parser.isSet(QString::fromLatin1(name));
    if (parser.isSet(QStringLiteral("above")))
        plan.layer = PanelLayer::Above;
    if (parser.isSet(QStringLiteral("below")))
        plan.layer = PanelLayer::Below;
    plan.qtPlatform = parser.value(QStringLiteral("platform"));
    plan.qtDisplay = parser.value(QStringLiteral("display"));
}

void declareOptions(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const ProgramOption& option : programOptions())
        parser.addOption(QCommandLineOption(option.names, option.description, option.valueName));
    for (const char* name : qtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name), {}, QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : qtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The unknown option as the user wrote it, dashes included.
QString asWritten(const QString& name, const QStringList& arguments) {
    for (const QString& argument : arguments) {
        const QString bare = argument.section(u'=', 0, 0);
        if (bare == u'-' + name || bare == QStringLiteral("--") + name)
            return bare;
    }
    return name;
}

// The broker's options belong together: each needs --mqtt, certificates need TLS, and a client
// certificate needs its key.
QString mqttProblem(const QCommandLineParser& parser, const StartPlan& plan) {
    static const char* const needBroker[] = {"mqtt-password-file", "mqtt-ca",    "mqtt-cert",
                                             "mqtt-key",           "mqtt-topic", "mqtt-name",
                                             "mqtt-discovery"};
    for (const char* name : needBroker) {
        if (!plan.mqtt && parser.isSet(QString::fromLatin1(name)))
            return QStringLiteral("--%1 needs --mqtt").arg(QString::fromLatin1(name));
    }
    if (!plan.mqtt)
        return {};
    static const char* const needTls[] = {"mqtt-ca", "mqtt-cert", "mqtt-key"};
    for (const char* name : needTls) {
        if (!plan.mqtt->tls && parser.isSet(QString::fromLatin1(name)))
            return QStringLiteral("--%1 needs an mqtts:// broker").arg(QString::fromLatin1(name));
    }
    if (plan.mqttCert.isEmpty() != plan.mqttKey.isEmpty())
        return QStringLiteral("--mqtt-cert and --mqtt-key go together");
    return {};
}

StartPlanOutcome refuse(const QString& problem) {
    return {StartPlanOutcome::Action::Refuse, {}, problem};
}

}  // namespace

StartPlan ForWindowSystemPlacement(StartPlan plan, QStringList* ineffective) {
    if (plan.arrange)
        ineffective->append(QStringLiteral("--arrange"));
    if (plan.layer != PanelLayer::Normal) {
        ineffective->append(plan.layer == PanelLayer::Above ? QStringLiteral("--above")
                                                            : QStringLiteral("--below"));
    }
    if (plan.remember)
        ineffective->append(QStringLiteral("--remember"));
    plan.remember = false;
    return plan;
}

std::optional<std::uint8_t> TwinCirclesModeFromText(const QString& text) {
    // In the order of Panel Four's menu.
    static const char* const modes[] = {"cw,cw", "ccw,ccw", "cw,ccw", "ccw,cw", "off"};
    for (std::uint8_t mode = 0; mode < 5; ++mode) {
        if (text == QLatin1String(modes[mode]))
            return mode;
    }
    return std::nullopt;
}

StartPlanOutcome ParseStartPlan(const QStringList& arguments) {
    QCommandLineParser parser;
    declareOptions(parser);
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            return refuse(QStringLiteral("unknown option '%1' (see --help)")
                              .arg(asWritten(parser.unknownOptionNames().constFirst(), arguments)));
        }
        // Qt's own wording, as one line of ours: "missing value after '--show'".
        QString problem = parser.errorText().trimmed();
        if (problem.endsWith(u'.'))
            problem.chop(1);
        return refuse(problem.left(1).toLower() + problem.mid(1));
    }
    if (parser.isSet(QStringLiteral("help")))
        return {StartPlanOutcome::Action::Help, {}, helpText()};
    if (parser.isSet(QStringLiteral("version"))) {
        return {StartPlanOutcome::Action::Version,
                {},
                QStringLiteral("kelvor-console " KELVOR_VERSION_STRING "\n")};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return refuse(QStringLiteral("unexpected argument '%1' (see --help)")
                          .arg(parser.positionalArguments().constFirst()));
    }

    StartPlan plan;
    for (const auto& [name, reader] : valueReaders()) {
        const QStringList values = parser.values(name);
        if (values.size() > 1 && name != u"osc-reply")
            return refuse(QStringLiteral("--%1 is given more than once").arg(name));
        for (const QString& value : values) {
            if (const QString problem = reader(value, plan); !problem.isEmpty())
                return refuse(QStringLiteral("--%1: %2").arg(name, problem));
        }
    }
    if (parser.isSet(QStringLiteral("above")) && parser.isSet(QStringLiteral("below")))
        return refuse(QStringLiteral("--above and --below exclude each other"));
    readFlags(parser, plan);
    if (const QString problem = mqttProblem(parser, plan); !problem.isEmpty())
        return refuse(problem);
    return {StartPlanOutcome::Action::Run, plan, {}};
}
