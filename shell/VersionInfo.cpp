#include "shell/VersionInfo.h"

#include <QCoreApplication>
#include <cstring>
#include <vector>

#include "platform/VersionRecord.h"

namespace {

const QString notFound = QStringLiteral("NOT FOUND!");

bool VersionInfoPending = true;
QString ProductVersion = notFound;
QString LegalCopyright = notFound;
QString Comments;
QString FileVersion = notFound;
QString ProgramPathOverride;

// Code page 1252 as the record's table "040904E4" names it: Latin-1 but for 0x80 to 0x9F,
// where it has the euro sign, curly quotes, dashes and the trade mark sign. The five bytes it
// leaves undefined stay the control characters of the same number.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const char* text, std::size_t length) {
    QString decoded(qsizetype(length), Qt::Uninitialized);
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        decoded[qsizetype(i)] =
            QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte));
    }
    return decoded;
}

void queryInto(const void* block, const char* name, QString& cached) {
    const char* value = nullptr;
    std::uint32_t length = 0;
    if (!VerQueryValue(block, QStringLiteral("\\StringFileInfo\\040904E4\\") + QLatin1String(name),
                       &value, &length))
        return;
    // A value is text only when its zero lies inside it; anything else would be read past.
    const void* zero = std::memchr(value, 0, length);
    if (zero != nullptr)
        cached = fromWindows1252(value, std::size_t(static_cast<const char*>(zero) - value));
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
    ProductVersion = notFound;
    LegalCopyright = notFound;
    Comments.clear();
    FileVersion = notFound;
    ProgramPathOverride = path;
}
