/*
 * Holds one row of finished texts per track and keeps the marks apart from them, as IDs that
 * data() compares with the row on request. setAlbum rebuilds the texts and hands them to
 * replaceRows, while the other setters store their value and announce the affected rows with a
 * single role. setFavorites keeps only IDs that have a row at that moment, so it has to be called
 * again after setAlbum brings in other tracks.
 */
#include "velmo/detail/album_track_list_model.h"

#include "velmo/browse/library_page_rules.h"
#include "velmo/detail/album_page_rules.h"
#include "velmo/library/album_derivation.h"

namespace velmo {

void AlbumTrackListModel::setAlbum(const MacAlbum &album)
{
    QList<AlbumTrackRow> rows;
    rows.reserve(album.tracks.size());
    for (qsizetype i = 0; i < album.tracks.size(); ++i) {
        const MacTrack &track = album.tracks[i];
        // A track without a number of its own takes its text from the position, so reordering the
        // album can change this row's number too.
        rows.append({track.libraryID, AlbumPageRules::rowNumber(track, i), AlbumDerivation::effectiveTitle(track),
            AlbumDerivation::effectiveArtist(track), AlbumPageRules::showsArtistLine(track, album.artist),
            LibraryPageRules::durationText(track.descriptor.durationSeconds)});
    }
    replaceRows(std::move(rows));
}

void AlbumTrackListModel::announce(const QString &libraryID, int role)
{
    const int row = rowOf(libraryID);
    // An ID with no row is normal here, for example when the playing track is on another album;
    // nothing is announced then.
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row), {role});
}

void AlbumTrackListModel::setCurrent(const QString &libraryID, bool playing)
{
    if (libraryID == m_currentID && playing == m_playing)
        return;
    const QString before = m_currentID;
    m_currentID = libraryID;
    m_playing = playing;
    // The members are already updated, because views call data() while they handle the signal.
    // When only the playing state changed, before and libraryID are the same row and this one
    // signal covers it.
    announce(before, indicatorRole);
    if (libraryID != before)
        announce(libraryID, indicatorRole);
}

void AlbumTrackListModel::setFavorites(const QSet<QString> &favorites)
{
    // Only the album's own: the library's set may hold 100,000.
    QSet<QString> marked;
    for (const AlbumTrackRow &row : std::as_const(m_rows)) {
        if (favorites.contains(row.libraryID))
            marked.insert(row.libraryID);
    }
    // Comparing the filtered sets means that a favourite changed elsewhere in the library causes
    // no signal.
    if (marked == m_favorites)
        return;
    // Keeps the old set for comparison. Going from {a, b} to {b, c} announces a and c, and leaves
    // b alone.
    const QSet<QString> before = std::exchange(m_favorites, std::move(marked));
    for (const AlbumTrackRow &row : std::as_const(m_rows)) {
        if (before.contains(row.libraryID) != m_favorites.contains(row.libraryID))
            announce(row.libraryID, favoriteRole);
    }
}

void AlbumTrackListModel::setInspected(const QString &libraryID)
{
    if (libraryID == m_inspectedID)
        return;
    const QString before = std::exchange(m_inspectedID, libraryID);
    announce(before, inspectedRole);
    announce(libraryID, inspectedRole);
}

QString AlbumTrackListModel::libraryID(int row) const
{
    // Any row outside the list, including the -1 that row() gives for an unknown ID, yields an
    // empty string.
    return row >= 0 && row < m_rows.size() ? m_rows[row].libraryID : QString();
}

QVariant AlbumTrackListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const AlbumTrackRow &row = m_rows[index.row()];
    switch (role) {
    case libraryIDRole:
        return row.libraryID;
    case numberRole:
        return row.number;
    case titleRole:
        return row.title;
    case artistRole:
        return row.artist;
    case showsArtistRole:
        return row.showsArtist;
    case durationRole:
        return row.duration;
    case indicatorRole:
        // The empty check keeps a row with an empty ID from being marked when nothing is current.
        if (m_currentID.isEmpty() || row.libraryID != m_currentID)
            return QString();
        return m_playing ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("pause.fill");
    case favoriteRole:
        return m_favorites.contains(row.libraryID);
    case inspectedRole:
        return !m_inspectedID.isEmpty() && row.libraryID == m_inspectedID;
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumTrackListModel::roleNames() const
{
    return {{libraryIDRole, "libraryID"}, {numberRole, "number"}, {titleRole, "title"}, {artistRole, "artist"},
        {showsArtistRole, "showsArtist"}, {durationRole, "duration"}, {indicatorRole, "indicator"},
        {favoriteRole, "favorite"}, {inspectedRole, "inspected"}};
}

} // namespace velmo
