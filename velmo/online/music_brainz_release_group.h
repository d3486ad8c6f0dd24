#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmo {

struct MBArtistCredit {
    QString name; // "name"
};

// One release group of a MusicBrainz search reply.
struct MBReleaseGroup {
    QString id; // "id"
    QString title; // "title"
    std::optional<QList<MBArtistCredit>> artistCredit; // "artist-credit"
    std::optional<QString> firstReleaseDate; // "first-release-date": a year, year-month or full date
};

// The release groups of a search reply ("release-groups"), decoded
// strictly: a missing required key or a value of the wrong type anywhere
// fails the whole reply. Unknown keys are ignored; null reads as absent for
// an optional key.
std::optional<QList<MBReleaseGroup>> decodeReleaseGroupSearch(const QByteArray &body);

} // namespace velmo
