// Feeds arbitrary bytes, as an icon or cursor file, to the icon decoder and the hot-spot
// reading of its directory.

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QPoint>
#include <cstdint>

#include "platform/Resources.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Image plugins are found through the application object.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QPoint hotSpot(-1, -1);
    const QImage image = Resources::DecodeIcon(file, &hotSpot);
    if (image.isNull())
        return 0;
    // An icon entry is at most 256 x 256 pixels; a decoded picture larger than that would have
    // taken its size from a damaged header.
    if (image.width() > 256 || image.height() > 256 || hotSpot.x() < 0 || hotSpot.y() < 0)
        __builtin_trap();
    return 0;
}
