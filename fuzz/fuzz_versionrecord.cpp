// Feeds arbitrary bytes, as a file, to the version-record reader.

#include <unistd.h>

#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/VersionRecord.h"

namespace {

const QString& inputPath() {
    static const QString path = [] {
        char name[] = "/tmp/fuzz-versionrecord-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        std::atexit([] { QFile::remove(inputPath()); });
        return QString::fromLocal8Bit(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        QFile file(inputPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    std::uint32_t handle = 1;
    const std::uint32_t recordSize = GetFileVersionInfoSize(inputPath(), &handle);
    if (recordSize == 0)
        return 0;
    // Exactly the size asked for, so any read past the record trips the address sanitizer.
    std::vector<unsigned char> block(recordSize);
    if (!GetFileVersionInfo(inputPath(), handle, recordSize, block.data()))
        return 0;
    static const char* const subBlocks[] = {
        "\\",
        "\\StringFileInfo\\040904E4\\ProductVersion",
        "\\StringFileInfo\\040904E4\\LegalCopyright",
        "\\StringFileInfo\\040904E4\\Comments",
        "\\StringFileInfo\\040904E4\\FileVersion",
        "\\VarFileInfo\\Translation",
        "\\StringFileInfo",
    };
    volatile unsigned sum = 0;
    for (const char* subBlock : subBlocks) {
        const char* value = nullptr;
        std::uint32_t length = 0;
        if (!VerQueryValue(block.data(), QString::fromLatin1(subBlock), &value, &length))
            continue;
        for (std::uint32_t i = 0; i < length; ++i)
            sum = sum + static_cast<unsigned char>(value[i]);
        if (std::strchr(subBlock + 1, '\\') != nullptr && subBlock[1] == 'S')
            sum = sum + static_cast<unsigned>(std::strlen(value));
    }
    return 0;
}
