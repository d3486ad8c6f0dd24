/*
 * Presents artist matches to a Qt view as a flat list, one row per match. setMatches() replaces
 * the whole list, data() answers from it by role, and secondLine() works out the text that tells
 * similar artists apart.
 */
#include "velmo/artists/apple_music_artist_choices.h"

namespace velmo {

QString AppleMusicArtistChoices::secondLine(const AppleMusicArtistLookup::Match &match)
{
    if (match.evidence)
        return QStringLiteral("Includes ") + *match.evidence;
    // The record does not tell a missing genre list from an empty one.
    if (!match.artist.genreNames.isEmpty())
        return match.artist.genreNames.join(QStringLiteral(", "));
    return QStringLiteral("Apple Music artist");
}

void AppleMusicArtistChoices::setMatches(QList<AppleMusicArtistLookup::Match> matches)
{
    // A full reset, so views drop their indexes and read every row again; the list may only change
    // between these two calls.
    beginResetModel();
    m_matches = std::move(matches);
    endResetModel();
}

int AppleMusicArtistChoices::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_matches.size());
}

QVariant AppleMusicArtistChoices::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, foreign or outdated indexes before the list is read by row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const AppleMusicArtistLookup::Match &match = m_matches.at(index.row());
    switch (role) {
    case artistIdRole:
        return match.artist.id.rawValue;
    case Qt::DisplayRole:
    case nameRole:
        return match.artist.name;
    case secondLineRole:
        return secondLine(match);
    case artworkRole:
        return match.artist.artwork ? match.artist.artwork->urlTemplate : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> AppleMusicArtistChoices::roleNames() const
{
    return {{artistIdRole, "artistId"}, {nameRole, "name"}, {secondLineRole, "secondLine"}, {artworkRole, "artwork"}};
}

} // namespace velmo
