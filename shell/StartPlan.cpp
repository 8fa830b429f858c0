/*
 * Turns the command line into a StartPlan, or into a help text, a version line or a one-line
 * refusal. One table of options drives it all: declareOptions gives its rows to Qt's parser,
 * helpText prints them, and readOptions runs the reader stored in each row. A reader takes the
 * value and the plan, writes its member and returns the problem, where an empty string means
 * success. Rules between options are checked after the values are read, first those in the table
 * and then the broker's own. A plan reaches the caller only when every step has passed.
 */
#include "shell/StartPlan.h"

#include "BuildSettings.h"
#include "panels/Pan4.h"
#include "panels/PanelRing.h"
#include "shell/WindowId.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <array>

namespace {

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

QString readShow(const QString& value, StartPlan& plan) {
    // One mark per panel, so the order and repeats of the list do not matter: "4,1,4" gives panels
    // 1 and 4.
    std::array<bool, PanelCount> wanted{};
    if (value.trimmed().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        wanted.fill(true);
    } else {
        for (const QString& part : value.split(u',')) {
            const QString number = part.trimmed();
            // Only a single character can be a panel number: "3" gives 3, while "12" and an empty
            // part, as in "1,,2", give -1 and are refused. The word all counts only on its own, so
            // "1,all" is refused as well.
            const int n = number.size() == 1 ? number[0].unicode() - u'0' : -1;
            if (n < 1 || n > PanelCount) {
                return QStringLiteral("'%1' is no panel number (1 to %2, or all)")
                    .arg(number)
                    .arg(PanelCount);
            }
            wanted[n - 1] = true;
        }
    }
    plan.show.clear();
    for (int i = 0; i < PanelCount; ++i) {
        if (wanted[i])
            plan.show.push_back(i + 1);
    }
    // Recorded apart from the list, so that the plan can tell a given option from the default.
    plan.showGiven = true;
    return {};
}

QString readArrange(const QString& value, StartPlan& plan) {
    static const std::pair<const char*, PanelArrangement> modes[] = {
        {"stack", PanelArrangement::Stack},
        {"grid", PanelArrangement::Grid},
        {"saved", PanelArrangement::Saved}};
    QStringList names;
    for (const auto& [name, mode] : modes) {
        if (value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            plan.arrange = mode;
            return {};
        }
        // Names are gathered as they fail to match, so the message below has them all once the
        // loop runs out.
        names << QLatin1String(name);
    }
    return QStringLiteral("'%1' is none of %2").arg(value, names.join(QStringLiteral(", ")));
}

QString readScreen(const QString& value, StartPlan& plan) {
    if (value.isEmpty())
        return QStringLiteral("the screen name is empty");
    plan.screen = value;
    return {};
}

QString readCircles(const QString& value, StartPlan& plan) {
    // Written before it is checked: an unknown name leaves the member empty, and ParseStartPlan
    // drops the plan with the refusal.
    plan.circles = TwinCirclesModeFromName(value.toLower().toStdString());
    if (!plan.circles)
        return QStringLiteral("'%1' is none of %2").arg(value, TwinCirclesModeNames());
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
    plan.osc =
        ParseEndpoint(value, EndpointHost::Address, EndpointPort::AloneMeansLoopback, &problem);
    return problem;
}

QString readOscFollow(const QString& value, StartPlan& plan) {
    QString problem;
    // The port is required here, and a host name will do: it is resolved later, when the remote
    // control is started.
    plan.oscFollow =
        ParseEndpoint(value, EndpointHost::AddressOrName, EndpointPort::AfterHost, &problem);
    return problem;
}

QString readOscReply(const QString& value, StartPlan& plan) {
    QString problem;
    // Each use of the option adds one end point, in the order given; the other end-point readers
    // set a single member.
    if (const auto reply =
            ParseEndpoint(value, EndpointHost::AddressOrName, EndpointPort::AfterHost, &problem))
        plan.oscReplies.push_back(*reply);
    return problem;
}

QString readWeb(const QString& value, StartPlan& plan) {
    QString problem;
    plan.web =
        ParseEndpoint(value, EndpointHost::Address, EndpointPort::AloneMeansLoopback, &problem);
    return problem;
}

QString readWebTokenFile(const QString& value, StartPlan& plan) {
    if (value.isEmpty())
        return QStringLiteral("the file name is empty");
    plan.webTokenFile = value;
    return {};
}

// mqtt://[USER@]HOST[:PORT], mqtts://..., or HOST[:PORT] for mqtt://. A password after the
// user is refused: the command line is there for everyone on the machine to read.
QString readMqtt(const QString& value, StartPlan& plan) {
    MqttBroker broker;
    QString rest = value;
    if (const qsizetype scheme = rest.indexOf(QLatin1String("://")); scheme >= 0) {
        const QString name = rest.left(scheme);
        if (name == u"mqtts")
            broker.tls = true;
        else if (name != u"mqtt")
            return QStringLiteral("'%1://' is neither mqtt:// nor mqtts://").arg(name);
        rest = rest.mid(scheme + 3);
    }
    // The scheme's own slashes are gone by now, so any slash left is the start of a path, even a
    // single one at the end.
    if (rest.contains(u'/'))
        return QStringLiteral("'%1' is no broker URL (mqtt://[USER@]HOST[:PORT])").arg(value);
    // The last '@' divides user from host, so a user name may contain one: "a@b@host" gives the
    // user "a@b".
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) {
        broker.user = rest.left(at);
        rest = rest.mid(at + 1);
        // Tested before the empty name, so ":word@host" also gets the advice about passwords. The
        // message leaves out what was typed, so the password is not repeated in it.
        if (broker.user.contains(u':'))
            return QStringLiteral(
                "a password does not go on the command line, where others can read it: use "
                "--mqtt-password-file or KELVOR_MQTT_PASSWORD");
        if (broker.user.isEmpty())
            return QStringLiteral("the user name before '@' is empty");
    }
    // Settled only now, since it depends on the scheme; a port in the text replaces it below.
    broker.port = broker.tls ? 8883 : 1883;
    // Without a port the scheme's own.
    const bool hasPort =
        rest.startsWith(u'[') ? rest.contains(QLatin1String("]:")) : rest.contains(u':');
    // ParseEndpoint insists on a port, so the default is written into the text. An IPv6 address is
    // full of colons, which is why the test above looks for "]:" in the bracketed form: "[::1]"
    // becomes "[::1]:1883".
    if (!hasPort)
        rest += QStringLiteral(":%1").arg(broker.port);
    QString problem;
    const std::optional<NetworkEndpoint> endpoint =
        ParseEndpoint(rest, EndpointHost::AddressOrName, EndpointPort::AfterHost, &problem);
    if (!endpoint)
        return problem;
    broker.host = endpoint->host;
    broker.port = endpoint->port;
    plan.mqtt = broker;
    return {};
}

// The value of an option that names a file: not empty.
auto fileName(QString StartPlan::*member) {
    // The lambda keeps only the pointer to the member, so one body serves every option that names
    // a file; the plan to write to comes with each call.
    return [member](const QString& value, StartPlan& plan) {
        if (value.isEmpty())
            return QStringLiteral("the file name is empty");
        plan.*member = value;
        return QString();
    };
}

QString readMqttTopic(const QString& value, StartPlan& plan) {
    // Each level needs at least one character, so "stage/left" passes while "/stage", "stage/" and
    // "stage//left" do not. MQTT keeps '+' and '#' for wildcards in subscriptions, and brokers use
    // '$' for topics of their own.
    static const QRegularExpression form(
        QStringLiteral("^(?!\\$)[^/+#\\x00-\\x1f\\x7f]+(/[^/+#\\x00-\\x1f\\x7f]+)*$"));
    // The limit counts UTF-8 bytes, as they go over the wire, not characters: 65 letters of two
    // bytes each are already too long.
    if (value.toUtf8().size() > 128 || !form.match(value).hasMatch()) {
        return QStringLiteral(
                   "'%1' is no topic prefix (levels between '/', no '+' or '#', not starting with "
                   "'$')")
            .arg(value);
    }
    plan.mqttTopic = value;
    return {};
}

QString readMqttName(const QString& value, StartPlan& plan) {
    // No slash or wildcard can get in, so the name always fits within one topic level.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    if (!form.match(value).hasMatch())
        return QStringLiteral("'%1' is no console name (1 to 64 letters, digits, '.', '_', '-')")
            .arg(value);
    plan.mqttName = value;
    return {};
}

// The broker's options belong together: each needs --mqtt, certificates need TLS, and a client
// certificate needs its key.
QString mqttProblem(const QCommandLineParser& parser, const StartPlan& plan) {
    // The table's needs entry already ties the other six to --mqtt; --mqtt-discovery has no such
    // entry and depends on this list.
    static const char* const needBroker[] = {"mqtt-password-file", "mqtt-ca",    "mqtt-cert",
                                             "mqtt-key",           "mqtt-topic", "mqtt-name",
                                             "mqtt-discovery"};
    for (const char* name : needBroker) {
        if (!plan.mqtt && parser.isSet(QString::fromLatin1(name)))
            return QStringLiteral("--%1 needs --mqtt").arg(QString::fromLatin1(name));
    }
    // From here on the broker is present and may be dereferenced.
    if (!plan.mqtt)
        return {};
    // These are checked against the scheme chosen, which the table cannot express: its needs entry
    // only knows whether an option was given.
    static const char* const needTls[] = {"mqtt-ca", "mqtt-cert", "mqtt-key"};
    for (const char* name : needTls) {
        if (!plan.mqtt->tls && parser.isSet(QString::fromLatin1(name)))
            return QStringLiteral("--%1 needs an mqtts:// broker").arg(QString::fromLatin1(name));
    }
    // Unequal means that just one of the two was given. Their reader refuses an empty name, so an
    // empty member can only mean that the option is absent.
    if (plan.mqttCert.isEmpty() != plan.mqttKey.isEmpty())
        return QStringLiteral("--mqtt-cert and --mqtt-key go together");
    return {};
}

QString readWindowId(const QString& value, StartPlan& plan) {
    // As with the circles, an empty result is what marks the value as bad.
    plan.windowId = ParseWindowId(value);
    if (!plan.windowId)
        return QStringLiteral("'%1' is no X window id (decimal or 0x hex)").arg(value);
    return {};
}

// The reader of a flag that sets one member.
auto flag(bool StartPlan::*member) {
    // The first argument is the empty value that readOptions passes for a flag, so it is ignored.
    return [member](const QString&, StartPlan& plan) {
        plan.*member = true;
        return QString();
    };
}

// Both layer flags write the same member, so the later row would win; the excludes entry of
// --below keeps them from being given together.
auto layer(PanelLayer chosen) {
    return [chosen](const QString&, StartPlan& plan) {
        plan.layer = chosen;
        return QString();
    };
}

}  // namespace

namespace {

using Reader = std::function<QString(const QString&, StartPlan&)>;

// A row for an option that takes a value. The name in needs must be one the table declares,
// written without dashes, because it is handed to the parser's isSet.
ProgramOption valued(QStringList names, const char* valueName, const QString& description,
                     Reader read, OptionRepeat repeat = OptionRepeat::Once,
                     const char* needs = "") {
    return {std::move(names), QString::fromLatin1(valueName), description, std::move(read), repeat,
            QString(),        QString::fromLatin1(needs)};
}

ProgramOption flagged(QStringList names, const char* description, Reader read,
                      const char* excludes = "") {
    // The empty value name is what makes the row a flag: declareOptions then declares it without a
    // value, and readOptions calls its reader once.
    return {std::move(names), QString(),          QString::fromLatin1(description),
            std::move(read),  OptionRepeat::Once, QString::fromLatin1(excludes),
            QString()};
}

}  // namespace

const std::vector<ProgramOption>& ProgramOptions() {
    // Built on the first call and shared from then on. The order of the rows is the order of the
    // help text and also the order in which values are read, so it decides which of several
    // problems is reported. In each row the last name is the one used for look-ups and messages,
    // so a short form must come first, as in {"h", "help"}. Help and version have no reader, since
    // ParseStartPlan answers them before any value is read.
    static const std::vector<ProgramOption> options = {
        flagged({"h", "help"}, "show this help and exit", nullptr),
        flagged({"v", "version"}, "show the version and exit", nullptr),
        valued({"show"}, "LIST", "show these panels at start: numbers 1 to 6 (1,4,6) or all",
               readShow),
        valued({"arrange"}, "MODE",
               "where shown panels go: stack (the top-left corner, the default), grid (side by "
               "side, fitted to the screen) or saved (where they stood when last remembered)",
               readArrange),
        valued({"screen"}, "NAME",
               "put the launcher and the panels on this screen (as xrandr names it); the primary "
               "screen by default",
               readScreen),
        flagged({"lights"}, "run the random light simulation from the start",
                flag(&StartPlan::lights)),
        valued({"circles"}, "MODE",
               QStringLiteral("set Panel Four's twin circles: %1 (left ring first; cw clockwise)")
                   .arg(QLatin1String(TwinCirclesModeNames())),
               readCircles),
        flagged({"hum"}, "play the stored hum sound from the start", flag(&StartPlan::hum)),
        valued({"hum-file"}, "FILE", "play FILE as the hum for this run, without storing it",
               readHumFile),
        flagged({"above"}, "keep the panels above other windows", layer(PanelLayer::Above)),
        flagged({"below"}, "keep the panels below other windows", layer(PanelLayer::Below),
                "above"),
        flagged({"remember"}, "at the end, remember which panels are shown and where they stand",
                flag(&StartPlan::remember)),
        flagged({"stage"},
                "a black full-screen stage under the panels, the launcher minimised, the pointer "
                "hidden when idle; Ctrl+Q exits",
                flag(&StartPlan::stage)),
        valued({"osc"}, "[ADDRESS:]PORT",
               "receive show control (OSC) on this UDP port, on the loopback interface unless an "
               "address is given",
               readOsc),
        valued({"osc-reply"}, "HOST:PORT",
               "send every change of the console to HOST:PORT as OSC (repeatable)", readOscReply,
               OptionRepeat::Repeatable),
        valued({"osc-follow"}, "HOST:PORT",
               "follow the console whose OSC port is HOST:PORT: its lamps, levers, knobs, switch, "
               "circles and light show, kept equal to it",
               readOscFollow),
        valued({"web"}, "[ADDRESS:]PORT",
               "serve the live console to a web browser on this TCP port, on the loopback "
               "interface unless an address is given; prints the address to open, with its token",
               readWeb),
        valued({"web-token-file"}, "FILE",
               "keep the --web token in FILE: read when it exists, else made with a new one",
               readWebTokenFile, OptionRepeat::Once, "web"),
        valued({"mqtt"}, "URL",
               "put the console on an MQTT broker: mqtt://[USER@]HOST[:PORT] (port 1883), "
               "mqtts://[USER@]HOST[:PORT] (TLS, port 8883) or HOST[:PORT]; consoles on one "
               "broker and topic share their panels' controls, the light show and the circles",
               readMqtt),
        valued({"mqtt-password-file"}, "FILE",
               "the broker's password: the first line of FILE (else the environment's "
               "KELVOR_MQTT_PASSWORD; never on the command line)",
               fileName(&StartPlan::mqttPasswordFile), OptionRepeat::Once, "mqtt"),
        valued({"mqtt-ca"}, "FILE",
               "trust the broker's certificate if this CA signed it (else the system's CAs)",
               fileName(&StartPlan::mqttCa), OptionRepeat::Once, "mqtt"),
        valued({"mqtt-cert"}, "FILE",
               "the client certificate shown to the broker (with --mqtt-key)",
               fileName(&StartPlan::mqttCert), OptionRepeat::Once, "mqtt"),
        valued({"mqtt-key"}, "FILE", "the client certificate's private key",
               fileName(&StartPlan::mqttKey), OptionRepeat::Once, "mqtt"),
        valued({"mqtt-topic"}, "PREFIX", "the topics the console lives under (kelvor by default)",
               readMqttTopic, OptionRepeat::Once, "mqtt"),
        valued({"mqtt-name"}, "NAME",
               "this console's name among those on the topic, and its client id (the host's "
               "name and display number by default)",
               readMqttName, OptionRepeat::Once, "mqtt"),
        flagged({"mqtt-discovery"},
                "announce the console to Home Assistant through its MQTT discovery topics",
                flag(&StartPlan::mqttDiscovery)),
        flagged({"view"},
                "the whole console in one window, the six panels round the hexagon; with "
                "--stage, full screen in place of the panel windows",
                flag(&StartPlan::view)),
        valued({"window-id"}, "ID",
               "draw the console into this X window, as a screen saver: lights and circles "
               "running, no other window, no sound",
               readWindowId),
        flagged({"root"},
                "the same into the window XSCREENSAVER_WINDOW names, else the root window",
                flag(&StartPlan::root)),
    };
    return options;
}

const QStringList& HelpExamples() {
    static const QStringList examples = {
        "kelvor-console --show all --arrange grid",
        "kelvor-console --show 1,4,6 --screen HDMI-1 --above",
        "kelvor-console --stage --show all --lights --circles cw,ccw --hum",
        "kelvor-console --remember --arrange saved",
        "kelvor-console --hum-file /usr/share/sounds/freedesktop/stereo/bell.oga",
        "kelvor-console --show 6 --osc 9000 --osc-reply 127.0.0.1:9001",
        "kelvor-console --view --lights --circles cw,ccw",
        "kelvor-console --show all --web 8080",
        "kelvor-console --show 3 --stage --mqtt prop@broker.local --mqtt-name three",
    };
    return examples;
}

namespace {

// Descriptions start after 23 columns, which leaves 56 of the 79 for their text.
constexpr int descriptionColumn = 23;
constexpr int lineWidth = 79;

// The description in lines that end before the line width, the first after the lead.
QString wrapped(const QString& lead, const QString& description) {
    QString text;
    // A lead that would touch the description gets a line to itself. "  --lights" has 10
    // characters and is padded to 23; "  --web-token-file FILE" has exactly 23, so its description
    // starts on the next line.
    QString line = lead.size() < descriptionColumn
                       ? lead.leftJustified(descriptionColumn)
                       : lead + u'\n' + QString(descriptionColumn, u' ');
    const QString indent(descriptionColumn, u' ');
    // The line may already hold the lead and a line break, so its width is counted from after the
    // break; without one, lastIndexOf gives -1 and the count starts at 0.
    qsizetype lineStart = line.lastIndexOf(u'\n') + 1;
    bool first = true;
    for (const QString& word : description.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the space before the word, so a line may reach 79 characters but not 80. The
        // first word of a line is placed whatever its length, so an overlong word runs past the
        // edge instead of being put off for ever.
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
    for (const ProgramOption& option : ProgramOptions()) {
        QStringList names;
        // A one-letter name gets one dash and a longer one two, as in "-h, --help".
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
    for (const QString& example : HelpExamples())
        text += QStringLiteral("  ") + example + u'\n';
    return text;
}

void declareOptions(QCommandLineParser& parser) {
    // Makes "-platform" one long option, the way Qt's options are usually written, instead of a
    // row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const ProgramOption& option : ProgramOptions())
        parser.addOption(QCommandLineOption(option.names, option.description, option.valueName));
    // Qt's options are declared so that parse does not report them as unknown. Those with a value
    // need the value name too: without it, the "offscreen" of "-platform offscreen" would be left
    // over as an unexpected argument.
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
        // The parser reports the name without its dashes, so the arguments are searched for it
        // with one dash and with two. Cutting at '=' lets "--foo=3" match the name "foo" and be
        // quoted as "--foo".
        const QString bare = argument.section(u'=', 0, 0);
        if (bare == u'-' + name || bare == QStringLiteral("--") + name)
            return bare;
    }
    // No argument matched, as can happen for a letter inside a group; the bare name has to do.
    return name;
}

StartPlanOutcome refuse(const QString& problem) {
    return {StartPlanOutcome::Action::Refuse, {}, problem};
}

// Qt's parser's own complaint as one line of ours: "missing value after '--show'".
StartPlanOutcome refuseUnparsed(const QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.unknownOptionNames().isEmpty()) {
        return refuse(QStringLiteral("unknown option '%1' (see --help)")
                          .arg(asWritten(parser.unknownOptionNames().constFirst(), arguments)));
    }
    QString problem = parser.errorText().trimmed();
    // Qt ends its messages with a full stop and starts them with a capital; the program's own have
    // neither.
    if (problem.endsWith(u'.'))
        problem.chop(1);
    return refuse(problem.left(1).toLower() + problem.mid(1));
}

// Every option given read into the plan, in the table's order; the first problem, or nothing.
QString readOptions(const QCommandLineParser& parser, StartPlan& plan) {
    for (const ProgramOption& option : ProgramOptions()) {
        const QString& name = option.names.constLast();
        // Rows without a reader, help and version, have nothing to put into the plan.
        if (!option.read || !parser.isSet(name))
            continue;
        // A flag has no values to fetch, so it gets a single empty one to make its reader run.
        // That also means a flag given twice is accepted, while a valued option given twice is
        // refused below unless it is repeatable.
        const QStringList values =
            option.valueName.isEmpty() ? QStringList{QString()} : parser.values(name);
        if (values.size() > 1 && option.repeat == OptionRepeat::Once)
            return QStringLiteral("--%1 is given more than once").arg(name);
        for (const QString& value : values) {
            // The reader's text has no option name in it; the name is put in front here, so one
            // reader can serve several options.
            if (const QString problem = option.read(value, plan); !problem.isEmpty())
                return QStringLiteral("--%1: %2").arg(name, problem);
        }
    }
    // A second pass, so a bad value is reported before a bad combination. It asks the parser what
    // was given, so the order on the command line does not matter, and an exclusion needs to stand
    // in only one of the two rows.
    for (const ProgramOption& option : ProgramOptions()) {
        const QString& name = option.names.constLast();
        if (!option.excludes.isEmpty() && parser.isSet(name) && parser.isSet(option.excludes))
            return QStringLiteral("--%1 and --%2 exclude each other").arg(option.excludes, name);
        if (!option.needs.isEmpty() && parser.isSet(name) && !parser.isSet(option.needs))
            return QStringLiteral("--%1 needs --%2").arg(name, option.needs);
    }
    return {};
}

}  // namespace

// The arguments must start with the program's name, which the parser skips. The order of the
// checks matters: an unknown option is refused even beside --help, but --help wins over a bad
// value, since values are read only after it. Thus "--help --osc abc" prints the help.
StartPlanOutcome ParseStartPlan(const QStringList& arguments) {
    QCommandLineParser parser;
    declareOptions(parser);
    // parse only reports a failure, where process would print its own message and end the program.
    if (!parser.parse(arguments))
        return refuseUnparsed(parser, arguments);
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
    if (const QString problem = readOptions(parser, plan); !problem.isEmpty())
        return refuse(problem);
    // Runs after readOptions because it looks at the broker and the file names already in the
    // plan.
    if (const QString problem = mqttProblem(parser, plan); !problem.isEmpty())
        return refuse(problem);
    // Qt acts on these two itself; the plan keeps a copy, empty when the option was not given.
    plan.qtPlatform = parser.value(QStringLiteral("platform"));
    plan.qtDisplay = parser.value(QStringLiteral("display"));
    return {StartPlanOutcome::Action::Run, plan, {}};
}
