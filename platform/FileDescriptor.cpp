#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

FileDescriptor openRegularFile(const char* path) {
    FileDescriptor fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return fd;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileDescriptor();
    // Reads from a regular file never wait anyway; clear the flag so callers see plain reads.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}
