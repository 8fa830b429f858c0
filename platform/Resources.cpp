/*
 * Serves files compiled in under ":/res/" as bytes, pictures and cursors. Exists, Data and Image
 * consult one shared list of names made to look missing, and LoadCursor honours it by going
 * through Exists and Data. DecodeIcon checks the icon directory itself before Qt decodes the same
 * bytes. Image and WithTransparentColor keep each result in an unlocked static cache that is never
 * emptied, so calls must not overlap between threads.
 */
#include "platform/Resources.h"

#include "platform/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPixmap>
#include <QStringList>
#include <QtEndian>

// Its own address serves as a unique value that is not null; LoadCursor ignores it.
const HINSTANCE HInstance = &HInstance;

namespace Resources {
namespace {

QStringList& missingNames() {
    static QStringList names;
    return names;
}

QString pathOf(const QString& name) {
    return QStringLiteral(":/res/") + name;
}

quint16 le16(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 le32(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}

constexpr qsizetype kDirectorySize = 6;
constexpr qsizetype kEntrySize = 16;
constexpr quint16 kIconType = 1;
constexpr quint16 kCursorType = 2;

// Checks the directory and its first entry, which must lie inside data, and gives the type.
// The picture decoder does not tell a cursor's hot spot, which that entry holds.
std::optional<quint16> readDirectory(const QByteArray& data, QPoint* hotSpot) {
    // At least 22 bytes are needed, so the fixed-position reads below stay inside data.
    if (data.size() < kDirectorySize + kEntrySize || le16(data, 0) != 0)
        return std::nullopt;
    const quint16 type = le16(data, 2);
    if ((type != kIconType && type != kCursorType) || le16(data, 4) == 0)
        return std::nullopt;
    const quint32 size = le32(data, kDirectorySize + 8);
    const quint32 offset = le32(data, kDirectorySize + 12);
    // The offset is compared first so that the unsigned subtraction cannot wrap: with 100 bytes
    // and offset 90, a size of 20 exceeds the remaining 10 and is refused.
    if (offset > quint32(data.size()) || size > quint32(data.size()) - offset)
        return std::nullopt;
    // An icon keeps other values in these two fields, so it reports (0, 0).
    if (hotSpot) {
        *hotSpot = type == kCursorType
                       ? QPoint(le16(data, kDirectorySize + 4), le16(data, kDirectorySize + 6))
                       : QPoint();
    }
    return type;
}

}  // namespace

bool Exists(const QString& name) {
    return !missingNames().contains(name) && QFile::exists(pathOf(name));
}

QByteArray Data(const QString& name) {
    QFile file(pathOf(name));
    if (missingNames().contains(name) || !file.open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(name));
    return file.readAll();
}

QImage Image(const QString& name) {
    static QHash<QString, QImage> cache;
    // Checked before the cache, so a name already decoded can still be made to look missing.
    if (missingNames().contains(name))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(name));
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QImage image(pathOf(name));
    if (image.isNull())
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(name));
    cache.insert(name, image);
    return image;
}

QImage DecodeIcon(const QByteArray& data, QPoint* hotSpot) {
    // Held locally so that the caller's hotSpot stays untouched unless decoding succeeds.
    QPoint found;
    if (!readDirectory(data, &found))
        return {};
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    // Qt's icon reader reads cursor files too; its first image is the directory's first entry.
    QImageReader reader(&buffer, "ico");
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    if (hotSpot)
        *hotSpot = found;
    return image.convertToFormat(QImage::Format_ARGB32);
}

std::optional<QCursor> LoadCursor(HINSTANCE, const QString& name) {
    // Data raises for a missing name, where this function returns nothing.
    if (!Exists(name))
        return std::nullopt;
    QPoint hotSpot;
    const QImage image = DecodeIcon(Data(name), &hotSpot);
    if (image.isNull())
        return std::nullopt;
    return QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
}

QImage WithTransparentColor(const QImage& src, QRgb key) {
    static QHash<QPair<qint64, QRgb>, QImage> cache;
    // Built from key as passed in, before its alpha is forced below. An edited image gets a new
    // cacheKey, so it never meets an old result.
    const auto cacheKey = qMakePair(src.cacheKey(), key);
    auto it = cache.constFind(cacheKey);
    if (it != cache.constEnd())
        return *it;
    QImage out = src.convertToFormat(QImage::Format_ARGB32);
    // Alpha is ignored on both sides: key 0x00FF00FF becomes 0xFFFF00FF and also matches a pixel
    // 0x80FF00FF.
    key |= 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
        }
    }
    out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cache.insert(cacheKey, out);
    return out;
}

void SetMissingForTesting(const QStringList& names) {
    missingNames() = names;
}

}  // namespace Resources
