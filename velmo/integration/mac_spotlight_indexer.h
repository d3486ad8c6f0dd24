#pragma once

#include "velmo/library/mac_album.h"
#include "velmo/library/mac_artist_summary.h"
#include "velmo/library/playlist.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace velmo {

class PlayerClock;
class PlayerTimer;
class SearchableIndex;

// Makes the library's albums, artists and playlists findable by the desktop's
// search: a burst of `schedule` calls ends, 0.65 s after the last one, in one
// replacement of every item of the domain "app.velmo.mac.library".
// Replacements run strictly one after another, each its deletion then its
// addition, so an older one never lands after a newer one.
class MacSpotlightIndexer {
public:
    static inline const QString kDomain = QStringLiteral("app.velmo.mac.library");
    static constexpr double kQuietSeconds = 0.65;

    // One searchable item.
    struct Record {
        QString identifier;
        QString title;
        QString subtitle;
        QStringList keywords;
        QString destination;
        std::optional<ArtworkData> artworkData;

        friend bool operator==(const Record &, const Record &) = default;
    };

    // Without an index: nothing is kept.
    MacSpotlightIndexer();
    // Keeps `index`, waiting on `clock`; both outlive the indexer.
    MacSpotlightIndexer(SearchableIndex &index, PlayerClock &clock);
    virtual ~MacSpotlightIndexer();

    // Whether there is an index to keep: gathering what `schedule` takes
    // walks the whole library, wasted on an index that does not exist.
    virtual bool keepsIndex() const { return m_index != nullptr; }

    // Main thread only; returns at once.
    virtual void schedule(const QList<MacAlbum> &albums, const QList<MacArtistSummary> &artists,
        const QList<Playlist> &playlists, const QHash<QUuid, QList<MacTrack>> &playlistTracks);

    // Albums, then artists, then playlists, each in the order given.
    static QList<Record> records(const QList<MacAlbum> &albums, const QList<MacArtistSummary> &artists,
        const QList<Playlist> &playlists, const QHash<QUuid, QList<MacTrack>> &playlistTracks);

private:
    void replace(QList<Record> records);

    SearchableIndex *m_index = nullptr;
    PlayerClock *m_clock = nullptr;
    std::unique_ptr<PlayerTimer> m_pendingTask;
    bool m_replacing = false;
    // The newest replacement waiting for the running one.
    std::optional<QList<Record>> m_waiting;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmo
