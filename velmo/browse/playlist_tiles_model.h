#pragma once

#include "velmo/browse/artwork_keys.h"
#include "velmo/browse/keyed_rows_model.h"
#include "velmo/library/playlist.h"

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmo {

class MusicLibrary;

// A playlist with what its tile shows of the library's tracks.
struct PlaylistTile {
    Playlist playlist;
    // Of its tracks, those the library still holds.
    qsizetype resolvedCount = 0;
    // Its own artwork, else the first held track's.
    std::optional<ArtworkData> artwork;
    friend bool operator==(const PlaylistTile &, const PlaylistTile &) = default;
};

// The Playlists page's tiles, keyed by the playlist's id; a click opens one,
// and a text drop of library ids (one a line) adds those songs to it.
class PlaylistTilesModel : public KeyedRowsModel<PlaylistTile> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by C++")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        idRole = Qt::UserRole + 1,
        nameRole,
        subtitleRole,
        artworkKeyRole,
        seedRole,
        symbolNameRole,
    };

    struct Actions {
        std::function<void(const Playlist &)> open;
        std::function<void()> create;
    };

    PlaylistTilesModel(
        MusicLibrary &playlists, MacArtworkImageCache *cache, Actions actions, QObject *parent = nullptr);

    int count() const { return int(m_rows.size()); }
    void setPlaylists(const QList<Playlist> &playlists);

    Q_INVOKABLE void open(const QString &playlistID);
    Q_INVOKABLE void create();
    // Adds the songs a text drop names to that user playlist, each once;
    // whether any string named a library song (the drop is taken).
    Q_INVOKABLE bool dropText(const QString &playlistID, const QString &text);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    QString keyOf(const PlaylistTile &tile) const override;
    void countDidChange() override { Q_EMIT countChanged(); }

private:
    MusicLibrary &m_playlists;
    std::unique_ptr<ArtworkKeys> m_keys;
    Actions m_actions;
};

} // namespace velmo
