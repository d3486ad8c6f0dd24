#pragma once

#include <QDBusAbstractAdaptor>
#include <QString>
#include <QStringList>

namespace velmo {

// The MPRIS root interface: who the player is. It neither quits nor raises a
// window on request, keeps no track list and opens no URIs.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ no)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)

public:
    MprisRootAdaptor(QObject *parent, QString identity, QString desktopEntry)
        : QDBusAbstractAdaptor(parent), m_identity(std::move(identity)), m_desktopEntry(std::move(desktopEntry))
    { }

    bool no() const { return false; }
    QString identity() const { return m_identity; }
    QString desktopEntry() const { return m_desktopEntry; }
    QStringList none() const { return {}; }

public Q_SLOTS:
    void Raise() { }
    void Quit() { }

private:
    QString m_identity;
    QString m_desktopEntry;
};

} // namespace velmo
