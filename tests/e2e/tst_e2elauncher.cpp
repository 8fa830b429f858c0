// The launcher seen from outside: the real program under X, driven with xdotool, with its
// settings folder, the desktop's URL opener and the sound server of the test's own.
#include "tests/support/E2EHarness.h"
#include "tests/support/ToneFile.h"
#include "tests/support/PulseSink.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QImageReader>
#include <QSettings>
#include <cmath>

namespace {

const QString soundKey = QStringLiteral("Continous Sound File");
const QString soundDialogTitle = QStringLiteral("Select KELVOR Hum Sound File");

QString storedSoundPath(const QString& settingsFile) {
    const QSettings settings(settingsFile, QSettings::IniFormat);
    return settings.value(soundKey).toString();
}

// Dark pixels of a button caption inside each of the launcher's six button places.
bool sixCaptionsInARow(const QRect& client) {
    const QImage launcher = E2EHarness::grab(client);
    for (int i = 0; i < 6; ++i) {
        const QRect caption(52 * i + 4, launcher.height() - 25, 41, 17);
        int dark = 0;
        for (int y = caption.top(); y <= caption.bottom(); ++y) {
            for (int x = caption.left(); x <= caption.right(); ++x) {
                if (qGray(launcher.pixel(x, y)) < 96)
                    ++dark;
            }
        }
        if (dark < 10)
            return false;
    }
    return true;
}

// Sound > Get Sound: types a path into the file dialog (none: takes what it shows) and
// confirms it. Returns what went wrong, or nothing.
QString getSound(const E2EHarness& program, const QString& typed) {
    if (!program.chooseMenuItem(QStringLiteral("alt+s"), QStringLiteral("g")))
        return QStringLiteral("the Sound menu did not open");
    const QString dialog = program.waitForWindow(soundDialogTitle, 15000);
    if (dialog.isEmpty())
        return QStringLiteral("the file dialog did not appear");
    if (!E2EHarness::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialog}))
        return QStringLiteral("the file dialog could not be activated");
    if (!typed.isEmpty())
        E2EHarness::typeText(typed);
    // While the name's completion list is open, Return only closes the list; a user then
    // presses it again. Return reaching the launcher after the dialog has gone does nothing.
    for (int press = 0; press < 3; ++press) {
        E2EHarness::key(QStringLiteral("Return"));
        if (program.waitForNoWindow(soundDialogTitle, 4000))
            return {};
    }
    return QStringLiteral("the file dialog did not close on Return");
}

// The window manager's close box and its close key both end in its close request; the request
// ends in the delete message that every manager sends the program.
enum class CloseWay { FileExitKeys, WindowManagerRequest, DeleteMessage };

void askToClose(const E2EHarness& program, CloseWay way) {
    const QString launcher = program.waitForWindow(QString::fromLatin1(E2EHarness::launcherTitle));
    switch (way) {
        case CloseWay::FileExitKeys:
            program.chooseMenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
            break;
        case CloseWay::WindowManagerRequest:
            QVERIFY(E2EHarness::requestClose(launcher));
            break;
        case CloseWay::DeleteMessage:
            QVERIFY(E2EHarness::sendDeleteWindow(launcher));
            break;
    }
}

bool answerQuestion(const E2EHarness& program, const QString& keys) {
    const QString box = program.waitForWindow(QStringLiteral("Confirm"));
    if (box.isEmpty())
        return false;
    E2EHarness::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
    E2EHarness::key(keys);
    return program.waitForNoWindow(QStringLiteral("Confirm"));
}

// Compares the pictures of a window's icon with the icon file among the program's pictures:
// every picture the window carries at a size the file holds must be that picture, and there
// must be one. Returns what differs, or nothing.
QString iconMismatch(const QList<QImage>& shown, const QString& resource) {
    QImageReader reader(QStringLiteral(KELVOR_SOURCE_DIR "/resources/art/%1.ico").arg(resource));
    QList<QImage> pictures;
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        pictures << reader.read().convertToFormat(QImage::Format_ARGB32);
    }
    if (pictures.isEmpty())
        return QStringLiteral("%1.ico could not be read").arg(resource);
    int matched = 0;
    for (const QImage& icon : shown) {
        for (const QImage& picture : pictures) {
            if (picture.size() != icon.size())
                continue;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    const QRgb want = picture.pixel(x, y);
                    const QRgb got = icon.pixel(x, y);
                    // Fully transparent pixels may carry any colour.
                    if (want != got && (qAlpha(want) != 0 || qAlpha(got) != 0)) {
                        return QStringLiteral("%1 x %2 icon pixel (%3,%4) is #%5, %6.ico has #%7")
                            .arg(icon.width())
                            .arg(icon.height())
                            .arg(x)
                            .arg(y)
                            .arg(got, 8, 16, QLatin1Char('0'))
                            .arg(resource)
                            .arg(want, 8, 16, QLatin1Char('0'));
                    }
                }
            }
            ++matched;
        }
    }
    if (matched == 0)
        return QStringLiteral("none of the window's %1 icon pictures has a size of %2.ico")
            .arg(shown.size())
            .arg(resource);
    return {};
}

}  // namespace

class TestE2ELauncher : public QObject {
    Q_OBJECT

private slots:
    void init();
    void onlyTheLauncherAtStart();
    void launcherAndPanelsCarryTheirIcons();
    void exitQuestionGuardsEveryWayOut_data();
    void exitQuestionGuardsEveryWayOut();
    void visitWebSiteOpensHomePage();
    void soundPathReloadedAfterRestart();
    void storedSoundPlaysAfterRestart();
    void rapidSoundOnTogglesEveryTime();
};

void TestE2ELauncher::init() {
    E2E_REQUIRE_DISPLAY();
}

void TestE2ELauncher::onlyTheLauncherAtStart() {
    E2EHarness program;
    E2E_START(program);
    const QStringList windows = program.visibleWindows();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows, program.visibleWindows(QString::fromLatin1(E2EHarness::launcherTitle)));
    // The program places the window by its outer frame, as the window manager draws it.
    const QRect client = E2EHarness::clientGeometry(windows.constFirst());
    QCOMPARE(E2EHarness::frameGeometry(windows.constFirst()).topLeft(), QPoint(204, 110));
    QCOMPARE(client.width(), 309);
    QTRY_VERIFY(sixCaptionsInARow(client));
}

// The launcher shows the program icon, every panel the panel icon, as the task bar and the
// window switcher read them.
void TestE2ELauncher::launcherAndPanelsCarryTheirIcons() {
    E2EHarness program;
    E2E_START(program);
    const QString launcher = program.waitForWindow(QString::fromLatin1(E2EHarness::launcherTitle));
    QCOMPARE(iconMismatch(E2EHarness::windowIcons(launcher), QStringLiteral("MAINICON")),
             QString());
    const QStringList titles{QStringLiteral("One"),   QStringLiteral("Two"),
                             QStringLiteral("Three"), QStringLiteral("Four"),
                             QStringLiteral("Five"),  QStringLiteral("Six")};
    for (int number = 1; number <= 6; ++number) {
        // Each panel opens over the launcher's buttons: bring the launcher up first.
        QVERIFY(program.activateLauncher());
        const QString panel = program.openPanel(number, titles[number - 1]);
        QVERIFY2(!panel.isEmpty(), qPrintable(titles[number - 1]));
        QCOMPARE(iconMismatch(E2EHarness::windowIcons(panel), QStringLiteral("PANELICON")),
                 QString());
    }
}

void TestE2ELauncher::exitQuestionGuardsEveryWayOut_data() {
    QTest::addColumn<CloseWay>("way");
    QTest::newRow("File > Exit from the keyboard") << CloseWay::FileExitKeys;
    QTest::newRow("the window manager's close request") << CloseWay::WindowManagerRequest;
    QTest::newRow("the delete message a manager sends") << CloseWay::DeleteMessage;
}

void TestE2ELauncher::exitQuestionGuardsEveryWayOut() {
    QFETCH(CloseWay, way);
    E2EHarness program;
    E2E_START(program);
    QVERIFY(!program.openPanel(1, QStringLiteral("One")).isEmpty());

    askToClose(program, way);
    QVERIFY2(answerQuestion(program, QStringLiteral("n")), "no question, or No did not close it");
    QVERIFY(program.isRunning());
    QCOMPARE(program.visibleWindows(QString::fromLatin1(E2EHarness::launcherTitle)).size(), 1);
    QCOMPARE(program.visibleWindows(QStringLiteral("One")).size(), 1);

    askToClose(program, way);
    // Yes is the default button.
    QVERIFY2(answerQuestion(program, QStringLiteral("Return")), "no question the second time");
    QVERIFY(program.waitForExit(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestE2ELauncher::visitWebSiteOpensHomePage() {
    E2EHarness program;
    const QString bin = program.tempPath() + QStringLiteral("/bin");
    const QString received = program.tempPath() + QStringLiteral("/opened");
    QVERIFY(QDir().mkpath(bin));
    QFile fake(bin + QStringLiteral("/xdg-open"));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(received).toUtf8());
    fake.close();
    QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    program.setEnvironment(QStringLiteral("PATH"),
                           bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    E2E_START(program);

    QVERIFY(program.chooseMenuItem(QStringLiteral("alt+h"), QStringLiteral("v")));
    auto opened = [&] {
        QFile file(received);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(opened(), QStringLiteral(KELVOR_HOME_PAGE "\n"), 10000);
    QVERIFY(program.isRunning());
}

void TestE2ELauncher::soundPathReloadedAfterRestart() {
    E2EHarness program;
    const QString tone = program.tempPath() + QStringLiteral("/hum tone.wav");
    QVERIFY(WriteToneFile(tone, 12000));
    E2E_START(program);
    QVERIFY(!QFile::exists(program.settingsFile()));

    QCOMPARE(getSound(program, tone), QString());
    QTRY_COMPARE(storedSoundPath(program.settingsFile()), tone);

    // The next run loads the path into the dialog when the launcher shows: confirming it at
    // once stores it again.
    program.kill();
    E2E_START(program);
    QVERIFY(QFile::remove(program.settingsFile()));
    QCOMPARE(getSound(program, QString()), QString());
    QTRY_COMPARE(storedSoundPath(program.settingsFile()), tone);
}

void TestE2ELauncher::storedSoundPlaysAfterRestart() {
    E2E_REQUIRE(!PulseSink::serverAddress().isEmpty(), "a PulseAudio server (PULSE_SERVER)");
    E2EHarness program;
    const QString tone = program.tempPath() + QStringLiteral("/hum.wav");
    QVERIFY(WriteToneFile(tone, 12000));
    PulseSink sink;
    QString error;
    QVERIFY2(sink.start(&error), qPrintable(error));
    program.setEnvironment(QStringLiteral("PULSE_SINK"), qEnvironmentVariable("PULSE_SINK"));

    // The first run stores the path through Get Sound; the second only plays.
    E2E_START(program);
    QCOMPARE(getSound(program, tone), QString());
    QTRY_COMPARE(storedSoundPath(program.settingsFile()), tone);
    program.kill();

    E2E_START(program);
    const qsizetype before = sink.position();
    QVERIFY(program.chooseMenuItem(QStringLiteral("alt+s"), QStringLiteral("s")));
    QTRY_VERIFY_WITH_TIMEOUT(sink.firstSound(before, sink.position()) >= 0, 10000);
    // It loops: sound goes on well past the 0.4 s of the file.
    const qsizetype started = sink.firstSound(before, sink.position());
    QTRY_VERIFY_WITH_TIMEOUT(sink.position() > started + PulseSink::samplesFor(1500), 10000);
    QVERIFY2(sink.lastSound(started, sink.position()) > started + PulseSink::samplesFor(1200),
             "the sound stopped");

    // Sound On again stops it: silence follows.
    QVERIFY(program.chooseMenuItem(QStringLiteral("alt+s"), QStringLiteral("s")));
    auto silentFor = [&](int milliseconds) {
        const qsizetype end = sink.position();
        return end > PulseSink::samplesFor(milliseconds) &&
               sink.lastSound(end - PulseSink::samplesFor(milliseconds), end) < 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(silentFor(500), 10000);
}

// Sound > Sound On from the keyboard at about 20 a second: every activation toggles, so after an
// odd count the hum plays in one stream and after an even count nothing plays. A dropped or
// doubled activation turns the parity round.
void TestE2ELauncher::rapidSoundOnTogglesEveryTime() {
    E2E_REQUIRE(!PulseSink::serverAddress().isEmpty(), "a PulseAudio server (PULSE_SERVER)");
    E2EHarness program;
    const QString tone = program.tempPath() + QStringLiteral("/hum.wav");
    QVERIFY(WriteToneFile(tone, 12000));
    {
        QSettings settings(program.settingsFile(), QSettings::IniFormat);
        settings.setValue(soundKey, tone);
    }
    PulseSink sink;
    QString error;
    QVERIFY2(sink.start(&error), qPrintable(error));
    program.setEnvironment(QStringLiteral("PULSE_SINK"), qEnvironmentVariable("PULSE_SINK"));
    E2E_START(program);

    // xdotool runs beside the test, so the recording is read all the while and keeps up.
    auto toggle = [&](int times) {
        QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"),
                              QStringLiteral("25")};
        for (int i = 0; i < times; ++i)
            arguments << QStringLiteral("alt+s") << QStringLiteral("s");
        QVERIFY(program.activateLauncher());
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), arguments);
        QTRY_VERIFY_WITH_TIMEOUT(sink.position() >= 0 && xdotool.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(xdotool.exitCode(), 0);
    };
    // The state must hold for a second of recording, not only pass by while the program
    // works through the keys.
    auto holds = [&](int streams, bool audible) {
        QTRY_COMPARE_WITH_TIMEOUT(sink.streamCount(), streams, 10000);
        const qsizetype from = sink.position();
        QTRY_VERIFY_WITH_TIMEOUT(sink.position() > from + PulseSink::samplesFor(1000), 10000);
        QCOMPARE(sink.streamCount(), streams);
        const qsizetype end = sink.position();
        const qsizetype lastHalfSecond = end - PulseSink::samplesFor(500);
        QCOMPARE(sink.firstSound(lastHalfSecond, end) >= 0, audible);
    };

    toggle(101);
    holds(1, true);
    // The sound server shows the stream under the program's title.
    QVERIFY(PulseSink::streamApplicationNames().contains(
        QString::fromLatin1(E2EHarness::applicationTitle)));
    toggle(99);
    holds(0, false);
    QVERIFY(program.isRunning());
}

KELVOR_E2E_MAIN(TestE2ELauncher)
#include "tst_e2elauncher.moc"
