#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <QList>

#include <functional>
#include <utility>

class QIODevice;

namespace velmo::AtomicFile {

// Writes `data` whole: a temporary file in the same folder, flushed to disk,
// then renamed over `path`. A crash at any moment leaves either the old or the
// new file, never a mix. Creates the parent folder when missing.
Result<void> write(const QString &path, const QByteArray &data);

// Like write(), for content produced in pieces: `produce` writes into the
// temporary file and returns false to abandon the write (the old file stays).
Result<void> writeWith(const QString &path, const std::function<bool(QIODevice &file)> &produce);

// Writes many files, each whole, for the price of one sync: every file to a
// temporary file beside it, then one flush of the file systems they lie on,
// then the renames in the given order. A failure before the renames leaves
// every destination as it was; a failed rename stops there (the files before
// it are replaced, the others not).
Result<void> writeAll(const QList<std::pair<QString, QByteArray>> &files);

// Makes `to` a byte-for-byte copy of `from`, replaced in one step. Where the
// file system allows it this is a hard link: files written here are always
// replaced whole, never changed in place, so the link keeps today's bytes.
Result<void> copy(const QString &from, const QString &to);

// Removes what saves into `folder` that were killed or crashed left there
// (each save removes those of its own file).
void removeLeftovers(const QString &folder);

// Reads a whole file; an error names the file when it is missing or unreadable.
Result<QByteArray> read(const QString &path);

// Renames an unreadable file aside as "NAME.damaged-<UTC time>.EXT" so a later
// write cannot overwrite it. Returns the new path.
Result<QString> moveAside(const QString &path);

// Writes `data` (the bytes of a damaged `path`) atomically under the same
// "NAME.damaged-<UTC time>.EXT" name, leaving `path` itself in place, so the
// file can then be replaced without ever being missing. Returns the new path.
Result<QString> copyAside(const QString &path, const QByteArray &data);

} // namespace velmo::AtomicFile
