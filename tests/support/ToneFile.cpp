/*
 * Writes a 44-byte WAV header and then a sine wave computed sample by sample, through a
 * little-endian QDataStream.
 */
#include "tests/support/ToneFile.h"

#include <QDataStream>
#include <QFile>

#include <cmath>

bool WriteToneFile(const QString& path, int peak) {
    constexpr int rate = 48000;
    constexpr int frames = rate * 4 / 10;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // Counts what follows this field: 36 header bytes and 19200 frames of 2 bytes, 38436 in total.
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    for (int i = 0; i < frames; ++i)
        out << qint16(std::lround(peak * std::sin(2 * M_PI * 440 * i / rate)));
    return out.status() == QDataStream::Ok;
}
