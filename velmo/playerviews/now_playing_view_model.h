#pragma once

#include "velmo/browse/mac_now_playing_share_card_data.h"
#include "velmo/library/mac_track.h"
#include "velmo/playerviews/current_track_favorite.h"
#include "velmo/playerviews/mac_now_playing_more_items.h"
#include "velmo/playerviews/mac_player_inspector_mode.h"
#include "velmo/playerviews/now_playing_share_card.h"
#include "velmo/playerviews/player_view_model.h"
#include "velmo/playerviews/sharing_picker.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velmo {

class DesktopPlayer;
class MacLibrary;
class MacPlayerInspectorPanes;
class MacPlayerWindowState;

// What the now-playing window shows beyond the player bar's view-model: the
// current track's artist, quality badge and favourite, auto-follow and the
// queue title; the inspector's offered panes, its pane and that pane's
// identity; the share sheet with its card; the artwork-animation alert and
// prompt request, and the "More" menu. Keeps only the window's presentation
// states; everything else is read from the services it is given.
class NowPlayingViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the now-playing window's view-model.")
    Q_PROPERTY(PlayerViewModel *player READ player CONSTANT)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY trackChanged)
    Q_PROPERTY(QString qualityText READ qualityText NOTIFY trackChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY favoriteChanged)
    Q_PROPERTY(QString favoriteName READ favoriteName NOTIFY favoriteChanged)
    Q_PROPERTY(bool autoFollowEnabled READ autoFollowEnabled NOTIFY autoFollowEnabledChanged)
    // Empty and not shown without a queue title.
    Q_PROPERTY(bool hasQueueTitle READ hasQueueTitle NOTIFY queueTitleChanged)
    Q_PROPERTY(QString queueTitle READ queueTitle NOTIFY queueTitleChanged)

    // The segments: the raw values of the modes that have a pane, in case
    // order, and their titles.
    Q_PROPERTY(QStringList inspectorModes READ inspectorModes NOTIFY inspectorModesChanged)
    Q_PROPERTY(QStringList inspectorTitles READ inspectorTitles NOTIFY inspectorModesChanged)
    // The mode shown: the stored one when it has a pane, else Up Next.
    Q_PROPERTY(QString inspectorMode READ inspectorMode NOTIFY paneChanged)
    Q_PROPERTY(QString inspectorTitle READ inspectorTitle NOTIFY paneChanged)
    // "mode|libraryID": a new identity is a new pane.
    Q_PROPERTY(QString paneIdentity READ paneIdentity NOTIFY paneChanged)
    Q_PROPERTY(QUrl paneSource READ paneSource NOTIFY paneChanged)
    Q_PROPERTY(QObject *paneModel READ paneModel NOTIFY paneChanged)

    // The share sheet's content; empty: no share button.
    Q_PROPERTY(QUrl shareComposer READ shareComposer NOTIFY shareComposerChanged)
    Q_PROPERTY(bool showingShareComposer READ showingShareComposer WRITE setShowingShareComposer NOTIFY
            showingShareComposerChanged)
    Q_PROPERTY(NowPlayingShareCard *shareCard READ shareCard CONSTANT)
    Q_PROPERTY(SharingPickerSlot *sharingPickers READ sharingPickers CONSTANT)

    // The "Artwork Animation" alert's message; empty: no alert.
    Q_PROPERTY(QString artworkMotionError READ artworkMotionError NOTIFY artworkMotionErrorChanged)
    // The prompt editor's request: its id, null without one.
    Q_PROPERTY(QString artworkMotionPromptID READ artworkMotionPromptID NOTIFY artworkMotionPromptChanged)
    // The description sheet's editor while a request is open; null without
    // one or without a maker. The window shows `artworkMotionEditorSheet`
    // with it.
    Q_PROPERTY(QObject *artworkMotionEditor READ artworkMotionEditor NOTIFY artworkMotionPromptChanged)
    Q_PROPERTY(QUrl artworkMotionEditorSheet READ artworkMotionEditorSheet CONSTANT)
    // The "More" menu: {title, symbol, enabled, kind ("action", "divider",
    // "text"), identifier} per item; empty: hidden.
    Q_PROPERTY(QVariantList moreItems READ moreItems NOTIFY moreItemsChanged)

public:
    struct Services {
        // The window's player view-model and the services it stands on.
        PlayerViewModel *playerModel = nullptr;
        DesktopPlayer *player = nullptr;
        MacLibrary *library = nullptr;
        MacPlayerWindowState *windowState = nullptr;
        MacPlayerInspectorPanes *panes = nullptr;
        // The theme's accent in both appearances, for the share card.
        std::function<AppearanceColor()> accent;
        // The application's one share menu; none: the composer offers none.
        SharingPickerSlot *sharingPickers = nullptr;
        // None: the "More" menu is empty.
        MacNowPlayingMoreItems *moreItems = nullptr;
        // Makes the description sheet's editor for a prompt request's
        // artwork, and the sheet's QML component; none: no sheet.
        std::function<QObject *(const QByteArray &artwork, QObject *parent)> makeArtworkMotionEditor;
        QUrl artworkMotionEditorSheet;
    };

    struct ArtworkMotionPromptRequest {
        QUuid id;
        QByteArray data;
    };

    explicit NowPlayingViewModel(Services services, QObject *parent = nullptr);
    ~NowPlayingViewModel() override;

    // "%.1f kHz" unless a whole number of kilohertz ("48 kHz").
    static QString sampleRateText(qint64 hertz);
    // The stage's badge: "EXT · rate", either part alone, else "Local Music".
    static QString qualityText(const MacTrack &track);
    // The share card's: "Lossless · EXT · rate", any part alone, else
    // "Local music".
    static QString shareQualityText(const MacTrack &track);
    // The artwork's side on a stage of `width` × `height`: min(W − 100,
    // H / 2) within 250 … 430.
    Q_INVOKABLE static double artworkSide(double width, double height);
    static QString inspectorTitle(MacPlayerInspectorMode mode);

    PlayerViewModel *player() const { return m_services.playerModel; }
    bool hasTrack() const { return m_track.has_value(); }
    QString artist() const;
    QString qualityText() const;
    bool isFavorite() const { return m_favorite.isFavorite(); }
    QString favoriteName() const { return m_favorite.name(); }
    bool autoFollowEnabled() const;
    bool hasQueueTitle() const;
    QString queueTitle() const;

    QStringList inspectorModes() const;
    QStringList inspectorTitles() const;
    MacPlayerInspectorMode shownInspector() const { return m_shownMode; }
    QString inspectorMode() const { return toText(m_shownMode); }
    QString inspectorTitle() const { return inspectorTitle(m_shownMode); }
    QString paneIdentity() const { return m_paneIdentity; }
    QUrl paneSource() const { return m_paneSource; }
    QObject *paneModel() const { return m_paneModel; }

    QUrl shareComposer() const { return m_shareComposer; }
    // The composer's QML component; the share button shows once one is set.
    void setShareComposer(const QUrl &component);
    bool showingShareComposer() const { return m_showingShareComposer; }
    void setShowingShareComposer(bool showing);
    NowPlayingShareCard *shareCard() { return &m_shareCard; }
    SharingPickerSlot *sharingPickers() const { return m_services.sharingPickers; }
    // The current track's card, its artwork decoded; none without a track.
    std::optional<MacNowPlayingShareCardData> shareCardData() const;

    QString artworkMotionError() const { return m_artworkMotionError; }
    QString artworkMotionPromptID() const;
    const std::optional<ArtworkMotionPromptRequest> &artworkMotionPrompt() const { return m_artworkMotionPrompt; }
    QVariantList moreItems() const;
    QObject *artworkMotionEditor() const { return m_artworkMotionEditor; }
    QUrl artworkMotionEditorSheet() const { return m_services.artworkMotionEditorSheet; }

    // The segmented control: stores a mode that has a pane; an equal one
    // writes nothing.
    Q_INVOKABLE void selectInspector(const QString &rawValue);
    Q_INVOKABLE void toggleFavorite() { m_favorite.toggle(); }
    Q_INVOKABLE void toggleAutoFollow();
    // The share button.
    Q_INVOKABLE void share();
    Q_INVOKABLE void triggerMoreItem(int index);
    // The alert's dismissal, whichever way.
    Q_INVOKABLE void clearArtworkMotionError();
    // The prompt editor closed.
    Q_INVOKABLE void clearArtworkMotionPrompt();
    // What the "More" menu's items ask for.
    void showArtworkMotionError(const QString &message);
    void customizeArtworkMotion(const QByteArray &artwork);

Q_SIGNALS:
    void trackChanged();
    void favoriteChanged();
    void autoFollowEnabledChanged();
    void queueTitleChanged();
    void inspectorModesChanged();
    void paneChanged();
    void shareComposerChanged();
    void showingShareComposerChanged();
    void artworkMotionErrorChanged();
    void artworkMotionPromptChanged();
    void moreItemsChanged();

private:
    void currentTrackDidChange();
    void refreshPane();
    void refreshShareCard();
    std::optional<QImage> decodedArtwork() const;
    void refreshShareTimes();
    void refreshMoreItems();
    void replaceArtworkMotionEditor();
    // Closes the sheet once its track is gone from the player or the library.
    void closeShareSheetWithoutItsTrack();

    Services m_services;
    DesktopPlayer &m_player;
    MacLibrary &m_library;
    std::optional<MacTrack> m_track;
    CurrentTrackFavorite m_favorite {m_library, m_track};
    MacPlayerInspectorMode m_shownMode = MacPlayerInspectorMode::queue;
    QString m_paneIdentity;
    QUrl m_paneSource;
    QPointer<QObject> m_paneModel;
    QUrl m_shareComposer;
    bool m_showingShareComposer = false;
    // The track the sheet was opened for.
    QString m_shareTrackID;
    NowPlayingShareCard m_shareCard;
    QString m_artworkMotionError;
    std::optional<ArtworkMotionPromptRequest> m_artworkMotionPrompt;
    QPointer<QObject> m_artworkMotionEditor;
    QList<MacNowPlayingMoreItems::Item> m_moreItems;
};

} // namespace velmo
