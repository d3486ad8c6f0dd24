/*
 * Turns album and track values into the page's strings and picks the track to inspect. The
 * functions keep no state between calls, so a caller asks again whenever one of the inputs
 * changes.
 */
#include "velmo/detail/album_page_rules.h"

#include "velmo/library/album_derivation.h"

namespace velmo::AlbumPageRules {

namespace {

const QString kSeparator = QStringLiteral(" · ");

const MacTrack *trackWithID(const MacAlbum &album, const QString &libraryID)
{
    // An empty ID means no choice was made. Returning early keeps it from matching a track whose
    // own ID is empty, and lets inspectedTrack go on to its next candidate.
    if (libraryID.isEmpty())
        return nullptr;
    for (const MacTrack &track : album.tracks) {
        if (track.libraryID == libraryID)
            return &track;
    }
    return nullptr;
}

} // namespace

QString infoLine(const MacAlbum &album)
{
    const qint64 year = album.year();
    return year > 0 ? QString::number(year) + kSeparator + album.summaryText() : album.summaryText();
}

QString footerText(const MacAlbum &album)
{
    const qint64 year = album.year();
    const QString yearText = year > 0 ? QString::number(year) : QStringLiteral("Release year unavailable");
    return yearText + kSeparator + album.summaryText() + QStringLiteral(" · Stored locally in Velmo");
}

QString rowNumber(const MacTrack &track, qsizetype position)
{
    // At position 0, a track numbered 7 shows "7" and a track numbered 0 shows "1".
    return QString::number(track.descriptor.trackNumber >= 1 ? qint64(track.descriptor.trackNumber) : position + 1);
}

bool showsArtistLine(const MacTrack &track, const QString &albumArtist)
{
    const QString &artist = AlbumDerivation::effectiveArtist(track);
    return artist.compare(albumArtist, Qt::CaseInsensitive) != 0;
}

QString inspectorToggleTitle(bool companionVisible)
{
    return companionVisible ? QStringLiteral("Hide Inspector") : QStringLiteral("Show Inspector");
}

QString inspectorToggleTooltip(bool companionVisible, MacAlbumCompanionMode mode)
{
    return companionVisible ? QStringLiteral("Hide Lyrics, Details and About (Ctrl+Alt+I)")
                            : QStringLiteral("Show ") + title(mode) + QStringLiteral(" (Ctrl+Alt+I)");
}

std::optional<MacTrack> inspectedTrack(const MacAlbum &album, const QString &inspectedTrackID,
    const QSet<QString> &selectedIDs, const QString &currentTrackID)
{
    if (const MacTrack *clicked = trackWithID(album, inspectedTrackID))
        return *clicked;
    // Only the set's first member is tried.
    if (!selectedIDs.isEmpty()) {
        // QSet has no defined order, so with several tracks selected the one tried is arbitrary.
        // If it is not on this album, the playing track is tried next, not another selected one.
        if (const MacTrack *selected = trackWithID(album, *selectedIDs.cbegin()))
            return *selected;
    }
    // The playing track may belong to another album; the lookup then finds nothing and the first
    // track is used.
    if (const MacTrack *playing = trackWithID(album, currentTrackID))
        return *playing;
    if (!album.tracks.isEmpty())
        return album.tracks.first();
    return std::nullopt;
}

QString companionKey(MacAlbumCompanionMode mode, const QString &libraryID)
{
    return toText(mode) + QLatin1Char('|') + libraryID;
}

} // namespace velmo::AlbumPageRules
