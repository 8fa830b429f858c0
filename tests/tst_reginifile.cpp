/*
 * Checks that TRegIniFile keeps string values in a per-user settings file, and that it returns the
 * default and raises ERegistryException where the file or its folder cannot be used. initTestCase
 * points the configuration path at a temporary folder once, and init clears the key's folder
 * before each case, so no stored value carries over. Many cases first put something of their own
 * at the file's path, then read and write through the class. Those that expect a refused write
 * mostly compare the file afterwards as well, because a refusal must leave it as it was.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "platform/Exception.h"
#include "platform/RegIniFile.h"
#include "tests/support/Occupant.h"
#include "tests/support/Watchdog.h"

namespace {
// The last part of the key names the folder and the section names the .conf file. folder() and
// settingsFile() spell out the same two names, so they have to change together with these
// constants.
const QString kKey = QStringLiteral("Software\\Dunmere Company");
const QString kSection = QStringLiteral("KELVOR Console Simulator");
// The spelling is the stored name itself. The file contents and error messages in the cases below
// repeat it, and otherNamesAreNotFound relies on the other spelling being a different value.
const QString kValue = QStringLiteral("Continous Sound File");
}  // namespace

class TestRegIniFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void openingCreatesTheKeyFolder();
    void roundTripLandsInTheDesktopSettingsFile();
    void otherNamesAreNotFound_data();
    void otherNamesAreNotFound();
    void storedContent_data();
    void storedContent();
    void longPathRoundTrip();
    void sameRootKeepsTheKeyOpen();
    void unwritableFileThrows();
    void uncreatableKeyThrowsAndReadsDefaults();
    void notARegularFileReadsEmpty_data();
    void notARegularFileReadsEmpty();
    void linkedSettingsAreWrittenThrough();
    void hugeFileIsNeitherReadNorReplaced();
    void serialisedObjectIsNeitherReadNorReplaced_data();
    void serialisedObjectIsNeitherReadNorReplaced();
    void relativeConfigHomeIsIgnored();

private:
    QString folder() const { return m_config.filePath(QStringLiteral("Dunmere Company")); }
    QString settingsFile() const {
        return folder() + QStringLiteral("/KELVOR Console Simulator.conf");
    }
    void writeSettingsFile(const QByteArray& content);

    // Lives as long as the test object, so the folder stays in place through all the cases and is
    // removed with it.
    QTemporaryDir m_config;
};

void TestRegIniFile::initTestCase() {
    QVERIFY(m_config.isValid());
    // Before the first QSettings of the process: the user path is fixed then.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

// Usually a directory is left over, but uncreatableKeyThrowsAndReadsDefaults leaves a plain file
// at the same path, which needs the second branch. If nothing is there, neither branch runs.
void TestRegIniFile::init() {
    QFileInfo entry(folder());
    if (entry.isDir())
        QVERIFY(QDir(folder()).removeRecursively());
    else if (entry.exists())
        QVERIFY(QFile::remove(folder()));
}

// Replaces the settings file with exactly these bytes, creating the folder if needed. A failed
// check marks the case as failed but returns only from this helper, so the caller runs on.
void TestRegIniFile::writeSettingsFile(const QByteArray& content) {
    QVERIFY(QDir().mkpath(folder()));
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    // The data has to reach the file before the time is set. A write after that would stamp the
    // file with the current time again.
    QVERIFY(file.flush());
    // The settings layer keeps every file it has read in a process-wide cache that it checks
    // only by size and modification time, and the file system's clock is coarse: a file written
    // here just after a stored value of the same size could pass for unchanged. A modification
    // time of its own makes the change seen.
    static qint64 handWrites = 0;
    // The counter is static, so no two calls in the process share a time: the first gives
    // 1,000,000,001 seconds, the second 1,000,000,002. Both lie far in the past, away from the
    // times of files the class writes itself.
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000 + ++handWrites),
                             QFileDevice::FileModificationTime));
}

void TestRegIniFile::openingCreatesTheKeyFolder() {
    // Shows that init cleared the folder, so its presence after the next line is the constructor's
    // doing and needs no write.
    QVERIFY(!QFileInfo::exists(folder()));
    TRegIniFile settings(kKey);
    QVERIFY(QFileInfo(folder()).isDir());
    QCOMPARE(settings.RootKey(), HKEY_CURRENT_USER);
    QCOMPARE(settings.ReadString(kSection, kValue, QString()), QString());
}

void TestRegIniFile::roundTripLandsInTheDesktopSettingsFile() {
    const QString hum = QStringLiteral("/home/user/Sounds/hum sound.wav");
    {
        // This object is gone before the value is read back, so the value has to come from storage
        // and not from the object that wrote it.
        TRegIniFile settings(kKey);
        settings.WriteString(kSection, kValue, hum);
    }
    TRegIniFile reopened(kKey);
    QCOMPARE(reopened.ReadString(kSection, kValue, QStringLiteral("default")), hum);

    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // Spaces in the value's name are stored as %20, while the space in the path stays as it is.
    // The hand-written contents in the other cases follow the same form.
    QVERIFY2(content.contains("Continous%20Sound%20File=/home/user/Sounds/hum sound.wav"),
             content.constData());
}

void TestRegIniFile::otherNamesAreNotFound_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("value");
    QTest::newRow("corrected spelling") << kSection << QStringLiteral("Continuous Sound File");
    QTest::newRow("other case") << kSection << QStringLiteral("continous sound file");
    QTest::newRow("other section") << QStringLiteral("KELVOR Console") << kValue;
}

void TestRegIniFile::otherNamesAreNotFound() {
    QFETCH(QString, section);
    QFETCH(QString, value);
    TRegIniFile settings(kKey);
    // Stores under the near-miss name and then reads under the real one. The default must come
    // back, so a lookup that ignored case would fail here.
    settings.WriteString(section, value, QStringLiteral("/tmp/elsewhere.wav"));
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")), QStringLiteral("none"));
}

void TestRegIniFile::storedContent_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    const QString none = QStringLiteral("none");
    QTest::newRow("plain text") << QByteArray("[General]\nContinous%20Sound%20File=/snd/hum.wav\n")
                                << QStringLiteral("/snd/hum.wav");
    // The file's text carries no number type, so 42 comes back as the string "42" and not as the
    // default.
    QTest::newRow("number written by hand")
        << QByteArray("[General]\nContinous%20Sound%20File=42\n") << QStringLiteral("42");
    // An unquoted comma makes the settings format read a list of two strings. A list is not a
    // single string, so the default is expected.
    QTest::newRow("list") << QByteArray("[General]\nContinous%20Sound%20File=a.wav, b.wav\n")
                          << none;
    QTest::newRow("byte array") << QByteArray(
                                       "[General]\nContinous%20Sound%20File=@ByteArray(hum)\n")
                                << none;
    QTest::newRow("empty file") << QByteArray() << none;
    QByteArray garbage(4096, Qt::Uninitialized);
    // The formula gives the same bytes in every run: 13 for i = 0, then 7932 % 251 = 151 for i =
    // 1. The product stays below about 33 million, well inside an int.
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("random bytes") << garbage << none;
    QTest::newRow("unclosed section") << QByteArray("[General\n\x01\x02=\xff\xfe\n") << none;
}

void TestRegIniFile::storedContent() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    writeSettingsFile(content);
    TRegIniFile settings(kKey);
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")), expected);
    // Whatever was there, a new path can be stored.
    settings.WriteString(kSection, kValue, QStringLiteral("/snd/new.wav"));
    QCOMPARE(TRegIniFile(kKey).ReadString(kSection, kValue, {}), QStringLiteral("/snd/new.wav"));
}

void TestRegIniFile::longPathRoundTrip() {
    QString path = QStringLiteral("/snd");
    // Each round adds 35 characters to the initial 4, so 23 rounds reach 809 and the file name
    // makes it 817. The commas matter as much as the length: stored unquoted, they would turn the
    // path into a list, as in the list row above.
    while (path.size() < 800)
        path += QStringLiteral("/a folder with spaces, commas and \u00e9");
    path += QStringLiteral("/hum.wav");
    TRegIniFile(kKey).WriteString(kSection, kValue, path);
    QCOMPARE(TRegIniFile(kKey).ReadString(kSection, kValue, {}), path);
}

void TestRegIniFile::sameRootKeepsTheKeyOpen() {
    TRegIniFile settings(kKey);
    // Setting the root that is already set must not close the open key. The write and read that
    // follow would fail if it did.
    settings.SetRootKey(HKEY_CURRENT_USER);
    QCOMPARE(settings.RootKey(), HKEY_CURRENT_USER);
    settings.WriteString(kSection, kValue, QStringLiteral("/snd/hum.wav"));
    QCOMPARE(settings.ReadString(kSection, kValue, {}), QStringLiteral("/snd/hum.wav"));
}

void TestRegIniFile::unwritableFileThrows() {
    // As root no permission keeps a file from being written; a folder in its place does.
    QVERIFY(QDir().mkpath(settingsFile()));
    TRegIniFile settings(kKey);
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")), QStringLiteral("none"));
    try {
        settings.WriteString(kSection, kValue, QStringLiteral("/snd/hum.wav"));
        QFAIL("no error raised");
    } catch (const ERegistryException& error) {
        // The message names the value, because the folder exists and only storing the value fails.
        QCOMPARE(error.Message(), QStringLiteral("Failed to set data for 'Continous Sound File'"));
    }
}

void TestRegIniFile::uncreatableKeyThrowsAndReadsDefaults() {
    // A plain file where the folder should be keeps the folder from being created, whatever the
    // user's permissions.
    QFile blocker(folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The constructor stands outside the try block, so it must not throw here. The error is
    // expected only from the write.
    TRegIniFile settings(kKey);
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")), QStringLiteral("none"));
    try {
        settings.WriteString(kSection, kValue, QStringLiteral("/snd/hum.wav"));
        QFAIL("no error raised");
    } catch (const ERegistryException& error) {
        // Here the message names the section and not the value: without the folder, the failure
        // comes before any value could be set.
        QCOMPARE(error.Message(), QStringLiteral("Failed to create key KELVOR Console Simulator"));
    }
}

void TestRegIniFile::notARegularFileReadsEmpty_data() {
    AddOccupantRows();
}

void TestRegIniFile::notARegularFileReadsEmpty() {
    QFETCH(Occupant, occupant);
    QVERIFY(QDir().mkpath(folder()));
    QString why;
    // A kind of entry that cannot be placed here skips its row, with the reason, and does not
    // count as a failure.
    if (!PlaceOccupant(occupant, settingsFile(), &why))
        QSKIP(qPrintable(why));
    // Taken before the settings object exists, so the comparison at the end covers the constructor
    // and the read as well as the write.
    const QString before = DescribeEntry(settingsFile());
    // Opening a pipe that nobody writes to blocks for ever, and an endless device never ends:
    // if the settings file is read as it is, the case fails here instead of hanging.
    const Watchdog watchdog(std::chrono::seconds(20),
                            QStringLiteral("reading and writing settings over %1")
                                .arg(QString::fromLatin1(QTest::currentDataTag())));
    TRegIniFile settings(kKey);
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")), QStringLiteral("none"));
    try {
        settings.WriteString(kSection, kValue, QStringLiteral("/snd/hum.wav"));
        QFAIL("no error raised");
    } catch (const ERegistryException& error) {
        QCOMPARE(error.Message(), QStringLiteral("Failed to set data for 'Continous Sound File'"));
    }
    // What was there is left alone, and nothing is made where a dangling link points.
    QCOMPARE(DescribeEntry(settingsFile()), before);
    QVERIFY(!QFileInfo::exists(folder() + QStringLiteral("/nowhere")));
}

// Settings kept elsewhere (in a repository) and linked into place are written where they are
// kept, and the link stays.
void TestRegIniFile::linkedSettingsAreWrittenThrough() {
    QVERIFY(QDir().mkpath(folder()));
    // Lies beside the key's folder and not in it, so the settings path reaches it only through the
    // link.
    const QString kept = m_config.filePath(QStringLiteral("kept.conf"));
    {
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nOther=1\n");
    }
    QVERIFY(QFile::link(kept, settingsFile()));
    TRegIniFile settings(kKey);
    settings.WriteString(kSection, kValue, QStringLiteral("/snd/linked.wav"));
    // Saving by putting a new file at the settings path would replace the link with a plain file,
    // and this check would fail.
    QCOMPARE(QFile::symLinkTarget(settingsFile()), kept);
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")),
             QStringLiteral("/snd/linked.wav"));
    QFile file(kept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The older entry must survive too, so the write has to merge with what the kept file already
    // held.
    QVERIFY2(text.contains("/snd/linked.wav") && text.contains("Other=1"), text.constData());
}

void TestRegIniFile::hugeFileIsNeitherReadNorReplaced() {
    // 100 MB: garbage at the start, the stored line in the middle, zeros elsewhere.
    QByteArray head(4096, Qt::Uninitialized);
    for (int i = 0; i < head.size(); ++i)
        head[i] = char((i * 7919 + 13) % 251);
    writeSettingsFile(head + "\n[General]\nContinous%20Sound%20File=/snd/hidden.wav\n");
    constexpr qint64 kSize = 100 << 20;
    {
        QFile file(settingsFile());
        QVERIFY(file.resize(kSize));
    }
    TRegIniFile settings(kKey);
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")), QStringLiteral("none"));
    QVERIFY_THROWS_EXCEPTION(
        ERegistryException, settings.WriteString(kSection, kValue, QStringLiteral("/snd/new.wav")));
    QCOMPARE(QFileInfo(settingsFile()).size(), kSize);
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The stored line follows directly after the 4096 bytes of garbage, so the first 8192 bytes
    // hold it whole and the rest need not be read.
    QVERIFY(file.read(8192).contains("/snd/hidden.wav"));
}

void TestRegIniFile::serialisedObjectIsNeitherReadNorReplaced_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("small object") << QByteArray(
        "[General]\nContinous%20Sound%20File=@Variant(\\0\\0\\0\\x7f\\0\\0\\0)\n");
    // A string list claiming two billion entries: decoded, it asks for some 50 GB.
    QTest::newRow("list with a huge count") << QByteArray(
        "[General]\nContinous%20Sound%20File=/snd/hum.wav\nOther=@Variant(\\0\\0\\0\\v"
        "\\x7f\\0\\0\\0)\n");
    // In this row and the one before, the wanted value is a plain path and the object sits under
    // another name. The default is still expected, so the whole file has to be refused and not
    // just one entry. Here the object is also the second element of a list, where a check of only
    // the start of each value would miss it.
    QTest::newRow("inside a list") << QByteArray(
        "[General]\nContinous%20Sound%20File=/snd/hum.wav\nOther=a, "
        "@Variant(\\0\\0\\0\\v\\x7f\\0\\0\\0)\n");
}

void TestRegIniFile::serialisedObjectIsNeitherReadNorReplaced() {
    QFETCH(QByteArray, content);
    writeSettingsFile(content);
    TRegIniFile settings(kKey);
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")), QStringLiteral("none"));
    QVERIFY_THROWS_EXCEPTION(
        ERegistryException, settings.WriteString(kSection, kValue, QStringLiteral("/snd/new.wav")));
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares every byte, so a write that was refused but still rewrote or reordered the file
    // would show.
    QCOMPARE(file.readAll(), content);
}

void TestRegIniFile::relativeConfigHomeIsIgnored() {
    const QTemporaryDir home;
    const QTemporaryDir start;
    const QTemporaryDir elsewhere;
    QVERIFY(home.isValid() && start.isValid() && elsewhere.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString oldFolder = QDir::currentPath();
    // A failed check returns early, and the guard restores the environment on that path too. It is
    // declared after the temporary folders and so runs before they are removed, which takes the
    // process out of them first.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        QDir::setCurrent(oldFolder);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    // A relative path would resolve against the current folder, so the settings would move with
    // the place the program is started from. The expected file is under .config in the home folder
    // instead.
    qputenv("XDG_CONFIG_HOME", "relcfg");
    QVERIFY(QDir::setCurrent(start.path()));
    TRegIniFile(kKey).WriteString(kSection, kValue, QStringLiteral("/snd/hum.wav"));
    QVERIFY(QFileInfo::exists(
        home.filePath(QStringLiteral(".config/Dunmere Company/KELVOR Console Simulator.conf"))));
    QVERIFY(!QFileInfo::exists(start.filePath(QStringLiteral("relcfg"))));

    // Started from another folder, the program finds the path it stored.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    // A new object reads from a different current folder. Had the relative path been used, it
    // would look under this folder and find nothing.
    QCOMPARE(TRegIniFile(kKey).ReadString(kSection, kValue, {}), QStringLiteral("/snd/hum.wav"));
    QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("relcfg"))));
}

// Runs with a core application only, so these cases need no display.
QTEST_GUILESS_MAIN(TestRegIniFile)
#include "tst_reginifile.moc"
