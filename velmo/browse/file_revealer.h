#pragma once

#include "platform/desktop/url_opener.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace velmo {

// Shows a file selected in the desktop's file manager: asks the file manager
// on the session bus (org.freedesktop.FileManager1.ShowItems) and, when none
// answers, opens the file's folder with the desktop's default handler.
class FileRevealer : public QObject {
    Q_OBJECT

public:
    static inline const QString kService = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

    explicit FileRevealer(QObject *parent = nullptr);
    // Asks the file manager on that bus.
    explicit FileRevealer(const QDBusConnection &bus, QObject *parent = nullptr);

    // Returns at once; the bus answers later.
    void reveal(const QString &path);

Q_SIGNALS:
    // The file manager showed the file (true) or its folder was opened instead.
    void revealed(const QString &path, bool byFileManager);

private:
    QDBusConnection m_bus;
    DesktopUrlOpener m_opener;
};

} // namespace velmo
