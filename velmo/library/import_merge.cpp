#include "velmo/library/import_merge.h"

#include "platform/bookmark.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/track_reader.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace velmo {

namespace {

using Position = qsizetype;

// The lookup tables of one merge, each from a key to a position in the list
// being built; a later entry for a key replaces an earlier one.
//
// Resolving a bookmark looks at the disk, too slow to do for every record of
// a large library on every import. A bookmark resolves only to the path it
// recorded, so the location table keeps its entries by that path and
// resolves them only when an incoming file lives there: the first entry,
// from the latest, whose bookmark resolves is the one the table holds.
class MergeTables {
public:
    std::optional<QString> locationOf(const QByteArray &bookmark)
    {
        const auto known = m_resolved.constFind(bookmark);
        if (known != m_resolved.cend())
            return *known;
        std::optional<QString> resolved = ImportMerge::location(bookmark, m_resolver);
        m_resolved.insert(bookmark, resolved);
        return resolved;
    }

    void enter(const MacTrack &track, Position at)
    {
        for (const QString &identity : track.contentIdentities())
            m_identities.insert(identity, at);
        if (const auto bookmark = Bookmark::fromData(track.bookmark))
            m_locations[QDir::cleanPath(bookmark->path)].append({at, track.bookmark});
        if (const auto id = trimmedNonEmpty(track.descriptor.id))
            m_descriptors.insert(*id, at);
        m_libraryIDs.insert(track.libraryID);
    }

    // Whether a held record's bookmark recorded `path`.
    bool holdsLocation(const QString &path) const { return m_locations.contains(path); }
    const QSet<QString> &libraryIDs() const { return m_libraryIDs; }

    // Tried in ascending order, so that the choice between two held records
    // does not depend on hashing.
    std::optional<Position> byIdentity(const QSet<QString> &identities) const
    {
        QStringList sorted(identities.cbegin(), identities.cend());
        std::sort(sorted.begin(), sorted.end());
        for (const QString &identity : std::as_const(sorted)) {
            const auto found = m_identities.constFind(identity);
            if (found != m_identities.cend())
                return *found;
        }
        return std::nullopt;
    }

    std::optional<Position> byLocation(const std::optional<QString> &location)
    {
        if (!location)
            return std::nullopt;
        const QList<LocationEntry> entries = m_locations.value(*location);
        for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
            if (locationOf(entry->bookmark) == location)
                return entry->at;
        }
        return std::nullopt;
    }

    std::optional<Position> byDescriptor(const QString &id) const
    {
        const auto trimmed = trimmedNonEmpty(id);
        if (!trimmed)
            return std::nullopt;
        const auto found = m_descriptors.constFind(*trimmed);
        return found != m_descriptors.cend() ? std::optional(*found) : std::nullopt;
    }

private:
    struct LocationEntry {
        Position at;
        QByteArray bookmark;
    };

    QHash<QString, Position> m_identities;
    // By the path each bookmark recorded, in the order entered.
    QHash<QString, QList<LocationEntry>> m_locations;
    QHash<QString, Position> m_descriptors;
    QSet<QString> m_libraryIDs;
    QHash<QByteArray, std::optional<QString>> m_resolved;
    Bookmark::Resolver m_resolver;
};

} // namespace

std::optional<QString> ImportMerge::location(const QByteArray &bookmark, const Bookmark::Resolver &resolver)
{
    const auto resolved = resolver.resolve(bookmark);
    if (!resolved)
        return std::nullopt;
    return QDir::cleanPath(*resolved);
}

QString ImportMerge::freshLibraryID(const VelmoTransferContract::TrackDescriptor &d, const QSet<QString> &taken)
{
    const QString text = VelmoTransferContract::identityText(
        d.albumArtist, d.album, d.title, d.artist, d.discNumber, d.trackNumber, d.durationSeconds);
    for (qint64 suffix = 2;; ++suffix) {
        QString candidate = VelmoTransferContract::stableIdentifier(text + QLatin1Char('|') + QString::number(suffix));
        if (!taken.contains(candidate))
            return candidate;
    }
}

ImportMerge::Outcome ImportMerge::mergeImported(const QList<MacTrack> &current, const QList<MacTrack> &incoming)
{
    Outcome outcome;
    QList<MacTrack> tracks = current;
    tracks.reserve(current.size() + incoming.size());
    MergeTables tables;
    for (Position at = 0; at < tracks.size(); ++at)
        tables.enter(tracks[at], at);

    const auto place = [&](MacTrack record, Position at) {
        tracks[at] = std::move(record);
        tables.enter(tracks[at], at);
    };

    // Tags that are only fallbacks (the file name's title, "Unknown Artist")
    // are shared by recordings that have nothing else in common.
    const auto byDescriptor = [&tables](const MacTrack &record) {
        return TrackReader::hasFallbackIdentity(record.descriptor) ? std::nullopt
                                                                   : tables.byDescriptor(record.descriptor.id);
    };

    for (const MacTrack &record : incoming) {
        const QSet<QString> identities = record.contentIdentities();
        // A bookmark resolves to the path it recorded or to nothing: the disk
        // is asked only when a held record was made for the same path.
        const auto location = [&]() -> std::optional<QString> {
            const auto bookmark = Bookmark::fromData(record.bookmark);
            if (!bookmark || !tables.holdsLocation(QDir::cleanPath(bookmark->path)))
                return std::nullopt;
            return tables.locationOf(record.bookmark);
        };

        if (const auto at = tables.byIdentity(identities)) {
            // The very same file: only its hashes, and a missing cover, are news.
            const MacTrack &held = tracks[*at];
            MacTrack kept = held.withContentAliases(held.contentIdentities().unite(identities));
            if (!kept.artworkData && record.artworkData)
                kept.artworkData = record.artworkData;
            place(std::move(kept), *at);
            ++outcome.duplicates;
        } else if (const auto at = tables.byLocation(location())) {
            // The held file itself, changed since: the file is the truth.
            const MacTrack &held = tracks[*at];
            place(held.upgraded(record, held.contentIdentities().unite(identities)), *at);
            ++outcome.duplicates;
        } else if (const auto at = byDescriptor(record)) {
            // Another copy of a held track: the better encoding stays.
            const MacTrack &held = tracks[*at];
            const QSet<QString> all = held.contentIdentities().unite(identities);
            if (held.descriptor.isLowerQuality(record.descriptor)) {
                place(held.upgraded(record, all), *at);
                ++outcome.upgraded;
            } else {
                place(held.withContentAliases(all), *at);
                ++outcome.duplicates;
            }
        } else {
            MacTrack appended = record;
            // A held record may carry this identifier under other tags (a file
            // retagged in place and imported again); two records must never
            // share one.
            if (tables.libraryIDs().contains(appended.libraryID))
                appended.libraryID = freshLibraryID(appended.descriptor, tables.libraryIDs());
            tracks.append(std::move(appended));
            tables.enter(tracks.last(), tracks.size() - 1);
            ++outcome.added;
        }
    }
    outcome.tracks = AlbumDerivation::libraryTrackOrder(AlbumDerivation::inferAutomaticAlbumArtists(tracks));
    return outcome;
}

} // namespace velmo
