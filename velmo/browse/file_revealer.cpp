/*
 * Asks the file manager over D-Bus to show a file, opens the containing folder when that fails,
 * and reports through a signal which way was taken.
 */
#include "velmo/browse/file_revealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>

namespace velmo {

FileRevealer::FileRevealer(QObject *parent) : FileRevealer(QDBusConnection::sessionBus(), parent)
{ }

FileRevealer::FileRevealer(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{ }

void FileRevealer::reveal(const QString &path)
{
    const auto openFolder = [this, path] {
        m_opener.open(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        Q_EMIT revealed(path, false);
    };
    // Without a bus the signal is emitted before this method returns, so listeners must already be
    // connected.
    if (!m_bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.FileManager1"), "ShowItems");
    call << QStringList {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // With the revealer as context, a late reply cannot run this lambda once the revealer is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path, openFolder](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (QDBusPendingReply<> reply = *w; reply.isError())
            openFolder();
        else
            Q_EMIT revealed(path, true);
    });
}

} // namespace velmo
