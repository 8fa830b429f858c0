// The command line read into a start plan: every option and its values, Qt's own options passed
// by, the one-line refusals, and the option table held against the help and the manual.
#include "shell/StartPlan.h"
#include "shell/WindowSystemPlacement.h"

#include <QtTest>
#include <map>

// Lets QtTest carry a StartPlan in a QVariant, which the "expected" column and its QFETCH need.
// The macro specialises a global template, so it stands outside the namespace and ahead of the
// first use.
Q_DECLARE_METATYPE(StartPlan)

namespace {

// A good value for each option that takes one; an option missing here fails the table test, so
// that a new option is tried as well.
const std::map<QString, QString> sampleValues = {{"show", "2"},
                                                 {"arrange", "grid"},
                                                 {"screen", "HDMI-1"},
                                                 {"circles", "off"},
                                                 {"hum-file", "/tmp/a.wav"},
                                                 {"osc", "9000"},
                                                 {"osc-reply", "localhost:9001"},
                                                 {"osc-follow", "localhost:9000"},
                                                 {"window-id", "0x400001"},
                                                 {"web", "8080"},
                                                 {"web-token-file", "kiosk.token"},
                                                 {"mqtt", "mqtt://prop@broker.local"},
                                                 {"mqtt-password-file", "secret"},
                                                 {"mqtt-ca", "ca.crt"},
                                                 {"mqtt-cert", "client.crt"},
                                                 {"mqtt-key", "client.key"},
                                                 {"mqtt-topic", "room/kelvor"},
                                                 {"mqtt-name", "hall"}};

// What an option needs beside it, given once however often the option is.
const std::map<QString, QString> companions = {
    {"web-token-file", "--web 8080"},
    {"mqtt-password-file", "--mqtt broker"},
    {"mqtt-ca", "--mqtt mqtts://broker"},
    {"mqtt-cert", "--mqtt mqtts://broker --mqtt-key client.key"},
    {"mqtt-key", "--mqtt mqtts://broker --mqtt-cert client.crt"},
    {"mqtt-topic", "--mqtt broker"},
    {"mqtt-name", "--mqtt broker"},
    {"mqtt-discovery", "--mqtt broker"}};

// The manual's text between a section heading and the next.
QString manualSection(const QString& heading) {
    // Read from the source tree, so the manual checked is the one beside this code and not an
    // installed copy.
    QFile file(QStringLiteral(KELVOR_SOURCE_DIR "/packaging/kelvor-console.6"));
    // An unreadable file and an unknown heading both give an empty string; the caller has to check
    // for that, or a count of zero mentions would hide the real cause.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // The newline belongs to the search: without it a longer heading that merely begins with the
    // same words would match too.
    const qsizetype start = text.indexOf(QStringLiteral(".SH ") + heading + u'\n');
    if (start < 0)
        return {};
    // The last section has no heading after it; the length of -1 then makes mid() take everything
    // to the end.
    const qsizetype end = text.indexOf(QStringLiteral("\n.SH "), start + 1);
    return text.mid(start, end < 0 ? -1 : end - start);
}

// How often the manual's text names an option: "\-h", or "\-\-hum\-file" (or "\-root", as screen
// savers are started), never as part of a longer name.
qsizetype roffMentions(const QString& text, const QString& name) {
    // escape() turns hum-file into hum\-file, where the backslash is only the pattern's own. The
    // replacement doubles it, so that the pattern asks for a real backslash before the dash, which
    // is how roff text spells it.
    QString spelled = QRegularExpression::escape(name);
    spelled.replace(QStringLiteral("\\-"), QStringLiteral("\\\\-"));
    // A one-letter name has exactly one dash. For a longer name the second is optional, so that
    // \-root and \-\-root both count as mentions of root.
    const QString dashes =
        name.size() == 1 ? QStringLiteral("\\\\-") : QStringLiteral("\\\\-(?:\\\\-)?");
    // The look-behind keeps "file" from being found inside \-\-hum\-file, since an "m" stands
    // before that dash. The look-ahead keeps "hum" from being found there, since a backslash
    // follows it. For the same reason a name with a roff escape directly after it is not counted.
    const QRegularExpression mention(QStringLiteral("(?<![-\\w])") + dashes + spelled +
                                     QStringLiteral("(?![\\w\\\\])"));
    qsizetype count = 0;
    for (auto it = mention.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

// Puts the program's name first, as in a real argument list, and splits at spaces only. There is
// no quoting, so a table line cannot hold a value with a space in it, and an empty value has to be
// written as "--screen=". An empty line gives the program's name alone.
QStringList argumentsOf(const QString& line) {
    QStringList arguments{QStringLiteral("kelvor-console")};
    arguments << line.split(u' ', Qt::SkipEmptyParts);
    return arguments;
}

// A plan as the table writes it: a default plan changed by one step.
template <class F>
StartPlan planWith(F change) {
    // Starting from the defaults means that a row states only what its options change, while
    // acceptedLines still notices when a line alters some other field that it compares.
    StartPlan plan;
    change(plan);
    return plan;
}

// Compares two endpoints that may both be absent. A failed QCOMPARE returns from this function,
// not from the test that called it.
void compareEndpoints(const std::optional<NetworkEndpoint>& actual,
                      const std::optional<NetworkEndpoint>& expected) {
    // Has to come first: once it has passed, a set expected means a set actual, and the
    // dereferences below are valid.
    QCOMPARE(actual.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(actual->host, expected->host);
        QCOMPARE(actual->port, expected->port);
    }
}

}  // namespace

// QtTest pairs the slots by name: a slot ending in _data fills the table, then its partner runs
// once for each row, so the two must be renamed together. The class keeps no state; the cases hand
// argument lists to ParseStartPlan and look at the outcome, so their order does not matter.
class TestStartPlan : public QObject {
    Q_OBJECT

private slots:
    void acceptedLines_data();
    void acceptedLines();
    void refusedLines_data();
    void refusedLines();
    void helpAndVersionWinOverTheRest_data();
    void helpAndVersionWinOverTheRest();
    void helpListsWorkingOptionsWithExamples();
    void stageDefaultsToGrid_data();
    void stageDefaultsToGrid();
    void windowSystemPlacement_data();
    void windowSystemPlacement();
    void everyOptionOnceInHelpParseAndManual_data();
    void everyOptionOnceInHelpParseAndManual();
    void helpExamplesRunAsWritten_data();
    void helpExamplesRunAsWritten();
};

// Each row pairs a command line with the whole plan it should give, not just the field its option
// sets.
void TestStartPlan::acceptedLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<StartPlan>("expected");

    QTest::newRow("no options: the plain start") << QString() << StartPlan{};
    QTest::newRow("--show all: every panel in ring order")
        << "--show all" << planWith([](StartPlan& p) {
               p.show = {1, 2, 3, 4, 5, 6};
               p.showGiven = true;
           });
    // The list is sorted and freed of duplicates: 6,1,4,1 becomes 1, 4, 6.
    QTest::newRow("--show out of order, repeated: ring order, once each")
        << "--show 6,1,4,1" << planWith([](StartPlan& p) {
               p.show = {1, 4, 6};
               p.showGiven = true;
           });
    // argumentsOf leaves this as one argument, so it is the parser that has to split it at the
    // equals sign.
    QTest::newRow("--show=LIST form") << "--show=2" << planWith([](StartPlan& p) {
        p.show = {2};
        p.showGiven = true;
    });
    QTest::newRow("--arrange grid")
        << "--arrange grid" << planWith([](StartPlan& p) { p.arrange = PanelArrangement::Grid; });
    QTest::newRow("--arrange in capitals")
        << "--arrange GRID" << planWith([](StartPlan& p) { p.arrange = PanelArrangement::Grid; });
    QTest::newRow("--show in capitals") << "--show ALL" << planWith([](StartPlan& p) {
        p.show = {1, 2, 3, 4, 5, 6};
        p.showGiven = true;
    });
    // The number counts from 0 in the order the refusal message lists the modes: cw,cw is 0,
    // ccw,ccw is 1, cw,ccw is 2, ccw,cw is 3 and off is 4.
    QTest::newRow("--circles in capitals")
        << "--circles CW,Ccw" << planWith([](StartPlan& p) { p.circles = 2; });
    QTest::newRow("--arrange saved")
        << "--arrange saved" << planWith([](StartPlan& p) { p.arrange = PanelArrangement::Saved; });
    // Unlike the mode words, which are read in any case, a screen name must keep its capitals.
    QTest::newRow("--screen keeps the name as given")
        << "--screen HDMI-1" << planWith([](StartPlan& p) { p.screen = "HDMI-1"; });
    QTest::newRow("--circles ccw,cw is the menu's fourth item")
        << "--circles ccw,cw" << planWith([](StartPlan& p) { p.circles = 3; });
    QTest::newRow("--circles off is the menu's last item")
        << "--circles off" << planWith([](StartPlan& p) { p.circles = 4; });
    QTest::newRow("flags") << "--lights --hum --remember --stage" << planWith([](StartPlan& p) {
        p.lights = p.hum = p.remember = p.stage = true;
    });
    // Only humFile changes: naming a file does not by itself turn the hum on.
    QTest::newRow("--hum-file alone")
        << "--hum-file /tmp/a.wav" << planWith([](StartPlan& p) { p.humFile = "/tmp/a.wav"; });
    // Above and below are two values of one field, so a plan cannot hold both; the line that asks
    // for both is refused below.
    QTest::newRow("--above") << "--above"
                             << planWith([](StartPlan& p) { p.layer = PanelLayer::Above; });
    QTest::newRow("--below") << "--below"
                             << planWith([](StartPlan& p) { p.layer = PanelLayer::Below; });
    // An empty host stands for the loopback. QString compares null and empty as equal, so "" here
    // and QString() in the --web row expect the same thing.
    QTest::newRow("--osc PORT listens on the loopback")
        << "--osc 9000" << planWith([](StartPlan& p) {
               p.osc = {"", 9000};
           });
    // Port 1 and, in the next row, port 65535 are the two ends of the accepted range; the refused
    // rows try 0 and 65536.
    QTest::newRow("--osc ADDRESS:PORT") << "--osc 0.0.0.0:1" << planWith([](StartPlan& p) {
        p.osc = {"0.0.0.0", 1};
    });
    // The brackets only part the address from the port and are not kept in the host.
    QTest::newRow("--osc [IPv6]:PORT") << "--osc [::1]:65535" << planWith([](StartPlan& p) {
        p.osc = {"::1", 65535};
    });
    QTest::newRow("--osc-reply repeated keeps each in order")
        << "--osc-reply localhost:9001 --osc-reply 192.168.1.20:7000" << planWith([](StartPlan& p) {
               p.oscReplies = {{"localhost", 9001}, {"192.168.1.20", 7000}};
           });
    QTest::newRow("--view") << "--view" << planWith([](StartPlan& p) { p.view = true; });
    QTest::newRow("--web PORT serves on the loopback")
        << "--web 8080" << planWith([](StartPlan& p) {
               p.web = NetworkEndpoint{QString(), 8080};
           });
    QTest::newRow("--web ADDRESS:PORT with a token file")
        << "--web 0.0.0.0:80 --web-token-file kiosk.token" << planWith([](StartPlan& p) {
               p.web = NetworkEndpoint{QStringLiteral("0.0.0.0"), 80};
               p.webTokenFile = QStringLiteral("kiosk.token");
           });
    // The same window as in the hex row that follows: 0x40000D is 4194304 + 13 = 4194317.
    QTest::newRow("--window-id decimal")
        << "--window-id 4194317" << planWith([](StartPlan& p) { p.windowId = 4194317; });
    QTest::newRow("--window-id hex")
        << "--window-id 0x40000D" << planWith([](StartPlan& p) { p.windowId = 0x40000d; });
    // Read by the C convention for a leading zero, this would be octal, 8^7 = 2097152, and name
    // another window.
    QTest::newRow("--window-id with a leading zero is decimal")
        << "--window-id 010000000" << planWith([](StartPlan& p) { p.windowId = 10000000; });
    QTest::newRow("-root as screen savers are started")
        << "-root" << planWith([](StartPlan& p) { p.root = true; });
    QTest::newRow("--root") << "--root" << planWith([](StartPlan& p) { p.root = true; });
    // The parser must know that -platform takes a value; otherwise "offscreen" would be refused as
    // a stray argument. The --lights after it shows that reading goes on at the right place.
    QTest::newRow("Qt's -platform is passed by and noted")
        << "-platform offscreen --lights" << planWith([](StartPlan& p) {
               p.qtPlatform = "offscreen";
               p.lights = true;
           });
    // -reverse takes no value and leaves no trace in the plan; only the display is noted.
    QTest::newRow("Qt's -display and -reverse are passed by")
        << "-display :7 -reverse" << planWith([](StartPlan& p) { p.qtDisplay = ":7"; });
}

// Compares field by field instead of whole plans, so that a failure names the field that differs.
// A field added to StartPlan needs a line here as well, or its value goes unchecked in these rows.
void TestStartPlan::acceptedLines() {
    QFETCH(QString, line);
    QFETCH(StartPlan, expected);
    const StartPlanOutcome outcome = ParseStartPlan(argumentsOf(line));
    // Checked before the action, so that a line refused by mistake fails with the refusal's own
    // words.
    QCOMPARE(outcome.text, QString());
    QCOMPARE(outcome.action, StartPlanOutcome::Action::Run);
    const StartPlan& plan = outcome.plan;
    QCOMPARE(plan.show, expected.show);
    QCOMPARE(plan.showGiven, expected.showGiven);
    QCOMPARE(plan.arrange, expected.arrange);
    QCOMPARE(plan.screen, expected.screen);
    QCOMPARE(plan.lights, expected.lights);
    QCOMPARE(plan.circles, expected.circles);
    QCOMPARE(plan.hum, expected.hum);
    QCOMPARE(plan.humFile, expected.humFile);
    QCOMPARE(plan.layer, expected.layer);
    QCOMPARE(plan.remember, expected.remember);
    QCOMPARE(plan.stage, expected.stage);
    compareEndpoints(plan.osc, expected.osc);
    // The sizes must agree before the loop, which indexes both lists by the expected one's length.
    QCOMPARE(plan.oscReplies.size(), expected.oscReplies.size());
    for (std::size_t i = 0; i < expected.oscReplies.size(); ++i)
        compareEndpoints(plan.oscReplies[i], expected.oscReplies[i]);
    compareEndpoints(plan.web, expected.web);
    QCOMPARE(plan.webTokenFile, expected.webTokenFile);
    QCOMPARE(plan.view, expected.view);
    QCOMPARE(plan.windowId, expected.windowId);
    QCOMPARE(plan.root, expected.root);
    QCOMPARE(plan.qtPlatform, expected.qtPlatform);
    QCOMPARE(plan.qtDisplay, expected.qtDisplay);
}

// The messages are compared word for word, so a change of wording in the parser has to be made
// here too. They quote the part that is wrong, which for a list may be a single item.
void TestStartPlan::refusedLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("problem");

    QTest::newRow("unknown long option") << "--bogus"
                                         << "unknown option '--bogus' (see --help)";
    QTest::newRow("unknown single-dash option") << "-x"
                                                << "unknown option '-x' (see --help)";
    QTest::newRow("stray argument") << "all"
                                    << "unexpected argument 'all' (see --help)";
    QTest::newRow("value missing") << "--show"
                                   << "missing value after '--show'";
    // U+0661 is a digit to Unicode, and QChar::isDigit() says so too; a panel number has to be an
    // ASCII digit.
    QTest::newRow("--show with a digit of another script")
        << QStringLiteral("--show \u0661")
        << QStringLiteral("--show: '\u0661' is no panel number (1 to 6, or all)");
    QTest::newRow("--show 7") << "--show 7"
                              << "--show: '7' is no panel number (1 to 6, or all)";
    // The good 1 before it does not save the list, and only the 0 is quoted.
    QTest::newRow("--show 0") << "--show 1,0"
                              << "--show: '0' is no panel number (1 to 6, or all)";
    // An empty item is an error rather than skipped, and shows as a pair of quotes with nothing
    // between them.
    QTest::newRow("--show empty item") << "--show 1,,2"
                                       << "--show: '' is no panel number (1 to 6, or all)";
    // Not read as panels 1 and 2: items are parted by commas only.
    QTest::newRow("--show two digits") << "--show 12"
                                       << "--show: '12' is no panel number (1 to 6, or all)";
    QTest::newRow("--show twice") << "--show 1 --show 2"
                                  << "--show is given more than once";
    QTest::newRow("--arrange unknown") << "--arrange diagonal"
                                       << "--arrange: 'diagonal' is none of stack, grid, saved";
    QTest::newRow("--circles up,down")
        << "--circles up,down"
        << "--circles: 'up,down' is none of cw,cw / ccw,ccw / cw,ccw / ccw,cw / off";
    // The equals form is the only way to give an empty value here, as argumentsOf drops empty
    // parts.
    QTest::newRow("--screen empty") << "--screen="
                                    << "--screen: the screen name is empty";
    QTest::newRow("--hum-file empty") << "--hum-file="
                                      << "--hum-file: the file name is empty";
    QTest::newRow("--above with --below") << "--above --below"
                                          << "--above and --below exclude each other";
    QTest::newRow("--osc port 0") << "--osc 0"
                                  << "--osc: '0' is no port number (1 to 65535)";
    // One past the largest port; cut down to 16 bits it would turn into 0.
    QTest::newRow("--osc port too large") << "--osc 65536"
                                          << "--osc: '65536' is no port number (1 to 65535)";
    // Many integer conversions accept a leading plus sign and would read this as port 80.
    QTest::newRow("--osc port with sign") << "--osc +80"
                                          << "--osc: '+80' is no port number (1 to 65535)";
    QTest::newRow("--osc short address") << "--osc 1.2.3:9000"
                                         << "--osc: '1.2.3' is no IP address";
    // A listening address must be numeric, whereas --osc-reply, which names a destination, takes
    // localhost in the accepted rows.
    QTest::newRow("--osc host name") << "--osc localhost:9000"
                                     << "--osc: 'localhost' is no IP address";
    // Without brackets the text is ambiguous, because ::1:9000 is itself a valid IPv6 address. The
    // message therefore shows the bracketed form to write instead.
    QTest::newRow("--osc IPv6 without brackets")
        << "--osc ::1:9000"
        << "--osc: '::1' is an IPv6 address: write it in brackets, [::1]:9000";
    QTest::newRow("--web port 0") << "--web 0"
                                  << "--web: '0' is no port number (1 to 65535)";
    QTest::newRow("--web host name") << "--web localhost:8080"
                                     << "--web: 'localhost' is no IP address";
    QTest::newRow("--web-token-file without --web") << "--web-token-file kiosk.token"
                                                    << "--web-token-file needs --web";
    // --web is given so that the empty name is the only thing wrong with the line.
    QTest::newRow("--web-token-file empty") << "--web 8080 --web-token-file="
                                            << "--web-token-file: the file name is empty";
    QTest::newRow("--osc-reply without port") << "--osc-reply host"
                                              << "--osc-reply: 'host' is not HOST:PORT";
    QTest::newRow("--osc-reply bad host") << "--osc-reply bad_host:9000"
                                          << "--osc-reply: 'bad_host' is no host name or address";
    // An absent address means the loopback for --osc, but a reply needs a host that is named.
    QTest::newRow("--osc-reply empty host") << "--osc-reply :9000"
                                            << "--osc-reply: '' is no host name or address";
    QTest::newRow("--window-id zero") << "--window-id 0"
                                      << "--window-id: '0' is no X window id (decimal or 0x hex)";
    // 0x100000000 is 2^32, or 4294967296, the same number that the next row gives in decimal. The
    // largest value 32 bits can hold is one less.
    QTest::newRow("--window-id over 32 bits")
        << "--window-id 0x100000000"
        << "--window-id: '0x100000000' is no X window id (decimal or 0x hex)";
    QTest::newRow("--window-id one past 32 bits")
        << "--window-id 4294967296"
        << "--window-id: '4294967296' is no X window id (decimal or 0x hex)";
    // Neither cut short to 12 nor taken as hex, which needs its 0x.
    QTest::newRow("--window-id with letters after digits")
        << "--window-id 12ab"
        << "--window-id: '12ab' is no X window id (decimal or 0x hex)";
    QTest::newRow("a flag given a value") << "--lights=on"
                                          << "unexpected value after '--lights'";
}

void TestStartPlan::refusedLines() {
    QFETCH(QString, line);
    QFETCH(QString, problem);
    const StartPlanOutcome outcome = ParseStartPlan(argumentsOf(line));
    QCOMPARE(outcome.action, StartPlanOutcome::Action::Refuse);
    QCOMPARE(outcome.text, problem);
}

// Help and version are found wherever they stand in the line, behind other options or a Qt option
// with its value.
void TestStartPlan::helpAndVersionWinOverTheRest_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<StartPlanOutcome::Action>("action");
    QTest::newRow("-h") << "-h" << StartPlanOutcome::Action::Help;
    QTest::newRow("--help after other options")
        << "--show 1 --help" << StartPlanOutcome::Action::Help;
    QTest::newRow("-v") << "-v" << StartPlanOutcome::Action::Version;
    QTest::newRow("--version with a Qt option")
        << "-platform xcb --version" << StartPlanOutcome::Action::Version;
}

void TestStartPlan::helpAndVersionWinOverTheRest() {
    QFETCH(QString, line);
    QFETCH(StartPlanOutcome::Action, action);
    const StartPlanOutcome outcome = ParseStartPlan(argumentsOf(line));
    QCOMPARE(outcome.action, action);
    // Only the major version is pinned, so a new minor release needs no change here.
    if (action == StartPlanOutcome::Action::Version)
        QVERIFY(outcome.text.startsWith(QLatin1String("kelvor-console 1.")));
}

void TestStartPlan::helpListsWorkingOptionsWithExamples() {
    const QString help = ParseStartPlan(argumentsOf("--help")).text;
    // "--hum " ends in a space so that the "--hum-file" entry cannot satisfy it. The value names
    // are part of the other strings, so renaming one in the help fails this list.
    for (const char* option :
         {"--show LIST", "--arrange MODE", "--screen NAME", "--lights", "--circles MODE", "--hum ",
          "--hum-file FILE", "--above", "--below", "--remember", "--stage", "--osc [ADDRESS:]PORT",
          "--osc-reply HOST:PORT", "--view", "--window-id ID", "--root"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    QVERIFY(help.contains(QLatin1String("Examples:\n  kelvor-console --show all --arrange grid")));
    // At most 79 characters a line, so that the help fits an 80-column terminal without wrapping.
    for (const QString& line : help.split(u'\n'))
        QVERIFY2(line.size() < 80, qPrintable(line));
}

// Asks arrangement(), which settles the arrangement from both --arrange and --stage, and not the
// field that --arrange fills.
void TestStartPlan::stageDefaultsToGrid_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<PanelArrangement>("arrangement");
    QTest::newRow("nothing: stack") << "" << PanelArrangement::Stack;
    QTest::newRow("stage: grid") << "--stage" << PanelArrangement::Grid;
    QTest::newRow("stage with saved: saved")
        << "--stage --arrange saved" << PanelArrangement::Saved;
    // The plan has to tell a stack that was asked for from no request at all; if it could not,
    // --stage would turn this one into a grid.
    QTest::newRow("stage with stack asked for: stack")
        << "--stage --arrange stack" << PanelArrangement::Stack;
}

void TestStartPlan::stageDefaultsToGrid() {
    QFETCH(QString, line);
    QFETCH(PanelArrangement, arrangement);
    QCOMPARE(ParseStartPlan(argumentsOf(line)).plan.arrangement(), arrangement);
}

// On a desktop that places the windows itself: the options that cannot act are named, and only
// --remember is taken out, so that no places the program cannot know are written over true ones.
void TestStartPlan::windowSystemPlacement_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("ineffective");
    QTest::newRow("a view alone: nothing to say") << "--view --show 6" << QStringList{};
    // The names come back in the function's own order and not the line's: --remember is written
    // first here and reported last.
    QTest::newRow("every placing option, in a fixed order")
        << "--remember --above --arrange grid --view"
        << QStringList{"--arrange", "--above", "--remember"};
    QTest::newRow("below") << "--below --view" << QStringList{"--below"};
    // --arrange is named because it cannot place the windows, yet its value stays in the plan,
    // where the saved places still decide which panels to show.
    QTest::newRow("saved places still choose the panels")
        << "--arrange saved --view" << QStringList{"--arrange"};
}

void TestStartPlan::windowSystemPlacement() {
    QFETCH(QString, line);
    QFETCH(QStringList, ineffective);
    const StartPlan given = ParseStartPlan(argumentsOf(line)).plan;
    QStringList named;
    const StartPlan plan = ForWindowSystemPlacement(given, &named);
    QCOMPARE(named, ineffective);
    QVERIFY(!plan.remember);
    // The expected plan is the given one with remember switched off, so the comparison also fails
    // if anything else was altered, even a field whose option was reported as having no effect.
    StartPlan expected = given;
    expected.remember = false;
    QCOMPARE(plan, expected);
    QCOMPARE(plan.arrangement(), given.arrangement());
}

// Makes a main() with a QCoreApplication, so the test needs no display. The lines under test are
// built in the cases; the test's own command line goes to QtTest.
QTEST_GUILESS_MAIN(TestStartPlan)
void TestStartPlan::everyOptionOnceInHelpParseAndManual_data() {
    // The column holds an index and not the option itself, so ProgramOption needs no metatype.
    // Rows come from the program's own table, so a new option is tried without a change here.
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(ProgramOptions().size()); ++row)
        QTest::newRow(qPrintable(ProgramOptions()[row].names.join(u'/'))) << row;
}

// Each row of the option table: listed once by --help, read by the parser (once, or as often as
// it may repeat), and named once in the manual's synopsis and once among its options.
void TestStartPlan::everyOptionOnceInHelpParseAndManual() {
    QFETCH(int, row);
    const ProgramOption& option = ProgramOptions()[row];
    // The last name is the one written with two dashes below, and the key into sampleValues and
    // companions.
    const QString name = option.names.constLast();

    const QString help = ParseStartPlan(argumentsOf("--help")).text;
    // Cut off before Qt's own options, so that a line there cannot count as an entry of this
    // table.
    const QString list = help.left(help.indexOf(QStringLiteral("\nQt's own options")));
    QStringList spelled;
    for (const QString& each : option.names)
        spelled << (each.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + each;
    // Rebuilds the start of the help entry: two spaces, the names parted by commas, then the
    // value's name if there is one, as in "  --osc [ADDRESS:]PORT".
    const QString lead = QStringLiteral("  ") + spelled.join(QStringLiteral(", ")) +
                         (option.valueName.isEmpty() ? QString() : u' ' + option.valueName);
    qsizetype listed = 0;
    // Each comparison adds 0 or 1. The lead has to be the whole line or be followed by a space, so
    // "--hum" is not counted again at "--hum-file".
    for (const QString& line : list.split(u'\n'))
        listed += line == lead || line.startsWith(lead + u' ');
    QCOMPARE(listed, 1);

    // Must come before the lookup below, where at() would throw for a missing name instead of
    // saying which option lacks a sample.
    QVERIFY2(option.valueName.isEmpty() || sampleValues.count(name),
             qPrintable(QStringLiteral("no sample value for --") + name));
    const QString value = option.valueName.isEmpty() ? QString() : u' ' + sampleValues.at(name);
    const QString once = QStringLiteral("--") + name + value;
    const QString beside = companions.count(name) ? u' ' + companions.at(name) : QString();
    const StartPlanOutcome outcome = ParseStartPlan(argumentsOf(once + beside));
    // An option without a reader sets nothing in the plan; it has to end in help or version
    // instead.
    if (!option.read) {
        QVERIFY(outcome.action == StartPlanOutcome::Action::Help ||
                outcome.action == StartPlanOutcome::Action::Version);
    } else {
        QCOMPARE(outcome.text, QString());
        // A plan equal to the default would mean that the option was accepted and then lost, so a
        // sample value must differ from what the plan holds without it.
        QVERIFY(!(outcome.plan == StartPlan{}));
        // The option comes twice but its companions once; otherwise a repeated --mqtt could cause
        // the refusal and hide what the option itself does.
        const StartPlanOutcome twice = ParseStartPlan(argumentsOf(once + u' ' + once + beside));
        const bool refused = twice.action == StartPlanOutcome::Action::Refuse;
        // Only an option that takes a value and is marked Once may be refused. A repeated flag
        // says nothing new and is accepted, as is a list such as --osc-reply.
        QCOMPARE(refused, !option.valueName.isEmpty() && option.repeat == OptionRepeat::Once);
    }

    const QString synopsis = manualSection(QStringLiteral("SYNOPSIS"));
    const QString options = manualSection(QStringLiteral("OPTIONS"));
    // Without this, a manual that could not be read would show up below as a wrong count of
    // mentions.
    QVERIFY(!synopsis.isEmpty() && !options.isEmpty());
    QString entries;
    const QStringList lines = options.split(u'\n');
    // In a man page the line after .TP is the entry's tag. Only those lines are gathered, so an
    // option may be mentioned freely in the descriptions of others. The bound leaves room for the
    // line after the last .TP.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == QLatin1String(".TP"))
            entries += lines[i + 1] + u'\n';
    }
    // Short and long names are counted separately, so an option with both needs each of them
    // exactly once in either place.
    for (const QString& each : option.names) {
        QCOMPARE(roffMentions(synopsis, each), qsizetype(1));
        QCOMPARE(roffMentions(entries, each), qsizetype(1));
    }
}

void TestStartPlan::helpExamplesRunAsWritten_data() {
    QTest::addColumn<QString>("example");
    for (const QString& example : HelpExamples())
        QTest::newRow(qPrintable(example)) << example;
}

// Each example of --help is a line the program runs: read without a problem, and any file it
// names is there.
void TestStartPlan::helpExamplesRunAsWritten() {
    QFETCH(QString, example);
    // The example already begins with the program's name, so argumentsOf would add it a second
    // time. Empty parts are kept: a doubled space would reach the parser as an empty argument.
    QStringList arguments = example.split(u' ');
    QCOMPARE(arguments.constFirst(), QStringLiteral("kelvor-console"));
    const StartPlanOutcome outcome = ParseStartPlan(arguments);
    QCOMPARE(outcome.text, QString());
    QCOMPARE(outcome.action, StartPlanOutcome::Action::Run);
    // A relative file name is looked up from the directory the test runs in, so that directory
    // matters for an example with --hum-file.
    if (!outcome.plan.humFile.isEmpty())
        QVERIFY2(QFileInfo(outcome.plan.humFile).isFile(), qPrintable(outcome.plan.humFile));
}

#include "tst_startplan.moc"
