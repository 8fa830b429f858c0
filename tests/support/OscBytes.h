/*
 * Assembles binary packets from small parts: the number functions give big-endian bytes, string
 * pads text, message joins address, type tags and arguments, and bundle wraps finished elements.
 * Types are not compared with arguments, so a caller can pass a mismatch on purpose.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <cstring>

// OSC packets written byte by byte, so that a case can break them in exactly one place.
namespace OscBytes {

// The terminating zero goes in before the padding, so "abc" takes 4 bytes and "abcd" takes 8.
inline QByteArray string(const QByteArray& text) {
    QByteArray bytes = text;
    bytes.append('\0');
    while (bytes.size() % 4)
        bytes.append('\0');
    return bytes;
}

inline QByteArray int32(std::int32_t value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray int64(std::int64_t value) {
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray float64(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    QByteArray bytes(8, '\0');
    qToBigEndian(bits, bytes.data());
    return bytes;
}

// The bit pattern is copied, not converted: 1.0f becomes 3F 80 00 00.
inline QByteArray float32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    QByteArray bytes(4, '\0');
    qToBigEndian(bits, bytes.data());
    return bytes;
}

inline QByteArray message(const QByteArray& address, const QByteArray& types = ",",
                          const QByteArray& arguments = {}) {
    return string(address) + string(types) + arguments;
}

inline QByteArray intMessage(const QByteArray& address, std::int32_t value) {
    return message(address, ",i", int32(value));
}

inline QByteArray floatMessage(const QByteArray& address, float value) {
    return message(address, ",f", float32(value));
}

inline QByteArray stringMessage(const QByteArray& address, const QByteArray& value) {
    return message(address, ",s", string(value));
}

// Each element is preceded by its size, so a 12-byte element adds 16 bytes. An empty list gives a
// 16-byte bundle.
inline QByteArray bundle(std::uint64_t timeTag, const QList<QByteArray>& elements) {
    QByteArray bytes = string("#bundle");
    QByteArray tag(8, '\0');
    qToBigEndian(timeTag, tag.data());
    bytes += tag;
    for (const QByteArray& element : elements)
        bytes += int32(static_cast<std::int32_t>(element.size())) + element;
    return bytes;
}

// The time tag of a moment given in milliseconds since 1970.
inline std::uint64_t timeTag(std::int64_t unixMs) {
    // Whole seconds fill the upper 32 bits and the fraction the lower 32: 1500 ms gives 2208988801
    // seconds and a fraction of 0x80000000, one half. Expects a moment from 1970 on.
    const std::uint64_t seconds = static_cast<std::uint64_t>(unixMs / 1000) + 2208988800u;
    const std::uint64_t fraction = (static_cast<std::uint64_t>(unixMs % 1000) << 32) / 1000;
    return seconds << 32 | fraction;
}

}  // namespace OscBytes
