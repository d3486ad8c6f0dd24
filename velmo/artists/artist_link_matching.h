#pragma once

#include "velmo/artists/apple_music_artist_request.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo::ArtistLinkMatching {

// A catalogue artist as the choice sees it.
struct Candidate {
    QString id;
    QString name;
    // Tied to the request's album or song.
    bool matchesContext = false;

    friend bool operator==(const Candidate &, const Candidate &) = default;
};

// The normalised names that name no real artist.
const QStringList &placeholderNames();

// Case and accents folded, white-space runs as one space; punctuation and
// articles stay.
QString normalizedName(const QString &name);
bool isPlaceholderName(const QString &name);
// The one candidate named as the request's artist, preferring the only one
// tied to its album or song; none when the name leaves a doubt.
std::optional<QString> bestArtistID(const AppleMusicArtistRequest &request, const QList<Candidate> &candidates);

} // namespace velmo::ArtistLinkMatching
