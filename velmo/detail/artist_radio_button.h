#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class MacNavigationRequests;
class MacRadioCoordinator;
class OnlineFeatures;

// The artist radio button and the coordinator's error line under it. With
// online features on it starts an artist station on the shared coordinator;
// off, it asks the main window for its settings.
class ArtistRadioButton : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The artist companion makes its radio button.")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // A progress indicator in place of the symbol while a station is built.
    Q_PROPERTY(bool building READ building NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool showsError READ showsError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString errorSymbol READ errorSymbol CONSTANT)

public:
    ArtistRadioButton(QString artist, MacRadioCoordinator &radio, OnlineFeatures &online,
        MacNavigationRequests *navigation, QObject *parent = nullptr);

    // "Start <artist> Radio", or "Set Up Artist Radio…" while offline.
    QString text() const;
    bool building() const;
    QString symbol() const;
    // Only while the coordinator is idle.
    bool enabled() const;
    bool showsError() const;
    QString errorText() const;
    QString errorSymbol() const;

    Q_INVOKABLE void press();

Q_SIGNALS:
    void changed();

private:
    QString m_artist;
    MacRadioCoordinator &m_radio;
    OnlineFeatures &m_online;
    MacNavigationRequests *m_navigation;
};

} // namespace velmo
