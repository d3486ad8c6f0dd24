#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace velmo {

// One video result of a search results page.
struct ArtistVideoCandidate {
    QString videoID; // exactly 11 characters
    QString title; // entities decoded, trimmed
    QString byline; // the channel name, entities decoded, trimmed; may be empty
    QList<QUrl> thumbnailURLs; // largest first

    friend bool operator==(const ArtistVideoCandidate &, const ArtistVideoCandidate &) = default;
};

} // namespace velmo
