#pragma once

#include "platform/cancellation.h"
#include "platform/date.h"
#include "velmo/ai/ai_failure.h"
#include "velmo/library/mac_track.h"
#include "velmo/radio/mac_radio_load_result.h"
#include "velmo/radio/mac_radio_session.h"
#include "velmo/radio/mac_radio_source.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace velmo {

class MacRadioPlayer;
class MacRadioSessionPersisting;

// The one radio coordinator of the process: builds a station through its
// loader and hands it to the player as a titled queue, follows the player
// while that queue plays (heard tracks, the stored session), refills the
// queue near its end, and resumes the most recent station after a restart.
// Overlapping requests are told apart by a generation that every
// cancellation replaces. Lives on the main thread.
class MacRadioCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<velmo::MacRadioSession> recentSession READ recentSession NOTIFY recentSessionChanged)
    Q_PROPERTY(std::optional<velmo::MacRadioSession> activeSession READ activeSession NOTIFY activeSessionChanged)
    Q_PROPERTY(Activity activity READ activity NOTIFY activityChanged)
    Q_PROPERTY(std::optional<QString> errorText READ errorText NOTIFY errorTextChanged)
public:
    enum class Activity { idle, building, replenishing };
    Q_ENUM(Activity)

    static constexpr int kNewStationSize = 25;
    static constexpr int kRefillSize = 20;
    // A refill starts when the current track is one of the last 6 entries.
    static constexpr int kRefillThreshold = 6;

    // The station loader: source, heard library identities, heard song keys
    // and count in; a titled list of tracks or the failure to show out.
    using Loader = std::function<QCoro::Task<AIResult<MacRadioLoadResult>>(
        MacRadioSource, QSet<QString>, QSet<QString>, int, CancellationToken)>;
    // The library's tracks now.
    using LibraryTracks = std::function<QList<MacTrack>()>;

    // Reads the recent station from `persistence` and starts following the
    // player. `player` must outlive the coordinator.
    MacRadioCoordinator(MacRadioPlayer &player, LibraryTracks tracks,
        std::unique_ptr<MacRadioSessionPersisting> persistence, Loader loader, QObject *parent = nullptr);
    ~MacRadioCoordinator() override;

    const std::optional<MacRadioSession> &recentSession() const { return m_recentSession; }
    // The station started or resumed in this run.
    const std::optional<MacRadioSession> &activeSession() const { return m_activeSession; }
    Activity activity() const { return m_activity; }
    // The sentence of the last failed build; none when there is nothing to report.
    const std::optional<QString> &errorText() const { return m_errorText; }
    const QUuid &requestGeneration() const { return m_requestGeneration; }
    bool isRequestRunning() const { return m_request != nullptr; }

    // Whether the library still has a track of the recent station.
    bool canResumeRecentSession() const;
    // The active station's tracks (else the recent one's) the library still has.
    QList<MacTrack> stationTracks() const;
    // Plays the recent station again from its current track; nothing when
    // the library has none of its tracks.
    void resumeRecentSession();
    // Starts a new station; `title` is used when the loader gives none.
    virtual void start(const MacRadioSource &source, const QString &title);
    // Stops the running build or refill; its answer is dropped.
    void cancelRequest(bool clearError);

    // The tracks in order without those whose library identity or song key
    // is excluded or came earlier in the list.
    static QList<MacTrack> uniqueTracks(
        const QList<MacTrack> &tracks, QSet<QString> excludingIDs, QSet<QString> excludingSongKeys);

Q_SIGNALS:
    void recentSessionChanged();
    void activeSessionChanged();
    void activityChanged();
    void errorTextChanged();

protected:
    void setActivity(Activity activity);
    void setErrorText(std::optional<QString> text);

private:
    struct Request;

    static QCoro::Task<> runBuild(QPointer<MacRadioCoordinator> self, Loader loader, MacRadioSource source,
        QString title, std::shared_ptr<Request> request);
    static QCoro::Task<> runRefill(QPointer<MacRadioCoordinator> self, Loader loader, MacRadioSource source,
        QSet<QString> heardIDs, QSet<QString> heardKeys, std::shared_ptr<Request> request);
    void finishBuild(const AIResult<MacRadioLoadResult> &result, const QString &title, const MacRadioSource &source,
        const Request &request);
    void finishRefill(const AIResult<MacRadioLoadResult> &result, QSet<QString> heardIDs, QSet<QString> heardKeys,
        const Request &request);
    void endRequest();

    // Coalesces the player's changes into one queued sync.
    void playerChanged();
    void syncFromPlayer(Date at);
    void replenishIfNeeded();
    // Both sessions set to `session`, which is stored.
    void record(const MacRadioSession &session);
    bool playsStation(const MacRadioSession &session) const;
    QList<MacTrack> libraryTracks(const QStringList &ids) const;

    MacRadioPlayer &m_player;
    LibraryTracks m_tracks;
    std::unique_ptr<MacRadioSessionPersisting> m_persistence;
    Loader m_loader;
    std::optional<MacRadioSession> m_recentSession;
    std::optional<MacRadioSession> m_activeSession;
    Activity m_activity = Activity::idle;
    std::optional<QString> m_errorText;
    // The running build or refill.
    std::shared_ptr<Request> m_request;
    QUuid m_requestGeneration = QUuid::createUuid();
    bool m_syncPending = false;
};

} // namespace velmo
