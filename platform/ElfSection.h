#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The bytes of the section named `name` in a little-endian ELF file of either class, or nothing
// when the file is no such file, has no such section, or the section is empty in the file or
// larger than maxSize. The file is treated as untrusted: every offset and size is checked
// against the file before it is used, and only a regular file is opened.
std::optional<QByteArray> ReadElfSection(const QString& fileName, const char* name,
                                         std::uint64_t maxSize);
