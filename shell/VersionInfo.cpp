#include "shell/VersionInfo.h"

#include <QCoreApplication>
#include <vector>

#include "platform/VersionRecord.h"

namespace {

const QString kNotFound = QStringLiteral("NOT FOUND!");

bool VersionInfoPending = true;
QString ProductVersion = kNotFound;
QString LegalCopyright = kNotFound;
QString Comments;
QString FileVersion = kNotFound;
QString ProgramPathOverride;

void queryInto(const void* block, const char* name, QString& cached) {
    const char* text = nullptr;
    std::uint32_t length = 0;
    if (VerQueryValue(block, QStringLiteral("\\StringFileInfo\\040904E4\\") + QLatin1String(name),
                      &text, &length))
        cached = QString::fromLatin1(text);
}

}  // namespace

void ReadVersionInfo() {
    if (!VersionInfoPending)
        return;
    // The whole path is used, however long.
    const QString path = ProgramPathOverride.isEmpty() ? QCoreApplication::applicationFilePath()
                                                       : ProgramPathOverride;
    std::uint32_t handle = 0;
    const std::uint32_t size = GetFileVersionInfoSize(path, &handle);
    if (size != 0) {
        std::vector<unsigned char> block(size);
        if (GetFileVersionInfo(path, 0, size, block.data())) {
            queryInto(block.data(), "ProductVersion", ProductVersion);
            queryInto(block.data(), "LegalCopyright", LegalCopyright);
            queryInto(block.data(), "Comments", Comments);
            queryInto(block.data(), "FileVersion", FileVersion);
        }
    }
    VersionInfoPending = false;
}

QString GetProductVersion() {
    ReadVersionInfo();
    return ProductVersion;
}

QString GetFileVersion() {
    ReadVersionInfo();
    return FileVersion;
}

QString GetLegalCopyright() {
    ReadVersionInfo();
    return LegalCopyright;
}

void VersionInfoTesting::reset(const QString& path) {
    VersionInfoPending = true;
    ProductVersion = kNotFound;
    LegalCopyright = kNotFound;
    Comments.clear();
    FileVersion = kNotFound;
    ProgramPathOverride = path;
}
