/*
 * Talks to a media player over D-Bus as an outside program would. Calls go out asynchronously and
 * their waits spin the event loop; signals come back through two slots that append to the public
 * lists, so those grow only while events are processed. Values read and values announced go
 * through the same unpacking, which lets tests compare plain maps and lists. Running playerctl is
 * separate: it uses a child process and not this connection.
 */
#include "tests/support/mpris_client.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace velmo::test {

namespace {

QString nextConnectionName()
{
    // Qt keeps bus connections by name and hands back the existing one for a name already in use,
    // so each client needs a fresh number; the first gets 1.
    static std::atomic<int> counter {0};
    return QStringLiteral("velmo-mpris-client-%1").arg(++counter);
}

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

MprisClient::MprisClient(QString serviceName)
    : m_service(std::move(serviceName)),
      m_connectionName(nextConnectionName()),
      m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    EXPECT_TRUE(m_connection.isConnected()) << "no session bus";
    // The slots are matched by their signature as text, so changing their parameters still
    // compiles but stops the delivery.
    m_connection.connect(m_service, kObjectPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    m_connection.connect(
        m_service, kObjectPath, kPlayerInterface, QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
}

MprisClient::~MprisClient()
{
    // This gives up Qt's own hold on the named connection; it closes once the member, the
    // remaining reference, is destroyed too.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QDBusMessage MprisClient::call(const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, kObjectPath, interface, method);
    message.setArguments(arguments);
    // The call itself expires after 10 s and the wait after 15 s, so a silent service normally
    // yields the bus's own error and the handmade one is a last resort.
    QDBusPendingCall pending = m_connection.asyncCall(message, 10000);
    if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 15000))
        return message.createErrorReply(QDBusError::Timeout, QStringLiteral("no answer"));
    return pending.reply();
}

QVariant MprisClient::property(const QString &name, const QString &interface)
{
    const QDBusMessage reply = call(kPropertiesInterface, QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return unpacked(reply.arguments().constFirst());
}

QDBusMessage MprisClient::setProperty(const QString &name, const QVariant &value, const QString &interface)
{
    // Set expects its third argument as a variant; without the wrapper a number would travel as a
    // bare number and the signature would not match.
    return call(
        kPropertiesInterface, QStringLiteral("Set"), {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

bool MprisClient::hasOwner()
{
    // The question goes to the bus daemon and not to the service, so it gets an answer even when
    // nobody holds the name.
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("NameHasOwner"));
    message << m_service;
    QDBusPendingCall pending = m_connection.asyncCall(message, 10000);
    if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 15000))
        return false;
    const QDBusMessage reply = pending.reply();
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

qsizetype MprisClient::changesOf(const QString &property) const
{
    // Counts signals, not values: one signal carrying two properties counts once for each name.
    // Names sent only as invalidated are not counted, since the slot drops that list.
    return std::count_if(
        changes.cbegin(), changes.cend(), [&property](const QVariantMap &change) { return change.contains(property); });
}

void MprisClient::sync()
{
    // Messages from one sender arrive in order: once this answer is in, so is
    // every signal sent before it.
    (void)property(QStringLiteral("PlaybackStatus"));
}

// Works from the outside in. Metadata, for instance, arrives as a variant around a packed map: the
// first pass strips the variant, the second turns the argument into a map, and each entry then
// goes through again.
QVariant MprisClient::unpacked(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return unpacked(value.value<QDBusVariant>().variant());
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return value;
    const QDBusArgument argument = value.value<QDBusArgument>();
    switch (argument.currentType()) {
    case QDBusArgument::MapType: {
        QVariantMap map = qdbus_cast<QVariantMap>(argument);
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = unpacked(it.value());
        return map;
    }
    case QDBusArgument::ArrayType:
        return qdbus_cast<QStringList>(argument);
    default:
        return value;
    }
}

MprisClient::Outcome MprisClient::playerctl(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("playerctl"), arguments);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "playerctl did not start";
        return {};
    }
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 20000)) {
        ADD_FAILURE() << "playerctl " << arguments.join(QLatin1Char(' ')).toStdString() << " did not end";
        // The process is ended and reaped here so that its QProcess is not destroyed while it
        // still runs.
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAll()).trimmed()};
}

void MprisClient::propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    // The subscription covers the object's properties as a whole, so changes of its other
    // interfaces arrive here too and are left out.
    if (interface != kPlayerInterface)
        return;
    QVariantMap values;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        values.insert(it.key(), unpacked(it.value()));
    changes.append(values);
}

void MprisClient::seeked(qlonglong position)
{
    seeks.append(position);
}

} // namespace velmo::test
