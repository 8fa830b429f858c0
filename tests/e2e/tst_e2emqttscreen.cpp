// Two consoles on one MQTT prefix under X, Panel Six shown by each side by side: a command from
// mosquitto_pub lights the lamps on both screens, and a knob dragged by hand on one darkens its
// lamp on the other.
#include "tests/support/E2EHarness.h"
#include "tests/support/MqttPeers.h"

#include <QRandomGenerator>

namespace {

const QColor lit(255, 255, 0);
const QColor dark(128, 128, 0);

int lampState(QPoint panel, QPoint lamp) {
    const QColor centre = E2EHarness::pixel(panel + lamp + QPoint(16, 16));
    if (centre == lit)
        return 1;
    return centre == dark ? 0 : -1;
}

}  // namespace

class TestE2EMqttScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aChangeOnOneShowsOnTheOther();

private:
    std::unique_ptr<TestBroker> m_broker;
    E2EHarness m_one;
    E2EHarness m_two;
};

void TestE2EMqttScreen::initTestCase() {
    E2E_REQUIRE_DISPLAY();
    m_broker = std::make_unique<TestBroker>();
    E2E_REQUIRE(m_broker->problem().isEmpty() && m_broker->port() > 0, "an MQTT broker");
}

void TestE2EMqttScreen::cleanupTestCase() {
    m_one.kill();
    m_two.kill();
}

void TestE2EMqttScreen::aChangeOnOneShowsOnTheOther() {
    const QString prefix =
        QStringLiteral("kelvor-test/screen/%1")
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString broker = QStringLiteral("127.0.0.1:%1").arg(m_broker->port());
    for (auto [harness, name] : {std::pair{&m_one, "one"}, std::pair{&m_two, "two"}}) {
        harness->setArguments(
            {"--show", "6", "--mqtt", broker, "--mqtt-topic", prefix, "--mqtt-name", name});
        E2E_START(*harness);
    }
    const QString one = m_one.waitForWindow(QStringLiteral("Six"));
    const QString two = m_two.waitForWindow(QStringLiteral("Six"));
    QVERIFY(!one.isEmpty() && !two.isEmpty());
    // The second console's panel beside the first's, the launchers below them.
    QVERIFY(E2EHarness::xdotool({"windowmove", two, "620", "0"}));
    int x = 0;
    for (const E2EHarness* harness : {&m_one, &m_two}) {
        const QString launcher =
            harness->waitForWindow(QString::fromLatin1(E2EHarness::launcherTitle));
        QVERIFY(E2EHarness::xdotool({"windowmove", launcher, QString::number(x), "600"}));
        x += 620;
    }
    QTRY_COMPARE(E2EHarness::clientGeometry(two).topLeft().x(), 620);
    const QPoint left = E2EHarness::clientGeometry(one).topLeft();
    const QPoint right = E2EHarness::clientGeometry(two).topLeft();
    QTRY_VERIFY(MqttRetained(m_broker->port(), prefix + "/console/two/status")
                    .contains(prefix + "/console/two/status online"));

    const QPoint topLeft(176, 96);
    const QPoint topRight(388, 96);
    QVERIFY(MqttPublish(m_broker->port(), prefix + "/lamps/set", "ON"));
    QTRY_COMPARE(lampState(right, topLeft), 1);
    QTRY_COMPARE(lampState(right, QPoint(480, 244)), 1);
    const QString shot = qEnvironmentVariable("KELVOR_MQTT_SCREENSHOT");
    if (!shot.isEmpty())
        E2EHarness::grab(QRect(0, 0, 1240, 380)).save(shot + QStringLiteral("-lit.png"));
    for (const QPoint& panel : {left, right}) {
        QTRY_COMPARE(lampState(panel, topLeft), 1);
        QTRY_COMPARE(lampState(panel, topRight), 1);
    }

    // SmallKnob_InsideLeft dragged past its bottom stop on the left: Panel Six's top right lamp
    // goes dark on both screens, the top left one stays lit.
    const QPoint knob = left + QPoint(272, 114);
    E2EHarness::drag(knob, knob + QPoint(0, 60));
    QTRY_COMPARE(lampState(left, topRight), 0);
    QTRY_COMPARE(lampState(right, topRight), 0);
    QCOMPARE(lampState(right, topLeft), 1);
    if (!shot.isEmpty())
        E2EHarness::grab(QRect(0, 0, 1240, 380)).save(shot + QStringLiteral("-dragged.png"));
}

KELVOR_E2E_MAIN(TestE2EMqttScreen)
#include "tst_e2emqttscreen.moc"
