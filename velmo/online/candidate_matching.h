#pragma once

#include "velmo/online/artwork_candidate.h"

#include <QString>
#include <QStringList>

#include <optional>

// Whether a catalogue's cover is the album asked for, and how candidates
// rank: pure functions over the title keys, safe on any thread. The two
// orders are comes-before relations for std::stable_sort only.
namespace velmo::ArtworkService {

// Whether the text names a different release: a live, derivative or
// sequence word, or a number that is no year.
bool hasDistinctMarker(const QString &text);
// The match keys under which the title may appear (without "The", without
// a subtitle, without the artist's name …).
QStringList titleVariants(const QString &title, const std::optional<QString> &artist);
bool titlesMatch(const QString &candidateTitle, const QString &albumTitle, const std::optional<QString> &artist);
// The match key of the title without trailing live or performance brackets.
QString liveBaseKey(const QString &title);
// The titles differ only in performance qualifiers, and both or neither are live.
bool looseLiveMatch(const QString &candidateTitle, const QString &albumTitle);
bool artistsMatch(const QString &candidateArtist, const QString &wantedArtist);
bool isVariousArtistsCredit(const QString &candidateArtist);

// The ranking of the album-and-artist search.
int albumSearchScore(const ArtworkCandidate &candidate, const QString &albumTitle, const QString &artist);
// How closely the words beyond the common base title agree.
int titleQualifierScore(const QString &candidateTitle, const QString &albumTitle);
// |candidate − wanted|, 10000 for a candidate without a year.
int yearDistance(std::optional<int> candidateYear, int wantedYear);
bool yearProximityOrder(const ArtworkCandidate &a, const ArtworkCandidate &b, std::optional<int> wantedYear);
bool qualifierThenYearOrder(
    const ArtworkCandidate &a, const ArtworkCandidate &b, const QString &albumTitle, std::optional<int> wantedYear);

} // namespace velmo::ArtworkService
