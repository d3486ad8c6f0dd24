#pragma once

#include <QByteArray>

#include <optional>

namespace velmo {

// The whole file when it is a regular file of at most `maxBytes`. Opened
// without blocking and judged by what was opened, so a pipe or device named
// like a file is never waited on or read, and a huge file is refused before a
// byte is read. A file that changed size while read is refused too. Blocking:
// call it off the main thread.
std::optional<QByteArray> readRegularFile(const QByteArray &encodedPath, qint64 maxBytes, bool followLinks = true);

} // namespace velmo
