#include "platform/ReplaceableFile.h"

#include <QFile>

#include <sys/stat.h>
#include <cerrno>

bool IsReplaceableFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0)
        return errno == ENOENT;
    if (S_ISREG(entry.st_mode))
        return true;
    if (!S_ISLNK(entry.st_mode))
        return false;
    // stat() follows every link to the end: a link whose end is missing fails here, and
    // writing "through" it would create a file wherever it points.
    struct stat target {};
    return ::stat(name.constData(), &target) == 0 && S_ISREG(target.st_mode);
}
