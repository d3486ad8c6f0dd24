// The background work the service container starts at launch and when the
// library or the settings change: local analysis, the artwork searches and
// the welcome album.
#include "velmo/app/mac_app_services.h"

#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/artwork_lookup_setting.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/online/artwork_service.h"
#include "velmo/radio/sonic_service.h"
#include "velmo/sources/loudness_service.h"
#include "velmo/sources/welcome_album.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QPointer>
#include <QTimer>

namespace velmo {

namespace {

const QString kFindingArtworkText = QStringLiteral("Finding artwork…");

// Albums never looked up: their names say nothing about the record.
bool isNamedAlbum(const MacAlbum &album)
{
    return album.title.compare(QStringLiteral("Unknown Album"), Qt::CaseInsensitive) != 0
        && album.artist.compare(QStringLiteral("Unknown Artist"), Qt::CaseInsensitive) != 0;
}

// Whether the album's tiles show a cover: a letter stands in for one that is
// missing, empty, unreadable or not an image, and such an album still needs
// artwork. A side file not read yet is judged by what the index says of it.
bool showsCover(const MacAlbum &album)
{
    const std::optional<ArtworkData> artwork = album.artworkData();
    if (!artwork || artwork->isEmpty() || artwork->isUnreadable())
        return false;
    if (artwork->waitsForItsFile())
        return true;
    QByteArray bytes = artwork->bytes();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    return reader.canRead() && reader.size().isValid() && !reader.size().isEmpty();
}

QString addedArtworkText(int albums)
{
    return QStringLiteral("Added artwork to %1 album%2.").arg(albums).arg(albums == 1 ? "" : "s");
}

// Where the tracks of each album key stand in a library's track list, kept
// while the list changes only by the search's own covers.
class AlbumPositions {
public:
    const QList<qsizetype> &of(const MacLibrary &library, const QString &albumKey)
    {
        if (!m_revision || *m_revision != library.tracksRevision()) {
            m_positions.clear();
            const QList<MacTrack> &tracks = library.tracks();
            for (qsizetype i = 0; i < tracks.size(); ++i)
                m_positions[AlbumDerivation::albumKey(tracks[i])].append(i);
            m_revision = library.tracksRevision();
        }
        return m_positions[albumKey];
    }
    // The list changed only in covers, through the search itself.
    void keep(const MacLibrary &library) { m_revision = library.tracksRevision(); }

private:
    std::optional<quint64> m_revision;
    QHash<QString, QList<qsizetype>> m_positions;
};

// The covers one search put on tracks, so that a failed save takes back
// exactly those and nothing that happened to the library meanwhile.
class ReplacedArtwork {
public:
    void record(const MacTrack &track, const ArtworkData &cover)
    {
        const auto known = m_entries.find(track.libraryID);
        if (known == m_entries.end())
            m_entries.insert(track.libraryID, {track.artworkData, cover});
        else
            known->cover = cover;
    }

    // `tracks` with each cover of the search that is still in place put back
    // to what the track had before.
    QList<MacTrack> takenBack(QList<MacTrack> tracks) const
    {
        for (MacTrack &track : tracks) {
            const auto entry = m_entries.constFind(track.libraryID);
            if (entry != m_entries.cend() && track.artworkData == entry->cover)
                track.artworkData = entry->previous;
        }
        return tracks;
    }

private:
    struct Entry {
        std::optional<ArtworkData> previous;
        ArtworkData cover;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace

void MacAppServices::scheduleLocalAnalysis()
{
    if (m_localAnalysisRunning) {
        m_localAnalysisNeedsRerun = true;
        return;
    }
    if (m_intelligenceLibrary->tracks().isEmpty())
        return;
    m_localAnalysisRunning = true;
    // The pass starts on the next turn of the event loop; a container gone
    // by then starts nothing.
    QTimer::singleShot(0, this, [this] { runLocalAnalysis(); });
}

QCoro::Task<> MacAppServices::runLocalAnalysis()
{
    const QPointer<MacAppServices> self(this);
    const CancellationToken cancel = m_shutdown.token();
    m_localAnalysisNeedsRerun = false;
    QList<Track> tracks = m_intelligenceLibrary->tracks();
    while (!tracks.isEmpty() && !cancel.isCancelled()) {
        // Each call is made apart from its await: g++ 12 destroys
        // temporaries made inside a co_await expression twice.
        QCoro::Task<> sonic = m_sonic->analyzeLibrary(tracks, cancel);
        co_await sonic;
        if (!self)
            co_return;
        QCoro::Task<> tempo = m_sonic->backfillTempo(tracks, cancel);
        co_await tempo;
        if (!self)
            co_return;
        QCoro::Task<> loudness = m_loudness->analyzeLibrary(tracks, cancel);
        co_await loudness;
        if (!self)
            co_return;
        if (!m_localAnalysisNeedsRerun)
            break;
        m_localAnalysisNeedsRerun = false;
        tracks = m_intelligenceLibrary->tracks();
    }
    m_localAnalysisRunning = false;
}

void MacAppServices::startAutomaticArtworkSearchIfNeeded()
{
    if (m_isRunningAutomaticArtworkSearch || m_library->isFindingArtwork())
        return;
    if (!m_online->enabled() || !artworkLookupEnabled(*m_defaults))
        return;
    if (m_defaults->boolValue(kInitialArtworkSearchCompletedKey).value_or(false))
        return;
    // Nothing to look covers up with yet: the one-time search stays due.
    if (!m_artwork)
        return;
    m_isRunningAutomaticArtworkSearch = true;
    QTimer::singleShot(0, this, [this] { runAutomaticArtworkSearch(); });
}

QCoro::Task<> MacAppServices::runAutomaticArtworkSearch()
{
    const QPointer<MacAppServices> self(this);
    const CancellationToken cancel = m_shutdown.token();
    QCoro::Task<> search = findMissingAlbumArtwork(*m_library, cancel);
    co_await search;
    if (!self)
        co_return;
    // Whatever the search did: it runs by itself once.
    m_defaults->set(kInitialArtworkSearchCompletedKey, true);
    m_isRunningAutomaticArtworkSearch = false;
}

void MacAppServices::startArtworkSearchAfterOptIn()
{
    if (!artworkLookupEnabled(*m_defaults) || !m_online->enabled())
        return;
    if (!m_artwork)
        return;
    QTimer::singleShot(0, this, [this] { runArtworkSearchAfterOptIn(); });
}

QCoro::Task<> MacAppServices::runArtworkSearchAfterOptIn()
{
    const QPointer<MacLibrary> library(m_library.get());
    const CancellationToken cancel = m_shutdown.token();
    if (!library)
        co_return;
    QCoro::Task<> search = findMissingAlbumArtwork(*library, cancel);
    co_await search;
}

QCoro::Task<> MacAppServices::findMissingAlbumArtwork(MacLibrary &library, CancellationToken cancel)
{
    const QPointer<MacAppServices> self(this);
    const QPointer<MacLibrary> target(&library);
    if (!m_artwork || library.isFindingArtwork())
        co_return;
    if (!library.libraryIsWritable()) {
        library.setArtworkStatus(MacLibrary::guardText(MacLibrary::GuardedOperation::savingArtwork));
        co_return;
    }
    QList<MacAlbum> candidates;
    for (const MacAlbum &album : library.albums()) {
        if (!showsCover(album))
            candidates.append(album);
    }
    if (candidates.isEmpty()) {
        library.setArtworkStatus(QStringLiteral("Every album already has artwork."));
        co_return;
    }
    QList<MacAlbum> eligible;
    std::copy_if(candidates.cbegin(), candidates.cend(), std::back_inserter(eligible), isNamedAlbum);
    if (eligible.isEmpty()) {
        library.setArtworkStatus(QStringLiteral("No named albums are eligible for automatic artwork lookup."));
        co_return;
    }

    library.setIsFindingArtwork(true);
    library.setArtworkCompleted(0);
    library.setArtworkTotal(int(eligible.size()));
    library.setArtworkStatus(kFindingArtworkText);
    AlbumPositions positions;
    ReplacedArtwork replaced;
    int found = 0;
    for (const MacAlbum &album : std::as_const(eligible)) {
        if (cancel.isCancelled()) {
            library.setArtworkStatus(QStringLiteral("Artwork search cancelled."));
            break;
        }
        library.setArtworkStatus(QStringLiteral("Finding artwork for %1…").arg(album.title));
        const std::optional<qint64> year = album.year() > 0 ? std::optional(album.year()) : std::nullopt;
        QStringList trackArtists;
        for (const MacTrack &track : album.tracks)
            trackArtists.append(AlbumDerivation::effectiveArtist(track));
        const QString artist = album.artist;
        const QString title = album.title;
        QCoro::Task<std::optional<QByteArray>> lookup
            = m_artwork->bestArtwork(artist, title, year, trackArtists, cancel);
        const std::optional<QByteArray> data = co_await lookup;
        if (!self || !target)
            co_return;
        if (data && MacLibrary::isUsableArtwork(*data)) {
            // Every track of the album as the library holds it now, also one
            // added while the lookup ran.
            QList<MacTrack> tracks = library.tracks();
            const ArtworkData cover(*data);
            for (const qsizetype i : positions.of(library, album.key)) {
                replaced.record(tracks[i], cover);
                tracks[i].artworkData = cover;
            }
            library.setTracks(std::move(tracks));
            positions.keep(library);
            ++found;
        }
        library.setArtworkCompleted(library.artworkCompleted() + 1);
    }

    if (found == 0) {
        library.setArtworkStatus(QStringLiteral("No confident artwork matches were found."));
    } else if (library.persist()) {
        library.setArtworkStatus(addedArtworkText(found));
    } else {
        // Only this search's covers go; imports, removals and edits made while
        // it ran stay.
        library.setTracks(replaced.takenBack(library.tracks()));
        library.setArtworkStatus(QStringLiteral("Artwork was found but couldn't be saved safely."));
    }
    library.setIsFindingArtwork(false);
}

void MacAppServices::seedWelcomeAlbumIfNeeded()
{
    if (m_defaults->boolValue(kWelcomeAlbumSeededKey).value_or(false))
        return;
    const QString target = m_library->store().directoryPath();
    const QStringList tracks = m_welcomeAlbum->bundledWelcomeTrackURLs();
    const std::optional<QString> cover = m_welcomeAlbum->coverURL();
    const std::optional<QString> folder = m_welcomeAlbum->seedWelcomeAlbum(tracks, cover, target);
    // Nothing to seed, or a copy failed: the next launch tries again.
    if (!folder)
        return;
    // Stored only when the import has run to its end.
    m_library->importFiles({*folder}, false, [self = QPointer<MacAppServices>(this)] {
        if (self)
            self->m_defaults->set(kWelcomeAlbumSeededKey, true);
    });
}

} // namespace velmo
