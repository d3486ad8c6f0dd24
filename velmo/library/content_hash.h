#pragma once

#include "platform/cancellation.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Content hashes name audio files and covers by their bytes alone: SHA-256 as
// 64 lowercase hexadecimal digits. Only a text of exactly that form is ever
// used as a content identity; anything else (capital digits too) is ignored
// or refused by whoever receives it.
namespace velmo {

inline constexpr qsizetype kContentHashLength = 64;

// True when the text is non-empty and holds anything but "0123456789abcdef".
bool containsNonLowercaseHexDigit(QStringView text);

// Exactly 64 characters, each one of "0123456789abcdef".
bool isValidContentHash(QStringView text);

// The content hash of bytes in memory; a view hashes the bytes where they lie.
QString sha256HexOfData(QByteArrayView bytes);

// The content hash of a file, streamed in 1 MiB chunks; nothing when the file
// cannot be opened or read, or the work is cancelled.
std::optional<QString> sha256HexOfFile(const QString &path, const CancellationToken &cancel = {});
// The same for a file already open.
std::optional<QString> sha256HexOfOpenFile(int fd, const CancellationToken &cancel = {});

} // namespace velmo
