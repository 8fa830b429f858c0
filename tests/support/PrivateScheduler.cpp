/*
 * Runs a separate cupsd under a given folder and talks to it through the usual print tools. start
 * writes the configuration, launches the daemon, polls until it answers and then adds the queues.
 * Every tool call goes to the private socket, while jobs reads the spool folder directly. The
 * destructor stops the daemon and leaves the folder in place.
 */
#include "PrivateScheduler.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as failure. Opening with WriteOnly truncates, so a file from an earlier
    // start is replaced.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

PrivateScheduler::PrivateScheduler(const QString& folder) : m_folder(folder) {}

PrivateScheduler::~PrivateScheduler() {
    if (m_cupsd.state() == QProcess::NotRunning)
        return;
    // terminate asks cupsd to shut down in order and kill follows only after ten seconds. The last
    // wait collects a killed process, and returns at once if it has already ended.
    m_cupsd.terminate();
    if (!m_cupsd.waitForFinished(10000))
        m_cupsd.kill();
    m_cupsd.waitForFinished(5000);
}

bool PrivateScheduler::Installed() {
    return QFile::exists(QStringLiteral("/usr/sbin/cupsd"));
}

QString PrivateScheduler::socket() const {
    return m_folder.filePath(QStringLiteral("cups.sock"));
}

QString PrivateScheduler::path(const char* name) const {
    return m_folder.filePath(QString::fromLatin1(name));
}

bool PrivateScheduler::writeConfiguration() const {
    const QByteArray folder = m_folder.path().toLocal8Bit();
    // PreserveJobFiles keeps the data files after printing; without it jobs would find nothing for
    // finished jobs.
    const QByteArray cupsd = "Listen " + socket().toLocal8Bit() +
                             "\nBrowsing No\nWebInterface No\nPreserveJobFiles Yes\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
    // The folders named here must match the ones start creates. FileDevice permits file: devices,
    // which the queues need for their /dev/null target.
    const QByteArray files = "ServerRoot " + folder + "/root\nRequestRoot " + folder +
                             "/spool\nCacheDir " + folder + "/cache\nStateDir " + folder +
                             "/state\nTempDir " + folder + "/tmp\nErrorLog " + folder +
                             "/log/error_log\nAccessLog " + folder + "/log/access_log\nPageLog " +
                             folder + "/log/page_log\nFileDevice Yes\n";
    return writeFile(path("root/cupsd.conf"), cupsd) &&
           writeFile(path("root/cups-files.conf"), files);
}

bool PrivateScheduler::tool(const QString& program, const QStringList& arguments,
                            QByteArray* output) const {
    QProcess process;
    // The -h pair goes ahead of the caller's arguments, because the print tools handle options in
    // order and must know the server first. A program that cannot be started, runs over 30 seconds
    // or exits with an error gives false and leaves *output untouched.
    process.start(program, QStringList{QStringLiteral("-h"), socket()} + arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

bool PrivateScheduler::start(const QStringList& queues, QString* error) {
    // These must exist before the configuration is written, since opening a file does not create
    // its folder.
    for (const char* sub : {"root", "spool", "cache", "state", "tmp", "log"})
        m_folder.mkpath(QString::fromLatin1(sub));
    if (!writeConfiguration()) {
        *error = QStringLiteral("cannot write the scheduler's configuration");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    m_cupsd.setProcessEnvironment(environment);
    m_cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -f cupsd stays in the foreground, so m_cupsd remains tied to the daemon itself.
    // Otherwise the started process would fork and exit, and the destructor would have nothing to
    // stop.
    m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                  {QStringLiteral("-f"), QStringLiteral("-c"), path("root/cupsd.conf"),
                   QStringLiteral("-s"), path("root/cups-files.conf")});
    if (!m_cupsd.waitForStarted()) {
        *error = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
        return false;
    }
    QByteArray state;
    const QDeadlineTimer deadline(10000);
    // A started process may not accept connections yet, so lpstat is asked about every 100 ms for
    // up to ten seconds. A failed call leaves state as it was and simply leads to another round.
    // The deadline is checked between calls, so a slow lpstat can overrun it.
    while (!state.contains("is running") && !deadline.hasExpired() &&
           m_cupsd.state() == QProcess::Running) {
        QThread::msleep(100);
        tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &state);
    }
    if (!state.contains("is running")) {
        *error = QStringLiteral("the private scheduler did not come up");
        return false;
    }
    for (const QString& queue : queues) {
        // The place of -E matters: after -p it enables the queue and makes it accept jobs, whereas
        // before -p it asks for encryption.
        if (!tool(QStringLiteral("lpadmin"),
                  {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                   QStringLiteral("file:///dev/null")})) {
            *error = QStringLiteral("cannot add the queue ") + queue;
            return false;
        }
    }
    // With no queues there is no default to set, and constFirst needs a list that is not empty.
    if (!queues.isEmpty() &&
        !tool(QStringLiteral("lpadmin"), {QStringLiteral("-d"), queues.constFirst()})) {
        *error = QStringLiteral("cannot make %1 the default queue").arg(queues.constFirst());
        return false;
    }
    return true;
}

QList<QByteArray> PrivateScheduler::jobs() const {
    QList<QByteArray> found;
    const QDir folder(path("spool"));
    // cupsd starts the names of data files with d and those of control files with c. The list is
    // sorted by name; a file that cannot be opened is left out.
    for (const QString& name : folder.entryList({QStringLiteral("d*")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            found << file.readAll();
    }
    return found;
}

int PrivateScheduler::finishedJobs(const QString& queue) const {
    QByteArray listing;
    if (!tool(QStringLiteral("lpstat"),
              {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), queue},
              &listing))
        return -1;
    int count = 0;
    for (const QByteArray& line : listing.split('\n')) {
        // Job lines begin with the queue and job number, as in "office-12". The hyphen keeps the
        // queue "office" from counting a line for "office2-7".
        if (line.startsWith(queue.toLocal8Bit() + '-'))
            ++count;
    }
    return count;
}
