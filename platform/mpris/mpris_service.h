#pragma once

#include "platform/mpris/now_playing_artwork_files.h"
#include "platform/mpris/now_playing_info_center.h"
#include "platform/mpris/remote_command_center.h"
#include "platform/result.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace velmo {

class MprisPlayerAdaptor;

// The Now Playing entry and the remote commands on the session bus, as an
// MPRIS media player: the object /org/mpris/MediaPlayer2 with the root and
// the Player interfaces under the name org.mpris.MediaPlayer2.<player name>.
class MprisService : public QObject {
    Q_OBJECT

public:
    struct Names {
        // The last part of the bus name.
        QString playerName;
        // What media controls call the player.
        QString identity;
        // Its desktop file, without ".desktop".
        QString desktopEntry;
    };

    static inline const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

    // Follows the centre and hands commands to `commands`; artwork files go
    // into `artworkFolder`, which holds nothing else. Nothing is on the bus
    // until `registerOn`.
    MprisService(NowPlayingInfoCenter &center, RemoteCommandCenter &commands, const QString &artworkFolder, Names names,
        QObject *parent = nullptr);
    ~MprisService() override;

    const Names &names() const { return m_names; }
    // "org.mpris.MediaPlayer2." followed by the player name.
    QString serviceName() const;

    // Publishes the object, then claims the name. Fails without a connected
    // bus or when another process holds the name; nothing stays registered
    // then.
    Result<void> registerOn(const QDBusConnection &connection);
    bool isRegistered() const { return m_connection.has_value(); }

    // Tells the bus that properties of `interface` changed; nothing while
    // unregistered.
    void sendPropertiesChanged(const QString &interface, const QVariantMap &changed);

private:
    void unregister();

    Names m_names;
    NowPlayingArtworkFiles m_artworkFiles;
    MprisPlayerAdaptor *m_player;
    std::optional<QDBusConnection> m_connection;
};

} // namespace velmo
