// Show control on the real panels: what OSC changes takes the user's path (a knob's stop darkens
// its lamp, the switch moves its lamp, menu check marks follow), a flood is applied once per
// frame with the last value winning, bad input changes nothing, and every change, whatever its
// cause, is told to the reply address.
#include "controls/Knobs.h"
#include "controls/Lever.h"
#include "controls/SmallSwitch.h"
#include "controls/Yellow.h"
#include "panels/Panels.h"
#include "platform/BitBtn.h"
#include "platform/Menus.h"
#include "platform/Timer.h"
#include "remote/OscPacket.h"
#include "remote/RemoteControl.h"
#include "shell/Main.h"
#include "tests/support/OscBytes.h"
#include "tests/support/PanelProgram.h"

#include <QDateTime>

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>
#include <limits>

using namespace OscBytes;

namespace {

template <class T>
T* control(int panel, const char* name) {
    return LayoutControl<T>(PanelByNumber(panel), QString::fromLatin1(name));
}

// The launcher as the remote layer sees it, with its state kept here.
struct FakeLauncher {
    bool lights = false;
    bool hum = false;
    LauncherHooks hooks() {
        LauncherHooks h;
        h.showPanel = [](int number) { PanelByNumber(number)->Show(); };
        h.lightsOn = [this] { return lights; };
        h.setLights = [this](bool on) { lights = on; };
        h.humOn = [this] { return hum; };
        h.setHum = [this](bool on) { hum = on; };
        return h;
    }
};

// A socket on the loopback that collects what the console sends it, as text lines
// "address value" per message, one entry per packet.
class ReplyCatcher {
public:
    ReplyCatcher() { m_socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_socket.localPort(); }
    QList<QStringList> packets() {
        while (m_socket.hasPendingDatagrams()) {
            QByteArray data(static_cast<int>(m_socket.pendingDatagramSize()), '\0');
            m_socket.readDatagram(data.data(), data.size());
            const OscPacket packet = ReadOscPacket(data.constData(), data.size());
            QStringList lines;
            if (data.startsWith("#bundle"))
                lines << QStringLiteral("bundle");
            for (const OscTimedMessages& group : packet.groups) {
                for (const OscMessage& message : group.messages)
                    lines << text(message);
            }
            m_packets << lines;
        }
        return m_packets;
    }
    QStringList all() {
        QStringList lines;
        for (const QStringList& packet : packets())
            lines << packet;
        return lines;
    }
    void clear() {
        packets();
        m_packets.clear();
    }

private:
    static QString text(const OscMessage& message) {
        QString line = QString::fromStdString(message.address);
        for (const OscArgument& argument : message.arguments) {
            if (argument.type == 'i')
                line += QStringLiteral(" %1").arg(argument.i);
            else if (argument.type == 'f')
                line += QStringLiteral(" %1").arg(argument.f);
            else
                line += QStringLiteral(" ") + QString::fromStdString(argument.s);
        }
        return line;
    }
    QUdpSocket m_socket;
    QList<QStringList> m_packets;
};

}  // namespace

class TestRemoteControl : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void changesTakeTheUsersPath_data();
    void changesTakeTheUsersPath();
    void knobStopsDriveTheirLampsOnAHiddenPanel();
    void circlesFollowTheMenu();
    void panelsShowAndHideAsTheButtonsDo();
    void badInputChangesNothingAndIsReportedOncePerKindAndAddress();
    void floodAppliesTheLastValueOncePerFrame();
    void laterMessagesOverrideEarlierOnesInArrivalOrder();
    void bundleWaitsForItsTimeTag();
    void bundleRefusedWholeWhenTheSendersShareIsFull();
    void everyChangeIsToldWhateverItsCause();
    void randomLightTickIsOneBundle();
    void stateIsAnsweredToTheSender();
    void failedRepliesAreNamedAndTheConsoleGoesOn();
    void heavyPacketsLeaveTheWindowItsTurns();
    void followerTakesTheLeadersValuesOnly();
    void listeningFailsWithOneLine_data();
    void listeningFailsWithOneLine();

private:
    std::unique_ptr<RemoteControl> start(const std::vector<RemoteAddress>& replies = {});
    void send(const QByteArray& packet);
    // Sends a lamp change behind what came before and waits until the frame applied it.
    void sync();

    std::unique_ptr<PanelProgram> m_program;
    FakeLauncher m_launcher;
    QStringList m_lines;
    RemoteControl* m_remote = nullptr;
    std::unique_ptr<RemoteControl> m_owned;
    // The console's clock for timed bundles, moved by the cases.
    std::int64_t m_now = 0;
};

void TestRemoteControl::init() {
    m_program = std::make_unique<PanelProgram>();
    m_launcher = {};
    m_lines.clear();
    m_now = QDateTime::currentMSecsSinceEpoch();
    m_owned = start();
    m_remote = m_owned.get();
}

void TestRemoteControl::cleanup() {
    m_owned.reset();
    m_program.reset();
}

std::unique_ptr<RemoteControl> TestRemoteControl::start(const std::vector<RemoteAddress>& replies) {
    RemoteOptions options;
    options.replies = replies;
    ProblemLog log([this](const std::string& line) { m_lines << QString::fromStdString(line); });
    return std::make_unique<RemoteControl>(options, AllPanels(), m_launcher.hooks(), log,
                                           [this] { return m_now; });
}

void TestRemoteControl::send(const QByteArray& packet) {
    m_remote->receive(packet, QHostAddress::LocalHost, 9);
}

void TestRemoteControl::sync() {
    // Panel Five's first lamp is the messenger: no case looks at it otherwise.
    auto* lamp = control<TYellowLight>(5, "YellowLight1");
    // The opposite of what it shows, so that the wait ends only once the frame has run.
    const int value = lamp->LightSwitch() == bulbOn ? 0 : 1;
    send(intMessage("/kelvor/panel/5/YellowLight1", value));
    QTRY_COMPARE(int(lamp->LightSwitch()), value);
}

void TestRemoteControl::changesTakeTheUsersPath_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::newRow("lamp lit") << intMessage("/kelvor/panel/1/YellowLight3", 1) << 1
                              << "YellowLight3" << int(bulbOn);
    QTest::newRow("lever turned to la045")
        << intMessage("/kelvor/panel/2/Lever3", 1) << 2 << "Lever3" << int(la045);
    QTest::newRow("switch upper half: on")
        << intMessage("/kelvor/panel/3/SmallSwitch1", 1) << 3 << "SmallSwitch1" << int(swOn);
    QTest::newRow("switch click lights its lamp")
        << intMessage("/kelvor/panel/3/SmallSwitch1", 1) << 3 << "YellowLight4" << int(bulbOn);
    QTest::newRow("knob to the bottom stop of a short track")
        << floatMessage("/kelvor/panel/1/SmallKnob2", 1) << 1 << "SmallKnob2" << 190 + 49;
    QTest::newRow("knob halfway: pointer at ty 29")
        << floatMessage("/kelvor/panel/3/SmallKnob4", 0.5f) << 3 << "SmallKnob4" << 267 + 22;
    QTest::newRow("large knob to its bottom stop")
        << floatMessage("/kelvor/panel/1/LargeKnobLeft", 1) << 1 << "LargeKnobLeft" << 198 + 105;
    QTest::newRow("every lamp at once")
        << intMessage("/kelvor/lamps", 1) << 4 << "YellowLight6" << int(bulbOn);
    QTest::newRow("lamps by pattern")
        << intMessage("/kelvor/panel/[2-4]/YellowLight?", 1) << 2 << "YellowLight5" << int(bulbOn);
}

void TestRemoteControl::changesTakeTheUsersPath() {
    QFETCH(QByteArray, packet);
    QFETCH(int, panel);
    QFETCH(QString, name);
    QFETCH(int, expected);
    TComponent* target = LayoutControl<TControl>(PanelByNumber(panel), name);
    auto value = [target]() -> int {
        if (auto* lamp = dynamic_cast<TYellowLight*>(target))
            return lamp->LightSwitch();
        if (auto* lever = dynamic_cast<TLever*>(target))
            return lever->Angle();
        if (auto* toggle = dynamic_cast<TSmallSwitch*>(target))
            return toggle->Switch();
        return static_cast<TKnob*>(target)->Top();
    };
    send(packet);
    QTRY_COMPARE(value(), expected);
    QVERIFY(m_program->errors().isEmpty());
}

void TestRemoteControl::knobStopsDriveTheirLampsOnAHiddenPanel() {
    QVERIFY(!PanelByNumber(6)->Visible());
    auto* lamp = control<TYellowLight>(6, "YellowLight_TopRight");
    auto* knob = control<TKnob>(6, "SmallKnob_InsideLeft");
    auto* largeLamp = control<TYellowLight>(6, "YellowLight_BottomRight");
    send(intMessage("/kelvor/lamps", 1));
    sync();
    send(floatMessage("/kelvor/panel/6/SmallKnob_InsideLeft", 1));
    send(floatMessage("/kelvor/panel/6/LargeKnob_Middle", 1));
    QTRY_COMPARE(lamp->LightSwitch(), bulbOff);
    QCOMPARE(largeLamp->LightSwitch(), bulbOff);
    QCOMPARE(knob->Top(), 105 + 49);
    // Between the stops the lamp stays as it is; at the top stop it is lit again.
    send(floatMessage("/kelvor/panel/6/SmallKnob_InsideLeft", 0.5f));
    sync();
    QCOMPARE(knob->Top(), 105 + 22);
    QCOMPARE(lamp->LightSwitch(), bulbOff);
    send(floatMessage("/kelvor/panel/6/SmallKnob_InsideLeft", 0));
    QTRY_COMPARE(lamp->LightSwitch(), bulbOn);
    QCOMPARE(knob->Top(), 107);
    QVERIFY(!PanelByNumber(6)->Visible());
}

void TestRemoteControl::circlesFollowTheMenu() {
    TFormPanel4* four = FormPanel4;
    send(stringMessage("/kelvor/circles", "ccw,cw"));
    QTRY_VERIFY(four->MenuItem_Popup_CounterClockwise_Clockwise->Checked());
    QVERIFY(!four->MenuItem_Popup_Off->Checked());
    QVERIFY(four->Timer_TwinCircles->Enabled());
    QCOMPARE(four->TwinCirclesMode, 3);
    send(stringMessage("/kelvor/circles", "off"));
    QTRY_VERIFY(four->MenuItem_Popup_Off->Checked());
    QVERIFY(!four->Timer_TwinCircles->Enabled());
}

void TestRemoteControl::panelsShowAndHideAsTheButtonsDo() {
    TPanelFrame* five = PanelByNumber(5);
    auto* lamp = control<TYellowLight>(5, "YellowLight3");
    send(intMessage("/kelvor/panel/5/YellowLight3", 1));
    send(intMessage("/kelvor/panel/5/show", 1));
    QTRY_VERIFY(five->Visible());
    send(intMessage("/kelvor/panel/5/show", 0));
    QTRY_VERIFY(!five->Visible());
    QCOMPARE(lamp->LightSwitch(), bulbOn);
    send(intMessage("/kelvor/lights", 1));
    send(intMessage("/kelvor/hum", 1));
    QTRY_VERIFY(m_launcher.lights && m_launcher.hum);
}

void TestRemoteControl::badInputChangesNothingAndIsReportedOncePerKindAndAddress() {
    const QList<QByteArray> bad{
        QByteArray("garbage!"),
        intMessage("/kelvor/panel/0/show", 1),
        intMessage("/kelvor/panel/7/YellowLight1", 1),
        intMessage("/kelvor/panel/1/NoSuchLamp", 1),
        intMessage("/kelvor/nothing", 1),
        message("/kelvor/panel/1/YellowLight1", ",b", int32(0)),
        floatMessage("/kelvor/panel/1/YellowLight1", std::numeric_limits<float>::quiet_NaN()),
        bundle(OscImmediately, {intMessage("/kelvor/panel/1/YellowLight2", 1),
                                intMessage("/kelvor/panel/2/Lever1", 8)}),
    };
    for (int round = 0; round < 50; ++round) {
        for (const QByteArray& packet : bad)
            send(packet);
    }
    sync();
    for (TYellowLight* lamp : PanelProgram::lamps()) {
        if (lamp != control<TYellowLight>(5, "YellowLight1"))
            QCOMPARE(lamp->LightSwitch(), bulbOff);
    }
    QCOMPARE(control<TLever>(2, "Lever1")->Angle(), la180);
    // Each kind of problem for each address once, however often it came: malformed, no such
    // panel (0 and 7), no such control, unknown address, wrong arguments, out of range (the
    // lamp and the lever).
    QCOMPARE(m_lines.size(), 8);
    QVERIFY(m_program->errors().isEmpty());
}

void TestRemoteControl::floodAppliesTheLastValueOncePerFrame() {
    auto* lamp = control<TYellowLight>(1, "YellowLight1");
    auto* lever = control<TLever>(2, "Lever1");
    int lampChanges = 0;
    const TControlWatch watch =
        PanelByNumber(1)->WatchControls([&](TControl* changed, const QRect&) {
            if (changed == lamp)
                ++lampChanges;
        });
    for (int i = 0; i < 20000; ++i) {
        send(intMessage("/kelvor/panel/1/YellowLight1", i % 2));
        send(intMessage("/kelvor/panel/2/Lever1", i % 8));
    }
    send(intMessage("/kelvor/panel/1/YellowLight1", 1));
    QTRY_COMPARE(lamp->LightSwitch(), bulbOn);
    QCOMPARE(lever->Angle(), la315);
    QCOMPARE(lampChanges, 1);
}

void TestRemoteControl::laterMessagesOverrideEarlierOnesInArrivalOrder() {
    auto* first = control<TYellowLight>(1, "YellowLight1");
    auto* second = control<TYellowLight>(1, "YellowLight2");
    send(intMessage("/kelvor/panel/1/YellowLight1", 1));
    send(intMessage("/kelvor/panel/1/YellowLight2", 1));
    send(intMessage("/kelvor/lamps", 0));
    send(intMessage("/kelvor/panel/1/YellowLight1", 1));
    sync();
    QCOMPARE(first->LightSwitch(), bulbOn);
    QCOMPARE(second->LightSwitch(), bulbOff);
}

void TestRemoteControl::bundleWaitsForItsTimeTag() {
    auto* later = control<TYellowLight>(1, "YellowLight4");
    auto* past = control<TYellowLight>(1, "YellowLight5");
    const std::int64_t start = m_now;
    send(bundle(timeTag(start + 1500), {intMessage("/kelvor/panel/1/YellowLight4", 1)}));
    send(bundle(timeTag(start - 60000), {intMessage("/kelvor/panel/1/YellowLight5", 1)}));
    sync();
    QCOMPARE(past->LightSwitch(), bulbOn);
    QCOMPARE(later->LightSwitch(), bulbOff);
    // A millisecond early it still waits; at its time it is applied.
    m_now = start + 1499;
    m_remote->runDue();
    sync();
    QCOMPARE(later->LightSwitch(), bulbOff);
    m_now = start + 1500;
    m_remote->runDue();
    QTRY_COMPARE(later->LightSwitch(), bulbOn);
    // More than a day ahead is a clock gone wrong: refused.
    send(bundle(timeTag(m_now + 2LL * 24 * 3600 * 1000),
                {intMessage("/kelvor/panel/1/YellowLight4", 0)}));
    QCOMPARE(m_lines.size(), 1);
    QVERIFY(m_lines.front().contains(QStringLiteral("out of range")));
}

void TestRemoteControl::bundleRefusedWholeWhenTheSendersShareIsFull() {
    auto* lamp = control<TYellowLight>(1, "YellowLight4");
    auto* lever = control<TLever>(2, "Lever1");
    auto* othersLamp = control<TYellowLight>(4, "YellowLight6");
    const QByteArray later = intMessage("/kelvor/panel/1/YellowLight5", 1);
    // A quarter of the 1024 bundles the console keeps waiting: this sender's share.
    for (int i = 0; i < 256; ++i)
        send(bundle(timeTag(m_now + 3600 * 1000), {later}));
    QVERIFY(m_lines.isEmpty());
    // An immediate lamp with a nested timed lever: neither, as the lever has no room.
    send(bundle(OscImmediately,
                {intMessage("/kelvor/panel/1/YellowLight4", 1),
                 bundle(timeTag(m_now + 1000), {intMessage("/kelvor/panel/2/Lever1", 3)})}));
    // Another address still has its share.
    m_remote->receive(
        bundle(timeTag(m_now + 1000), {intMessage("/kelvor/panel/4/YellowLight6", 1)}),
        QHostAddress(QStringLiteral("127.0.0.2")), 9);
    sync();
    m_now += 1000;
    m_remote->runDue();
    QTRY_COMPARE(othersLamp->LightSwitch(), bulbOn);
    QCOMPARE(lamp->LightSwitch(), bulbOff);
    QCOMPARE(lever->Angle(), la180);
    QCOMPARE(m_lines.size(), 1);
    QVERIFY2(m_lines.front().contains(QStringLiteral("more waiting than the console keeps")) &&
                 m_lines.front().contains(QStringLiteral("from 127.0.0.1")),
             qPrintable(m_lines.front()));
}

void TestRemoteControl::everyChangeIsToldWhateverItsCause() {
    ReplyCatcher catcher;
    m_owned = start({{QHostAddress(QHostAddress::LocalHost), catcher.port()}});
    m_remote = m_owned.get();
    // From OSC itself.
    send(intMessage("/kelvor/panel/3/SmallSwitch1", 1));
    QTRY_COMPARE(catcher.all(), QStringList({"bundle", "/kelvor/panel/3/YellowLight4 1",
                                             "/kelvor/panel/3/SmallSwitch1 1"}));
    catcher.clear();
    // A lamp told to be what it already is changes nothing and sends nothing; a double click
    // of the user's does.
    control<TYellowLight>(3, "YellowLight4")->TurnOn();
    control<TYellowLight>(1, "YellowLight2")->LightDblClick(nullptr);
    QTRY_COMPARE(catcher.packets(), QList<QStringList>({{"/kelvor/panel/1/YellowLight2 1"}}));
    catcher.clear();
    // A knob dragged by hand to the bottom stop, with the lamp it drives.
    TPanelFrame* six = PanelByNumber(6);
    m_program->show(six);
    QTRY_VERIFY(catcher.all().contains("/kelvor/panel/6/show 1"));
    catcher.clear();
    control<TYellowLight>(6, "YellowLight_TopLeft")->TurnOn();
    m_program->press(six, {247, 114});
    m_program->move(six, {247, 140});
    m_program->move(six, {247, 200});
    m_program->release(six, {247, 200});
    QTRY_VERIFY(catcher.all().contains("/kelvor/panel/6/SmallKnob_FarLeft 1"));
    QVERIFY(catcher.all().contains("/kelvor/panel/6/YellowLight_TopLeft 0"));
    catcher.clear();
    // The panel hidden by its strip's Exit button.
    six->BitBtn_ExitClick(six->BitBtn_Exit);
    QTRY_COMPARE(catcher.all(), QStringList({"/kelvor/panel/6/show 0"}));
    catcher.clear();
    // The twin circles' direction chosen from the menu, and the launcher's lights.
    FormPanel4->MenuItem_Popup_Clockwise_Clockwise->Click();
    m_launcher.lights = true;
    m_remote->launcherChanged();
    QTRY_VERIFY(catcher.all().contains("/kelvor/circles cw,cw"));
    QTRY_VERIFY(catcher.all().contains("/kelvor/lights 1"));
    // The dots turning with the timer are no control of their own and are not told.
    QTRY_VERIFY(FormPanel4->LeftDotIndex != 0);
    for (const QString& line : catcher.all())
        QVERIFY2(!line.contains("Shape_"), qPrintable(line));
}

void TestRemoteControl::randomLightTickIsOneBundle() {
    ReplyCatcher catcher;
    m_owned = start({{QHostAddress(QHostAddress::LocalHost), catcher.port()}});
    m_remote = m_owned.get();
    MainForm->Timer_RandomTimer(nullptr);
    QTRY_COMPARE(catcher.packets().size(), 1);
    const QStringList packet = catcher.packets().front();
    // Panel One's first five draws are 0, 0, 4, 1, 1: on, on, off, on, on; only lamps that
    // changed are told.
    QCOMPARE(
        packet.mid(0, 5),
        QStringList({"bundle", "/kelvor/panel/1/YellowLight1 1", "/kelvor/panel/1/YellowLight2 1",
                     "/kelvor/panel/1/YellowLight4 1", "/kelvor/panel/1/YellowLight5 1"}));
    for (const QString& line : packet.mid(1))
        QVERIFY2(line.endsWith(" 1"), qPrintable(line));
}

void TestRemoteControl::stateIsAnsweredToTheSender() {
    ReplyCatcher asker;
    send(intMessage("/kelvor/panel/2/Lever2", 5));
    // The last angle there is, and one sent as a float.
    send(floatMessage("/kelvor/panel/2/Lever1", 7));
    m_remote->receive(message("/kelvor/state"), QHostAddress::LocalHost, asker.port());
    QTRY_COMPARE(asker.packets().size(), 1);
    const QStringList state = asker.packets().front();
    QCOMPARE(state.first(), QStringLiteral("bundle"));
    // The lights, circles, hum, six windows, 29 lamps, 9 levers, the switch and 19 knobs.
    QCOMPARE(state.size() - 1, 3 + 6 + 29 + 9 + 1 + 19);
    for (const char* line :
         {"/kelvor/circles off", "/kelvor/lights 0", "/kelvor/panel/4/show 0",
          "/kelvor/panel/2/Lever2 5", "/kelvor/panel/2/Lever1 7", "/kelvor/panel/3/Lever3 2",
          "/kelvor/panel/6/LargeKnob_Middle 0", "/kelvor/panel/3/SmallSwitch1 0"})
        QVERIFY2(state.contains(QString::fromLatin1(line)), line);
}

void TestRemoteControl::failedRepliesAreNamedAndTheConsoleGoesOn() {
    // Port 0 takes no datagram: every reply to it fails.
    ReplyCatcher catcher;
    m_owned = start({{QHostAddress(QHostAddress::LocalHost), 0},
                     {QHostAddress(QHostAddress::LocalHost), catcher.port()}});
    m_remote = m_owned.get();
    for (int value : {1, 0, 1})
        send(intMessage("/kelvor/panel/1/YellowLight1", value));
    send(intMessage("/kelvor/panel/2/Lever1", 3));
    sync();
    QTRY_VERIFY(catcher.all().contains("/kelvor/panel/2/Lever1 3"));
    QCOMPARE(m_lines.size(), 1);
    QVERIFY2(m_lines.front().contains(QStringLiteral("reply not sent: to 127.0.0.1 port 0")),
             qPrintable(m_lines.front()));
    QVERIFY(m_program->errors().isEmpty());
}

// Datagrams of thousands of messages each: between two of them the window's own events run,
// however many wait.
void TestRemoteControl::heavyPacketsLeaveTheWindowItsTurns() {
    RemoteOptions options;
    options.listen = true;
    RemoteControl remote(options, AllPanels(), m_launcher.hooks(),
                         ProblemLog([](const std::string&) {}));
    QString error;
    QVERIFY2(remote.open(&error), qPrintable(error));
    QList<QByteArray> lamps;
    for (int i = 0; i < 2000; ++i)
        lamps << intMessage("/kelvor/lamps", i % 2);
    const QByteArray heavy = bundle(OscImmediately, lamps);
    QVERIFY(heavy.size() > 50000);
    QUdpSocket sender;
    constexpr int Sent = 4;
    for (int i = 0; i < Sent; ++i)
        QCOMPARE(sender.writeDatagram(heavy, QHostAddress::LocalHost, remote.port()), heavy.size());
    // What the window saw taken at each of its turns.
    QSet<std::uint64_t> seen;
    QTimer turns;
    turns.setInterval(0);
    connect(&turns, &QTimer::timeout, this, [&] { seen << remote.packetsTaken(); });
    turns.start();
    QTRY_COMPARE(remote.packetsTaken(), std::uint64_t(Sent));
    turns.stop();
    bool between = false;
    for (std::uint64_t taken : seen)
        between = between || (taken > 0 && taken < Sent);
    QVERIFY2(between, "every datagram was read in one turn of the event loop");
}

// A leader played by a socket of the case's own: the follower asks it for its changes, and of
// what it sends takes the controls and circles as they are, lamps last, and the light show on
// the check mark only.
void TestRemoteControl::followerTakesTheLeadersValuesOnly() {
    QUdpSocket leader;
    QVERIFY(leader.bind(QHostAddress::LocalHost, 0));
    std::optional<bool> marked;
    FakeLauncher launcher;
    LauncherHooks hooks = launcher.hooks();
    hooks.markLights = [&](bool on) { marked = on; };
    RemoteOptions options;
    options.follow = RemoteAddress{QHostAddress(QHostAddress::LocalHost), leader.localPort()};
    RemoteControl remote(options, AllPanels(), hooks, ProblemLog([](const std::string&) {}));
    QString error;
    QVERIFY(remote.open(&error));
    QVERIFY(remote.following());
    QVERIFY(leader.waitForReadyRead(5000));
    const QNetworkDatagram request = leader.receiveDatagram();
    QCOMPARE(request.data(), message("/kelvor/follow"));
    // Not answered, the follower asks again well before its renewal: a leader started with it
    // may not have been listening yet.
    QTRY_VERIFY_WITH_TIMEOUT(leader.hasPendingDatagrams(), 1500);
    QCOMPARE(leader.receiveDatagram().data(), message("/kelvor/follow"));
    auto* lamp = control<TYellowLight>(6, "YellowLight_TopLeft");
    auto* knob = control<TKnob>(6, "SmallKnob_FarLeft");
    // The knob at its bottom stop after its lamp, lit: the stop must not darken the lamp.
    leader.writeDatagram(
        bundle(OscImmediately, {intMessage("/kelvor/lights", 1), intMessage("/kelvor/hum", 1),
                                intMessage("/kelvor/panel/6/show", 1),
                                intMessage("/kelvor/panel/6/YellowLight_TopLeft", 1),
                                floatMessage("/kelvor/panel/6/SmallKnob_FarLeft", 1),
                                stringMessage("/kelvor/circles", "cw,cw")}),
        request.senderAddress(), request.senderPort());
    QTRY_COMPARE(knob->Top(), 105 + 49);
    QCOMPARE(lamp->LightSwitch(), bulbOn);
    QVERIFY(FormPanel4->MenuItem_Popup_Clockwise_Clockwise->Checked());
    QCOMPARE(marked, std::optional<bool>(true));
    QVERIFY(!launcher.lights && !launcher.hum);
    QVERIFY(!PanelByNumber(6)->Visible());
    // Only the leader is heard on that socket.
    QUdpSocket stranger;
    stranger.writeDatagram(intMessage("/kelvor/panel/6/YellowLight_TopLeft", 0),
                           request.senderAddress(), request.senderPort());
    leader.writeDatagram(intMessage("/kelvor/panel/6/Lever_Left", 3), request.senderAddress(),
                         request.senderPort());
    QTRY_COMPARE(control<TLever>(6, "Lever_Left")->Angle(), la135);
    QCOMPARE(lamp->LightSwitch(), bulbOn);
    // Asking the leader to stop its light show.
    remote.askLeaderLights(false);
    // Past any request for changes the follower sent before the leader's first packet reached it.
    QByteArray asked;
    while (asked.isEmpty() || asked == message("/kelvor/follow")) {
        QVERIFY(leader.hasPendingDatagrams() || leader.waitForReadyRead(5000));
        asked = leader.receiveDatagram().data();
    }
    QCOMPARE(asked, intMessage("/kelvor/lights", 0));
}

void TestRemoteControl::listeningFailsWithOneLine_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("port in use") << QString() << "cannot listen for OSC on 127.0.0.1 port";
    QTest::newRow("address not ours") << "192.0.2.1"
                                      << "cannot listen for OSC on 192.0.2.1 port";
}

void TestRemoteControl::listeningFailsWithOneLine() {
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QUdpSocket taken;
    QVERIFY(taken.bind(QHostAddress::LocalHost, 0));
    RemoteOptions options;
    options.listen = true;
    options.listenAddress = address.isEmpty() ? QHostAddress() : QHostAddress(address);
    options.listenPort = taken.localPort();
    RemoteControl remote(options, AllPanels(), m_launcher.hooks());
    QString error;
    QVERIFY(!remote.open(&error));
    QVERIFY2(error.startsWith(expected), qPrintable(error));
    QVERIFY(!error.contains('\n'));
}

QTEST_MAIN(TestRemoteControl)
#include "tst_remotecontrol.moc"
