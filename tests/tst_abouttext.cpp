/*
 * Checks the text of the about box and which targets ShellExecute hands to the desktop. The text
 * tests point the version lookup at a chosen program file through VersionInfoTesting::reset() and
 * compare what AboutText() builds from it; cleanup() undoes that choice. The ShellExecute test
 * routes five URL schemes to a UrlCatcher, so a row can assert both the return code and the exact
 * URL passed on without starting a browser.
 */
#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include "BuildSettings.h"
#include "platform/ShellExecute.h"
#include "shell/AboutText.h"
#include "shell/VersionInfo.h"

// Receives what the desktop would open, in place of xdg-open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

class TestAboutText : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void textWithTheProgramsRecord();
    void textWithoutARecord();
    void shellOpen_data();
    void shellOpen();

private:
    static QString fileVersion() {
        return QStringLiteral("%1.%2.%3.%4")
            .arg(KELVOR_VERSION_MAJOR)
            .arg(KELVOR_VERSION_MINOR)
            .arg(KELVOR_VERSION_PATCH)
            .arg(KELVOR_VERSION_TWEAK);
    }
};

// Qt Test runs this after each test function and each data row, so a record chosen by one test
// does not reach the next.
void TestAboutText::cleanup() {
    VersionInfoTesting::reset();
}

void TestAboutText::textWithTheProgramsRecord() {
    VersionInfoTesting::reset(QStringLiteral(KELVOR_BINARY));
    const QString text = AboutText(QStringLiteral("KELVOR Console Simulator"));
    const QString expected =
        QStringLiteral("KELVOR Console Simulator: Vestrel\r\r") + QStringLiteral("Version: ") +
        fileVersion() + QStringLiteral("\r\rDate: 05/27/1999\r\r") +
        QStringLiteral("Copyright: Copyright (C) 1999-2026 Dunmere Company\r\r") +
        QStringLiteral("E-mail: " KELVOR_CONTACT_EMAIL "\r\r") +
        QStringLiteral("Press \"OK\" to continue.");
    QCOMPARE(text, expected);
    QVERIFY(!text.contains(u'\n'));
    QVERIFY(!text.contains(QStringLiteral("Simulates")));  // Comments are never shown
    QCOMPARE(text.split(QStringLiteral("\r\r")).size(), 6);
}

void TestAboutText::textWithoutARecord() {
    // No program lies at this path, so the fields read from a record fall back to NOT FOUND!,
    // while the date stays the same as with a record.
    VersionInfoTesting::reset(QStringLiteral(KELVOR_SOURCE_DIR "/no-such-program"));
    const QStringList lines = AboutText(QStringLiteral("Title")).split(QStringLiteral("\r\r"));
    QCOMPARE(lines.value(0), QStringLiteral("Title: NOT FOUND!"));
    QCOMPARE(lines.value(1), QStringLiteral("Version: NOT FOUND!"));
    QCOMPARE(lines.value(2), QStringLiteral("Date: 05/27/1999"));
    QCOMPARE(lines.value(3), QStringLiteral("Copyright: NOT FOUND!"));
}

void TestAboutText::shellOpen_data() {
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("home page") << "open" << KELVOR_HOME_PAGE << true;
    QTest::newRow("plain http") << "open"
                                << "http://dunmere.example/" << true;
    QTest::newRow("mail address") << "open"
                                  << "mailto:" KELVOR_CONTACT_EMAIL << true;
    QTest::newRow("verb in capitals") << "OPEN" << KELVOR_HOME_PAGE << true;
    QTest::newRow("other verb") << "print" << KELVOR_HOME_PAGE << false;
    QTest::newRow("local file url") << "open"
                                    << "file:///etc/passwd" << false;
    QTest::newRow("bare path") << "open"
                               << "/usr/bin/xterm" << false;
    QTest::newRow("shell command") << "open"
                                   << "sh -c 'touch /tmp/x'" << false;
    QTest::newRow("script url") << "open"
                                << "javascript:alert(1)" << false;
    // An accepted scheme is not enough: a web address also needs a host.
    QTest::newRow("web url without host") << "open"
                                          << "https:///path" << false;
    QTest::newRow("empty") << "open"
                           << "" << false;
}

void TestAboutText::shellOpen() {
    QFETCH(QString, verb);
    QFETCH(QString, file);
    QFETCH(bool, handedOver);
    UrlCatcher catcher;
    // The refused schemes are caught too, so a target passed on by mistake shows up in the catcher
    // instead of being opened.
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    const int result = ShellExecute(nullptr, verb, file, QString(), QString(), SW_SHOWNORMAL);
    // Handlers are removed before the checks, because a failing check returns at once and would
    // leave them pointing at the destroyed local catcher.
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

    if (handedOver) {
        // ShellExecute reports success with a value above 32; lower values are error codes.
        QVERIFY(result > 32);
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(file)});
    } else {
        QCOMPARE(result, SE_ERR_NOASSOC);
        QVERIFY(catcher.opened.isEmpty());
    }
}

QTEST_MAIN(TestAboutText)
#include "tst_abouttext.moc"
