// Feeds arbitrary bytes, as a program file, to the ELF section reader and the version library.

#include <QByteArray>
#include <cstdint>

#include "fuzz/ElfImage.h"
#include "platform/ElfSection.h"
#include "platform/VersionRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    file.write(reinterpret_cast<const char*>(data), size);
    const auto section = ReadElfSection(file.path(), kVersionSectionName, 0xffff);
    if (section && section->size() > 0xffff)
        __builtin_trap();  // larger than the reader was allowed to return
    std::uint32_t handle = 1;
    volatile std::uint32_t recordSize = GetFileVersionInfoSize(file.path(), &handle);
    (void)recordSize;
    return 0;
}
