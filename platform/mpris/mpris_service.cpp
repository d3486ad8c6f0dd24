/*
 * Puts one object, carrying a root and a player adaptor, on a D-Bus connection under a name built
 * from the player name. The stored connection doubles as the registered flag: it is set once both
 * object and name are claimed, lets property signals out, and is cleared on withdrawal.
 */
#include "platform/mpris/mpris_service.h"

#include "platform/mpris/mpris_player_adaptor.h"
#include "platform/mpris/mpris_root_adaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace velmo {

MprisService::MprisService(NowPlayingInfoCenter &center, RemoteCommandCenter &commands, const QString &artworkFolder,
    Names names, QObject *parent)
    : QObject(parent), m_names(std::move(names)), m_artworkFiles(artworkFolder)
{
    // ExportAdaptors finds adaptors among the object's children, so both take this service as
    // parent, which also deletes them.
    new MprisRootAdaptor(this, m_names.identity, m_names.desktopEntry);
    m_player = new MprisPlayerAdaptor(this, center, commands, m_artworkFiles);
}

MprisService::~MprisService()
{
    unregister();
}

QString MprisService::serviceName() const
{
    return QStringLiteral("org.mpris.MediaPlayer2.") + m_names.playerName;
}

Result<void> MprisService::registerOn(const QDBusConnection &connection)
{
    unregister();
    if (!connection.isConnected())
        return Error::failure(QStringLiteral("There is no session bus to publish the player on."));
    QDBusConnection bus = connection;
    // The object goes first, so that a client that sees the name appear finds the object in place.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors))
        return Error::failure(QStringLiteral("The media-player object could not be published on the session bus."));
    if (!bus.registerService(serviceName())) {
        bus.unregisterObject(kObjectPath);
        return Error::failure(QStringLiteral("Another program holds the bus name %1.").arg(serviceName()));
    }
    // Stored before announcing starts, as signals sent without it are dropped.
    m_connection = bus;
    m_player->startAnnouncing();
    return {};
}

void MprisService::unregister()
{
    if (!m_connection)
        return;
    m_connection->unregisterService(serviceName());
    m_connection->unregisterObject(kObjectPath);
    m_connection.reset();
}

void MprisService::sendPropertiesChanged(const QString &interface, const QVariantMap &changed)
{
    if (!m_connection || changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The empty list names invalidated properties: changes here carry their new values.
    signal << interface << changed << QStringList();
    m_connection->send(signal);
}

} // namespace velmo
