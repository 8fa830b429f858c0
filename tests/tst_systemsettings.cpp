// The settings files read for defaults besides the user's own: the organisation's file beside
// it and the system-wide ones (XDG_CONFIG_DIRS). A regular one gives its default; one that
// would block the read (a named pipe) is left out, and the user's own value still reads and
// writes.
#include "platform/RegIniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Builds a throwaway folder tree per case, points the XDG variables at it and plants one settings
// file there, either a regular file with a value or a named pipe. The case then reads a value
// through TRegIniFile, writes its own and reads that back. In the pipe cases a watchdog thread
// runs alongside and records whether the main thread was still busy when its time ran out.
const QString kKey = QStringLiteral("Software\\Dunmere Company");
const QString kSection = QStringLiteral("KELVOR Console Simulator");
// Must match, letter for letter, the key that the regular-file case writes, where %20 stands for
// each space.
const QString kValue = QStringLiteral("Continous Sound File");

// Frees a case blocked on opening a named pipe: after a while it opens the pipe's other end,
// so that the open returns and the case fails with a message instead of hanging until the
// test runner's time-out.
class PipeWatchdog {
public:
    PipeWatchdog(const QString& pipe, int seconds)
        : m_pipe(QFile::encodeName(pipe)), m_thread([this, seconds] { watch(seconds); }) {}
    // Sets the flag under the lock so that watch() cannot miss it between testing it and going to
    // sleep. Both waits there test the flag, so the join ends soon, also when a failed check
    // leaves the case early.
    ~PipeWatchdog() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    bool fired() const {
        const std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    void watch(int seconds) {
        std::unique_lock lock(m_mutex);
        // True means the case ended in time: the thread leaves without touching the pipe, and
        // fired() stays false.
        if (m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; }))
            return;
        m_fired = true;
        // Until the case ends: each opening frees one reader waiting for a writer.
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; })) {
            // With O_NONBLOCK, opening a pipe for writing fails at once while nobody reads it, so
            // this thread cannot get stuck itself. With a reader waiting, the open succeeds and
            // frees it.
            const int fd = ::open(m_pipe.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    }

    QByteArray m_pipe;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_fired = false;
    // Has to stay the last member: members are built in the order of declaration, and the thread
    // starts using the ones above at once.
    std::thread m_thread;
};

}  // namespace

class TestSystemSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void regularSystemFileGivesTheDefault_data();
    void regularSystemFileGivesTheDefault();
    void namedPipeIsLeftOut_data();
    void namedPipeIsLeftOut();

private:
    QString path(const QString& relative) const { return m_folder->filePath(relative); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestSystemSettings::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // No organisation folder is made under config, so the first write has to create it.
    for (const char* folder : {"config", "system-a/Dunmere Company", "system-b/Dunmere Company"})
        QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path(QStringLiteral("system-a")) + u':' +
                                                 path(QStringLiteral("system-b"))));
}

void TestSystemSettings::regularSystemFileGivesTheDefault_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("the section's file in the first system folder")
        << QStringLiteral("system-a/Dunmere Company/KELVOR Console Simulator.conf");
    QTest::newRow("the organisation's file in the second system folder")
        << QStringLiteral("system-b/Dunmere Company.conf");
}

void TestSystemSettings::regularSystemFileGivesTheDefault() {
    QFETCH(QString, file);
    QFile defaults(path(file));
    QVERIFY(defaults.open(QIODevice::WriteOnly));
    // The value sits in the General group under its bare name, because the section is already part
    // of the file's name or left out altogether.
    defaults.write("[General]\nContinous%20Sound%20File=/srv/hum.wav\n");
    defaults.close();
    TRegIniFile settings(kKey);
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")),
             QStringLiteral("/srv/hum.wav"));
    settings.WriteString(kSection, kValue, QStringLiteral("/home/me/hum.wav"));
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")),
             QStringLiteral("/home/me/hum.wav"));
}

void TestSystemSettings::namedPipeIsLeftOut_data() {
    QTest::addColumn<QString>("pipe");
    QTest::newRow("the section's file in the first system folder")
        << QStringLiteral("system-a/Dunmere Company/KELVOR Console Simulator.conf");
    QTest::newRow("the section's file in the second system folder")
        << QStringLiteral("system-b/Dunmere Company/KELVOR Console Simulator.conf");
    QTest::newRow("the organisation's system-wide file")
        << QStringLiteral("system-a/Dunmere Company.conf");
    QTest::newRow("the organisation's file beside the user's")
        << QStringLiteral("config/Dunmere Company.conf");
}

void TestSystemSettings::namedPipeIsLeftOut() {
    QFETCH(QString, pipe);
    QVERIFY(::mkfifo(QFile::encodeName(path(pipe)).constData(), 0600) == 0);
    // Started after the pipe exists and before the settings object, so that a block in its
    // constructor is covered too.
    PipeWatchdog watchdog(path(pipe), 10);
    TRegIniFile settings(kKey);
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")), QStringLiteral("none"));
    settings.WriteString(kSection, kValue, QStringLiteral("/home/me/hum.wav"));
    QCOMPARE(settings.ReadString(kSection, kValue, QStringLiteral("none")),
             QStringLiteral("/home/me/hum.wav"));
    // A freed reader finds an empty pipe and may still return the right values, so the comparisons
    // above cannot show the wait; only this does.
    QVERIFY2(!watchdog.fired(), "the settings layer waited on the named pipe");
    QVERIFY(QFileInfo(path(QStringLiteral("config/Dunmere Company/KELVOR Console Simulator.conf")))
                .isFile());
}

QTEST_GUILESS_MAIN(TestSystemSettings)
#include "tst_systemsettings.moc"
