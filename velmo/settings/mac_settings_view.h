/*
 * Joins the services, card models and stored settings of the settings window into one object that
 * QML binds to. The caller fills in MacSettingsServices; the view copies it, and what it holds
 * decides which optional models come into being. The other model pointers are settled in the
 * constructor and stay fixed, hence CONSTANT, while the Audio CD model comes and goes with its
 * sheet. Stored settings, remote state, sheets and the message line each have their own change
 * signal. The services are borrowed, so they must outlive the view and the models it makes.
 */
#pragma once

#include "velmo/artists/artist_notes_service.h"
#include "velmo/phonelink/mac_transfer_receiver_view_model.h"
#include "velmo/settings/apple_music_card_model.h"
#include "velmo/settings/direct_gemini_settings_model.h"
#include "velmo/settings/intelligence_card_model.h"
#include "velmo/settings/last_fm_card_model.h"
#include "velmo/settings/mac_about_view.h"
#include "velmo/settings/mac_add_music_settings_model.h"
#include "velmo/settings/mac_appearance_settings_model.h"
#include "velmo/settings/mac_library_card_services.h"
#include "velmo/settings/mac_library_safety_settings_model.h"
#include "velmo/settings/mac_library_settings_model.h"
#include "velmo/settings/mac_playback_settings_model.h"
#include "velmo/settings/mac_settings_card_order_model.h"
#include "velmo/settings/online_features_card_model.h"
#include "velmo/tools/mac_watched_folders_view.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmo {

// Pointers and references to these are enough in this header; the .cpp includes the headers of
// those whose members it calls.
class AIConfig;
class DesktopPlayer;
class LastFMScrobbler;
class LoudnessService;
class MacAppleMusicPlayer;
class MusicLibrary;
class OnlineFeatures;
class SonicService;
class MacRemoteControlServer;
class MacTransferReceiver;
class MacTheme;
class UrlOpener;
class UserDefaults;

// What the settings window reaches: the services its cards drive.
struct MacSettingsServices {
    // defaults, theme, player, loudness, remote and urlOpener must be set: the view uses them
    // without a null check. The other pointers declared directly in this struct may stay null.
    UserDefaults *defaults = nullptr;
    MacTheme *theme = nullptr;
    DesktopPlayer *player = nullptr;
    LoudnessService *loudness = nullptr;
    MacRemoteControlServer *remote = nullptr;
    UrlOpener *urlOpener = nullptr;
    QString noticesFile;
    MacAboutView::Links links;
    // Its library member decides for a whole group: the add-music, library and safety cards and
    // the watched-folders, receive and Audio CD sheets all need it.
    MacLibraryCardServices libraryCards;
    // The online, Last.fm, intelligence and Apple Music cards; a card whose
    // services are missing is not drawn.
    OnlineFeatures *online = nullptr;
    // Counts only together with online, and only when it reports itself configured.
    LastFMScrobbler *lastFM = nullptr;
    // The online card needs this next to online: with either missing, neither the switch's model
    // nor the Gemini one is made.
    AIConfig *aiConfig = nullptr;
    // Works as a pair with intelligenceLibrary; one without the other leaves the card undrawn.
    SonicService *sonic = nullptr;
    MusicLibrary *intelligenceLibrary = nullptr;
    MacAppleMusicPlayer *appleMusic = nullptr;
    // Handed on to the intelligence card's model; the view itself does not call it.
    std::function<void()> scheduleLocalAnalysis;
    // The receive sheet's receiver; none: the sheet does not open.
    MacTransferReceiver *receiver = nullptr;
};

// The settings window, made anew at each opening: its card order, the
// stored settings the cards bind, the sheet flags and the library-tools
// message. The window-icon and remote-control switches act on their changes
// made while it is open; at start-up their owners read them.
class MacSettingsView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window makes its settings window.")
    Q_PROPERTY(MacSettingsCardOrderModel *cardOrder READ cardOrder CONSTANT)
    Q_PROPERTY(MacPlaybackSettingsModel *playback READ playback CONSTANT)
    Q_PROPERTY(MacAppearanceSettingsModel *appearance READ appearance CONSTANT)
    Q_PROPERTY(MacAboutView *about READ about CONSTANT)
    // The library cards and their sheets; null without a library.
    Q_PROPERTY(MacAddMusicSettingsModel *addMusic READ addMusic CONSTANT)
    // The receive sheet, with the AirDrop row's import; null without a
    // library or a receiver.
    Q_PROPERTY(MacTransferReceiverViewModel *receiver READ receiver CONSTANT)
    Q_PROPERTY(MacLibrarySettingsModel *libraryCard READ libraryCard CONSTANT)
    Q_PROPERTY(MacLibrarySafetySettingsModel *librarySafety READ librarySafety CONSTANT)
    Q_PROPERTY(MacWatchedFoldersView *watchedFolders READ watchedFolders CONSTANT)
    // Made anew at each showing of the Audio CD sheet.
    Q_PROPERTY(MacAudioCDImportModel *audioCDImport READ audioCDImport NOTIFY sheetsChanged)
    Q_PROPERTY(OnlineFeaturesCardModel *online READ online CONSTANT)
    Q_PROPERTY(DirectGeminiSettingsModel *gemini READ gemini CONSTANT)
    Q_PROPERTY(LastFmCardModel *lastFM READ lastFM CONSTANT)
    Q_PROPERTY(IntelligenceCardModel *intelligence READ intelligence CONSTANT)
    Q_PROPERTY(AppleMusicCardModel *appleMusic READ appleMusic CONSTANT)

    Q_PROPERTY(bool artistNotesEnabled READ artistNotesEnabled WRITE setArtistNotesEnabled NOTIFY storedSettingChanged)
    Q_PROPERTY(bool eqVisualizer READ eqVisualizer WRITE setEqVisualizer NOTIFY storedSettingChanged)
    Q_PROPERTY(bool appleMusicAnalyticsEnabled READ appleMusicAnalyticsEnabled WRITE setAppleMusicAnalyticsEnabled
            NOTIFY storedSettingChanged)
    Q_PROPERTY(bool automaticArtworkLookup READ automaticArtworkLookup WRITE setAutomaticArtworkLookup NOTIFY
            storedSettingChanged)
    Q_PROPERTY(
        QString startupDestination READ startupDestination WRITE setStartupDestination NOTIFY storedSettingChanged)
    Q_PROPERTY(
        bool appIconMatchesTheme READ appIconMatchesTheme WRITE setAppIconMatchesTheme NOTIFY storedSettingChanged)
    Q_PROPERTY(QString storedCardOrder READ storedCardOrder NOTIFY storedSettingChanged)
    Q_PROPERTY(
        bool remoteControlEnabled READ remoteControlEnabled WRITE setRemoteControlEnabled NOTIFY storedSettingChanged)
    Q_PROPERTY(QStringList startDestinations READ startDestinations CONSTANT)

    Q_PROPERTY(QString pairingCode READ pairingCode NOTIFY remoteChanged)
    Q_PROPERTY(QString remoteServerError READ remoteServerError NOTIFY remoteChanged)
    Q_PROPERTY(bool showsPairingRow READ showsPairingRow NOTIFY remoteChanged)
    Q_PROPERTY(QString aboutVersionLine READ aboutVersionLine CONSTANT)

    Q_PROPERTY(bool showingAbout READ showingAbout WRITE setShowingAbout NOTIFY sheetsChanged)
    Q_PROPERTY(
        bool showingWatchedFolders READ showingWatchedFolders WRITE setShowingWatchedFolders NOTIFY sheetsChanged)
    Q_PROPERTY(bool showingReceiveOnMac READ showingReceiveOnMac WRITE setShowingReceiveOnMac NOTIFY sheetsChanged)
    Q_PROPERTY(bool showingCDImport READ showingCDImport WRITE setShowingCDImport NOTIFY sheetsChanged)
    Q_PROPERTY(QString libraryToolsMessage READ libraryToolsMessage WRITE setLibraryToolsMessage NOTIFY
            libraryToolsMessageChanged)

public:
    // Refers to an existing constant instead of repeating its text, so the two cannot drift apart.
    static inline const QString &kArtistNotesKey = kArtistNotesEnabledKey;
    // These texts name values that are already stored: renaming one makes its setting fall back to
    // the default.
    static inline const QString kEqVisualizerKey = QStringLiteral("nowplaying.eqVisualizer");
    static inline const QString kAppleMusicAnalyticsKey = QStringLiteral("appleMusic.analyticsEnabled");
    static inline const QString kArtworkLookupKey = QStringLiteral("artwork.lookupEnabled");
    static inline const QString kStartDestinationKey = QStringLiteral("mac.app.startDestination");
    static inline const QString kRemoteControlKey = QStringLiteral("mac.remoteControl.enabled");

    // Copies the struct, so the caller's own may go away, but the objects it points to may not.
    explicit MacSettingsView(const MacSettingsServices &services, QObject *parent = nullptr);
    ~MacSettingsView() override;

    // The first four return addresses of members, so they are never null and are valid only as
    // long as the view.
    MacSettingsCardOrderModel *cardOrder() { return &m_cardOrder; }
    MacPlaybackSettingsModel *playback() { return &m_playback; }
    MacAppearanceSettingsModel *appearance() { return &m_appearance; }
    MacAboutView *about() { return &m_about; }
    // This and the next four are filled in by makeLibraryCards() during construction or stay null
    // for the view's whole life.
    MacAddMusicSettingsModel *addMusic() const { return m_addMusic.get(); }
    MacTransferReceiverViewModel *receiver() const { return m_receiver.get(); }
    MacLibrarySettingsModel *libraryCard() const { return m_libraryCard.get(); }
    MacLibrarySafetySettingsModel *librarySafety() const { return m_librarySafety.get(); }
    MacWatchedFoldersView *watchedFolders() const { return m_watchedFolders.get(); }
    // Set only while showingCDImport() is true, so whoever reads it must cope with null.
    MacAudioCDImportModel *audioCDImport() const { return m_audioCDImport.get(); }
    // Each null while its card or block is not drawn.
    OnlineFeaturesCardModel *online() const { return m_online; }
    DirectGeminiSettingsModel *gemini() const { return m_gemini; }
    LastFmCardModel *lastFM() const { return m_lastFM; }
    IntelligenceCardModel *intelligence() const { return m_intelligence; }
    AppleMusicCardModel *appleMusic() const { return m_appleMusic; }

    // With nothing stored, artist notes, the visualiser and artwork lookup read as on, while
    // analytics, icon matching and remote control read as off.
    bool artistNotesEnabled() const;
    void setArtistNotesEnabled(bool enabled);
    bool eqVisualizer() const;
    void setEqVisualizer(bool enabled);
    bool appleMusicAnalyticsEnabled() const;
    void setAppleMusicAnalyticsEnabled(bool enabled);
    bool automaticArtworkLookup() const;
    void setAutomaticArtworkLookup(bool enabled);
    QString startupDestination() const;
    void setStartupDestination(const QString &destination);
    bool appIconMatchesTheme() const;
    void setAppIconMatchesTheme(bool matches);
    QString storedCardOrder() const;
    bool remoteControlEnabled() const;
    void setRemoteControlEnabled(bool enabled);
    // "Shelf", "Hub", … as stored.
    QStringList startDestinations() const;

    // Empty text stands for no code, and likewise for no error below, as the properties are plain
    // strings without an absent state.
    QString pairingCode() const;
    QString remoteServerError() const;
    bool showsPairingRow() const;
    QString aboutVersionLine() const;

    bool showingAbout() const { return m_showingAbout; }
    // Like the other sheet setters, does nothing when the value is unchanged, so a binding that
    // writes the same value back raises no further signal.
    void setShowingAbout(bool showing);
    bool showingWatchedFolders() const { return m_showingWatchedFolders; }
    void setShowingWatchedFolders(bool showing);
    bool showingReceiveOnMac() const { return m_showingReceiveOnMac; }
    void setShowingReceiveOnMac(bool showing);
    bool showingCDImport() const { return m_showingCDImport; }
    void setShowingCDImport(bool showing);
    QString libraryToolsMessage() const { return m_libraryToolsMessage; }
    // Also receives the messages reported by the add-music and safety models; the latest replaces
    // the one before, and a repeated text raises no signal.
    void setLibraryToolsMessage(const QString &message);

    // "Done": asks the presenter to close the window.
    Q_INVOKABLE void closeSettings();

Q_SIGNALS:
    // Sent when one of the keys listed by storedKeys() in the .cpp changes, the card order's
    // included.
    void storedSettingChanged();
    // Sent for a new pairing code or server error, and when the remote-control key changes.
    void remoteChanged();
    // Covers the four sheet flags and the Audio CD model.
    void sheetsChanged();
    void libraryToolsMessageChanged();
    // Changes nothing in the view, which lives on until its owner disposes of it, as
    // MacSettingsHost::close() does.
    void closeRequested();

private:
    void makeLibraryCards();
    bool boolSetting(const QString &key, bool fallback) const;
    void storedValueChanged(const QString &key);

    // Kept for work after construction: the remote server, the theme and the Audio CD sheet's
    // library are reached through it.
    MacSettingsServices m_services;
    // Must stay declared above the two switch values, whose initialisers read through it.
    UserDefaults &m_defaults;
    MacSettingsCardOrderModel m_cardOrder;
    MacPlaybackSettingsModel m_playback;
    MacAppearanceSettingsModel m_appearance;
    MacAboutView m_about;
    // These five are children of the view and are deleted by QObject's destructor, after the
    // members here are gone; the plain pointers own nothing.
    OnlineFeaturesCardModel *m_online = nullptr;
    DirectGeminiSettingsModel *m_gemini = nullptr;
    LastFmCardModel *m_lastFM = nullptr;
    IntelligenceCardModel *m_intelligence = nullptr;
    AppleMusicCardModel *m_appleMusic = nullptr;
    // The switches' values as last seen, so that only changes act.
    bool m_appIconMatchesTheme;
    bool m_remoteControlEnabled;
    bool m_showingAbout = false;
    bool m_showingWatchedFolders = false;
    bool m_showingReceiveOnMac = false;
    bool m_showingCDImport = false;
    // Must stay above m_receiver: members are destroyed in reverse order, and the receiver's
    // callback points to this model.
    std::unique_ptr<MacAddMusicSettingsModel> m_addMusic;
    std::unique_ptr<MacTransferReceiverViewModel> m_receiver;
    std::unique_ptr<MacLibrarySettingsModel> m_libraryCard;
    std::unique_ptr<MacLibrarySafetySettingsModel> m_librarySafety;
    std::unique_ptr<MacWatchedFoldersView> m_watchedFolders;
    // Released through deleteLater(), so the old model survives until control is back in the event
    // loop, after sheetsChanged() has told directly connected bindings to let go of it.
    std::unique_ptr<MacAudioCDImportModel, QScopedPointerDeleteLater> m_audioCDImport;
    QString m_libraryToolsMessage;
};

} // namespace velmo
