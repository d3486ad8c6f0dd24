#pragma once

#include "velmo/artists/artist_video_candidate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reads the video results out of a search results page and picks the one most
// likely to be an artist's own music video. Pure functions: no state, no
// network, safe on any thread.
namespace velmo::ArtistVideoDiscovery {

// The video objects of a page, in page order, at most `limit`, no two with
// the same id. The page is scanned as bytes for "videoRenderer": followed by
// an object; each object is cut out by brace matching and decoded alone, so
// one malformed object costs only itself.
QList<ArtistVideoCandidate> candidates(const QByteArray &page, int limit);

// The best-scoring candidate for the artist (an equal score keeps the
// earlier one); none when the artist is never looked up or every candidate
// is skipped.
std::optional<ArtistVideoCandidate> bestCandidate(const QList<ArtistVideoCandidate> &candidates, const QString &artist);
// A candidate's score for the artist, 100 to 285; none when it is skipped
// (a bad id, the artist not named, a reaction, karaoke, tutorial, tribute or
// cover).
std::optional<int> score(const ArtistVideoCandidate &candidate, const QString &artist);

// The artist's key: trimmed, folded for case and accents in the current
// locale, lower-cased; none for a blank name and for "various artists",
// "various", "unknown artist" and "unknown".
std::optional<QString> normalizedArtist(const QString &artist);
// The comparison words of a text: folded, lower-cased, split at everything
// that is not a letter, mark or digit.
QStringList tokens(const QString &text);
// Every word of the artist is in the text, and the text's words run together
// contain the artist's words run together.
bool matchesArtist(const QString &artist, const QString &text);
// The text's first words are the artist's words, in order.
bool startsWithArtist(const QString &artist, const QString &text);
// "&amp;", then "&#39;", then "&quot;"; no other entity.
QString decodeEntities(const QString &text);

} // namespace velmo::ArtistVideoDiscovery
