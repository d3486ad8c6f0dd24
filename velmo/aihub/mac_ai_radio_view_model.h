#pragma once

#include "velmo/ai/ai_radio_theme.h"
#include "velmo/ai/ai_service.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/library/album.h"
#include "velmo/radio/mac_radio_coordinator.h"
#include "velmo/radio/mac_radio_source.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class DesktopPlayer;
class MacArtworkImageCache;
class MacLibrary;
class MusicLibrary;
class StationCoverStore;

// The AI radio screen over the one radio coordinator: the theme, artist and
// decade stations it starts, the recent and the running station, the
// progress of a build and its error. It keeps no state of its own; every
// value is read from the coordinator, the player, the AI service, the cover
// store and the libraries, and announced when they change.
class MacAIRadioViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The hub makes the radio screen's model.")
    Q_PROPERTY(QString headerTitle READ headerTitle CONSTANT)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle CONSTANT)
    Q_PROPERTY(velmo::MacAIGateModel *gate READ gate CONSTANT)
    Q_PROPERTY(velmo::ViewRowsModel *themes READ themes CONSTANT)
    Q_PROPERTY(velmo::ViewRowsModel *artists READ artists CONSTANT)
    Q_PROPERTY(velmo::ViewRowsModel *decades READ decades CONSTANT)
    // Some artist station has a cover: every artist card makes room for one.
    Q_PROPERTY(bool artistCoversShown READ artistCoversShown NOTIFY changed)
    Q_PROPERTY(velmo::ViewRowsModel *stationRows READ stationRows CONSTANT)
    // Every start card, and the "Continue listening" card.
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool continueShown READ continueShown NOTIFY changed)
    Q_PROPERTY(QString recentTitle READ recentTitle NOTIFY changed)
    Q_PROPERTY(QString recentVibe READ recentVibe NOTIFY changed)
    Q_PROPERTY(QString recentStationKey READ recentStationKey NOTIFY changed)
    Q_PROPERTY(QString recentCoverKey READ recentCoverKey NOTIFY changed)
    Q_PROPERTY(bool runningShown READ runningShown NOTIFY changed)
    Q_PROPERTY(QString runningTitle READ runningTitle NOTIFY changed)
    Q_PROPERTY(QString runningVibe READ runningVibe NOTIFY changed)
    Q_PROPERTY(QString runningCountText READ runningCountText NOTIFY changed)
    Q_PROPERTY(QString runningStationKey READ runningStationKey NOTIFY changed)
    Q_PROPERTY(QString runningCoverKey READ runningCoverKey NOTIFY changed)
    // The player plays the running station: "Playing", else "Resume".
    Q_PROPERTY(bool playsStation READ playsStation NOTIFY changed)

public:
    // One of the four theme stations.
    struct Theme {
        AIRadioTheme theme;
        QString title;
        QString subtitle;
        QString symbol;
    };
    // One of the seven decade stations.
    struct Decade {
        QString label;
        QString longName;
        int firstYear = 0;
        int lastYear = 0;
        QColor tint;
        QString artworkName;
    };
    // What starting a station and its cover controls are given.
    struct Station {
        MacRadioSource source;
        // The station key, under which its cover is stored.
        QString key;
        // Passed to the coordinator, and the card's title.
        QString title;
        QString coverContext;
    };

    struct Services {
        MacRadioCoordinator &radio;
        DesktopPlayer &player;
        AIService &ai;
        // The artist stations.
        MusicLibrary &intelligenceLibrary;
        // The theme cards' fallback artwork and the station's tracks.
        MacLibrary &library;
        StationCoverStore &covers;
        MacArtworkImageCache &artworkCache;
        MacAIGateModel &gate;
    };

    explicit MacAIRadioViewModel(Services services, QObject *parent = nullptr);
    ~MacAIRadioViewModel() override;

    static const QList<Theme> &themeTable();
    static const QList<Decade> &decadeTable();
    static Station themeStation(const Theme &theme);
    static Station artistStation(const QString &name);
    static Station decadeStation(const Decade &decade);
    // "60s Radio, every track you own from the 1960s".
    static QString decadeAccessibleName(const Decade &decade);
    // The artist names of the stations, in the order they are listed.
    static QStringList artistNames(const QList<Album> &albums);
    // Which of `count` artworks the theme card at `position` shows; none
    // without artwork.
    static std::optional<qsizetype> themeArtworkIndex(qsizetype position, qsizetype count);
    static QString progressText(MacRadioCoordinator::Activity activity, AIService::Phase phase);
    // "25 songs · continues automatically near the end".
    static QString countText(qsizetype count);
    // "%d:%02d" of whole minutes and seconds.
    static QString lengthText(qint64 seconds);
    // The resource of the picture a decade card shows without a cover.
    static QString assetPath(const QString &artworkName);

    QString headerTitle() const { return QStringLiteral("AI Radio"); }
    QString headerSubtitle() const
    {
        return QStringLiteral("Persistent stations built only from music on this computer");
    }
    MacAIGateModel *gate() const { return &m_services.gate; }
    // title, subtitle, symbol, stationKey, coverContext, artworkKey, seed.
    ViewRowsModel *themes() const { return m_themes; }
    // name, title, stationKey, coverContext, coverKey.
    ViewRowsModel *artists() const { return m_artists; }
    // label, title, stationKey, coverContext, accessibleName, tint, coverKey,
    // artworkKey (the cover, else the decade's picture).
    ViewRowsModel *decades() const { return m_decades; }
    // number, libraryID, title, artist, heard, length.
    ViewRowsModel *stationRows() const { return m_stationRows; }

    bool artistCoversShown() const { return m_artistCoversShown; }
    bool canStart() const;
    bool progressShown() const;
    QString progressText() const;
    bool errorShown() const;
    QString errorText() const;
    bool continueShown() const;
    QString recentTitle() const;
    QString recentVibe() const;
    QString recentStationKey() const;
    QString recentCoverKey() const;
    bool runningShown() const;
    QString runningTitle() const;
    QString runningVibe() const;
    QString runningCountText() const;
    QString runningStationKey() const;
    QString runningCoverKey() const;
    bool playsStation() const;

    // The card actions; nothing while a station is built or refilled.
    Q_INVOKABLE void startTheme(int row);
    Q_INVOKABLE void startArtist(int row);
    Q_INVOKABLE void startDecade(int row);
    // "Continue listening" and "Resume".
    Q_INVOKABLE void resume();
    // Abandons the build or refill; an error shown stays.
    Q_INVOKABLE void cancel();
    // Plays the running station's track at `row`: within the player's queue
    // when it is there, else the station from that track.
    Q_INVOKABLE void playRow(int row);

Q_SIGNALS:
    void changed();

private:
    void start(const Station &station);
    // The image key of the station's cover when the store holds one that
    // reads as an image; empty otherwise.
    QString coverKey(const QString &stationKey) const;
    // The image key of a decade's picture.
    QString assetKey(const QString &artworkName);
    void rebuildThemes();
    void rebuildArtists();
    void rebuildDecades();
    void rebuildStationRows();
    void coversChanged();

    Services m_services;
    ViewRowsModel *m_themes;
    ViewRowsModel *m_artists;
    ViewRowsModel *m_decades;
    ViewRowsModel *m_stationRows;
    QStringList m_artistNames;
    bool m_artistCoversShown = false;
    QList<MacTrack> m_stationTracks;
    // Whether the cover bytes read as an image, by their digest.
    mutable QHash<QString, bool> m_readable;
    QHash<QString, QString> m_assetKeys;
};

} // namespace velmo
