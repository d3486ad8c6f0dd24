/*
 * Decides which library tracks the grouping window lists and turns them into rows. indexTracks()
 * fills two arrays that run parallel to the library's tracks, a key number and an offered flag for
 * each, and relist() reads them by the same positions. After a change of the tracks, indexing
 * therefore has to come before listing. Edits to the title or the selection only relist, while the
 * two actions hand the selected IDs to the library and leave a message.
 */
#include "velmo/tools/album_grouping_model.h"

#include "platform/text_folding.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"

namespace velmo {

namespace {

QString trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace

AlbumGroupingModel::AlbumGroupingModel(const QList<MacTrack> &tracks, MacLibrary &library, QObject *parent)
    : QObject(parent), m_library(library)
{
    // Has to run before the seeds' titles are numbered, since it clears the numbers. There are no
    // candidates yet, so the offered flags stay false and are set below.
    indexTracks();
    QSet<int> seedKeys;
    for (const MacTrack &track : tracks) {
        seedKeys.insert(keyOfTitle(AlbumDerivation::effectiveAlbum(track)));
        m_candidateIDs.insert(track.libraryID);
        m_selectedIDs.insert(track.libraryID);
    }
    const QList<MacTrack> &all = m_library.tracks();
    QSet<QString> seedsLeft = m_candidateIDs;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Offers every track that shares a key with a seed. A seed titled "Blue" also brings in
        // tracks titled "Blue ", as keys are trimmed.
        if (seedKeys.contains(m_trackKeys[size_t(i)])) {
            m_candidateIDs.insert(all[i].libraryID);
            seedsLeft.remove(all[i].libraryID);
            m_trackOffered[size_t(i)] = true;
        }
    }
    // A seed whose library record now has another album title.
    if (!seedsLeft.isEmpty()) {
        for (qsizetype i = 0; i < all.size(); ++i)
            if (seedsLeft.contains(all[i].libraryID))
                m_trackOffered[size_t(i)] = true;
    }
    if (!tracks.isEmpty()) {
        m_album = AlbumDerivation::effectiveAlbum(tracks.first());
        m_albumArtist = AlbumDerivation::effectiveAlbumArtist(tracks.first());
    }
    // Looked up again because indexTracks() ran while m_album was still empty.
    m_albumKey = m_keyNumbers.value(albumTitleKey(m_album), -1);
    connect(&m_library, &MacLibrary::tracksChanged, this, [this] {
        indexTracks();
        relist();
    });
    relist();
}

QString AlbumGroupingModel::albumTitleKey(const QString &title)
{
    return Text::fold(trimmed(title), Text::currentLocaleName());
}

// Numbers are handed out from 0 by the size of m_keyNumbers, which stays unused because keys are
// only added between two clears. From empty tables, "Blue" gets 0, "Blue " folds to the same key
// and gets 0 too, and "Red" gets 1. Equal numbers thus mean equal keys, but only until the next
// indexing.
int AlbumGroupingModel::keyOfTitle(const QString &title)
{
    auto known = m_keyOfTitle.constFind(title);
    if (known != m_keyOfTitle.cend())
        return *known;
    const QString key = albumTitleKey(title);
    auto number = m_keyNumbers.constFind(key);
    const int keyNumber = number != m_keyNumbers.cend() ? *number : int(m_keyNumbers.size());
    if (number == m_keyNumbers.cend())
        m_keyNumbers.insert(key, keyNumber);
    m_keyOfTitle.insert(title, keyNumber);
    return keyNumber;
}

void AlbumGroupingModel::indexTracks()
{
    const quint64 revision = m_library.tracksRevision();
    // The revision starts at 0 here, so the flag is what tells a library at revision 0 from a
    // model that has not indexed yet.
    if (m_indexed && revision == m_indexedRevision)
        return;
    // The titles of an earlier revision may be gone: fold afresh each revision.
    m_keyOfTitle.clear();
    m_keyNumbers.clear();
    // Comes before the loop over the tracks, so that keyOfTitle() finds most titles there without
    // folding them.
    reuseAlbumKeys();
    const QList<MacTrack> &all = m_library.tracks();
    // An edit mostly keeps the tracks where they were: the offered ones are
    // then found at their old places without a look-up per track.
    QList<qsizetype> offeredBefore;
    // The old places have to be gathered before the flags are reset below.
    for (size_t i = 0; i < m_trackOffered.size(); ++i)
        if (m_trackOffered[i])
            offeredBefore.append(qsizetype(i));
    bool offeredInPlace = !m_candidateIDs.isEmpty();
    qsizetype stillOffered = 0;
    for (qsizetype i : std::as_const(offeredBefore)) {
        if (i >= all.size() || !m_candidateIDs.contains(all[i].libraryID)) {
            offeredInPlace = false;
            break;
        }
        ++stillOffered;
    }
    // Every candidate still in the library must be among them.
    if (offeredInPlace && stillOffered != m_candidateIDs.size())
        offeredInPlace = false;
    m_trackKeys.assign(size_t(all.size()), -1);
    m_trackOffered.assign(size_t(all.size()), false);
    if (offeredInPlace) {
        for (qsizetype i : std::as_const(offeredBefore))
            m_trackOffered[size_t(i)] = true;
    }
    const QString *previousTitle = nullptr;
    int previousKey = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // The tracks of an album follow each other in library order.
        const QString &title = AlbumDerivation::effectiveAlbum(all[i]);
        // A run of equal titles asks for its number once: for titles A, A, B there are two calls,
        // not three.
        if (!previousTitle || title != *previousTitle)
            previousKey = keyOfTitle(title);
        previousTitle = &title;
        m_trackKeys[size_t(i)] = previousKey;
        if (!offeredInPlace && !m_candidateIDs.isEmpty())
            m_trackOffered[size_t(i)] = m_candidateIDs.contains(all[i].libraryID);
    }
    m_indexed = true;
    m_indexedRevision = revision;
    // The numbers were dealt out afresh, so the old one may now belong to another title. value()
    // adds no entry for a title that no track has.
    m_albumKey = m_keyNumbers.value(albumTitleKey(m_album), -1);
}

void AlbumGroupingModel::reuseAlbumKeys()
{
    // The library's album keys hold every album's title folded the same way,
    // as the library's pages need them anyway: their album part, trimmed, is
    // the title's key (folding leaves white space as it is).
    const QChar separator(0x1F);
    for (const MacAlbum &album : m_library.albums()) {
        // For a key made of "x", the separator and "blue", `at` is 1 and the part from 2 on is
        // "blue".
        const qsizetype at = album.key.indexOf(separator);
        if (at < 0 || album.key.indexOf(separator, at + 1) >= 0)
            continue; // a separator inside a name: folded on its own below
        const QString key = album.key.mid(at + 1).trimmed();
        auto number = m_keyNumbers.constFind(key);
        if (number == m_keyNumbers.cend())
            number = m_keyNumbers.insert(key, int(m_keyNumbers.size()));
        // Its other tracks mostly carry the same title; any other spelling is
        // folded when the tracks are indexed.
        m_keyOfTitle.insert(AlbumDerivation::effectiveAlbum(album.tracks.first()), *number);
    }
}

// Rebuilds all rows from the index, the album key and the selection. It relies on m_trackKeys and
// m_trackOffered having one entry per library track.
void AlbumGroupingModel::relist()
{
    const QList<MacTrack> &all = m_library.tracks();
    // Selected tracks that were not offered are rare: look them up only then.
    bool selectedOutside = false;
    for (const QString &id : m_selectedIDs) {
        if (!m_candidateIDs.contains(id)) {
            selectedOutside = true;
            break;
        }
    }
    m_listed.clear();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const size_t at = size_t(i);
        // A track is listed if it was offered, has the Album field's key or is selected. When
        // typing moves the field from "Blue" to a title no track has, m_albumKey becomes -1 and
        // tracks listed only for "Blue" drop out, but selected ones stay.
        if (m_trackOffered[at] || (m_albumKey >= 0 && m_trackKeys[at] == m_albumKey)
            || (selectedOutside && m_selectedIDs.contains(all[i].libraryID)))
            m_listed.append(i);
    }
    QList<AlbumGroupingTracksModel::Row> rows;
    rows.reserve(m_listed.size());
    bool differs = false;
    QString trimmedArtist;
    for (qsizetype i : std::as_const(m_listed)) {
        const MacTrack &track = all[i];
        const QString &albumArtist = AlbumDerivation::effectiveAlbumArtist(track, trimmedArtist);
        const bool selected = m_selectedIDs.contains(track.libraryID);
        // Only selected tracks count, and the first that differs settles the answer for all.
        if (selected && !differs)
            differs = AlbumDerivation::effectiveAlbum(track) != track.descriptor.album
                || albumArtist != track.descriptor.albumArtist;
        rows.append({track.libraryID,
            QString::number(track.descriptor.trackNumber) + QStringLiteral(". ")
                + AlbumDerivation::effectiveTitle(track),
            AlbumDerivation::effectiveArtist(track), QStringLiteral("Album Artist: ") + albumArtist, selected});
    }
    // Rows and flag are set before the signal, as its listeners read countText, canGroup and
    // selectionDiffersFromSource at once.
    m_visibleTracks.setRows(std::move(rows));
    m_differsFromSource = differs;
    Q_EMIT selectionChanged();
}

QStringList AlbumGroupingModel::visibleIDs() const
{
    QStringList ids;
    for (const AlbumGroupingTracksModel::Row &row : m_visibleTracks.rows())
        ids << row.libraryID;
    return ids;
}

void AlbumGroupingModel::setAlbum(const QString &album)
{
    if (album == m_album)
        return;
    m_album = album;
    m_albumKey = m_keyNumbers.value(albumTitleKey(m_album), -1);
    Q_EMIT albumChanged();
    relist();
}

void AlbumGroupingModel::setAlbumArtist(const QString &albumArtist)
{
    if (albumArtist == m_albumArtist)
        return;
    m_albumArtist = albumArtist;
    Q_EMIT albumArtistChanged();
    // The rows do not depend on this field, so nothing is relisted, but canGroup does and has
    // selectionChanged as its notifier.
    Q_EMIT selectionChanged();
}

void AlbumGroupingModel::setCompilationAlbum(bool on)
{
    if (on == m_compilationAlbum)
        return;
    m_compilationAlbum = on;
    Q_EMIT compilationAlbumChanged();
    Q_EMIT selectionChanged();
}

QString AlbumGroupingModel::countText() const
{
    return QString::number(m_selectedIDs.size()) + QStringLiteral(" of ") + QString::number(m_listed.size())
        + QStringLiteral(" tracks selected");
}

bool AlbumGroupingModel::canGroup() const
{
    // A blank album artist is accepted for a compilation, because kVariousArtists is applied in
    // its place.
    return !m_selectedIDs.isEmpty() && !trimmed(m_album).isEmpty()
        && (m_compilationAlbum || !trimmed(m_albumArtist).isEmpty());
}

QString AlbumGroupingModel::albumArtistToApply() const
{
    return m_compilationAlbum ? kVariousArtists : m_albumArtist;
}

void AlbumGroupingModel::setSelected(const QString &libraryID, bool selected)
{
    if (selected == m_selectedIDs.contains(libraryID))
        return;
    if (selected)
        m_selectedIDs.insert(libraryID);
    else
        m_selectedIDs.remove(libraryID);
    relist();
}

// Replaces the selection by the listed rows instead of adding to it, so an ID without a row drops
// out.
void AlbumGroupingModel::selectAll()
{
    QSet<QString> listed;
    for (const AlbumGroupingTracksModel::Row &row : m_visibleTracks.rows())
        listed.insert(row.libraryID);
    if (listed == m_selectedIDs)
        return;
    m_selectedIDs = std::move(listed);
    relist();
}

void AlbumGroupingModel::deselectAll()
{
    if (m_selectedIDs.isEmpty())
        return;
    m_selectedIDs.clear();
    // Tracks that were listed only because they were selected leave the list here.
    relist();
}

bool AlbumGroupingModel::group()
{
    // Title and artist go to the library as typed, not trimmed. Nothing is relisted here: changed
    // tracks reach the rows through tracksChanged.
    const bool grouped = m_library.groupTracksAsAlbum(m_selectedIDs, m_album, albumArtistToApply());
    setMessage(grouped ? kGrouped : m_library.status());
    return grouped;
}

bool AlbumGroupingModel::restoreSource()
{
    const bool restored = m_library.restoreSourceGrouping(m_selectedIDs);
    setMessage(restored ? kRestored : kNotRestored);
    return restored;
}

void AlbumGroupingModel::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

} // namespace velmo
