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
#include <QTcpSocket>
#include <QWebSocket>

#include <memory>
#include <vector>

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

// Panel Four's twin-circle box in its window's pixels, and the colour of a lit dot.
const QRect TwinCircleBox(224, 116, 139, 101);
const QPoint TwinCircleBoxMiddle(290, 160);

// Passes the browser's connections on to the program, as the network between them would. Told
// to, it lets the connections open by then fall silent both ways, as a network that has lost the
// browser does, and closes the browser's end once the program has closed its own.
class SilenceableRelay {
public:
    explicit SilenceableRelay(quint16 program) : m_program(program) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }
    quint16 port() const { return m_server.serverPort(); }
    // The connections open now pass nothing more; later ones pass as before.
    void silence() {
        for (const auto& pair : m_pairs)
            pair->silent = true;
    }
    // Silent connections that the program closed.
    int closedByProgram() const { return m_closedByProgram; }

private:
    struct Pair {
        QTcpSocket* browser = nullptr;
        QTcpSocket* program = nullptr;
        bool silent = false;
    };

    void accept() {
        while (QTcpSocket* browser = m_server.nextPendingConnection()) {
            auto pair = std::make_shared<Pair>();
            pair->browser = browser;
            pair->program = new QTcpSocket(browser);
            Pair* raw = pair.get();
            auto pass = [raw](QTcpSocket* from, QTcpSocket* to) {
                if (!raw->silent && to->state() == QAbstractSocket::ConnectedState)
                    to->write(from->readAll());
            };
            QObject::connect(browser, &QTcpSocket::readyRead,
                             [raw, pass] { pass(raw->browser, raw->program); });
            QObject::connect(raw->program, &QTcpSocket::connected,
                             [raw, pass] { pass(raw->browser, raw->program); });
            QObject::connect(raw->program, &QTcpSocket::readyRead,
                             [raw, pass] { pass(raw->program, raw->browser); });
            QObject::connect(raw->program, &QTcpSocket::disconnected, [this, raw] {
                if (raw->silent)
                    ++m_closedByProgram;
                raw->browser->disconnectFromHost();
            });
            QObject::connect(browser, &QTcpSocket::disconnected,
                             [raw] { raw->program->disconnectFromHost(); });
            raw->program->connectToHost(QHostAddress::LocalHost, m_program);
            m_pairs.push_back(std::move(pair));
        }
    }

    quint16 m_program;
    QTcpServer m_server;
    std::vector<std::shared_ptr<Pair>> m_pairs;
    int m_closedByProgram = 0;
};

}  // namespace

class TestE2EWeb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedWithoutToken();
    void silentPageLeft();
    void pictureIsTheViews();
    void singleClickNothingDoubleClickLights();
    void knobDraggedInThePage();
    void panelChangeReachesEveryPage();
    void sheetPlaysTheConsole();
    void panelFourMenuInThePage();
    void phoneWidth();
    void foreignOriginRefused();
    void junkMessagesSurvived();
    void pictureIsTheViewsAfterTheLightShow();
    void silentPageClosedAndBack();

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
    // The share of points inside the panels where the page's picture and the view's window show
    // the same colour; with `marked`, only points where the view shows more than a white face.
    double agreement(bool marked);
    int litDotsOnPanelFour();
    // The page's own menu: [mode, checked, caption] of each item, none while it is closed.
    QJsonArray pageMenu(const QString& tab);
    void saveScreenshot(const QString& tab, const QString& name);

    std::unique_ptr<E2EHarness> m_program;
    std::unique_ptr<HeadlessBrowser> m_browser;
    std::unique_ptr<SilenceableRelay> m_relay;
    quint16 m_port = 0;
    QString m_token;
    QString m_panel;
    QString m_four;
    QString m_page;
    QString m_silent;
    int m_silentPieces = 0;
    // Points inside the panels, as [panel, x, y] for the page and in the view's window.
    QJsonArray m_points;
    QList<QPoint> m_inView;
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
    E2E_START(*m_program,
              {QStringLiteral("--show"), QStringLiteral("4,6"), QStringLiteral("--view"),
               QStringLiteral("--web"), QString::number(m_port)});
    static const QRegularExpression line(
        QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/\\?token=([0-9a-f]{32})\\n"));
    QTRY_VERIFY(line.match(m_program->programOutput()).hasMatch());
    const QRegularExpressionMatch match = line.match(m_program->programOutput());
    QCOMPARE(match.captured(1).toUShort(), m_port);
    m_token = match.captured(2);

    m_panel = m_program->waitForWindow(QStringLiteral("Six"));
    QVERIFY(!m_panel.isEmpty());
    // Panel Four below Panel Six, which both open in the top-left corner.
    m_four = m_program->waitForWindow(QStringLiteral("Four"));
    QVERIFY(!m_four.isEmpty());
    QVERIFY(E2EHarness::xdotool(
        {QStringLiteral("windowmove"), m_four, QStringLiteral("0"), QStringLiteral("620")}));
    QTRY_COMPARE(E2EHarness::clientGeometry(m_four).top(), 620);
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
    m_relay.reset();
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

// For the eyes: the screenshots land where the test command asks.
void TestE2EWeb::saveScreenshot(const QString& tab, const QString& name) {
    const QString folder = qEnvironmentVariable("KELVOR_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QFile shot(folder + QLatin1Char('/') + name);
    QVERIFY(shot.open(QIODevice::WriteOnly));
    shot.write(m_browser->Screenshot(tab));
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

double TestE2EWeb::agreement(bool marked) {
    const QString view = m_program->waitForWindow(ViewTitle);
    const QRect client = E2EHarness::clientGeometry(view);
    if (m_points.isEmpty()) {
        const Ring::Placement placement = Ring::Fit(QSizeF(client.size()));
        const QPolygonF outline = Ring::PanelOutline();
        // Points well inside each panel, on a grid.
        for (int panel = 1; panel <= 6; ++panel) {
            for (int x = 110; x <= 490; x += 19) {
                for (int y = 20; y <= 340; y += 17) {
                    const QPointF p(x + 0.5, y + 0.5);
                    bool inside = true;
                    for (QPointF d :
                         {QPointF(-8, -8), QPointF(8, -8), QPointF(-8, 8), QPointF(8, 8)})
                        inside = inside && outline.containsPoint(p + d, Qt::OddEvenFill);
                    if (!inside)
                        continue;
                    m_points.append(QJsonArray{panel, p.x(), p.y()});
                    m_inView << placement.panelToView[panel - 1].map(p).toPoint();
                }
            }
        }
    }
    const QImage shown = E2EHarness::grab(client);
    const QList<QColor> page = pageColours(m_page, m_points);
    if (m_points.size() <= 300 || page.size() != m_inView.size())
        return 0.0;
    int same = 0;
    int counted = 0;
    for (qsizetype i = 0; i < page.size(); ++i) {
        const QColor seen = shown.pixelColor(m_inView[i]);
        if (marked && near(seen, Qt::white, 60))
            continue;
        ++counted;
        same += near(page[i], seen, 64) ? 1 : 0;
    }
    return counted > 50 ? double(same) / counted : 0.0;
}

void TestE2EWeb::silentPageLeft() {
    // A page reached through a relay that then passes nothing, as when a tablet leaves the
    // network: the program hears no answer to its pings and closes the socket, which the page
    // notices, and the page connects again once the network carries it. The program waits
    // half a minute for an answer, so the cases between run meanwhile.
    m_relay = std::make_unique<SilenceableRelay>(m_port);
    m_silent = m_browser->OpenTab(
        QStringLiteral("http://127.0.0.1:%1/?token=%2").arg(m_relay->port()).arg(m_token));
    QVERIFY(!m_silent.isEmpty());
    QTRY_VERIFY(pictureArrived(m_silent));
    QCOMPARE(m_browser->Evaluate(m_silent, QStringLiteral("kelvor.connections")).toInt(), 1);
    m_relay->silence();
    m_silentPieces = m_browser->Evaluate(m_silent, QStringLiteral("kelvor.pieces")).toInt();
}

void TestE2EWeb::pictureIsTheViews() {
    QVERIFY(!m_page.isEmpty());
    // The scaling to two sizes differs at the controls' edges: most points agree. A panel turned
    // or placed wrong still agrees on much of its white, hence the marked points' own share.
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
    // A long press on Panel Four's box: its menu in the page, inside the phone's width, and on
    // the machine's own screen nothing.
    const QStringList windows = m_program->visibleWindows();
    const QPointF dials = onPage(phone, 4, TwinCircleBoxMiddle);
    m_browser->Touch(phone, QStringLiteral("touchStart"), dials);
    QTRY_COMPARE(pageMenu(phone).size(), 5);
    m_browser->Touch(phone, QStringLiteral("touchEnd"), dials);
    const double right = m_browser
                             ->Evaluate(phone, QStringLiteral("document.getElementById('menu')"
                                                              ".getBoundingClientRect().right"))
                             .toDouble();
    QVERIFY2(right <= 360, qPrintable(QString::number(right)));
    QCOMPARE(m_program->visibleWindows(), windows);
    m_browser->Evaluate(phone, QStringLiteral("document.dispatchEvent(new KeyboardEvent("
                                              "'keydown', {key: 'Escape'}))"));
    QTRY_COMPARE(pageMenu(phone).size(), 0);
    saveScreenshot(phone, QStringLiteral("web-phone.png"));
    saveScreenshot(m_page, QStringLiteral("web-desk.png"));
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

QJsonArray TestE2EWeb::pageMenu(const QString& tab) {
    return m_browser
        ->Evaluate(tab, QStringLiteral("(() => { const m = document.getElementById('menu');"
                                       " return m.hidden ? [] : Array.from(m.querySelectorAll("
                                       "'button')).map(b => [b.dataset.mode, b.getAttribute("
                                       "'aria-checked') === 'true', b.textContent]); })()"))
        .toArray();
}

int TestE2EWeb::litDotsOnPanelFour() {
    const QRect box = TwinCircleBox.translated(E2EHarness::clientGeometry(m_four).topLeft());
    return E2EHarness::countColour(E2EHarness::grab(box), box.translated(-box.topLeft()), Lit);
}

void TestE2EWeb::panelFourMenuInThePage() {
    QVERIFY(!m_page.isEmpty() && !m_second.isEmpty());
    // The circles are off at start: no dot is lit.
    QTRY_COMPARE(litDotsOnPanelFour(), 0);
    const QStringList windows = m_program->visibleWindows();
    // The page's menu: [mode, checked, caption] of each item, none while it is closed.
    auto menuShown = [&] { return pageMenu(m_page); };
    auto rightClick = [&](QPointF at) {
        m_browser->Mouse(m_page, QStringLiteral("mouseMoved"), at);
        m_browser->Mouse(m_page, QStringLiteral("mousePressed"), at, QStringLiteral("right"), 1, 2);
        m_browser->Mouse(m_page, QStringLiteral("mouseReleased"), at, QStringLiteral("right"), 1,
                         0);
    };
    auto choose = [&](const QString& mode) {
        const QJsonArray item =
            m_browser
                ->Evaluate(m_page, QStringLiteral("(() => { const b = document.querySelector("
                                                  "'#menu [data-mode=\"%1\"]')"
                                                  ".getBoundingClientRect(); return [b.left + "
                                                  "b.width / 2, b.top + b.height / 2]; })()")
                                       .arg(mode))
                .toArray();
        QVERIFY(item.size() == 2);
        const QPointF at(item.at(0).toDouble(), item.at(1).toDouble());
        m_browser->Mouse(m_page, QStringLiteral("mouseMoved"), at);
        m_browser->Mouse(m_page, QStringLiteral("mousePressed"), at, QStringLiteral("left"), 1, 1);
        m_browser->Mouse(m_page, QStringLiteral("mouseReleased"), at, QStringLiteral("left"), 1, 0);
    };
    auto sheetMode = [&](const QString& tab) {
        return m_browser
            ->Evaluate(tab, QStringLiteral("document.querySelector(\"#sheet "
                                           "[data-target='circles']\").value"))
            .toString();
    };

    // A right-click on the box: the page shows the five modes at the pointer, Off marked.
    const QPointF box = onPage(m_page, 4, TwinCircleBoxMiddle);
    rightClick(box);
    QTRY_COMPARE(menuShown().size(), 5);
    const QJsonArray items = menuShown();
    const QStringList modes{QStringLiteral("cw,cw"), QStringLiteral("ccw,ccw"),
                            QStringLiteral("cw,ccw"), QStringLiteral("ccw,cw"),
                            QStringLiteral("off")};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(items.at(i).toArray().at(0).toString(), modes[i]);
        QCOMPARE(items.at(i).toArray().at(1).toBool(), i == 4);
    }
    QCOMPARE(items.at(0).toArray().at(2).toString(), QStringLiteral("Clockwise - Clockwise"));
    const QJsonArray corner =
        m_browser
            ->Evaluate(m_page, QStringLiteral("(() => { const b = document.getElementById('menu')"
                                              ".getBoundingClientRect(); return [b.left, b.top]; "
                                              "})()"))
            .toArray();
    QVERIFY(std::abs(corner.at(0).toDouble() - box.x()) < 2 &&
            std::abs(corner.at(1).toDouble() - box.y()) < 2);
    // Nothing opened on the machine's own screen.
    QCOMPARE(m_program->visibleWindows(), windows);

    // Chosen: the dots circle on Panel Four's window; both pages' sheets say so.
    choose(modes[0]);
    QTRY_VERIFY(litDotsOnPanelFour() > 0);
    QTRY_COMPARE(menuShown().size(), 0);
    QTRY_COMPARE(sheetMode(m_second), modes[0]);
    QCOMPARE(sheetMode(m_page), modes[0]);

    // Again: the mode now in use is the one marked; Off darkens the dots.
    rightClick(box);
    QTRY_COMPARE(menuShown().size(), 5);
    QVERIFY(menuShown().at(0).toArray().at(1).toBool());
    QVERIFY(!menuShown().at(4).toArray().at(1).toBool());
    saveScreenshot(m_page, QStringLiteral("web-menu.png"));
    choose(modes[4]);
    QTRY_COMPARE(litDotsOnPanelFour(), 0);
    QTRY_COMPARE(sheetMode(m_second), modes[4]);
    QCOMPARE(m_program->visibleWindows(), windows);
}

void TestE2EWeb::pictureIsTheViewsAfterTheLightShow() {
    QVERIFY(!m_page.isEmpty());
    // The light show from the sheet: it ticks until the view has changed a few times, and the
    // page, which was sent only the changed pieces meanwhile, ends where the view ends.
    const QString lights =
        QStringLiteral("document.querySelector(\"#sheet [data-target='lights']\").click()");
    const QRect view = E2EHarness::clientGeometry(m_program->waitForWindow(ViewTitle));
    m_browser->Evaluate(m_page, lights);
    QImage last = E2EHarness::grab(view);
    int changes = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage now = E2EHarness::grab(view);
            if (now != last)
                ++changes;
            last = now;
            return changes >= 4;
        }(),
        15000);
    m_browser->Evaluate(m_page, lights);
    QTRY_VERIFY(!sheetChecked(m_page, QStringLiteral("lights")));
    QTRY_VERIFY2(agreement(false) > 0.85 && agreement(true) > 0.7,
                 qPrintable(QStringLiteral("%1 of all points, %2 of the marked ones")
                                .arg(agreement(false))
                                .arg(agreement(true))));
}

void TestE2EWeb::silentPageClosedAndBack() {
    QVERIFY(m_relay && !m_silent.isEmpty());
    // The program cuts the silent socket within its wait and the ping's period (40 s from the
    // silence at most); the relay passes that on, and the page connects again and is sent the
    // whole picture. (The page's idle HTTP connections are closed by the program too.)
    QTRY_VERIFY_WITH_TIMEOUT(
        m_browser->Evaluate(m_silent, QStringLiteral("kelvor.connections")).toInt() == 2, 50000);
    QVERIFY(m_relay->closedByProgram() >= 1);
    QTRY_VERIFY(m_browser->Evaluate(m_silent, QStringLiteral("kelvor.pieces")).toInt() >
                m_silentPieces);
    QCOMPARE(
        m_browser
            ->Evaluate(m_silent, QStringLiteral("document.getElementById('status').textContent"))
            .toString(),
        QStringLiteral("live"));
}

KELVOR_E2E_MAIN(TestE2EWeb)
#include "tst_e2eweb.moc"
