#pragma once

#include <QString>

// The program's version record, read from the program file at most once per run.
void ReadVersionInfo();
QString GetProductVersion();
QString GetFileVersion();
QString GetLegalCopyright();

namespace VersionInfoTesting {
// Forgets what was read and makes the next read use the file at path (the program file when
// empty).
void reset(const QString& path = {});
}  // namespace VersionInfoTesting
