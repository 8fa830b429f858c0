#pragma once

#include <QString>

// Whether a file that is about to be written may be replaced at this path: nothing is there
// yet, or the path names a regular file, directly or through symbolic links (settings kept in a
// repository and linked into place are written through the link). A dangling link, a device, a
// named pipe, a socket or a folder may not be: replacing one would put a text file where the
// system or the user keeps something else.
bool IsReplaceableFile(const QString& path);
