#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace velmo {

// One cover found by a search, as a catalogue lists it.
struct ArtworkCandidate {
    // iTunes: the text of the full-size image address; MusicBrainz: the
    // release-group identifier.
    QString id;
    // The small image for lists and the one downloaded when chosen.
    QUrl thumbURL;
    QUrl fullURL;
    QString title;
    QString artist; // may be empty
    std::optional<int> year;

    friend bool operator==(const ArtworkCandidate &, const ArtworkCandidate &) = default;
};

// The six fields in order; the year as a presence marker and its value.
size_t qHash(const ArtworkCandidate &candidate, size_t seed = 0);

namespace ArtworkService {

// Artist, title and year, lower-cased: candidates with the same key are the
// same cover, whichever source listed them.
QString candidateMergeKey(const ArtworkCandidate &candidate);

} // namespace ArtworkService

} // namespace velmo
