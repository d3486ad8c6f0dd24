#pragma once

#include "velmo/artists/artist_link_matching.h"
#include "velmo/browse/album_menu_model.h"
#include "velmo/browse/album_tiles_model.h"
#include "velmo/browse/context_menu_actions.h"
#include "velmo/browse/mac_artist_artwork.h"
#include "velmo/browse/mac_smart_artist_backdrop.h"
#include "velmo/browse/song_list_model.h"
#include "velmo/browse/track_menu_model.h"
#include "velmo/detail/artist_notes_setting.h"
#include "velmo/detail/artist_page_rows_model.h"
#include "velmo/detail/mac_artist_notes_state.h"
#include "velmo/library/mac_artist_summary.h"

#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmo {

class ArtistNotesService;
class ArtistPortraitStore;
class DesktopPlayer;
class MacArtistCropAnalyzer;
class MacArtworkImageCache;
class MacLibrary;
class OnlineFeatures;
class UserDefaults;

// What the artist page is handed by the main window: the services, the
// window's selection and its actions.
struct MacArtistDetailServices {
    MacLibrary *library = nullptr;
    DesktopPlayer *player = nullptr;
    OnlineFeatures *online = nullptr;
    // "artist.notesEnabled".
    UserDefaults *defaults = nullptr;
    std::function<QSet<QString>()> selectedIDs;
    std::function<void(QSet<QString>)> setSelectedIDs;
    std::function<void()> back;
    std::function<void(const MacAlbum &album)> openAlbum;
    std::function<void(const QList<MacTrack> &tracks)> send;
    // The menus and the Apple Music link ("More"); none: no menus, no "More".
    const ContextMenuServices *menus = nullptr;
    // None: the page's own.
    MacArtworkImageCache *artworkCache = nullptr;
    // None: an empty store of the page's own.
    ArtistPortraitStore *portraits = nullptr;
    // None: no notes block, no notes photo, no backdrop.
    ArtistNotesService *notes = nullptr;
    // None: no backdrop.
    MacArtistCropAnalyzer *cropAnalyzer = nullptr;
};

// The artist page: the header card, the notes block, the albums and the
// songs as one list, and the notes load, which runs again whenever its
// identity (name, online switch, setting, retries) changes. A load that a
// new identity or leaving the page overtook writes nothing.
class MacArtistDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window makes the artist page.")
    Q_PROPERTY(QString name READ name NOTIFY artistChanged)
    Q_PROPERTY(QString countsLine READ countsLine NOTIFY artistChanged)
    Q_PROPERTY(QString backLabel READ backLabel CONSTANT)
    Q_PROPERTY(ArtistPageRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(MacArtistArtwork *artwork READ artwork CONSTANT)
    // None while there is no notes photo that decodes.
    Q_PROPERTY(MacSmartArtistBackdrop *backdrop READ backdrop NOTIFY backdropChanged)
    Q_PROPERTY(bool notesShown READ notesShown CONSTANT)
    Q_PROPERTY(QString notesLayout READ notesLayout NOTIFY notesChanged)
    Q_PROPERTY(QString notesSymbol READ notesSymbol NOTIFY notesChanged)
    Q_PROPERTY(QString notesHeadline READ notesHeadline NOTIFY notesChanged)
    Q_PROPERTY(QString notesDetail READ notesDetail NOTIFY notesChanged)
    Q_PROPERTY(QString notesControl READ notesControl NOTIFY notesChanged)
    Q_PROPERTY(bool notesFlexible READ notesFlexible NOTIFY notesChanged)
    Q_PROPERTY(double notesSurfaceOpacity READ notesSurfaceOpacity NOTIFY notesChanged)
    Q_PROPERTY(QString notesBiography READ notesBiography NOTIFY notesChanged)
    Q_PROPERTY(QString notesPhotoOnlyText READ notesPhotoOnlyText NOTIFY notesChanged)
    Q_PROPERTY(QString fromWikipediaText READ fromWikipediaText CONSTANT)
    Q_PROPERTY(bool showsMore READ showsMore CONSTANT)
    Q_PROPERTY(QString moreLinkText READ moreLinkText CONSTANT)
    Q_PROPERTY(bool moreLinkEnabled READ moreLinkEnabled NOTIFY artistChanged)
    Q_PROPERTY(int albumColumns READ albumColumns NOTIFY albumColumnsChanged)
    Q_PROPERTY(double albumTileWidth READ albumTileWidth NOTIFY albumColumnsChanged)
    Q_PROPERTY(AlbumMenuModel *albumMenu READ albumMenu CONSTANT)
    Q_PROPERTY(TrackMenuModel *trackMenu READ trackMenu CONSTANT)

public:
    MacArtistDetailModel(MacArtistDetailServices services, MacArtistSummary artist, QObject *parent = nullptr);
    ~MacArtistDetailModel() override;

    // A new value of the artist, or another artist. Another name is a new
    // identity: its notes load afresh.
    void setArtist(MacArtistSummary artist);
    const MacArtistSummary &artist() const { return m_artist; }
    // The window's selection changed.
    void selectionDidChange();
    // The window left the page: its load is cancelled and its state starts
    // afresh with the next artist.
    void reset();

    QString name() const { return m_artist.name; }
    // "3 albums · 27 songs".
    QString countsLine() const;
    QString backLabel() const { return QStringLiteral("Artists"); }
    ArtistPageRowsModel *rows() { return &m_rows; }
    SongListModel *songs() { return &m_songs; }
    AlbumTilesModel *albums() { return &m_albums; }
    MacArtistArtwork *artwork() { return &m_artwork; }
    MacSmartArtistBackdrop *backdrop() const { return m_showsBackdrop ? m_backdrop.get() : nullptr; }

    const MacArtistNotesState &notesState() const { return m_notes; }
    int notesReload() const { return m_reload; }
    // name|online|enabled|reload.
    QString notesIdentity() const;
    bool notesShown() const { return m_services.notes != nullptr; }
    QString notesLayout() const { return m_panel.layout; }
    QString notesSymbol() const { return m_panel.symbol; }
    QString notesHeadline() const { return m_panel.headline; }
    QString notesDetail() const { return m_panel.detail; }
    QString notesControl() const { return m_panel.control; }
    bool notesFlexible() const { return m_panel.flexible; }
    double notesSurfaceOpacity() const { return m_panel.surfaceOpacity; }
    QString notesBiography() const { return m_panel.biography; }
    QString notesPhotoOnlyText() const { return m_panel.photoOnlyText; }
    QString fromWikipediaText() const { return kFromWikipediaText; }

    bool showsMore() const { return m_services.menus && m_services.menus->actions.openAppleMusicArtist; }
    QString moreLinkText() const { return kAppleMusicArtistLinkText; }
    bool moreLinkEnabled() const { return !ArtistLinkMatching::isPlaceholderName(m_artist.name); }

    // Adaptive columns of 185 … 240 points, 20 apart.
    static int albumColumnsFor(double width);
    Q_INVOKABLE void setContentWidth(double width);
    int albumColumns() const { return m_rows.columns(); }
    double albumTileWidth() const { return m_tileWidth; }

    AlbumMenuModel *albumMenu() { return m_albumMenu.get(); }
    TrackMenuModel *trackMenu() { return m_trackMenu.get(); }

    Q_INVOKABLE void goBack();
    Q_INVOKABLE void play();
    Q_INVOKABLE void shuffle();
    Q_INVOKABLE void sendAll();
    Q_INVOKABLE void openAppleMusicLink();
    // "Turn On" or "Retry", as the panel shows.
    Q_INVOKABLE void pressNotesControl();
    Q_INVOKABLE void clickSong(int song);
    Q_INVOKABLE void doubleClickSong(int song);
    Q_INVOKABLE void openAlbum(int album);
    // The tile's texts and cover key: albumKey, title, artist, summary,
    // artworkKey, seed, monogramSource.
    Q_INVOKABLE QVariantMap albumTile(int album) const;
    Q_INVOKABLE bool openAlbumMenu(int album);
    Q_INVOKABLE bool openTrackMenu(int song);

Q_SIGNALS:
    void artistChanged();
    void notesChanged();
    void backdropChanged();
    void albumColumnsChanged();

private:
    void identityMayHaveChanged();
    QCoro::Task<> load(quint64 generation);
    void setNotes(MacArtistNotesState state);
    void refreshPhoto();

    MacArtistDetailServices m_services;
    std::unique_ptr<MacArtworkImageCache> m_ownCache;
    std::unique_ptr<ArtistPortraitStore> m_ownPortraits;
    // The services' cache, else our own.
    MacArtworkImageCache &m_cache;
    MacArtistSummary m_artist;
    ArtistNotesSetting m_setting;
    SongListModel m_songs;
    AlbumTilesModel m_albums;
    ArtistPageRowsModel m_rows;
    MacArtistArtwork m_artwork;
    std::unique_ptr<MacSmartArtistBackdrop> m_backdrop;
    bool m_showsBackdrop = false;
    std::optional<QByteArray> m_photo;
    std::unique_ptr<AlbumMenuModel> m_albumMenu;
    std::unique_ptr<TrackMenuModel> m_trackMenu;
    double m_tileWidth = 185;

    MacArtistNotesState m_notes;
    ArtistNotesPanel m_panel;
    int m_reload = 0;
    // The identity of the load last started; empty: none yet.
    QString m_loadedIdentity;
    quint64 m_generation = 0;
};

} // namespace velmo
