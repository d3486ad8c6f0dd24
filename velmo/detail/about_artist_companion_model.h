/*
 * Declares the model behind the About companion, the services it borrows and the identity of its
 * notes load. The album, its artist's summary and the other albums are settled at construction,
 * which is why their properties are constant. The notes and the header artwork change later and
 * share one signal. Optional services left null switch off their part of the companion, and the
 * model owns the helper objects it makes from the others.
 */
#pragma once

#include "velmo/artists/artist_notes_service.h"
#include "velmo/browse/album_menu_model.h"
#include "velmo/browse/album_tiles_model.h"
#include "velmo/browse/artwork_keys.h"
#include "velmo/detail/artist_notes_setting.h"
#include "velmo/detail/artist_radio_button.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_artist_summary.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class ArtistNotesService;
class MacArtworkImageCache;
class MacLibrary;
class MacNavigationRequests;
class MacRadioCoordinator;
class OnlineFeatures;
class UserDefaults;
struct ContextMenuServices;

// What the About companion reads and calls; all outlive it.
struct AboutCompanionServices {
    // None: the summary is made from the album alone.
    MacLibrary *library = nullptr;
    // Required, as defaults is: both are used without a null test.
    OnlineFeatures *online = nullptr;
    // "artist.notesEnabled".
    UserDefaults *defaults = nullptr;
    // None: no covers.
    MacArtworkImageCache *artworkCache = nullptr;
    // None: no notes block.
    ArtistNotesService *notes = nullptr;
    // None: no radio button and no error line.
    MacRadioCoordinator *radio = nullptr;
    // Passed on to the radio button, so it matters only together with radio.
    MacNavigationRequests *navigation = nullptr;
    // None: the tiles have no menu.
    const ContextMenuServices *menus = nullptr;
};

// The identity of the companion's notes load: a change cancels the running
// load and starts another.
struct NotesTaskID {
    // Stays the same for a model's lifetime; the two switches are what change the identity.
    QString artist;
    // Also handed to the load, so turning Online Features on or off looks the notes up afresh.
    bool online = false;
    // When false, the load clears the notes instead of looking them up.
    bool enabled = false;

    // Compares field by field. Anything else that should restart the load has to become a field
    // here.
    friend bool operator==(const NotesTaskID &, const NotesTaskID &) = default;
};

// The About companion beside an album: the album artist's header, notes,
// the artist's other albums in the library and the artist radio.
class MacAlbumArtistCompanionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The album inspector makes its companions.")
    Q_PROPERTY(QString artistName READ artistName CONSTANT)
    Q_PROPERTY(QString countsText READ countsText CONSTANT)
    Q_PROPERTY(QString headerArtworkKey READ headerArtworkKey NOTIFY notesChanged)
    Q_PROPERTY(bool notesShown READ notesShown CONSTANT)
    Q_PROPERTY(QString notesHeading READ notesHeading CONSTANT)
    // "loading", "biography", "empty" or "disabled".
    Q_PROPERTY(QString notesKind READ notesKind NOTIFY notesChanged)
    Q_PROPERTY(QString notesText READ notesText NOTIFY notesChanged)
    Q_PROPERTY(QString fromWikipediaText READ fromWikipediaText CONSTANT)
    Q_PROPERTY(QString moreByHeading READ moreByHeading CONSTANT)
    Q_PROPERTY(AlbumTilesModel *otherAlbums READ otherAlbums CONSTANT)
    Q_PROPERTY(QString noOtherAlbumsText READ noOtherAlbumsText CONSTANT)
    // None: no radio here.
    Q_PROPERTY(ArtistRadioButton *radio READ radio CONSTANT)
    Q_PROPERTY(AlbumMenuModel *albumMenu READ albumMenu CONSTANT)

public:
    using OpenAlbum = std::function<void(const MacAlbum &album)>;

    // The services struct is copied, but what it points to is not owned. An empty openAlbum is
    // allowed: choosing an album then does nothing.
    MacAlbumArtistCompanionModel(
        MacAlbum album, AboutCompanionServices services, OpenAlbum openAlbum, QObject *parent = nullptr);
    ~MacAlbumArtistCompanionModel() override;

    // The album's artist as it carries it.
    QString artistName() const { return m_album.artist; }
    // Taken once at construction; later changes in the library do not reach it.
    const MacArtistSummary &summary() const { return m_summary; }
    // "3 albums · 27 songs".
    QString countsText() const;
    // Stays empty when there is no artwork cache.
    QString headerArtworkKey() const { return m_headerArtworkKey; }
    bool notesShown() const { return m_services.notes != nullptr; }
    QString notesHeading() const { return QStringLiteral("About the Artist"); }
    // Built from the switches as they are now, whereas m_taskID is the identity of the load last
    // started.
    NotesTaskID notesTaskID() const;
    const std::optional<ArtistInfo> &artistInfo() const { return m_info; }
    bool loadingNotes() const { return m_loading; }
    QString notesKind() const;
    QString notesText() const;
    QString fromWikipediaText() const;
    QString moreByHeading() const { return QStringLiteral("More by ") + m_album.artist; }
    AlbumTilesModel *otherAlbums() { return &m_otherAlbums; }
    QString noOtherAlbumsText() const { return QStringLiteral("No other albums by this artist are in your library."); }
    // Null without a radio coordinator; the model keeps ownership.
    ArtistRadioButton *radio() const { return m_radio.get(); }
    AlbumMenuModel *albumMenu() { return m_albumMenu.get(); }

    Q_INVOKABLE void turnOnNotes();
    // Returns before the album opens; the callback runs from the event loop, and not at all if
    // this model is destroyed first.
    Q_INVOKABLE void openAlbum(const QString &albumKey);
    Q_INVOKABLE bool openAlbumMenu(const QString &albumKey);

Q_SIGNALS:
    // Covers the header artwork, the notes' kind and their text.
    void notesChanged();

private:
    // Can be called freely: with an unchanged identity, or without a notes service, it does
    // nothing.
    void taskIDMayHaveChanged();
    // Takes its parameters by value because the coroutine outlives the call that started it.
    QCoro::Task<> loadNotes(quint64 generation, NotesTaskID id);
    // Stays silent when neither the notes nor the loading state changes.
    void setNotes(std::optional<ArtistInfo> info, bool loading);
    void refreshHeader();

    MacAlbum m_album;
    AboutCompanionServices m_services;
    OpenAlbum m_openAlbum;
    ArtistNotesSetting m_setting;
    MacArtistSummary m_summary;
    // This album is left out, matched by key.
    AlbumTilesModel m_otherAlbums;
    // Null without an artwork cache; refreshHeader() then does nothing.
    std::unique_ptr<ArtworkKeys> m_keys;
    std::unique_ptr<ArtistRadioButton> m_radio;
    std::unique_ptr<AlbumMenuModel> m_albumMenu;
    QString m_headerArtworkKey;

    // Empty before the first result, while the notes are turned off, and after a lookup that found
    // nothing.
    std::optional<ArtistInfo> m_info;
    bool m_loading = false;
    // Empty until the first load, so the first comparison differs whatever the switches say.
    std::optional<NotesTaskID> m_taskID;
    // The number of the newest load; only the load that carries it may deliver after its wait.
    quint64 m_generation = 0;
};

} // namespace velmo
