#pragma once

#include "velmo/browse/album_menu_model.h"
#include "velmo/browse/artwork_keys.h"
#include "velmo/browse/context_menu_model.h"
#include "velmo/browse/track_menu_model.h"
#include "velmo/detail/album_artwork_chooser.h"
#include "velmo/detail/album_track_list_model.h"
#include "velmo/detail/mac_album_companion_registry.h"
#include "velmo/detail/page_actions_menu_model.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class DesktopPlayer;
class MacArtworkImageCache;
class MacLibrary;

// What the album page is handed by the main window: the services, the
// window's selection and its actions.
struct MacAlbumDetailServices {
    MacLibrary *library = nullptr;
    DesktopPlayer *player = nullptr;
    // The window's selection of library IDs, read and replaced.
    std::function<QSet<QString>()> selectedIDs;
    std::function<void(QSet<QString>)> setSelectedIDs;
    std::function<void()> back;
    // Handed on to the companions; none here.
    std::function<void(const MacAlbum &album)> openAlbum;
    std::function<void(const QList<MacTrack> &tracks)> send;
    // The row and artwork menus' services; none: no menus.
    const ContextMenuServices *menus = nullptr;
    // None: no companion, no segment.
    const MacAlbumCompanionRegistry *companions = nullptr;
    // None: "Choose Image File…" is not offered.
    AlbumArtworkChooser *artworkChooser = nullptr;
    // None: no cover, the placeholder.
    MacArtworkImageCache *artworkCache = nullptr;
};

// The album page: the album's header and list, the companion panel beside
// it and their state, which lives as long as the window shows an album
// page. A new album value updates it in place; the companion is made anew,
// with a fresh model from its registry, only when its mode or the inspected
// track's library ID changes.
class MacAlbumDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window makes the album page.")
    Q_PROPERTY(QString albumKey READ albumKey NOTIFY albumChanged)
    Q_PROPERTY(QString title READ title NOTIFY albumChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY albumChanged)
    Q_PROPERTY(QString infoLine READ infoLine NOTIFY albumChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY albumChanged)
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY albumChanged)
    Q_PROPERTY(bool hasTracks READ hasTracks NOTIFY albumChanged)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY backLabelChanged)
    Q_PROPERTY(AlbumTrackListModel *tracks READ tracks CONSTANT)

    Q_PROPERTY(bool companionVisible READ companionVisible NOTIFY companionVisibleChanged)
    Q_PROPERTY(QString inspectorToggleTitle READ inspectorToggleTitle NOTIFY companionVisibleChanged)
    Q_PROPERTY(QString inspectorToggleTooltip READ inspectorToggleTooltip NOTIFY companionVisibleChanged)
    Q_PROPERTY(QString companionMode READ companionModeText WRITE setCompanionModeText NOTIFY companionModeChanged)
    // The segments: raw values and titles of the modes that have a companion.
    Q_PROPERTY(QStringList modes READ modes CONSTANT)
    Q_PROPERTY(QStringList modeTitles READ modeTitles CONSTANT)
    Q_PROPERTY(bool showsCompanion READ showsCompanion NOTIFY inspectedChanged)
    Q_PROPERTY(QString inspectedLibraryID READ inspectedLibraryID NOTIFY inspectedChanged)
    Q_PROPERTY(QString inspectedTitle READ inspectedTitle NOTIFY inspectedChanged)
    Q_PROPERTY(QString inspectedArtist READ inspectedArtist NOTIFY inspectedChanged)
    // The companion: "mode|libraryID", its component and its model; empty
    // while the panel is not shown or the mode has no companion.
    Q_PROPERTY(QString companionKey READ companionKey NOTIFY companionChanged)
    Q_PROPERTY(QUrl companionComponent READ companionComponent NOTIFY companionChanged)
    Q_PROPERTY(QObject *companionModel READ companionModel NOTIFY companionChanged)

    Q_PROPERTY(PageActionsMenuModel *moreActions READ moreActions CONSTANT)
    Q_PROPERTY(AlbumMenuModel *albumMenu READ albumMenu CONSTANT)
    Q_PROPERTY(TrackMenuModel *trackMenu READ trackMenu CONSTANT)
    Q_PROPERTY(AlbumArtworkChooser *artworkChooser READ artworkChooser CONSTANT)

public:
    MacAlbumDetailModel(MacAlbumDetailServices services, MacAlbum album, QString backLabel, QObject *parent = nullptr);
    ~MacAlbumDetailModel() override;

    // A new value of the album, or another album: the page keeps its state.
    void setAlbum(MacAlbum album);
    const MacAlbum &album() const { return m_album; }
    void setBackLabel(QString backLabel);
    // The window's selection changed.
    void selectionDidChange();
    // The window left the album page: no album, and the state as a new page
    // starts with it.
    void reset();

    QString albumKey() const { return m_album.key; }
    QString title() const { return m_album.title; }
    QString artist() const { return m_album.artist; }
    QString infoLine() const;
    QString footerText() const;
    QString artworkKey() const { return m_artworkKey; }
    bool hasTracks() const { return !m_album.tracks.isEmpty(); }
    QString backLabel() const { return m_backLabel; }
    AlbumTrackListModel *tracks() { return &m_rows; }

    bool companionVisible() const { return m_companionVisible; }
    QString inspectorToggleTitle() const;
    QString inspectorToggleTooltip() const;
    MacAlbumCompanionMode companionMode() const { return m_companionMode; }
    void setCompanionMode(MacAlbumCompanionMode mode);
    QString companionModeText() const { return toText(m_companionMode); }
    // A raw value of a mode; anything else is ignored.
    void setCompanionModeText(const QString &text);
    QStringList modes() const;
    QStringList modeTitles() const;
    bool showsCompanion() const { return m_companionVisible && m_inspected.has_value(); }
    const std::optional<MacTrack> &inspectedTrack() const { return m_inspected; }
    QString inspectedLibraryID() const { return m_inspected ? m_inspected->libraryID : QString(); }
    QString inspectedTitle() const;
    QString inspectedArtist() const;
    QString companionKey() const { return m_companionKey; }
    QUrl companionComponent() const { return m_companionComponent; }
    QObject *companionModel() const { return m_companionModel.get(); }

    PageActionsMenuModel *moreActions() { return &m_moreActions; }
    AlbumMenuModel *albumMenu() { return m_albumMenu.get(); }
    TrackMenuModel *trackMenu() { return m_trackMenu.get(); }
    AlbumArtworkChooser *artworkChooser() const { return m_services.artworkChooser; }

    Q_INVOKABLE void goBack();
    Q_INVOKABLE void play();
    Q_INVOKABLE void shuffle();
    Q_INVOKABLE void toggleCompanion();
    // The panel's close button.
    Q_INVOKABLE void closeCompanion();
    Q_INVOKABLE void clickRow(int row);
    Q_INVOKABLE void doubleClickRow(int row);
    // Builds the menu; false when there is none to show.
    Q_INVOKABLE bool openMoreActions();
    Q_INVOKABLE bool openAlbumMenu();
    Q_INVOKABLE bool openTrackMenu(int row);

    // The more-actions menu's entries, in order, before tidying: a seam not
    // set hides its entry.
    struct Actions {
        std::function<void()> send;
        std::function<void()> chooseImageFile;
        std::function<void()> remove;
    };
    static QList<ContextMenuEntry> moreActionEntries(
        const MacAlbum &album, const ContextMenuActions &later, const Actions &page);

Q_SIGNALS:
    void albumChanged();
    void backLabelChanged();
    void companionVisibleChanged();
    void companionModeChanged();
    void inspectedChanged();
    // The old companion's instance goes now; its model after that.
    void companionChanged();

private:
    void refreshInspected();
    void refreshCompanion();
    void refreshCurrent();
    void setCompanionVisible(bool visible);
    QString currentTrackID() const;

    MacAlbumDetailServices m_services;
    MacAlbum m_album;
    QString m_backLabel;
    QString m_artworkKey;
    std::unique_ptr<ArtworkKeys> m_keys;
    AlbumTrackListModel m_rows;
    PageActionsMenuModel m_moreActions;
    std::unique_ptr<AlbumMenuModel> m_albumMenu;
    std::unique_ptr<TrackMenuModel> m_trackMenu;

    bool m_companionVisible = true;
    MacAlbumCompanionMode m_companionMode = MacAlbumCompanionMode::lyrics;
    QString m_inspectedTrackID;
    std::optional<MacTrack> m_inspected;
    QString m_companionKey;
    QUrl m_companionComponent;
    std::unique_ptr<QObject> m_companionModel;
};

} // namespace velmo
