#pragma once

#include "velmo/library/mac_track.h"
#include "velmo/playerviews/current_track_favorite.h"
#include "velmo/playerviews/player_view_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velmo {

class DesktopPlayer;
class MacLibrary;
class MacPlayerWindowState;
class UserDefaults;

// What the mini player shows beyond the player's view-model: the current
// track's artist and favourite, and the float setting that every mini player
// (the window and the tray's panels) shares; and the calls its buttons and
// menus make: the favourite, the windows and Up Next.
class MiniPlayerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the mini player's view-model.")
    Q_PROPERTY(PlayerViewModel *player READ player CONSTANT)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY trackChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY favoriteChanged)
    Q_PROPERTY(QString favoriteSymbol READ favoriteSymbol NOTIFY favoriteChanged)
    Q_PROPERTY(QString favoriteName READ favoriteName NOTIFY favoriteChanged)
    // "mac.miniPlayer.floats", followed as any host changes it.
    Q_PROPERTY(
        bool floatsAboveWindows READ floatsAboveWindows WRITE setFloatsAboveWindows NOTIFY floatsAboveWindowsChanged)

public:
    static inline const QString kFloatsAboveWindowsKey = QStringLiteral("mac.miniPlayer.floats");

    struct Services {
        // The player bar's view-model and the services it stands on.
        PlayerViewModel *playerModel = nullptr;
        DesktopPlayer *player = nullptr;
        MacLibrary *library = nullptr;
        UserDefaults *defaults = nullptr;
        MacPlayerWindowState *windowState = nullptr;
        // Opens, and closes, the application's window with that id; none:
        // nothing happens.
        std::function<void(const QString &windowID)> openWindow;
        std::function<void(const QString &windowID)> dismissWindow;
    };

    explicit MiniPlayerViewModel(Services services, QObject *parent = nullptr);
    ~MiniPlayerViewModel() override;

    PlayerViewModel *player() const { return m_services.playerModel; }
    bool hasTrack() const { return m_track.has_value(); }
    // The override's artist when the track has one, else the tag's.
    QString artist() const;
    bool isFavorite() const { return m_favorite.isFavorite(); }
    QString favoriteSymbol() const { return m_favorite.symbol(); }
    QString favoriteName() const { return m_favorite.name(); }
    bool floatsAboveWindows() const { return m_floatsAboveWindows; }
    // Stored as a Boolean; every mini player follows at once.
    void setFloatsAboveWindows(bool floats);

    // The favourite button: the current track in or out of the favourites.
    Q_INVOKABLE void toggleFavorite() { m_favorite.toggle(); }
    // The artwork and "Open Now Playing".
    Q_INVOKABLE void openNowPlaying();
    // "Close Mini Player": the "mini-player" window, whichever host asks.
    Q_INVOKABLE void closeMiniPlayer();
    // "Show Up Next": the now-playing window on Up Next; a pane already on
    // Up Next is not written again.
    Q_INVOKABLE void showUpNext();

Q_SIGNALS:
    void trackChanged();
    void favoriteChanged();
    void floatsAboveWindowsChanged();

private:
    void refreshTrack();
    void refreshFloats();
    void openWindow(const QString &id);

    Services m_services;
    DesktopPlayer &m_player;
    MacLibrary &m_library;
    std::optional<MacTrack> m_track;
    CurrentTrackFavorite m_favorite {m_library, m_track};
    bool m_floatsAboveWindows = false;
};

} // namespace velmo
