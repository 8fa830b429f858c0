// The console in a real browser: Chromium without a screen opens the page the program serves
// with --web, and plays the console there as an operator would, with the program's windows
// checked in the X server's pixels. One program and one browser serve every case, in order.
#include "tests/support/E2EHarness.h"
#include "tests/support/HeadlessBrowser.h"
#include "view/RingGeometry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTcpServer>
#include <QWebSocket>

namespace {

const QColor Lit(255, 255, 0);
const QColor Dark(128, 128, 0);
const QString ViewTitle = QStringLiteral("KELVOR Console");

// Panel Six's lamps and the knob that darkens the first.
const QPoint TopLeftLamp(176, 96);
const QPoint TopRightLamp(388, 96);
const QPoint MiddleLeftLamp(132, 172);
const QPoint MiddleRightLamp(432, 172);
const QPoint BottomLeftLamp(80, 244);
const QPoint BottomRightLamp(480, 244);
const QPointF FarLeftKnob(247, 114);

bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int stateOf(QColor colour) {
    if (near(colour, Lit))
        return 1;
    return near(colour, Dark) ? 0 : -1;
}

// The yellow half of a lamp's bulb.
QPointF bulb(QPoint lampCorner) {
    return QPointF(lampCorner + QPoint(22, 16)) + QPointF(0.5, 0.5);
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

class TestE2EWeb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedWithoutToken();
    void pictureIsTheViews();
    void singleClickNothingDoubleClickLights();
    void knobDraggedInThePage();
    void panelChangeReachesEveryPage();
    void sheetPlaysTheConsole();
    void phoneWidth();
    void foreignOriginRefused();
    void junkMessagesSurvived();

private:
    QString url(const QString& host = QStringLiteral("127.0.0.1")) const;
    // The colours of panel points in a tab's picture: [panel, x, y] each.
    QList<QColor> pageColours(const QString& tab, const QJsonArray& points);
    int pageLamp(const QString& tab, QPoint lamp);
    int panelLamp(QPoint lamp);
    QPointF onPage(const QString& tab, int panel, QPointF point);
    void doubleClick(const QString& tab, QPointF at);
    bool pictureArrived(const QString& tab);
    bool sheetChecked(const QString& tab, const QString& target);

    std::unique_ptr<E2EHarness> m_program;
    std::unique_ptr<HeadlessBrowser> m_browser;
    quint16 m_port = 0;
    QString m_token;
    QString m_panel;
    QString m_page;
    QString m_second;
};

QString TestE2EWeb::url(const QString& host) const {
    return QStringLiteral("http://%1:%2/?token=%3").arg(host).arg(m_port).arg(m_token);
}

void TestE2EWeb::initTestCase() {
    E2E_REQUIRE_DISPLAY();
    E2E_REQUIRE(!HeadlessBrowser::Executable().isEmpty(), "chromium");
    m_port = freePort();
    m_program = std::make_unique<E2EHarness>();
    E2E_START(*m_program, {QStringLiteral("--show"), QStringLiteral("6"), QStringLiteral("--view"),
                           QStringLiteral("--web"), QString::number(m_port)});
    static const QRegularExpression line(
        QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/\\?token=([0-9a-f]{32})\\n"));
    QTRY_VERIFY(line.match(m_program->programOutput()).hasMatch());
    const QRegularExpressionMatch match = line.match(m_program->programOutput());
    QCOMPARE(match.captured(1).toUShort(), m_port);
    m_token = match.captured(2);

    m_panel = m_program->waitForWindow(QStringLiteral("Six"));
    QVERIFY(!m_panel.isEmpty());
    const QString view = m_program->waitForWindow(ViewTitle);
    QVERIFY(!view.isEmpty());
    // Beside Panel Six, which opens in the top-left corner.
    QVERIFY(E2EHarness::xdotool(
        {QStringLiteral("windowsize"), view, QStringLiteral("640"), QStringLiteral("560")}));
    QVERIFY(E2EHarness::xdotool(
        {QStringLiteral("windowmove"), view, QStringLiteral("640"), QStringLiteral("20")}));
    QTRY_VERIFY(E2EHarness::clientGeometry(view).left() >= 640 &&
                E2EHarness::clientGeometry(view).width() == 640);

    m_browser = std::make_unique<HeadlessBrowser>();
    QString error;
    QVERIFY2(m_browser->Start(&error), qPrintable(error));
}

void TestE2EWeb::cleanupTestCase() {
    m_browser.reset();
    m_program.reset();
}

QPointF TestE2EWeb::onPage(const QString& tab, int panel, QPointF point) {
    const QJsonArray at =
        m_browser
            ->Evaluate(tab,
                       QStringLiteral("kelvor.pictureToPage(...kelvor.panelToPicture(%1,%2,%3))")
                           .arg(panel)
                           .arg(point.x())
                           .arg(point.y()))
            .toArray();
    return QPointF(at.at(0).toDouble(), at.at(1).toDouble());
}

QList<QColor> TestE2EWeb::pageColours(const QString& tab, const QJsonArray& points) {
    const QString script =
        QStringLiteral(
            "(() => { const c = document.getElementById('console').getContext('2d');"
            " return %1.map(p => { const q = kelvor.panelToPicture(p[0], p[1], p[2]);"
            " const d = c.getImageData(Math.floor(q[0]), Math.floor(q[1]), 1, 1).data;"
            " return [d[0], d[1], d[2]]; }); })()")
            .arg(QString::fromUtf8(QJsonDocument(points).toJson(QJsonDocument::Compact)));
    QList<QColor> colours;
    for (const QJsonValue& value : m_browser->Evaluate(tab, script).toArray()) {
        const QJsonArray rgb = value.toArray();
        colours << QColor(rgb.at(0).toInt(), rgb.at(1).toInt(), rgb.at(2).toInt());
    }
    return colours;
}

int TestE2EWeb::pageLamp(const QString& tab, QPoint lamp) {
    const QPointF at = bulb(lamp);
    QJsonArray points;
    points.append(QJsonArray{6, at.x(), at.y()});
    const QList<QColor> colours = pageColours(tab, points);
    return colours.isEmpty() ? -2 : stateOf(colours.front());
}

int TestE2EWeb::panelLamp(QPoint lamp) {
    const QRect client = E2EHarness::clientGeometry(m_panel);
    return stateOf(E2EHarness::pixel(client.topLeft() + bulb(lamp).toPoint()));
}

void TestE2EWeb::doubleClick(const QString& tab, QPointF at) {
    const QString left = QStringLiteral("left");
    m_browser->Mouse(tab, QStringLiteral("mouseMoved"), at);
    m_browser->Mouse(tab, QStringLiteral("mousePressed"), at, left, 1, 1);
    m_browser->Mouse(tab, QStringLiteral("mouseReleased"), at, left, 1, 0);
    m_browser->Mouse(tab, QStringLiteral("mousePressed"), at, left, 2, 1);
    m_browser->Mouse(tab, QStringLiteral("mouseReleased"), at, left, 2, 0);
}

bool TestE2EWeb::pictureArrived(const QString& tab) {
    return m_browser->Evaluate(tab, QStringLiteral("window.kelvor ? kelvor.pieces : 0")).toInt() >
           0;
}

bool TestE2EWeb::sheetChecked(const QString& tab, const QString& target) {
    return m_browser
        ->Evaluate(tab,
                   QStringLiteral("(() => { const c = document.querySelector("
                                  "\"#sheet [data-target='%1']\"); return !!c && c.checked; })()")
                       .arg(target))
        .toBool();
}

void TestE2EWeb::refusedWithoutToken() {
    const QString bare = m_browser->OpenTab(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
    QVERIFY(!bare.isEmpty());
    QCOMPARE(m_browser->Evaluate(bare, QStringLiteral("document.body.innerText.trim()")).toString(),
             QStringLiteral("forbidden"));
    QCOMPARE(m_browser->Evaluate(bare, QStringLiteral("typeof window.kelvor")).toString(),
             QStringLiteral("undefined"));
    m_browser->CloseTab(bare);

    m_page = m_browser->OpenTab(url());
    QVERIFY(!m_page.isEmpty());
    QTRY_VERIFY(pictureArrived(m_page));
    // The token has left the address bar for the cookie, which the page's files need.
    QCOMPARE(m_browser->Evaluate(m_page, QStringLiteral("location.search")).toString(), QString());
    QCOMPARE(
        m_browser->Evaluate(m_page, QStringLiteral("fetch('/app.js').then(r => r.status)")).toInt(),
        200);
}

void TestE2EWeb::pictureIsTheViews() {
    QVERIFY(!m_page.isEmpty());
    const QString view = m_program->waitForWindow(ViewTitle);
    const QRect client = E2EHarness::clientGeometry(view);
    const Ring::Placement placement = Ring::Fit(QSizeF(client.size()));
    const QPolygonF outline = Ring::PanelOutline();
    // Points well inside each panel, on a grid.
    QJsonArray points;
    QList<QPoint> inView;
    for (int panel = 1; panel <= 6; ++panel) {
        for (int x = 110; x <= 490; x += 19) {
            for (int y = 20; y <= 340; y += 17) {
                const QPointF p(x + 0.5, y + 0.5);
                bool inside = true;
                for (QPointF d : {QPointF(-8, -8), QPointF(8, -8), QPointF(-8, 8), QPointF(8, 8)})
                    inside = inside && outline.containsPoint(p + d, Qt::OddEvenFill);
                if (!inside)
                    continue;
                points.append(QJsonArray{panel, p.x(), p.y()});
                inView << placement.panelToView[panel - 1].map(p).toPoint();
            }
        }
    }
    QVERIFY(points.size() > 300);
    // The share of points that agree, and of those where the view shows more than the panel's
    // white face: a panel turned or placed wrong still agrees on much of its white.
    auto agreement = [&](bool marked) {
        const QImage shown = E2EHarness::grab(client);
        const QList<QColor> page = pageColours(m_page, points);
        if (page.size() != inView.size())
            return 0.0;
        int same = 0;
        int counted = 0;
        for (qsizetype i = 0; i < page.size(); ++i) {
            const QColor seen = shown.pixelColor(inView[i]);
            if (marked && near(seen, Qt::white, 60))
                continue;
            ++counted;
            same += near(page[i], seen, 64) ? 1 : 0;
        }
        return counted > 50 ? double(same) / counted : 0.0;
    };
    // The scaling to two sizes differs at the controls' edges: most points agree.
    QTRY_VERIFY2(agreement(false) > 0.85 && agreement(true) > 0.7,
                 qPrintable(QStringLiteral("%1 of all points, %2 of the marked ones")
                                .arg(agreement(false))
                                .arg(agreement(true))));
}

void TestE2EWeb::singleClickNothingDoubleClickLights() {
    QVERIFY(!m_page.isEmpty());
    QTRY_COMPARE(panelLamp(TopLeftLamp), 0);
    QCOMPARE(panelLamp(TopRightLamp), 0);
    // A single click on one lamp, then a double click on another: the page's messages are
    // handled in order, so once the second is lit the first had its chance.
    const QPointF single = onPage(m_page, 6, bulb(TopRightLamp));
    m_browser->Mouse(m_page, QStringLiteral("mousePressed"), single, QStringLiteral("left"), 1, 1);
    m_browser->Mouse(m_page, QStringLiteral("mouseReleased"), single, QStringLiteral("left"), 1, 0);
    doubleClick(m_page, onPage(m_page, 6, bulb(TopLeftLamp)));
    QTRY_COMPARE(panelLamp(TopLeftLamp), 1);
    QCOMPARE(panelLamp(TopRightLamp), 0);
    QTRY_COMPARE(pageLamp(m_page, TopLeftLamp), 1);
    QCOMPARE(pageLamp(m_page, TopRightLamp), 0);
}

void TestE2EWeb::knobDraggedInThePage() {
    QVERIFY(!m_page.isEmpty());
    QTRY_COMPARE(panelLamp(TopLeftLamp), 1);
    const QPointF from = onPage(m_page, 6, FarLeftKnob);
    const QPointF to = onPage(m_page, 6, FarLeftKnob + QPointF(0, 60));
    m_browser->Mouse(m_page, QStringLiteral("mouseMoved"), from);
    m_browser->Mouse(m_page, QStringLiteral("mousePressed"), from, QStringLiteral("left"), 1, 1);
    for (int step = 1; step <= 10; ++step) {
        m_browser->Mouse(m_page, QStringLiteral("mouseMoved"), from + (to - from) * step / 10.0,
                         QStringLiteral("left"), 0, 1);
    }
    m_browser->Mouse(m_page, QStringLiteral("mouseReleased"), to, QStringLiteral("left"), 1, 0);
    QTRY_COMPARE(panelLamp(TopLeftLamp), 0);
    QTRY_COMPARE(pageLamp(m_page, TopLeftLamp), 0);
}

void TestE2EWeb::panelChangeReachesEveryPage() {
    QVERIFY(!m_page.isEmpty());
    m_second = m_browser->OpenTab(url());
    QVERIFY(!m_second.isEmpty());
    QTRY_VERIFY(pictureArrived(m_second));
    QCOMPARE(pageLamp(m_second, MiddleLeftLamp), 0);

    // At the panel's own window: both pages show it within a second.
    const QRect client = E2EHarness::clientGeometry(m_panel);
    const QPoint lamp = client.topLeft() + bulb(MiddleLeftLamp).toPoint();
    E2EHarness::xdotool({QStringLiteral("mousemove"), QString::number(lamp.x()),
                         QString::number(lamp.y()), QStringLiteral("click"),
                         QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                         QStringLiteral("60"), QStringLiteral("1")});
    E2EHarness::parkPointer();
    QTRY_COMPARE_WITH_TIMEOUT(panelLamp(MiddleLeftLamp), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pageLamp(m_page, MiddleLeftLamp), 1, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(pageLamp(m_second, MiddleLeftLamp), 1, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(
        sheetChecked(m_second, QStringLiteral("panel/6/YellowLight_MiddleLeft")), 1000);

    // In the first page: the second one sees it.
    doubleClick(m_page, onPage(m_page, 6, bulb(MiddleRightLamp)));
    QTRY_COMPARE(pageLamp(m_second, MiddleRightLamp), 1);
    QTRY_COMPARE(panelLamp(MiddleRightLamp), 1);
}

void TestE2EWeb::sheetPlaysTheConsole() {
    QVERIFY(!m_page.isEmpty() && !m_second.isEmpty());
    // A lamp's switch in the first page's sheet: the panel, the second page's picture and sheet.
    const QString target = QStringLiteral("panel/6/YellowLight_BottomRight");
    QCOMPARE(panelLamp(BottomRightLamp), 0);
    QVERIFY(!sheetChecked(m_second, target));
    m_browser->Evaluate(m_page,
                        QStringLiteral("document.querySelector(\"#sheet [data-target='%1']\")"
                                       ".click()")
                            .arg(target));
    QTRY_COMPARE(panelLamp(BottomRightLamp), 1);
    QTRY_COMPARE(pageLamp(m_second, BottomRightLamp), 1);
    QTRY_VERIFY(sheetChecked(m_second, target));
    // A knob's slider at its bottom stop darkens the lamp it drives.
    m_browser->Evaluate(m_page,
                        QStringLiteral("(() => { const k = document.querySelector(\"#sheet "
                                       "[data-target='panel/6/LargeKnob_Middle']\"); k.value = '1';"
                                       " k.dispatchEvent(new Event('input')); })()"));
    QTRY_COMPARE(panelLamp(BottomRightLamp), 0);
    QTRY_VERIFY(!sheetChecked(m_page, target));
}

void TestE2EWeb::phoneWidth() {
    const QString phone = m_browser->OpenTab(url(), QSize(360, 740), true);
    QVERIFY(!phone.isEmpty());
    QTRY_VERIFY(pictureArrived(phone));
    const QJsonArray box =
        m_browser
            ->Evaluate(phone, QStringLiteral("(() => { const b = document.getElementById('console')"
                                             ".getBoundingClientRect(); return [b.left, b.width, "
                                             "document.documentElement.scrollWidth]; })()"))
            .toArray();
    // The picture fills the width without a sideways scroll.
    QVERIFY2(box.at(0).toDouble() >= 0 && box.at(1).toDouble() > 300 &&
                 box.at(0).toDouble() + box.at(1).toDouble() <= 360,
             qPrintable(QString::fromUtf8(QJsonDocument(box).toJson())));
    QVERIFY(box.at(2).toInt() <= 360);
    // A tap on a lamp is a click (nothing), a double tap a double click.
    QCOMPARE(panelLamp(TopRightLamp), 0);
    const QPointF lamp = onPage(phone, 6, bulb(TopRightLamp));
    // The two taps must come within the double tap's time, which a loaded machine's round trips
    // to the browser may exceed: then they are two taps, which do nothing, and it is tried again.
    for (int attempt = 0; attempt < 3 && panelLamp(TopRightLamp) != 1; ++attempt) {
        for (int tap = 0; tap < 2; ++tap) {
            m_browser->Touch(phone, QStringLiteral("touchStart"), lamp);
            m_browser->Touch(phone, QStringLiteral("touchEnd"), lamp);
        }
        (void)QTest::qWaitFor([&] { return panelLamp(TopRightLamp) == 1; }, 3000);
    }
    QTRY_COMPARE(panelLamp(TopRightLamp), 1);
    // For the eyes: the screenshots land where the test command asks.
    const QString folder = qEnvironmentVariable("KELVOR_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QFile phoneShot(folder + QStringLiteral("/web-phone.png"));
        QVERIFY(phoneShot.open(QIODevice::WriteOnly));
        phoneShot.write(m_browser->Screenshot(phone));
        QFile deskShot(folder + QStringLiteral("/web-desk.png"));
        QVERIFY(deskShot.open(QIODevice::WriteOnly));
        deskShot.write(m_browser->Screenshot(m_page));
    }
    m_browser->CloseTab(phone);
}

void TestE2EWeb::foreignOriginRefused() {
    // The page under another name is another origin: its socket to this one is refused.
    const QString other = m_browser->OpenTab(url(QStringLiteral("localhost")));
    QVERIFY(!other.isEmpty());
    QTRY_VERIFY(pictureArrived(other));
    const QString script =
        QStringLiteral(
            "new Promise(done => { const s = new WebSocket('ws://127.0.0.1:%1/socket?"
            "token=%2'); s.onopen = () => { s.close(); done('open'); };"
            " s.onerror = () => done('refused'); })")
            .arg(m_port)
            .arg(m_token);
    QCOMPARE(m_browser->Evaluate(other, script).toString(), QStringLiteral("refused"));
    m_browser->CloseTab(other);
}

void TestE2EWeb::junkMessagesSurvived() {
    QVERIFY(!m_page.isEmpty());
    QWebSocket socket(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket?token=%2").arg(m_port).arg(m_token)));
    QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
    const QStringList junk{QStringLiteral("junk"),
                           QStringLiteral("{"),
                           QStringLiteral(R"({"e":"down","x":1e9,"y":0,"b":0})"),
                           QStringLiteral(R"({"e":"move","x":2,"y":3,"bs":1})"),
                           QStringLiteral(R"([1,2,3])"),
                           QStringLiteral(R"({"e":"tap","x":1,"y":1})")};
    for (int i = 0; i < 1000; ++i)
        socket.sendTextMessage(junk[i % junk.size()]);
    socket.flush();
    // The windows answer: a double click in the page still lights a lamp.
    QCOMPARE(panelLamp(BottomLeftLamp), 0);
    doubleClick(m_page, onPage(m_page, 6, bulb(BottomLeftLamp)));
    QTRY_COMPARE(panelLamp(BottomLeftLamp), 1);
    QTRY_COMPARE(pageLamp(m_page, BottomLeftLamp), 1);
    QVERIFY(m_program->isRunning());
}

KELVOR_E2E_MAIN(TestE2EWeb)
#include "tst_e2eweb.moc"
