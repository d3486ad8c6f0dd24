#pragma once

#include <QString>

// Keys made from names and free text: identity keys of tracks, cache file
// names, and the artist-name tests of the artist notes lookups.
namespace velmo {

// Whether a scalar is a letter, a mark or a digit (general categories L, M
// and N).
bool isAlphanumeric(char32_t scalar);

// The letters, marks and digits of `text` (general categories L, M and N),
// scalar by scalar in their order; case and accents are kept as they are.
QString alphanumericsOnly(const QString &text);

// A short file name that stays the same from launch to launch: a 64-bit
// FNV-1a style hash of the UTF-8 bytes, with its own start value, in base 36.
QString stableFileKey(const QString &text);

// Whether an artist name is worth looking up online: not blank, and not a
// placeholder such as "Unknown Artist" or "Various Artists".
bool canLookUpArtist(const QString &artist);

// The form in which an asked-for artist name and a name returned by an online
// source are compared: accents removed in the current locale, lower-cased,
// letters, marks and digits only.
QString comparableArtistName(const QString &name);

} // namespace velmo
