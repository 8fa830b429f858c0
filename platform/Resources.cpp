#include "platform/Resources.h"

#include "platform/Exception.h"

#include <QFile>
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <QtEndian>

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

bool bitAt(const uchar* row, int x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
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
    // ICONDIR, then the first ICONDIRENTRY.
    if (data.size() < 6 + 16 || le16(data, 0) != 0)
        return {};
    const quint16 type = le16(data, 2);
    if ((type != 1 && type != 2) || le16(data, 4) == 0)
        return {};
    const quint32 size = le32(data, 6 + 8);
    const quint32 offset = le32(data, 6 + 12);
    if (offset > quint32(data.size()) || size > quint32(data.size()) - offset || size < 40)
        return {};
    if (hotSpot)
        *hotSpot = type == 2 ? QPoint(le16(data, 6 + 4), le16(data, 6 + 6)) : QPoint();
    const QByteArray entry = data.mid(offset, size);
    if (entry.startsWith("\x89PNG"))
        return QImage::fromData(entry, "PNG").convertToFormat(QImage::Format_ARGB32);

    const quint32 headerSize = le32(entry, 0);
    const qint32 width = static_cast<qint32>(le32(entry, 4));
    const qint32 height = static_cast<qint32>(le32(entry, 8)) / 2;
    const quint16 bits = le16(entry, 14);
    if (headerSize < 40 || width <= 0 || width > 256 || height <= 0 || height > 256 ||
        (bits != 1 && bits != 4 && bits != 8))
        return {};
    const qsizetype colours = qsizetype(1) << bits;
    const qsizetype paletteAt = headerSize;
    const qsizetype xorStride = ((width * bits + 31) / 32) * 4;
    const qsizetype andStride = ((width + 31) / 32) * 4;
    const qsizetype xorAt = paletteAt + colours * 4;
    const qsizetype andAt = xorAt + xorStride * height;
    if (andAt + andStride * height > entry.size())
        return {};

    QImage image(width, height, QImage::Format_ARGB32);
    const auto* bytes = reinterpret_cast<const uchar*>(entry.constData());
    for (int y = 0; y < height; ++y) {
        const uchar* xorRow = bytes + xorAt + (height - 1 - y) * xorStride;
        const uchar* andRow = bytes + andAt + (height - 1 - y) * andStride;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int index = 0;
            if (bits == 1)
                index = bitAt(xorRow, x);
            else if (bits == 4)
                index = (xorRow[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
            else
                index = xorRow[x];
            const uchar* rgbQuad = bytes + paletteAt + index * 4;
            const bool transparent = bitAt(andRow, x);
            line[x] = transparent ? qRgba(0, 0, 0, 0) : qRgb(rgbQuad[2], rgbQuad[1], rgbQuad[0]);
        }
    }
    return image;
}

std::optional<QCursor> LoadCursor(HINSTANCE, const QString& name) {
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
    const auto cacheKey = qMakePair(src.cacheKey(), key);
    auto it = cache.constFind(cacheKey);
    if (it != cache.constEnd())
        return *it;
    QImage out = src.convertToFormat(QImage::Format_ARGB32);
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
