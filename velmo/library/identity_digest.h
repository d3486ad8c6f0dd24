#pragma once

#include <QString>
#include <QUuid>

namespace velmo {

// The 16-byte identity digest of a text, taken over its UTF-8 bytes exactly
// as stored (no normalisation, folding or trimming): FNV-1a 64 of the bytes,
// then that word once mixed, each word least significant byte first. As
// lowercase text it is a track descriptor's id; as a UUID it is the shared
// model's stable track and album identity.
QUuid identityDigest(const QString &text);

} // namespace velmo
