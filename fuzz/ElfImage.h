#pragma once

// Helpers the fuzz targets share: a minimal ELF file around a section's bytes, and a file in
// memory that the readers can open by path.

#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdlib>

namespace fuzz {

// A little-endian 64-bit ELF file whose one section, `name`, holds `contents`: the header, the
// contents, the section names, then three section headers (none, the names, the section).
inline QByteArray elfWithSection(const char* name, const QByteArray& contents) {
    constexpr qsizetype kHeader = 64;
    constexpr qsizetype kSectionHeader = 64;
    const QByteArray names = QByteArray(1, '\0') + ".shstrtab" + '\0' + name + '\0';
    const qsizetype namesAt = kHeader + contents.size();
    const qsizetype tableAt = (namesAt + names.size() + 7) & ~qsizetype(7);
    QByteArray file(tableAt + 3 * kSectionHeader, '\0');
    auto put = [&file](qsizetype at, quint64 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + i] = char((value >> (8 * i)) & 0xff);
    };
    file.replace(0, 7,
                 QByteArray("\x7f"
                            "ELF\x02\x01\x01",
                            7));
    put(16, 1, 2);   // relocatable
    put(18, 62, 2);  // x86-64
    put(20, 1, 4);   // version
    put(40, quint64(tableAt), 8);
    put(52, kHeader, 2);
    put(58, kSectionHeader, 2);
    put(60, 3, 2);  // sections
    put(62, 1, 2);  // the names are section 1
    file.replace(kHeader, contents.size(), contents);
    file.replace(namesAt, names.size(), names);
    auto section = [&](int index, quint32 nameAt, qsizetype offset, qsizetype size, int type) {
        const qsizetype at = tableAt + index * kSectionHeader;
        put(at, nameAt, 4);
        put(at + 4, quint64(type), 4);
        put(at + 24, quint64(offset), 8);
        put(at + 32, quint64(size), 8);
        put(at + 48, 1, 8);  // alignment
    };
    section(1, 1, namesAt, names.size(), 3);      // string table
    section(2, 11, kHeader, contents.size(), 1);  // program bits
    return file;
}

// A file that lives in memory and is reached by path, rewritten for every input.
class MemoryFile {
public:
    MemoryFile() : m_fd(memfd_create("fuzz-input", 0)) {
        if (m_fd < 0)
            std::abort();
        m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const QString& path() const { return m_path; }
    void write(const char* data, std::size_t size) {
        if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, data, size, 0) != ssize_t(size))
            std::abort();
    }

private:
    int m_fd;
    QString m_path;
};

}  // namespace fuzz
