// Printing from a panel of the real program while the print system stops answering half-way
// through a job: the program stays usable, says so within the bound, and still ends at once.
#include "tests/support/E2EHarness.h"
#include "tests/support/PrivateScheduler.h"
#include "tests/support/StallingProxy.h"

#include <QElapsedTimer>

namespace {

// The strip's Print button and the glyph colours of the four strip buttons, in window pixels.
const QPoint printButton(270, 11);
const QPoint onStrip(240, 12);
const QPoint onPicture(300, 200);
const QRect stripButtons[] = {QRect(208, 3, 21, 17), QRect(260, 3, 21, 17), QRect(312, 3, 21, 17),
                              QRect(364, 3, 21, 17)};
const QColor stripGlyphs[] = {QColor(0, 0, 255), QColor(255, 255, 0), QColor(255, 0, 0),
                              QColor(0, 0, 255)};
// The longest a user may wait for the error box after the click.
constexpr int kErrorBoxBoundMs = 10000;

int buttonsShown() {
    const QImage panel =
        E2EHarness::grab(QRect(0, 0, E2EHarness::panelWidth, E2EHarness::panelHeight));
    int shown = 0;
    for (int i = 0; i < 4; ++i) {
        if (E2EHarness::countColour(panel, stripButtons[i], stripGlyphs[i]) > 0)
            ++shown;
    }
    return shown;
}

}  // namespace

class TestE2EPrint : public QObject {
    Q_OBJECT

private slots:
    void hungPrintSystemKeepsTheProgramUsable();
};

void TestE2EPrint::hungPrintSystemKeepsTheProgramUsable() {
    E2E_REQUIRE_DISPLAY();
    E2E_REQUIRE(PrivateScheduler::Installed(), "the print scheduler cupsd");
    E2EHarness program;
    PrivateScheduler scheduler(program.tempPath() + QStringLiteral("/cups"));
    QString error;
    QVERIFY2(scheduler.start({QStringLiteral("KELVOR-e2e")}, &error), qPrintable(error));
    // The queue check of each job passes; every question after it goes unanswered.
    StallingProxy proxy(program.tempPath() + QStringLiteral("/proxy.sock"), scheduler.socket());
    QVERIFY(proxy.listening());
    program.setEnvironment(QStringLiteral("CUPS_SERVER"), proxy.path());
    E2E_START(program);
    QVERIFY(!program.openPanel(1, QStringLiteral("One")).isEmpty());

    E2EHarness::moveTo(onStrip);
    QTRY_COMPARE(buttonsShown(), 4);
    proxy.passOn(1);
    QElapsedTimer clock;
    clock.start();
    E2EHarness::click(printButton);
    QTRY_VERIFY_WITH_TIMEOUT(proxy.stalled() > 0, kErrorBoxBoundMs);

    // While the job is held, the panel answers the pointer and repaints.
    E2EHarness::moveTo(onPicture);
    QTRY_COMPARE(buttonsShown(), 0);
    E2EHarness::moveTo(onStrip);
    QTRY_COMPARE(buttonsShown(), 4);

    const QString title = QString::fromLatin1(E2EHarness::applicationTitle);
    const QString box =
        program.waitForWindow(title, qMax<int>(0, kErrorBoxBoundMs - clock.elapsed()));
    QVERIFY2(!box.isEmpty(),
             qPrintable(QStringLiteral("no error box %1 ms after the click").arg(clock.elapsed())));
    QVERIFY(E2EHarness::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box}));
    E2EHarness::key(QStringLiteral("Return"));
    QVERIFY(program.waitForNoWindow(title));

    // A second job hangs the same way; File > Exit does not wait for it.
    E2EHarness::moveTo(onPicture);
    QTRY_COMPARE(buttonsShown(), 0);
    E2EHarness::moveTo(onStrip);
    QTRY_COMPARE(buttonsShown(), 4);
    const int held = proxy.stalled();
    proxy.passOn(1);
    E2EHarness::click(printButton);
    QTRY_VERIFY_WITH_TIMEOUT(proxy.stalled() > held, kErrorBoxBoundMs);
    QVERIFY(program.chooseMenuItem(QStringLiteral("alt+f"), QStringLiteral("x")));
    const QString question = program.waitForWindow(QStringLiteral("Confirm"));
    QVERIFY(!question.isEmpty());
    QVERIFY(E2EHarness::xdotool(
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), question}));
    E2EHarness::key(QStringLiteral("Return"));
    QVERIFY2(program.waitForExit(5000), "the program did not end within 5 s of Yes");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

KELVOR_E2E_MAIN(TestE2EPrint)
#include "tst_e2eprint.moc"
