#pragma once

#include "platform/date.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmo {

class MacAutoEnrichService;
class MacLibrary;
class OnlineFeatures;
class UserDefaults;

// The "Library Enhancements" card: the automatic completion's progress and
// last status, the opt-in for the library-wide artwork search (one search per
// switch from off to on made while the window is open), the manual "Find
// Artwork" search with its progress, and the artist-notes switch. A
// one-second ticker moves the completion's remaining time while it runs.
class MacLibrarySettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its cards.")
    Q_PROPERTY(bool onlineEnabled READ onlineEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool isEnriching READ isEnriching NOTIFY stateChanged)
    Q_PROPERTY(QString enrichmentCounts READ enrichmentCounts NOTIFY stateChanged)
    Q_PROPERTY(QString currentAlbumName READ currentAlbumName NOTIFY stateChanged)
    Q_PROPERTY(double enrichmentProgress READ enrichmentProgress NOTIFY stateChanged)
    Q_PROPERTY(QString enrichmentRemainingText READ enrichmentRemainingText NOTIFY remainingTextChanged)
    Q_PROPERTY(QString enrichmentStatus READ enrichmentStatus NOTIFY stateChanged)
    Q_PROPERTY(bool enrichmentWaiting READ enrichmentWaiting NOTIFY stateChanged)
    Q_PROPERTY(bool isFindingArtwork READ isFindingArtwork NOTIFY stateChanged)
    Q_PROPERTY(bool findArtworkEnabled READ findArtworkEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString findArtworkSubtitle READ findArtworkSubtitle NOTIFY stateChanged)
    Q_PROPERTY(int artworkCompleted READ artworkCompleted NOTIFY stateChanged)
    Q_PROPERTY(int artworkTotal READ artworkTotal NOTIFY stateChanged)
    Q_PROPERTY(QString artworkStatus READ artworkStatus NOTIFY stateChanged)

public:
    struct Services {
        MacLibrary *library = nullptr;
        OnlineFeatures *online = nullptr;
        // Without one the completion shows nothing.
        MacAutoEnrichService *autoEnrich = nullptr;
        UserDefaults *defaults = nullptr;
        // The library-wide search the opt-in starts.
        std::function<void()> startArtworkSearchAfterOptIn;
        // "Find Artwork": runs on by itself, reporting in the library.
        std::function<void()> findMissingAlbumArtwork;
        std::function<Date()> now = &Date::now;
    };

    explicit MacLibrarySettingsModel(Services services, QObject *parent = nullptr);

    bool onlineEnabled() const;
    bool isEnriching() const;
    QString enrichmentCounts() const;
    QString currentAlbumName() const;
    double enrichmentProgress() const;
    QString enrichmentRemainingText() const { return m_remainingText; }
    QString enrichmentStatus() const;
    bool enrichmentWaiting() const;
    bool isFindingArtwork() const;
    bool findArtworkEnabled() const;
    QString findArtworkSubtitle() const;
    int artworkCompleted() const;
    int artworkTotal() const;
    QString artworkStatus() const;
    bool tickerActive() const { return m_ticker.isActive(); }

    // The completion's remaining-time line at `now`.
    static QString enrichmentRemainingText(const MacAutoEnrichService &service, Date now);
    // "Find Artwork" is offered: no search runs, online features are on and
    // the library has albums.
    static bool findArtworkEnabled(bool isFindingArtwork, bool onlineEnabled, bool hasAlbums);

    Q_INVOKABLE void findArtwork();

Q_SIGNALS:
    void stateChanged();
    void remainingTextChanged();

private:
    void refresh();
    void updateRemainingText();
    void storedValueChanged(const QString &key);

    Services m_services;
    QTimer m_ticker;
    QString m_remainingText;
    // The opt-in as last seen: only a switch from off to on searches.
    bool m_lookupEnabled;
};

} // namespace velmo
