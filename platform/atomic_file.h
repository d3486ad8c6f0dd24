#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

namespace velmo::AtomicFile {

// Writes `data` whole: a temporary file in the same folder, flushed to disk,
// then renamed over `path`. A crash at any moment leaves either the old or the
// new file, never a mix. Creates the parent folder when missing.
Result<void> write(const QString &path, const QByteArray &data);

// Reads a whole file; an error names the file when it is missing or unreadable.
Result<QByteArray> read(const QString &path);

// Renames an unreadable file aside as "NAME.damaged-<UTC time>.EXT" so a later
// write cannot overwrite it. Returns the new path.
Result<QString> moveAside(const QString &path);

} // namespace velmo::AtomicFile
