#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace velmo {

// A related artist as the related-artists service spelled it, with its
// score: 1.0 for the first, 0.07 less per place, never below 0.2.
struct SimilarArtist {
    QString name;
    float score = 0;
    friend bool operator==(const SimilarArtist &, const SimilarArtist &) = default;
};

// What the graph knows of one artist; never empty (tags or similar).
struct ArtistGraphNode {
    std::optional<QString> mbid;
    // Lower-case genre and tag names, weights 0.3 … 1.0, at most 8.
    QHash<QString, float> tags;
    QList<SimilarArtist> similar;
    friend bool operator==(const ArtistGraphNode &, const ArtistGraphNode &) = default;
};

// The graph: one node per artist key.
using ArtistGraph = QHash<QString, ArtistGraphNode>;

} // namespace velmo
