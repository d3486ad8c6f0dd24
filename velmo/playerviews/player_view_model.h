#pragma once

#include "velmo/browse/artwork_keys.h"
#include "velmo/playerviews/player_view_rules.h"
#include "velmo/playerviews/queue_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class DesktopPlayer;
class MacArtworkImageCache;
class MacLibrary;
class RemovalConfirmation;
class UserDefaults;

// What the player views show of the player: the current track, its status
// line and artwork, the transport's symbols, colours and tooltips, the
// times, the volume and Up Next; and the calls they make on the player.
// Each group of values is announced only when one of them really changed.
// The player bar, the now-playing stage and the mini player share one.
class PlayerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the player's view-model.")
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackChanged)
    Q_PROPERTY(QString title READ title NOTIFY trackChanged)
    Q_PROPERTY(QString album READ album NOTIFY trackChanged)
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY trackChanged)
    Q_PROPERTY(QString artworkSeed READ artworkSeed NOTIFY trackChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY trackChanged)
    // "accent", "error" or "secondary".
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY trackChanged)
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY trackChanged)

    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY transportChanged)
    Q_PROPERTY(QString playPauseSymbol READ playPauseSymbol NOTIFY transportChanged)
    Q_PROPERTY(QString shuffleSymbol READ shuffleSymbol NOTIFY transportChanged)
    Q_PROPERTY(bool shuffleActive READ shuffleActive NOTIFY transportChanged)
    Q_PROPERTY(QString shuffleTooltip READ shuffleTooltip NOTIFY transportChanged)
    Q_PROPERTY(QString repeatSymbol READ repeatSymbol NOTIFY transportChanged)
    Q_PROPERTY(bool repeatActive READ repeatActive NOTIFY transportChanged)
    Q_PROPERTY(QString repeatTooltip READ repeatTooltip NOTIFY transportChanged)

    Q_PROPERTY(double elapsed READ elapsed NOTIFY progressChanged)
    Q_PROPERTY(double progressMaximum READ progressMaximum NOTIFY progressChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY timesChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY timesChanged)

    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(QString volumeSymbol READ volumeSymbol NOTIFY volumeChanged)

    Q_PROPERTY(QueueListModel *queue READ queue CONSTANT)
    // The "nowplaying.eqVisualizer" setting, followed as it changes.
    Q_PROPERTY(bool eqVisualizerEnabled READ eqVisualizerEnabled NOTIFY eqVisualizerEnabledChanged)

public:
    static inline const QString kEqVisualizerKey = QStringLiteral("nowplaying.eqVisualizer");

    struct Services {
        DesktopPlayer *player = nullptr;
        MacLibrary *library = nullptr;
        UserDefaults *defaults = nullptr;
        // The covers' keys; none: no cover shows.
        MacArtworkImageCache *artworkCache = nullptr;
        // Asks before a removal; none: removals do nothing.
        RemovalConfirmation *removal = nullptr;
        // Opens the application's window with that id; none: nothing opens.
        std::function<void(const QString &windowID)> openWindow;
    };

    explicit PlayerViewModel(Services services, QObject *parent = nullptr);
    ~PlayerViewModel() override;

    bool hasTrack() const { return m_track.hasTrack; }
    QString title() const { return m_track.title; }
    QString album() const { return m_track.album; }
    QString artworkKey() const { return m_track.artworkKey; }
    QString artworkSeed() const { return m_track.artworkSeed; }
    QString statusText() const { return m_track.status.text; }
    QString statusTone() const;
    QString statusSymbol() const { return m_track.status.symbol; }

    bool isPlaying() const { return m_transport.isPlaying; }
    QString playPauseSymbol() const { return m_transport.playPause.symbol; }
    QString shuffleSymbol() const { return m_transport.shuffle.symbol; }
    bool shuffleActive() const { return m_transport.shuffle.tone == PlayerViewRules::Tone::accent; }
    QString shuffleTooltip() const { return m_transport.shuffle.tooltip; }
    QString repeatSymbol() const { return m_transport.repeat.symbol; }
    bool repeatActive() const { return m_transport.repeat.tone == PlayerViewRules::Tone::accent; }
    QString repeatTooltip() const { return m_transport.repeat.tooltip; }

    double elapsed() const { return m_progress.elapsed; }
    double progressMaximum() const { return m_progress.maximum; }
    QString elapsedText() const { return m_times.elapsed; }
    QString remainingText() const { return m_times.remaining; }

    double volume() const { return m_volume.value; }
    QString volumeSymbol() const { return m_volume.symbol; }

    QueueListModel *queue() { return &m_queue; }
    bool eqVisualizerEnabled() const { return m_eqVisualizerEnabled; }

    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void next();
    Q_INVOKABLE void cycleRepeatMode();
    // The user moved the progress handle [s]; a tick never calls it.
    Q_INVOKABLE void seek(double seconds);
    // The user moved the volume handle (0 … 1).
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void showNowPlaying();
    Q_INVOKABLE void showMiniPlayer();
    // The current track's menu as it opens: remembers the track; false
    // without one (the menu is then empty).
    Q_INVOKABLE bool openTrackMenu();
    // "Remove from Library" for the track current when the menu opened.
    Q_INVOKABLE void removeMenuTrackFromLibrary();

Q_SIGNALS:
    void trackChanged();
    void transportChanged();
    void progressChanged();
    void timesChanged();
    void volumeChanged();
    void eqVisualizerEnabledChanged();

private:
    struct Track {
        bool hasTrack = false;
        QString title;
        QString album;
        QString artworkKey;
        QString artworkSeed;
        PlayerViewRules::StatusLine status;
        bool operator==(const Track &) const = default;
    };
    struct Transport {
        bool isPlaying = false;
        PlayerViewRules::ControlLook playPause;
        PlayerViewRules::ControlLook shuffle;
        PlayerViewRules::ControlLook repeat;
        bool operator==(const Transport &) const = default;
    };
    struct Progress {
        double elapsed = 0;
        double maximum = 1;
        bool operator==(const Progress &) const = default;
    };
    struct Times {
        QString elapsed;
        QString remaining;
        bool operator==(const Times &) const = default;
    };
    struct Volume {
        double value = 0;
        QString symbol;
        bool operator==(const Volume &) const = default;
    };

    void refreshTrack();
    void refreshTransport();
    void refreshProgress();
    void refreshVolume();
    void refreshEqVisualizer();
    void openWindow(const QString &id);

    Services m_services;
    DesktopPlayer &m_player;
    std::unique_ptr<ArtworkKeys> m_artworkKeys;
    QueueListModel m_queue;
    Track m_track;
    Transport m_transport;
    Progress m_progress;
    Times m_times;
    Volume m_volume;
    bool m_eqVisualizerEnabled = true;
    std::optional<MacTrack> m_menuTrack;
};

} // namespace velmo
