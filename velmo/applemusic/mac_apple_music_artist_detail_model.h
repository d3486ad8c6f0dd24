#pragma once

#include "platform/cancellation.h"
#include "velmo/applemusic/mac_apple_music_collection_detail_model.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/musicservice/apple_music_values.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace velmo {

class MacAppleMusicPlayer;

// The page of one Apple Music artist: the picture and name, the top songs
// and the albums loaded once it shows, playing the top songs, and the album
// sheet. "Close" calls the creator's `close` when it gave one, else asks
// the presenter to dismiss the page.
class MacAppleMusicArtistDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages make the artist pages.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString artistID READ artistID CONSTANT)
    Q_PROPERTY(QString artworkTemplate READ artworkTemplate NOTIFY loaded)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY loaded)
    // ArtworkTemplate, title, subtitle.
    Q_PROPERTY(ViewRowsModel *topSongs READ topSongRows CONSTANT)
    // ArtworkTemplate, title, year (empty without a release date).
    Q_PROPERTY(ViewRowsModel *albums READ albumRows CONSTANT)
    // The album sheet while one is open.
    Q_PROPERTY(MacAppleMusicCollectionDetailModel *albumPage READ albumPage NOTIFY albumPageChanged)
    // The application's ArtistPortraitStore the artist's picture comes from;
    // none draws the placeholder.
    Q_PROPERTY(QObject *portraits READ portraits CONSTANT)

public:
    MacAppleMusicArtistDetailModel(AppleMusic::Artist artist, MacAppleMusicPlayer &player,
        std::function<void()> close = nullptr, QObject *parent = nullptr);
    ~MacAppleMusicArtistDetailModel() override;

    QString name() const { return m_artist.name; }
    QString artistID() const { return m_artist.id.rawValue; }
    // The artist's own artwork, else the one found while loading.
    std::optional<AppleMusic::Artwork> shownArtwork() const;
    QString artworkTemplate() const;
    bool isLoading() const { return m_isLoading; }
    bool canPlay() const { return !m_topSongs.isEmpty(); }
    const QList<AppleMusic::Song> &topSongs() const { return m_topSongs; }
    const QList<AppleMusic::Album> &albums() const { return m_albums; }
    ViewRowsModel *topSongRows() { return &m_topSongRows; }
    ViewRowsModel *albumRows() { return &m_albumRows; }
    MacAppleMusicCollectionDetailModel *albumPage() const { return m_albumPage; }
    QObject *portraits() const { return m_portraits; }
    // Before the page shows.
    void setPortraits(QObject *portraits) { m_portraits = portraits; }

    // Loads the lists; the page calls it as it comes on screen.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void playTopSongs();
    Q_INVOKABLE void playTopSong(int row);
    Q_INVOKABLE void openAlbum(int row);
    Q_INVOKABLE void closeAlbum();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void loaded();
    void isLoadingChanged();
    void albumPageChanged();
    // Without a `close` of the creator: the presenter dismisses the page.
    void closeRequested();

private:
    QCoro::Task<> load();

    AppleMusic::Artist m_artist;
    MacAppleMusicPlayer &m_player;
    std::function<void()> m_close;
    QList<AppleMusic::Album> m_albums;
    QList<AppleMusic::Song> m_topSongs;
    std::optional<AppleMusic::Artwork> m_artwork;
    QObject *m_portraits = nullptr;
    bool m_isLoading = true;
    ViewRowsModel m_topSongRows;
    ViewRowsModel m_albumRows;
    QPointer<MacAppleMusicCollectionDetailModel> m_albumPage;
    CancellationSource m_leaving;
};

} // namespace velmo
