#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace velmo::test {

// A media-control client with its own connection to the session bus, as
// another program would have: it calls the player, reads its properties and
// records what it announces. Waits run the event loop, so a service in the
// same process keeps answering.
class MprisClient : public QObject {
    Q_OBJECT

public:
    static inline const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
    static inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

    // Records from now on what `serviceName` announces.
    explicit MprisClient(QString serviceName);
    ~MprisClient() override;

    // Calls and waits for the answer (an error message when it failed or
    // took longer than 10 s).
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments = {});
    QDBusMessage callPlayer(const QString &method, const QVariantList &arguments = {})
    {
        return call(kPlayerInterface, method, arguments);
    }
    // A property as a plain value (maps and lists unpacked); invalid when it
    // cannot be read.
    QVariant property(const QString &name, const QString &interface = kPlayerInterface);
    QVariantMap metadata() { return property(QStringLiteral("Metadata")).toMap(); }
    QDBusMessage setProperty(const QString &name, const QVariant &value, const QString &interface = kPlayerInterface);
    // Whether the bus knows the name.
    bool hasOwner();

    // Every PropertiesChanged of the Player interface so far, values
    // unpacked, and every Seeked position [µs].
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;
    // The changes that carry `property`.
    qsizetype changesOf(const QString &property) const;
    // Returns once everything the service sent before now has arrived.
    void sync();

    // A nested a{sv} or array arrives packed; this unpacks it.
    static QVariant unpacked(const QVariant &value);

    struct Outcome {
        int exitCode = -1;
        QString output;
    };
    // Runs playerctl with `arguments` while the event loop runs; fails the
    // test when it does not end within 20 s.
    static Outcome playerctl(const QStringList &arguments);

private Q_SLOTS:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
    void seeked(qlonglong position);

private:
    QString m_service;
    QString m_connectionName;
    QDBusConnection m_connection;
};

} // namespace velmo::test
