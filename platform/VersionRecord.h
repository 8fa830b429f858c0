#pragma once

#include <QString>
#include <cstdint>

// The program's version record, read back from the program file the way the system's version
// library reads one. The record lies in the ELF section below as a tree of nodes, each:
//   uint16 wLength (the node with its children), uint16 wValueLength (bytes), uint16 wType
//   (1 text, 0 binary), the key as zero-terminated ASCII text, padding to 4 bytes, the value,
//   padding to 4 bytes, then the children, each starting on a 4-byte boundary.
// The root is "VS_VERSION_INFO" with the fixed numeric part as its value; below it
// "StringFileInfo" holds string tables such as "040904E4", and "VarFileInfo" holds "Translation".
// All numbers are little endian.
inline constexpr char kVersionSectionName[] = ".kelvor_version";
inline constexpr std::uint16_t kVersionTextType = 1;
inline constexpr std::uint16_t kVersionBinaryType = 0;
inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;

// Size in bytes of the file's version record; 0 when the file has no valid record or cannot be
// read. The file is treated as untrusted. handle, when given, is set to 0.
std::uint32_t GetFileVersionInfoSize(const QString& fileName, std::uint32_t* handle);

// Copies the record into block, which must hold at least the size GetFileVersionInfoSize gave.
bool GetFileVersionInfo(const QString& fileName, std::uint32_t handle, std::uint32_t len,
                        void* block);

// Finds a value in a block filled by GetFileVersionInfo: "\" for the fixed part,
// "\StringFileInfo\040904E4\ProductVersion" for a text, "\VarFileInfo\Translation". buffer
// points at the value inside the block and len is its length in bytes. The value is what the
// file holds: a reader that wants text must find its terminating zero within len.
bool VerQueryValue(const void* block, const QString& subBlock, const char** buffer,
                   std::uint32_t* len);
