/*
 * Pure functions that turn library values into what the pages show: column layout, album lists,
 * selection marks, labels and parsed text. They keep no state, so the results depend on the
 * arguments alone. The pinned strip and the grid belong together: the strip's result is the second
 * argument of the grid's filter, which leaves each listed album in one of the two.
 */
#include "velmo/browse/library_page_rules.h"

#include "platform/text_folding.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace velmo::LibraryPageRules {

GridColumns adaptiveColumns(double width, double minimum, double maximum, double spacing)
{
    // Written as negated comparisons so that NaN also lands here instead of reaching the
    // conversion to int.
    if (!(width > 0) || !(minimum > 0))
        return {1, std::max(0.0, width)};
    // Each column but the last brings its spacing along, so adding one spacing to the width makes
    // a plain division. Width 500, minimum 150 and spacing 20 give 520 / 170, so 3 columns; the
    // cells then share 500 - 40, about 153 each.
    const int count = std::max(1, int(std::floor((width + spacing) / (minimum + spacing))));
    const double shared = (width - spacing * (count - 1)) / count;
    return {count, std::min(shared, std::max(maximum, minimum))};
}

QList<MacAlbum> visiblePinnedAlbums(const QList<MacAlbum> &pinnedAlbums, const QList<MacAlbum> &albums)
{
    QSet<QString> shown;
    shown.reserve(albums.size());
    for (const MacAlbum &album : albums)
        shown.insert(album.key);
    QList<MacAlbum> visible;
    for (const MacAlbum &album : pinnedAlbums) {
        if (shown.contains(album.key))
            visible.append(album);
    }
    return visible;
}

QList<MacAlbum> unpinnedAlbums(const QList<MacAlbum> &albums, const QList<MacAlbum> &visiblePinned)
{
    QSet<QString> pinned;
    for (const MacAlbum &album : visiblePinned)
        pinned.insert(album.key);
    if (pinned.isEmpty())
        return albums;
    QList<MacAlbum> unpinned;
    unpinned.reserve(albums.size());
    for (const MacAlbum &album : albums) {
        if (!pinned.contains(album.key))
            unpinned.append(album);
    }
    return unpinned;
}

QSet<QString> trackIDs(const QList<MacTrack> &tracks)
{
    QSet<QString> ids;
    ids.reserve(tracks.size());
    for (const MacTrack &track : tracks)
        ids.insert(track.libraryID);
    return ids;
}

// An album without tracks returns at the size test, before first() would need an element. The test
// is "greater", not "unequal", because repeated track ids make the id set smaller than the track
// list.
bool albumIsSelected(const MacAlbum &album, const QSet<QString> &selectedIDs)
{
    // Most albums fail on their first track, before a set of their ids is made.
    if (selectedIDs.isEmpty() || selectedIDs.size() > album.tracks.size()
        || !selectedIDs.contains(album.tracks.first().libraryID))
        return false;
    return trackIDs(album.tracks) == selectedIDs;
}

QString artistCountsText(const MacArtistSummary &artist)
{
    const qsizetype albums = artist.albums.size();
    return QString::number(albums) + (albums == 1 ? QStringLiteral(" album") : QStringLiteral(" albums"))
        + QStringLiteral(" · ") + songCountText(artist.tracks);
}

QString artistAccessibleLabel(const MacArtistSummary &artist)
{
    // Concatenated, so that a name holding "%1" stays as it is.
    return artist.name + QStringLiteral(", ") + QString::number(artist.albums.size()) + QStringLiteral(" albums, ")
        + songCountText(artist.tracks);
}

QString playlistSeed(const Playlist &playlist)
{
    return playlist.id.toString(QUuid::WithoutBraces).toUpper();
}

QString playlistSubtitleText(const Playlist &playlist, qsizetype resolvedTrackCount)
{
    return playlist.subtitle.isEmpty() ? songCountText(resolvedTrackCount) : playlist.subtitle;
}

QStringList droppedLibraryIDs(const QString &text)
{
    QStringList ids;
    // A run of breaks splits once, so "\r\n" counts as one; order and repeated ids are kept.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")))) {
        const QString id = line.trimmed();
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

QString durationText(qint64 seconds)
{
    // Negative input reads "0:00". For 3725 seconds the parts are 1, 62 % 60 = 2 and 5, giving
    // "1:02:05".
    const qint64 whole = std::max<qint64>(0, seconds);
    const auto twoDigits = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    // An hour or more reads "2:00:00", not "120:00".
    if (whole >= 3600)
        return QString::number(whole / 3600) + QLatin1Char(':') + twoDigits(whole / 60 % 60) + QLatin1Char(':')
            + twoDigits(whole % 60);
    return QString::number(whole / 60) + QLatin1Char(':') + twoDigits(whole % 60);
}

bool isSubmittablePlaylistName(const QString &name)
{
    return !Text::trimmedWhitespace(name).isEmpty();
}

} // namespace velmo::LibraryPageRules
