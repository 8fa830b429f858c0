// Feeds arbitrary bytes as the version record of a program file: every input is wrapped in a
// well-formed ELF file, so the fuzzer spends its time on the record's own structure. Reads it
// the way the About box does, and also as the version library's callers may.

#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/ElfImage.h"
#include "platform/VersionRecord.h"
#include "shell/VersionInfo.h"

namespace {

// Touches every byte of a value, so a value that ran past the block trips the address
// sanitizer.
unsigned touch(const char* value, std::uint32_t length) {
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < length; ++i)
        sum += static_cast<unsigned char>(value[i]);
    return sum;
}

void queryAll(const std::vector<unsigned char>& block) {
    static const char* const subBlocks[] = {
        "\\",
        "\\StringFileInfo\\040904E4\\ProductVersion",
        "\\StringFileInfo\\040904E4\\LegalCopyright",
        "\\StringFileInfo\\040904E4\\Comments",
        "\\StringFileInfo\\040904E4\\FileVersion",
        "\\VarFileInfo\\Translation",
        "\\StringFileInfo",
        "\\StringFileInfo\\040904E4\\ProductVersion\\Deeper",
    };
    volatile unsigned sum = 0;
    for (const char* subBlock : subBlocks) {
        const char* value = nullptr;
        std::uint32_t length = 0;
        if (VerQueryValue(block.data(), QString::fromLatin1(subBlock), &value, &length))
            sum = sum + touch(value, length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    const QByteArray record(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray elf = fuzz::elfWithSection(kVersionSectionName, record);
    file.write(elf.constData(), static_cast<std::size_t>(elf.size()));

    std::uint32_t handle = 1;
    const std::uint32_t recordSize = GetFileVersionInfoSize(file.path(), &handle);
    if (recordSize != 0) {
        // Exactly the size asked for, so any read past the record trips the address sanitizer.
        std::vector<unsigned char> block(recordSize);
        if (GetFileVersionInfo(file.path(), handle, recordSize, block.data()))
            queryAll(block);
    }
    // The About box's own reading, text decoding included.
    VersionInfoTesting::reset(file.path());
    volatile qsizetype shown =
        GetProductVersion().size() + GetFileVersion().size() + GetLegalCopyright().size();
    (void)shown;
    return 0;
}
