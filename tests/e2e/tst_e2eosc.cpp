// Show control on the running program under X: oscsend drives it (a lamp lit on screen, a lever
// turned, a knob at its bottom stop and its lamp dark), oscdump hears a knob dragged by hand,
// the state is answered, a flood of bad and good packets leaves it answering with the last
// values sent, and a click on a lever shows under a flood of heavy bundles. One start of the
// program serves the cases in order.
#include "remote/OscPacket.h"
#include "tests/support/E2EHarness.h"
#include "tests/support/OscBytes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

using namespace OscBytes;

namespace {

const QColor lit(255, 255, 0);
const QColor dark(128, 128, 0);

quint16 freePort() {
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

int lampState(QPoint lamp) {
    const QColor centre = E2EHarness::pixel(lamp + QPoint(16, 16));
    if (centre == lit)
        return 1;
    return centre == dark ? 0 : -1;
}

bool oscsend(quint16 port, const QStringList& message) {
    QProcess process;
    process.start(QStringLiteral("oscsend"),
                  QStringList{QStringLiteral("localhost"), QString::number(port)} + message);
    return process.waitForFinished(5000) && process.exitCode() == 0;
}

}  // namespace

class TestE2EOsc : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void drivenWithOscsend();
    void draggedKnobHeardByOscdump();
    void stateAnswered();
    void valuesAsOtherSendersSendThem();
    void barePortAnswersOnTheIpv6Loopback();
    void pureDataPatchWithDefaultFloats();
    void floodLeavesTheLastValues();
    void clickShowsUnderAHeavyFlood();
    void followerStartedLateMatchesTheLeader();
    void listenProblemsEndWithStatusTwo_data();
    void listenProblemsEndWithStatusTwo();

private:
    QList<OscMessage> askState();
    // The first argument of an address in the state, as a number, or NaN when it is missing.
    double stateValue(const char* address);

    std::unique_ptr<E2EHarness> m_program;
    QProcess m_dump;
    quint16 m_port = 0;
    QUdpSocket m_asker;
};

void TestE2EOsc::initTestCase() {
    E2E_REQUIRE_DISPLAY();
    m_port = freePort();
    const quint16 replyPort = freePort();
    m_dump.setProcessChannelMode(QProcess::MergedChannels);
    m_dump.start(QStringLiteral("oscdump"), {QStringLiteral("-L"), QString::number(replyPort)});
    QVERIFY2(m_dump.waitForStarted(5000), "oscdump (package liblo-tools) did not start");
    m_program = std::make_unique<E2EHarness>();
    m_program->setArguments({QStringLiteral("--osc"), QString::number(m_port),
                             QStringLiteral("--osc-reply"),
                             QStringLiteral("127.0.0.1:%1").arg(replyPort)});
    E2E_START(*m_program);
    QVERIFY(m_asker.bind(QHostAddress::LocalHost, 0));
}

void TestE2EOsc::cleanupTestCase() {
    m_program.reset();
    m_dump.kill();
    m_dump.waitForFinished(5000);
}

void TestE2EOsc::drivenWithOscsend() {
    QVERIFY(oscsend(m_port, {"/kelvor/panel/6/show", "i", "1"}));
    QVERIFY(!m_program->waitForWindow(QStringLiteral("Six")).isEmpty());
    const QPoint lamp(176, 96);
    QTRY_COMPARE(lampState(lamp), 0);
    QVERIFY(oscsend(m_port, {"/kelvor/panel/6/YellowLight_TopLeft", "i", "1"}));
    QTRY_COMPARE(lampState(lamp), 1);

    const QRect lever(172, 205, 97, 97);
    const QImage before = E2EHarness::grab(lever);
    QVERIFY(oscsend(m_port, {"/kelvor/panel/6/Lever_Left", "i", "2"}));
    QTRY_VERIFY(E2EHarness::grab(lever) != before);

    // SmallKnob_FarLeft at the bottom stop of its track, red there, and its lamp dark.
    const QRect bottomOfTrack(240, 150, 14, 19);
    QVERIFY(oscsend(m_port, {"/kelvor/panel/6/SmallKnob_FarLeft", "f", "1.0"}));
    QTRY_VERIFY(E2EHarness::countColour(E2EHarness::grab(bottomOfTrack),
                                        QRect(QPoint(), bottomOfTrack.size()),
                                        QColor(255, 0, 0)) > 20);
    QTRY_COMPARE(lampState(lamp), 0);
}

void TestE2EOsc::draggedKnobHeardByOscdump() {
    QVERIFY(!m_program->waitForWindow(QStringLiteral("Six")).isEmpty());
    // SmallKnob_InsideLeft at the top of its track, dragged down past the bottom stop.
    const QPoint knob(272, 114);
    E2EHarness::drag(knob, knob + QPoint(0, 60));
    QString heard;
    QTRY_VERIFY_WITH_TIMEOUT(
        (heard += QString::fromLocal8Bit(m_dump.readAll()),
         heard.contains(QStringLiteral("/kelvor/panel/6/SmallKnob_InsideLeft f 1.000000"))),
        5000);
}

QList<OscMessage> TestE2EOsc::askState() {
    while (m_asker.hasPendingDatagrams())
        m_asker.receiveDatagram();
    m_asker.writeDatagram(message("/kelvor/state"), QHostAddress::LocalHost, m_port);
    QList<OscMessage> state;
    auto answered = [&] {
        if (!m_asker.hasPendingDatagrams())
            return false;
        const QByteArray data = m_asker.receiveDatagram().data();
        for (const OscTimedMessages& group : ReadOscPacket(data.constData(), data.size()).groups)
            state.append(QList<OscMessage>(group.messages.begin(), group.messages.end()));
        return true;
    };
    if (!QTest::qWaitFor(answered, 5000))
        return {};
    return state;
}

void TestE2EOsc::stateAnswered() {
    const QList<OscMessage> state = askState();
    // Lights, circles, hum, six windows and the 58 controls of the panels.
    QCOMPARE(state.size(), 67);
    auto valueOf = [&](const char* address) {
        for (const OscMessage& message : state) {
            if (message.address == address)
                return message.arguments.at(0).i;
        }
        return -1;
    };
    QCOMPARE(valueOf("/kelvor/panel/6/show"), 1);
    QCOMPARE(valueOf("/kelvor/panel/6/Lever_Left"), 2);
    QCOMPARE(valueOf("/kelvor/panel/1/show"), 0);
}

double TestE2EOsc::stateValue(const char* address) {
    for (const OscMessage& message : askState()) {
        if (message.address != address || message.arguments.empty())
            continue;
        const OscArgument& argument = message.arguments.front();
        return argument.type == 'f' ? argument.f : argument.i;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// The program was started with a bare port: it listens on ::1 as on 127.0.0.1, and answers
// from the socket the request reached.
void TestE2EOsc::barePortAnswersOnTheIpv6Loopback() {
    QUdpSocket asker;
    if (!asker.bind(QHostAddress(QHostAddress::LocalHostIPv6), 0))
        QSKIP("this system has no IPv6 loopback");
    asker.writeDatagram(intMessage("/kelvor/panel/6/Lever_Left", 5),
                        QHostAddress(QHostAddress::LocalHostIPv6), m_port);
    asker.writeDatagram(message("/kelvor/state"), QHostAddress(QHostAddress::LocalHostIPv6),
                        m_port);
    QVERIFY(asker.waitForReadyRead(5000));
    const QNetworkDatagram answer = asker.receiveDatagram();
    QCOMPARE(answer.senderAddress(), QHostAddress(QHostAddress::LocalHostIPv6));
    QCOMPARE(answer.senderPort(), int(m_port));
    QCOMPARE(stateValue("/kelvor/panel/6/Lever_Left"), 5.0);
}

// oscsend's types beside the int each address was first written for.
void TestE2EOsc::valuesAsOtherSendersSendThem() {
    const char* lamp = "/kelvor/panel/6/YellowLight_MiddleRight";
    QVERIFY(oscsend(m_port, {lamp, "T"}));
    QTRY_COMPARE(stateValue(lamp), 1.0);
    QVERIFY(oscsend(m_port, {lamp, "s", "OFF"}));
    QTRY_COMPARE(stateValue(lamp), 0.0);
    QVERIFY(oscsend(m_port, {lamp, "f", "1.0"}));
    QTRY_COMPARE(stateValue(lamp), 1.0);
    QVERIFY(oscsend(m_port, {"/kelvor/panel/6/Lever_Right", "d", "6"}));
    QTRY_COMPARE(stateValue("/kelvor/panel/6/Lever_Right"), 6.0);
    auto circles = [&] {
        for (const OscMessage& message : askState()) {
            if (message.address == "/kelvor/circles" && !message.arguments.empty())
                return QString::fromStdString(message.arguments.front().s);
        }
        return QString();
    };
    QVERIFY(oscsend(m_port, {"/kelvor/circles", "s", "CW,CCW"}));
    QTRY_COMPARE(circles(), QStringLiteral("cw,ccw"));
    QVERIFY(oscsend(m_port, {"/kelvor/circles", "S", "Off"}));
    QTRY_COMPARE(circles(), QStringLiteral("off"));
}

// Pure Data's [oscformat] sends every number as a float: a lamp, a lever and a knob driven by
// a patch that runs once and quits.
void TestE2EOsc::pureDataPatchWithDefaultFloats() {
    if (QStandardPaths::findExecutable(QStringLiteral("pd")).isEmpty())
        QSKIP("Pure Data (package puredata-core) is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile patch(folder.filePath(QStringLiteral("cue.pd")));
    QVERIFY(patch.open(QIODevice::WriteOnly));
    patch.write(
        QStringLiteral("#N canvas 0 0 600 400 12;\n"
                       "#X obj 10 10 loadbang;\n"
                       "#X obj 10 40 t b b b b b;\n"
                       "#X msg 300 70 connect localhost %1;\n"
                       "#X obj 300 300 netsend -u -b;\n"
                       "#X msg 230 70 1;\n"
                       "#X obj 230 100 oscformat kelvor panel 6 YellowLight_BottomLeft;\n"
                       "#X obj 230 200 list prepend send;\n"
                       "#X obj 230 230 list trim;\n"
                       "#X msg 160 70 3;\n"
                       "#X obj 160 130 oscformat kelvor panel 6 Lever_Right;\n"
                       "#X msg 90 70 0.5;\n"
                       "#X obj 90 160 oscformat kelvor panel 6 SmallKnob_Middle;\n"
                       "#X msg 10 70 \\; pd quit;\n"
                       "#X connect 0 0 1 0;\n#X connect 1 4 2 0;\n#X connect 2 0 3 0;\n"
                       "#X connect 1 3 4 0;\n#X connect 4 0 5 0;\n#X connect 5 0 6 0;\n"
                       "#X connect 6 0 7 0;\n#X connect 7 0 3 0;\n#X connect 1 2 8 0;\n"
                       "#X connect 8 0 9 0;\n#X connect 9 0 6 0;\n#X connect 1 1 10 0;\n"
                       "#X connect 10 0 11 0;\n#X connect 11 0 6 0;\n#X connect 1 0 12 0;\n")
            .arg(m_port)
            .toUtf8());
    patch.close();
    QProcess pd;
    pd.setProcessChannelMode(QProcess::MergedChannels);
    pd.start(QStringLiteral("pd"),
             {QStringLiteral("-nogui"), QStringLiteral("-batch"), QStringLiteral("-noaudio"),
              QStringLiteral("-nomidi"), QStringLiteral("-open"), patch.fileName()});
    QVERIFY2(pd.waitForFinished(20000), "pd did not quit");
    QCOMPARE(pd.exitCode(), 0);
    QTRY_COMPARE(stateValue("/kelvor/panel/6/YellowLight_BottomLeft"), 1.0);
    QCOMPARE(stateValue("/kelvor/panel/6/Lever_Right"), 3.0);
    // Half way along the track, as near as its whole pixels come.
    QVERIFY(qAbs(stateValue("/kelvor/panel/6/SmallKnob_Middle") - 0.5) < 0.03);
}

void TestE2EOsc::floodLeavesTheLastValues() {
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    const QList<QByteArray> malformed{QByteArray("junk"), message("/kelvor/panel/9/show"),
                                      message("/kelvor/panel/1/YellowLight1", ",b", int32(0)),
                                      floatMessage("/kelvor/panel/2/Lever1", 1.5f)};
    for (int i = 0; i < 10000; ++i)
        sender.writeDatagram(malformed[i % malformed.size()], QHostAddress::LocalHost, m_port);
    const QByteArray lamps[] = {"/kelvor/panel/6/YellowLight_TopLeft",
                                "/kelvor/panel/6/YellowLight_BottomRight",
                                "/kelvor/panel/1/YellowLight3"};
    // UDP drops what a full buffer cannot hold; the last values are sent more than once at the
    // end, as a sender that means them does.
    for (int i = 0; i < 50000; ++i) {
        const bool last = i >= 48000;
        const int value = last ? (i % 3 == 1 ? 0 : 1) : i % 2;
        sender.writeDatagram(intMessage(lamps[i % 3], value), QHostAddress::LocalHost, m_port);
        if (i % 3 == 2)
            sender.writeDatagram(intMessage("/kelvor/panel/2/Lever1", last ? 5 : i % 8),
                                 QHostAddress::LocalHost, m_port);
    }
    // Once the flood has drained the program answers again. What a full buffer dropped at
    // the end never arrived, so the last values are sent once more, as a sender that means
    // them repeats them; once received they are what shows.
    QList<OscMessage> state;
    QTRY_VERIFY_WITH_TIMEOUT((state = askState(), !state.isEmpty()), 20000);
    auto valueOf = [&](const char* address) {
        for (const OscMessage& message : state) {
            if (message.address == address)
                return message.arguments.at(0).i;
        }
        return -1;
    };
    auto showsTheLastValues = [&] {
        sender.writeDatagram(intMessage(lamps[0], 1), QHostAddress::LocalHost, m_port);
        sender.writeDatagram(intMessage(lamps[1], 0), QHostAddress::LocalHost, m_port);
        sender.writeDatagram(intMessage(lamps[2], 1), QHostAddress::LocalHost, m_port);
        sender.writeDatagram(intMessage("/kelvor/panel/2/Lever1", 5), QHostAddress::LocalHost,
                             m_port);
        state = askState();
        return valueOf("/kelvor/panel/6/YellowLight_TopLeft") == 1 &&
               valueOf("/kelvor/panel/6/YellowLight_BottomRight") == 0 &&
               valueOf("/kelvor/panel/1/YellowLight3") == 1 &&
               valueOf("/kelvor/panel/2/Lever1") == 5;
    };
    QTRY_VERIFY_WITH_TIMEOUT(showsTheLastValues(), 20000);
    QVERIFY(m_program->isRunning());
    // The log says each kind of problem, not each packet.
    QVERIFY(m_program->programOutput().count(QStringLiteral("kelvor-console: OSC:")) < 100);
}

// A hundred immediate bundles of 64 KB a second, each all lamps on or off, for ten seconds at
// most: a click on a lever still shows while the flood goes on.
void TestE2EOsc::clickShowsUnderAHeavyFlood() {
    QVERIFY(!m_program->waitForWindow(QStringLiteral("Six")).isEmpty());
    const double leverBefore = stateValue("/kelvor/panel/6/Lever_Left");
    QVERIFY(!qIsNaN(leverBefore));
    QList<QByteArray> lampsOff;
    while (lampsOff.size() * 28 < 64000)
        lampsOff.append(intMessage("/kelvor/lamps", 0));
    QList<QByteArray> lampsOn = lampsOff;
    lampsOn.fill(intMessage("/kelvor/lamps", 1));
    const QByteArray bundles[] = {bundle(1, lampsOff), bundle(1, lampsOn)};
    std::atomic<bool> stop{false};
    const quint16 port = m_port;
    std::unique_ptr<QThread> flood(QThread::create([&bundles, &stop, port] {
        QUdpSocket socket;
        QElapsedTimer pace;
        pace.start();
        for (int i = 0; i < 1000 && !stop; ++i) {
            socket.writeDatagram(bundles[i % 2], QHostAddress::LocalHost, port);
            while (!stop && pace.elapsed() < (i + 1) * 10)
                QThread::usleep(500);
        }
    }));
    flood->start();
    // The flood is being taken once a lamp has gone on and off with it.
    const QPoint lamp(176, 96);
    QTRY_COMPARE(lampState(lamp), 1);
    QTRY_COMPARE(lampState(lamp), 0);
    const QRect lever(172, 205, 97, 97);
    const QImage before = E2EHarness::grab(lever);
    E2EHarness::click(lever.center());
    QTRY_VERIFY(E2EHarness::grab(lever) != before);
    const bool floodStillRunning = !flood->isFinished();
    stop = true;
    flood->wait();
    QVERIFY2(floodStillRunning, "the flood ended before the click showed");
    // One step counter-clockwise, once the program answers again.
    QTRY_COMPARE_WITH_TIMEOUT(stateValue("/kelvor/panel/6/Lever_Left"),
                              std::fmod(leverBefore + 7, 8), 20000);
}

namespace {

// The shared part of a console's state, address by address, as its state answer says it.
QMap<QString, QString> sharedState(quint16 port) {
    QUdpSocket asker;
    asker.bind(QHostAddress::LocalHost, 0);
    asker.writeDatagram(message("/kelvor/state"), QHostAddress::LocalHost, port);
    QMap<QString, QString> state;
    if (!asker.waitForReadyRead(2000))
        return state;
    const QByteArray data = asker.receiveDatagram().data();
    for (const OscTimedMessages& group : ReadOscPacket(data.constData(), data.size()).groups) {
        for (const OscMessage& message : group.messages) {
            const QString address = QString::fromStdString(message.address);
            if (address.contains(QStringLiteral("/show")) ||
                address.endsWith(QStringLiteral("/hum")))
                continue;
            const OscArgument& value = message.arguments.front();
            state[address] = value.type == 'f'   ? QString::number(value.f)
                             : value.type == 's' ? QString::fromStdString(value.s)
                                                 : QString::number(value.i);
        }
    }
    return state;
}

}  // namespace

// A console started after the leader's light show has run for a while follows it lamp for
// lamp, shows its light show on the check mark, and stays equal once the show stops.
void TestE2EOsc::followerStartedLateMatchesTheLeader() {
    const quint16 leaderPort = freePort();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess leader;
    leader.setProcessEnvironment(environment);
    leader.start(
        QStringLiteral(KELVOR_BINARY),
        {QStringLiteral("--osc"), QString::number(leaderPort), QStringLiteral("--lights")});
    QVERIFY(leader.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!sharedState(leaderPort).isEmpty(), 20000);
    QUdpSocket cue;
    cue.writeDatagram(intMessage("/kelvor/panel/2/Lever1", 6), QHostAddress::LocalHost, leaderPort);
    cue.writeDatagram(floatMessage("/kelvor/panel/6/SmallKnob_Middle", 0.5f),
                      QHostAddress::LocalHost, leaderPort);
    cue.writeDatagram(stringMessage("/kelvor/circles", "cw,ccw"), QHostAddress::LocalHost,
                      leaderPort);
    QTRY_COMPARE_WITH_TIMEOUT(sharedState(leaderPort).value("/kelvor/panel/2/Lever1"),
                              QStringLiteral("6"), 5000);

    const quint16 followerPort = freePort();
    QProcess follower;
    follower.setProcessEnvironment(environment);
    follower.start(
        QStringLiteral(KELVOR_BINARY),
        {QStringLiteral("--osc"), QString::number(followerPort), QStringLiteral("--osc-follow"),
         QStringLiteral("127.0.0.1:%1").arg(leaderPort)});
    QVERIFY(follower.waitForStarted(5000));
    // While the show runs the lamps change about once a second: equal at some check.
    QTRY_VERIFY_WITH_TIMEOUT(sharedState(followerPort) == sharedState(leaderPort), 20000);
    QCOMPARE(sharedState(followerPort).value("/kelvor/lights"), QStringLiteral("1"));
    // The show stopped at the leader: the follower's check mark follows.
    cue.writeDatagram(intMessage("/kelvor/lights", 0), QHostAddress::LocalHost, leaderPort);
    QTRY_COMPARE_WITH_TIMEOUT(sharedState(followerPort).value("/kelvor/lights"),
                              QStringLiteral("0"), 5000);
    QMap<QString, QString> leaderState;
    QTRY_VERIFY_WITH_TIMEOUT(
        (leaderState = sharedState(leaderPort), sharedState(followerPort) == leaderState), 5000);
    QCOMPARE(leaderState.value("/kelvor/circles"), QStringLiteral("cw,ccw"));
    follower.terminate();
    leader.terminate();
    QVERIFY(follower.waitForFinished(10000));
    QVERIFY(leader.waitForFinished(10000));
}

void TestE2EOsc::listenProblemsEndWithStatusTwo_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("port in use") << QString();
    QTest::newRow("address not ours") << QStringLiteral("192.0.2.1:");
}

void TestE2EOsc::listenProblemsEndWithStatusTwo() {
    QFETCH(QString, address);
    QUdpSocket taken;
    QVERIFY(taken.bind(QHostAddress::LocalHost, 0));
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(KELVOR_BINARY),
                  {QStringLiteral("--osc"), address + QString::number(taken.localPort())});
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 2);
    const QStringList lines = QString::fromLocal8Bit(program.readAll())
                                  .split(u'\n', Qt::SkipEmptyParts)
                                  .filter("kelvor-console");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.front().contains(QStringLiteral("cannot listen for OSC")),
             qPrintable(lines.front()));
}

KELVOR_E2E_MAIN(TestE2EOsc)
#include "tst_e2eosc.moc"
