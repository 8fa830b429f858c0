/*
 * Builds the obstacles a data-driven test puts in a program's way, and reports what stands at a
 * path afterwards. AddOccupantRows hands out the enum values, PlaceOccupant turns each into a real
 * entry, and DescribeEntry gives a string that a test can compare before and after. Link targets
 * are made in the parent folder of the path.
 */
#include "tests/support/Occupant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <cerrno>
#include <cstring>

namespace {

// The same numbers as /dev/zero, but a node of the test's own: whatever a fault does to it
// harms nothing of the system's.
bool makeDeviceNode(const QString& path, QString* why) {
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0)
        return true;
    *why = QStringLiteral("cannot make a device node here: %1")
               .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

}  // namespace

bool PlaceOccupant(Occupant occupant, const QString& path, QString* why) {
    const QString beside = QFileInfo(path).absolutePath();
    switch (occupant) {
        case Occupant::NamedPipe:
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        case Occupant::DeviceNode:
            return makeDeviceNode(path, why);
        // The node comes first, so a refused mknod leaves no link behind. An entry already called
        // "zero" in that folder makes mknod fail.
        case Occupant::DeviceLink:
            return makeDeviceNode(beside + QStringLiteral("/zero"), why) &&
                   QFile::link(beside + QStringLiteral("/zero"), path);
        case Occupant::Folder:
            return QDir().mkpath(path);
        case Occupant::DanglingLink:
            return QFile::link(beside + QStringLiteral("/nowhere/at/all"), path);
        case Occupant::LinkToFolder:
            return QDir().mkpath(beside + QStringLiteral("/a-folder")) &&
                   QFile::link(beside + QStringLiteral("/a-folder"), path);
    }
    return false;
}

void AddOccupantRows() {
    QTest::addColumn<Occupant>("occupant");
    QTest::newRow("named pipe: opening it would block") << Occupant::NamedPipe;
    QTest::newRow("character device") << Occupant::DeviceNode;
    QTest::newRow("link to a character device") << Occupant::DeviceLink;
    QTest::newRow("folder") << Occupant::Folder;
    QTest::newRow("dangling link") << Occupant::DanglingLink;
    QTest::newRow("link to a folder") << Occupant::LinkToFolder;
}

QString DescribeEntry(const QString& path) {
    struct stat entry {};
    // Using lstat keeps a dangling link visible; stat would fail on it and report "nothing".
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return QStringLiteral("nothing");
    // The octal mode includes the file type bits, so a pipe made with 0600 reads 10600. The link
    // part is empty for anything but a link.
    return QStringLiteral("mode %1 device %2 link %3")
        .arg(entry.st_mode, 0, 8)
        .arg(entry.st_rdev)
        .arg(QFile::symLinkTarget(path));
}
