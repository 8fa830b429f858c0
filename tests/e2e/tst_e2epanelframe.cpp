// The panel window frame seen from outside: the real program under X, driven with xdotool
// and checked on the screen and in the print queue's output.
#include "tests/support/E2EHarness.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPolygon>
#include <QSet>
#include <QWidget>

namespace {

const QStringList panelTitles{QStringLiteral("One"),   QStringLiteral("Two"),
                              QStringLiteral("Three"), QStringLiteral("Four"),
                              QStringLiteral("Five"),  QStringLiteral("Six")};

// The strip buttons in window pixels, and a colour of each one's glyph.
struct StripButton {
    const char* name;
    QRect rect;
    QColor glyph;
};
const StripButton stripButtons[] = {
    {"GoLeft", QRect(208, 3, 21, 17), QColor(0, 0, 255)},
    {"Print", QRect(260, 3, 21, 17), QColor(255, 255, 0)},
    {"Exit", QRect(312, 3, 21, 17), QColor(255, 0, 0)},
    {"GoRight", QRect(364, 3, 21, 17), QColor(0, 0, 255)},
};
const QPoint onStrip(240, 12);
const QPoint onPicture(300, 200);
const QPoint whiteFace(300, 200);
// The white lip along the front edge, the same on every panel.
const QPoint frontLip(300, 354);
// Points of the two top corners that the window's trapezoid cuts away.
const QPoint cutCorners[] = {{5, 5}, {588, 5}, {100, 60}, {500, 60}};

QPoint centreOf(const char* name) {
    for (const StripButton& button : stripButtons) {
        if (qstrcmp(button.name, name) == 0)
            return button.rect.center();
    }
    return {};
}

// Buttons whose glyph colour shows in an image of the panel.
int buttonsShown(const QImage& panel) {
    int shown = 0;
    for (const StripButton& button : stripButtons) {
        if (E2EHarness::countColour(panel, button.rect, button.glyph) > 0)
            ++shown;
    }
    return shown;
}

QImage grabPanel(QPoint origin) {
    return E2EHarness::grab(QRect(origin, QSize(E2EHarness::panelWidth, E2EHarness::panelHeight)));
}

QString cupsQueue() {
    return qEnvironmentVariable("KELVOR_CUPS_QUEUE");
}

QString cupsOut() {
    return qEnvironmentVariable("KELVOR_CUPS_OUT");
}

QSet<QString> pdfsIn(const QString& folder) {
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

bool runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The first page rendered at the screen's 96 pixels per inch, or a null image while the PDF
// is still being written.
QImage renderPage(const QString& pdf, const QString& folder) {
    const QString prefix = QDir(folder).filePath(QFileInfo(pdf).completeBaseName());
    if (!runTool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                  QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                  QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix}))
        return {};
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The one picture the page holds, as stored: the rendered page is smoothed, because an A4
// page is no whole number of pixels high at 96 pixels per inch.
QImage storedImage(const QString& pdf, const QString& folder) {
    const QString prefix =
        QDir(folder).filePath(QFileInfo(pdf).completeBaseName() + QStringLiteral("-image"));
    if (!runTool(QStringLiteral("pdfimages"),
                 {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                  QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix}))
        return {};
    if (QFileInfo::exists(prefix + QStringLiteral("-001.png")))
        return {};
    return QImage(prefix + QStringLiteral("-000.png")).convertToFormat(QImage::Format_RGB32);
}

bool nearColour(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) <= 40 && qAbs(a.green() - b.green()) <= 40 &&
           qAbs(a.blue() - b.blue()) <= 40;
}

// Pixels inside the trapezoid where two panel images differ.
int differingFacePixels(const QImage& a, const QImage& b, int* compared) {
    // The window's trapezoid a few pixels in, so that edge rounding plays no part.
    const QPolygon face({QPoint(199, 1), QPoint(395, 1), QPoint(590, 354), QPoint(3, 354)});
    int differing = 0;
    *compared = 0;
    for (int y = 0; y < E2EHarness::panelHeight; ++y) {
        for (int x = 0; x < E2EHarness::panelWidth; ++x) {
            if (!face.containsPoint(QPoint(x, y), Qt::OddEvenFill))
                continue;
            ++*compared;
            if (a.pixel(x, y) != b.pixel(x, y))
                ++differing;
        }
    }
    return differing;
}

}  // namespace

class TestE2EPanelFrame : public QObject {
    Q_OBJECT

private slots:
    void init();
    void shownAtOriginCutToTrapezoid();
    void stripButtonsFollowThePointer();
    void dragMovesAndExitKeepsThePlace();
    void ringNavigationHandsOverThePlace_data();
    void ringNavigationHandsOverThePlace();
    void printReachesTheQueueWithoutTheStrip();
    void printToRejectingQueueShowsError();
    void leavingAndComingBackHideEveryStrip();
    void keptOutOfTheTaskBarWhenShownAgain();
    void twiceTheSizeAt144Dpi();
};

void TestE2EPanelFrame::init() {
    E2E_REQUIRE_DISPLAY();
}

void TestE2EPanelFrame::shownAtOriginCutToTrapezoid() {
    E2EHarness program;
    E2E_START(program);
    QVERIFY(program.visibleWindows(QStringLiteral("One")).isEmpty());
    // What the screen shows there before the panel covers it.
    QList<QColor> before;
    for (QPoint corner : cutCorners)
        before << E2EHarness::pixel(corner);

    const QString panel = program.openPanel(1, QStringLiteral("One"));
    QVERIFY(!panel.isEmpty());
    QCOMPARE(E2EHarness::clientGeometry(panel),
             QRect(0, 0, E2EHarness::panelWidth, E2EHarness::panelHeight));
    QTRY_COMPARE(E2EHarness::pixel(whiteFace), QColor(Qt::white));
    for (qsizetype i = 0; i < before.size(); ++i)
        QCOMPARE(E2EHarness::pixel(cutCorners[i]), before[i]);
}

void TestE2EPanelFrame::stripButtonsFollowThePointer() {
    E2EHarness program;
    E2E_START(program);
    const QString panel = program.openPanel(1, QStringLiteral("One"));
    QVERIFY(!panel.isEmpty());
    QTRY_COMPARE(E2EHarness::pixel(whiteFace), QColor(Qt::white));
    QCOMPARE(buttonsShown(grabPanel({0, 0})), 0);

    E2EHarness::moveTo(onStrip);
    QTRY_COMPARE(buttonsShown(grabPanel({0, 0})), 4);
    E2EHarness::moveTo(onPicture);
    QTRY_COMPARE(buttonsShown(grabPanel({0, 0})), 0);
    E2EHarness::moveTo(onStrip);
    QTRY_COMPARE(buttonsShown(grabPanel({0, 0})), 4);
}

void TestE2EPanelFrame::dragMovesAndExitKeepsThePlace() {
    E2EHarness program;
    E2E_START(program);
    QString panel = program.openPanel(1, QStringLiteral("One"));
    QVERIFY(!panel.isEmpty());
    const QPoint distance(130, 90);

    E2EHarness::drag(onStrip, onStrip + distance);
    QTRY_COMPARE(E2EHarness::clientGeometry(panel).topLeft(), distance);
    QTRY_COMPARE(E2EHarness::pixel(distance + whiteFace), QColor(Qt::white));
    QTRY_COMPARE(buttonsShown(grabPanel(distance)), 4);

    E2EHarness::click(distance + centreOf("Exit"));
    QVERIFY(program.waitForNoWindow(QStringLiteral("One")));
    panel = program.openPanel(1, QStringLiteral("One"));
    QVERIFY(!panel.isEmpty());
    QCOMPARE(E2EHarness::clientGeometry(panel).topLeft(), distance);
    QTRY_COMPARE(E2EHarness::pixel(distance + whiteFace), QColor(Qt::white));
}

void TestE2EPanelFrame::ringNavigationHandsOverThePlace_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("to");
    QTest::newRow("GoLeft on One opens Two") << 1 << QStringLiteral("GoLeft") << 2;
    QTest::newRow("GoRight on Two opens One") << 2 << QStringLiteral("GoRight") << 1;
    QTest::newRow("GoRight on One wraps to Six") << 1 << QStringLiteral("GoRight") << 6;
    QTest::newRow("GoLeft on Six wraps to One") << 6 << QStringLiteral("GoLeft") << 1;
}

void TestE2EPanelFrame::ringNavigationHandsOverThePlace() {
    QFETCH(int, from);
    QFETCH(QString, button);
    QFETCH(int, to);
    E2EHarness program;
    E2E_START(program);
    const QString fromTitle = panelTitles[from - 1];
    const QString toTitle = panelTitles[to - 1];
    const QString panel = program.openPanel(from, fromTitle);
    QVERIFY(!panel.isEmpty());
    // Away from the corner, so that handing over the place shows.
    const QPoint place(70, 110);
    E2EHarness::drag(onStrip, onStrip + place);
    QTRY_COMPARE(E2EHarness::clientGeometry(panel).topLeft(), place);
    QTRY_COMPARE(buttonsShown(grabPanel(place)), 4);

    E2EHarness::click(place + centreOf(qPrintable(button)));
    const QString target = program.waitForWindow(toTitle);
    QVERIFY(!target.isEmpty());
    QVERIFY(program.waitForNoWindow(fromTitle));
    QCOMPARE(E2EHarness::clientGeometry(target).topLeft(), place);
    QTRY_COMPARE(E2EHarness::pixel(place + frontLip), QColor(Qt::white));
}

void TestE2EPanelFrame::printReachesTheQueueWithoutTheStrip() {
    E2E_REQUIRE(!cupsQueue().isEmpty() && !cupsOut().isEmpty(), "a CUPS queue with cups-pdf");
    E2EHarness program;
    E2E_START(program);
    QVERIFY(!program.openPanel(1, QStringLiteral("One")).isEmpty());
    E2EHarness::moveTo(onPicture);
    QTRY_COMPARE(E2EHarness::pixel(whiteFace), QColor(Qt::white));
    QTRY_COMPARE(buttonsShown(grabPanel({0, 0})), 0);
    const QImage screen = grabPanel({0, 0});
    const QSet<QString> before = pdfsIn(cupsOut());

    E2EHarness::moveTo(onStrip);
    QTRY_COMPARE(buttonsShown(grabPanel({0, 0})), 4);
    E2EHarness::click(centreOf("Print"));

    // Other suites may print to the same queue: the panel's page is the one whose picture is
    // the panel. A poll that runs tools takes long, so the wait counts time itself.
    QString pdf;
    QImage stored;
    QString report = QStringLiteral("no new PDF");
    QSet<QString> looked;
    const QDeadlineTimer deadline(20000);
    while (pdf.isEmpty() && !deadline.hasExpired()) {
        for (const QString& name : pdfsIn(cupsOut()) - before - looked) {
            const QString path = QDir(cupsOut()).filePath(name);
            const QImage image = storedImage(path, program.tempPath());
            if (image.isNull())
                continue;  // not whole yet
            looked << name;
            if (image.size() != QSize(E2EHarness::panelWidth, E2EHarness::panelHeight)) {
                report = QStringLiteral("%1 holds a picture of %2 x %3")
                             .arg(name)
                             .arg(image.width())
                             .arg(image.height());
                continue;
            }
            int compared = 0;
            const int differing = differingFacePixels(image, screen, &compared);
            report = QStringLiteral("%1: %2 of %3 face pixels differ from the screen")
                         .arg(name)
                         .arg(differing)
                         .arg(compared);
            if (differing == 0) {
                pdf = path;
                stored = image;
            }
        }
        if (pdf.isEmpty())
            QTest::qWait(200);
    }
    QVERIFY2(!pdf.isEmpty(), qPrintable(report));

    // Stored without loss, without the strip buttons, with white corners.
    QCOMPARE(buttonsShown(stored), 0);
    QCOMPARE(E2EHarness::countColour(stored, QRect(208, 1, 177, 21), QColor(192, 192, 192)),
             177 * 21);
    for (QPoint corner : cutCorners)
        QCOMPARE(stored.pixelColor(corner), QColor(Qt::white));
    // On the page at its screen size in the top-left corner, and nothing else printed.
    const QImage page = renderPage(pdf, program.tempPath());
    QVERIFY(!page.isNull());
    for (QPoint corner : cutCorners)
        QVERIFY(nearColour(page.pixelColor(corner), Qt::white));
    QVERIFY(nearColour(page.pixelColor(whiteFace), Qt::white));
    const QPoint lampCentre(248, 116);
    QVERIFY2(nearColour(page.pixelColor(lampCentre), screen.pixelColor(lampCentre)),
             qPrintable(page.pixelColor(lampCentre).name()));
    QCOMPARE(E2EHarness::countColour(
                 page, page.rect().adjusted(E2EHarness::panelWidth + 2, 0, 0, 0), Qt::white),
             (page.width() - E2EHarness::panelWidth - 2) * page.height());
    QCOMPARE(E2EHarness::countColour(page,
                                     QRect(0, E2EHarness::panelHeight + 2, E2EHarness::panelWidth,
                                           page.height() - E2EHarness::panelHeight - 2),
                                     Qt::white),
             E2EHarness::panelWidth * (page.height() - E2EHarness::panelHeight - 2));
    // The strip is back with its buttons, the pointer still being over it.
    QTRY_COMPARE(buttonsShown(grabPanel({0, 0})), 4);
}

void TestE2EPanelFrame::printToRejectingQueueShowsError() {
    E2E_REQUIRE(!cupsQueue().isEmpty() && !cupsOut().isEmpty(), "a CUPS queue with cups-pdf");
    E2EHarness program;
    E2E_START(program);
    QVERIFY(!program.openPanel(1, QStringLiteral("One")).isEmpty());
    QVERIFY(runTool(QStringLiteral("cupsreject"), {cupsQueue()}));
    // The queue takes jobs again however the case ends.
    const auto accept = qScopeGuard([] { runTool(QStringLiteral("cupsaccept"), {cupsQueue()}); });

    E2EHarness::moveTo(onStrip);
    QTRY_COMPARE(buttonsShown(grabPanel({0, 0})), 4);
    E2EHarness::click(centreOf("Print"));
    const QString box =
        program.waitForWindow(QString::fromLatin1(E2EHarness::applicationTitle), 15000);
    QVERIFY2(!box.isEmpty(), "no error box");
    QVERIFY(E2EHarness::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box}));
    E2EHarness::key(QStringLiteral("Return"));
    QVERIFY(program.waitForNoWindow(QString::fromLatin1(E2EHarness::applicationTitle)));

    QVERIFY(program.isRunning());
    QVERIFY(!program.visibleWindows(QStringLiteral("One")).isEmpty());
    // The strip is back: over it, the buttons show again.
    E2EHarness::moveTo(onPicture);
    QTRY_COMPARE(buttonsShown(grabPanel({0, 0})), 0);
    E2EHarness::moveTo(onStrip);
    QTRY_COMPARE(buttonsShown(grabPanel({0, 0})), 4);
}

// Two panels side by side, both strips showing their buttons, while the program is left for a
// window of another program and then taken back: each change of the program's activation
// hides every panel's buttons, also those of panels that were never active themselves.
void TestE2EPanelFrame::leavingAndComingBackHideEveryStrip() {
    E2EHarness program;
    E2E_START(program);
    // Clear of the launcher, of each other and of the parked pointer.
    const QPoint placeOne(0, 420);
    const QPoint placeTwo(640, 420);
    const QString one = program.openPanel(1, QStringLiteral("One"));
    QVERIFY(!one.isEmpty());
    E2EHarness::drag(onStrip, placeOne + onStrip);
    QTRY_COMPARE(E2EHarness::clientGeometry(one).topLeft(), placeOne);
    QVERIFY(program.activateLauncher());
    const QString two = program.openPanel(2, QStringLiteral("Two"));
    QVERIFY(!two.isEmpty());
    E2EHarness::drag(onStrip, placeTwo + onStrip);
    QTRY_COMPARE(E2EHarness::clientGeometry(two).topLeft(), placeTwo);

    QWidget elsewhere;
    elsewhere.setWindowTitle(QStringLiteral("Another program"));
    elsewhere.setGeometry(900, 60, 200, 100);
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    const QString other = QString::number(elsewhere.winId());

    // Leaving: the launcher is the active window, the pointer passes over both strips, then
    // the other program's window is activated.
    QVERIFY(program.activateLauncher());
    E2EHarness::moveTo(placeOne + onStrip);
    QTRY_COMPARE(buttonsShown(grabPanel(placeOne)), 4);
    E2EHarness::moveTo(placeTwo + onStrip);
    QTRY_COMPARE(buttonsShown(grabPanel(placeTwo)), 4);
    QCOMPARE(buttonsShown(grabPanel(placeOne)), 4);
    QVERIFY(E2EHarness::activate(other));
    QTRY_COMPARE(buttonsShown(grabPanel(placeOne)), 0);
    QTRY_COMPARE(buttonsShown(grabPanel(placeTwo)), 0);

    // Coming back: the pointer shows both strips again while the program is inactive, then
    // the launcher is activated.
    E2EHarness::moveTo(placeOne + onStrip);
    QTRY_COMPARE(buttonsShown(grabPanel(placeOne)), 4);
    E2EHarness::moveTo(placeTwo + onStrip);
    QTRY_COMPARE(buttonsShown(grabPanel(placeTwo)), 4);
    QCOMPARE(buttonsShown(grabPanel(placeOne)), 4);
    QVERIFY(program.activateLauncher());
    QTRY_COMPARE(buttonsShown(grabPanel(placeOne)), 0);
    QTRY_COMPARE(buttonsShown(grabPanel(placeTwo)), 0);
}

// A panel is out of the task bar whenever it shows, not only the first time: a window manager
// forgets a window's states when the window is hidden.
void TestE2EPanelFrame::keptOutOfTheTaskBarWhenShownAgain() {
    E2EHarness program;
    E2E_START(program);
    auto outOfTaskBar = [](const QString& window) {
        return E2EHarness::windowStates(window).contains(
            QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
    };
    auto press = [](const char* button) {
        // The buttons show when the pointer moves over the strip.
        E2EHarness::moveTo(onStrip + QPoint(2, 0));
        E2EHarness::moveTo(onStrip);
        QTRY_COMPARE(buttonsShown(grabPanel({0, 0})), 4);
        E2EHarness::click(centreOf(button));
    };
    QString one = program.openPanel(1, QStringLiteral("One"));
    QVERIFY(!one.isEmpty());
    QTRY_VERIFY(outOfTaskBar(one));

    // Exit, then shown again from the launcher.
    press("Exit");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(program.waitForNoWindow(QStringLiteral("One")));
    one = program.openPanel(1, QStringLiteral("One"));
    QVERIFY(!one.isEmpty());
    QTRY_VERIFY2(outOfTaskBar(one), qPrintable(E2EHarness::windowStates(one).join(u' ')));

    // Round the ring to Two and back: One is shown again by its neighbour.
    press("GoLeft");
    if (QTest::currentTestFailed())
        return;
    const QString two = program.waitForWindow(QStringLiteral("Two"));
    QVERIFY(!two.isEmpty());
    QVERIFY(program.waitForNoWindow(QStringLiteral("One")));
    QTRY_VERIFY(outOfTaskBar(two));
    press("GoRight");
    if (QTest::currentTestFailed())
        return;
    one = program.waitForWindow(QStringLiteral("One"));
    QVERIFY(!one.isEmpty());
    QTRY_VERIFY2(outOfTaskBar(one), qPrintable(E2EHarness::windowStates(one).join(u' ')));
}

// Where Qt would scale by 1.5 (144 dots per inch), the program rounds to 2, so that its
// pixel art keeps whole pixels: a panel covers twice its size in device pixels, 1188 x 716,
// not 891 x 537.
void TestE2EPanelFrame::twiceTheSizeAt144Dpi() {
    E2EHarness program;
    program.setEnvironment(QStringLiteral("QT_FONT_DPI"), QStringLiteral("144"));
    E2E_START(program);
    const QString panel = program.openPanel(1, QStringLiteral("One"));
    QVERIFY(!panel.isEmpty());
    QCOMPARE(E2EHarness::clientGeometry(panel), QRect(0, 0, 1188, 716));
}

KELVOR_E2E_MAIN(TestE2EPanelFrame)
#include "tst_e2epanelframe.moc"
