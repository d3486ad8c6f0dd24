#pragma once

#include "platform/cancellation.h"
#include "platform/date.h"
#include "platform/network_session.h"
#include "velmo/library/mac_album.h"
#include "velmo/sources/identify_outcome.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class AcoustID;
class MacLibrary;
class OnlineFeatures;
class PlayerClock;
namespace ArtworkService {
class Lookup;
}

// Identifies the audio file behind a bookmark by its sound. Resolving,
// reading and fingerprinting happen off the main thread; the caller awaits
// on the main thread.
class TrackIdentifier {
public:
    virtual ~TrackIdentifier() = default;
    // `unreadable` when the bookmark does not resolve or the file gives no
    // fingerprint (then nothing is sent).
    virtual QCoro::Task<IdentifyOutcome> identify(QByteArray bookmark, NetworkCall call) = 0;
};

// The AcoustID fingerprint and lookup.
class AcoustIDTrackIdentifier final : public TrackIdentifier {
public:
    // `acoustID` must outlive the identifier.
    explicit AcoustIDTrackIdentifier(const AcoustID &acoustID) : m_acoustID(acoustID) { }
    QCoro::Task<IdentifyOutcome> identify(QByteArray bookmark, NetworkCall call) override;

private:
    const AcoustID &m_acoustID;
};

// Completes the library in the background while online features are on:
// albums without a cover, or with tracks without a usable title or artist,
// get their tracks identified by sound (confident matches stored as the
// user's edits) and then a cover. One album and one track at a time; a run
// asked for during a run follows right after it. Lives on the main thread
// and touches the library only there.
class MacAutoEnrichService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool rerunRequested READ rerunRequested WRITE setRerunRequested NOTIFY rerunRequestedChanged)
    Q_PROPERTY(bool isEnriching READ isEnriching NOTIFY isEnrichingChanged)
    Q_PROPERTY(bool isWaitingForAvailability READ isWaitingForAvailability NOTIFY isWaitingForAvailabilityChanged)
    Q_PROPERTY(int completedAlbumCount READ completedAlbumCount NOTIFY completedAlbumCountChanged)
    Q_PROPERTY(int totalAlbumCount READ totalAlbumCount NOTIFY totalAlbumCountChanged)
    Q_PROPERTY(QString currentAlbumName READ currentAlbumNameText NOTIFY currentAlbumNameChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    // Most albums one run selects.
    static constexpr int kMaxAlbumsPerRun = 200;
    // Least identification score stored.
    static constexpr double kMinimumScore = 0.85;
    // Between the first and the second cover lookup of an album [s].
    static constexpr double kSecondLookupDelay = 2.0;

    // Replaces the built-in step for each selected album when given.
    using EnrichmentOverride = std::function<QCoro::Task<>(MacAlbum)>;

    struct Dependencies {
        // Without it no cover is looked up.
        ArtworkService::Lookup *artwork = nullptr;
        // Without it no track is identified.
        std::unique_ptr<TrackIdentifier> identifier;
        // The wait before the second cover lookup; the system's clock without one.
        PlayerClock *clock = nullptr;
        EnrichmentOverride enrichmentOverride;
    };

    // `library`, `online`, the lookup and the clock must outlive the service.
    MacAutoEnrichService(
        MacLibrary &library, OnlineFeatures &online, Dependencies dependencies, QObject *parent = nullptr);
    // Without a lookup or an identifier: runs count albums and change nothing.
    MacAutoEnrichService(MacLibrary &library, OnlineFeatures &online, QObject *parent = nullptr);
    ~MacAutoEnrichService() override;

    MacLibrary &library() const { return m_library; }
    OnlineFeatures &online() const { return m_online; }

    bool rerunRequested() const { return m_rerunRequested; }
    void setRerunRequested(bool requested);
    const std::optional<Date> &enrichmentStartedAt() const { return m_enrichmentStartedAt; }
    bool isEnriching() const { return m_isEnriching; }
    bool isWaitingForAvailability() const { return m_isWaitingForAvailability; }
    int completedAlbumCount() const { return m_completedAlbumCount; }
    int totalAlbumCount() const { return m_totalAlbumCount; }
    const std::optional<QString> &currentAlbumName() const { return m_currentAlbumName; }
    QString currentAlbumNameText() const { return m_currentAlbumName.value_or(QString()); }
    const QString &status() const { return m_status; }

    // Completed over selected albums; 0 before anything was selected.
    double progress() const;
    // Seconds left at the pace so far; nothing before the first album is
    // done, after the last, or without time elapsed.
    std::optional<double> estimatedTimeRemaining(Date now) const;

    // Starts a run when one is wanted and none runs, or waits until online
    // features allow one.
    virtual void start();
    // Asks for a run when one may run or is running, then starts.
    virtual void scheduleEnrichment();

    // A track whose title or artist is empty or a placeholder.
    static bool needsMetadata(const MacTrack &track);
    // An album without any cover, or with a track that needs metadata.
    static bool qualifies(const MacAlbum &album);

Q_SIGNALS:
    void rerunRequestedChanged();
    void enrichmentStartedAtChanged();
    void isEnrichingChanged();
    void isWaitingForAvailabilityChanged();
    void completedAlbumCountChanged();
    void totalAlbumCountChanged();
    void currentAlbumNameChanged();
    void statusChanged();
    void progressChanged();

private:
    void setEnrichmentStartedAt(const std::optional<Date> &startedAt);
    void setIsEnriching(bool enriching);
    void setIsWaitingForAvailability(bool waiting);
    void setCompletedAlbumCount(int count);
    void setTotalAlbumCount(int count);
    void setCurrentAlbumName(const std::optional<QString> &name);
    void setStatus(const QString &status);

    QList<MacAlbum> selectAlbums();
    QCoro::Task<> run(QList<MacAlbum> albums);
    QCoro::Task<> enrich(MacAlbum album);
    QCoro::Task<> completeCover(MacAlbum album, std::optional<QString> identifiedArtist);
    // The library's current record of a track, nothing when it has gone.
    // Found through remembered positions, which are taken again on the
    // thread pool when tracks came or went: a run never scans the library on
    // the main thread.
    QCoro::Task<std::optional<MacTrack>> currentTrack(QString libraryID);

    MacLibrary &m_library;
    OnlineFeatures &m_online;
    ArtworkService::Lookup *m_artwork;
    std::unique_ptr<TrackIdentifier> m_identifier;
    std::unique_ptr<PlayerClock> m_ownClock;
    PlayerClock &m_clock;
    EnrichmentOverride m_enrichmentOverride;

    bool m_rerunRequested = false;
    std::optional<Date> m_enrichmentStartedAt;
    bool m_isEnriching = false;
    bool m_isWaitingForAvailability = false;
    int m_completedAlbumCount = 0;
    int m_totalAlbumCount = 0;
    std::optional<QString> m_currentAlbumName;
    QString m_status;

    // Albums a run of this process has taken up: others go first, so that
    // albums that never complete cannot hold later ones back.
    QSet<QString> m_attemptedAlbumKeys;
    // libraryID → position in the library's tracks, as last seen.
    QHash<QString, qsizetype> m_positions;
    // Ends the lookups and waits still running when the service goes.
    CancellationSource m_closing;
};

} // namespace velmo
