#pragma once

#include "platform/cancellation.h"
#include "platform/result.h"
#include "velmo/ai/ai_answers.h"
#include "velmo/ai/ai_error.h"
#include "velmo/ai/ai_failure.h"
#include "velmo/ai/ai_service_catalogue.h"
#include "velmo/ai/apple_ai_request.h"
#include "velmo/ai/artist_news_article.h"
#include "velmo/ai/curation_quality.h"
#include "velmo/ai/generate_with_gemini.h"
#include "velmo/ai/mix_refinement.h"
#include "velmo/library/album.h"
#include "velmo/library/mix_recipe.h"
#include "velmo/library/playlist.h"
#include "velmo/library/track_details.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmo {

class MusicLibrary;

// AI mixes, radio picks, the librarian and credits over the shared library
// model, asking Gemini through the access it is given (none: no model route).
// Lives on the main thread; `phase` tells how far the running mix has come.
class AIService : public QObject, public AIServiceCatalogue {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
public:
    enum class Phase { idle, preparing, curating, verifying, sequencing };
    Q_ENUM(Phase)

    using AIError = velmo::AIError;
    using CurationJSON = velmo::CurationJSON;
    using LibrarianJSON = velmo::LibrarianJSON;
    using CreditsJSON = velmo::CreditsJSON;

    // A finished mix with its brief, one reason per track, its figures and
    // what was shared to make it.
    struct Curation {
        QString title;
        QString vibe;
        QList<Track> tracks;
        MixRecipe recipe;
        QHash<QUuid, QString> reasons;
        CurationQuality quality;
        QString sharedDataSummary;
        friend bool operator==(const Curation &, const Curation &) = default;
    };

    // A ready-made request the mixes screen offers.
    struct MixSuggestion {
        QString title;
        QString prompt;
        QString subtitle;
        QString symbol;
        std::optional<QString> artworkAssetName;
        friend bool operator==(const MixSuggestion &, const MixSuggestion &) = default;
    };

    // What one run of the curation engine is asked for.
    struct CurationRequest {
        // The catalogue's ranking query, quoted to the model as the task.
        QString request;
        QSet<QUuid> excludedTrackIDs;
        QSet<QString> excludedSongKeys;
        // As the caller passed it; the engine asks for at least 1.
        qint64 targetCount = 0;
        QString fallbackTitle;
        AIError emptyResultError;
        MixRecipe recipe;
        // Pairs of a track that does not look acoustic, then an acoustic one.
        bool alternatePendulum = false;
        // Only the artists the recipe's prompt names.
        bool honourNamedArtists = false;
    };

    // Seconds a curation or librarian answer may take, and a credits one.
    static constexpr double kCurationTimeout = 75;
    static constexpr double kCreditsTimeout = 30;
    // The name the model provider is shown under.
    static inline const QString kProviderName = QStringLiteral("Google Gemini");

    // The news brief of one artist, as the news feed caches it.
    struct ArtistNews {
        // One article the brief rests on: its publisher and address.
        struct Source {
            QString title;
            QString url;
            friend bool operator==(const Source &, const Source &) = default;
        };

        // How briefs are built now; older cached ones are fetched again.
        static constexpr int kSourceVersion = 2;

        QString artist;
        QString headline;
        QString summary;
        QList<Source> sources;
        std::optional<QString> searchWidgetHTML;
        QDateTime fetched;
        int sourceVersion = 0;

        // "fetched" in seconds since 2001-01-01 00:00:00 UTC;
        // "searchWidgetHTML" only when present; members in field order.
        OrderedJson toOrderedJson() const;
        QJsonObject toJson() const;
        // A missing or null member takes its default ("fetched": `now`); none
        // when a source lacks its title or address, or a member has the wrong
        // type.
        static std::optional<ArtistNews> fromJson(const QJsonObject &object, const QDateTime &now);

        friend bool operator==(const ArtistNews &, const ArtistNews &) = default;
    };

    // The news of one artist: the container's retrieval and summary.
    using NewsFetch = std::function<QCoro::Task<Result<ArtistNewsResult>>(QString, QDateTime, CancellationToken)>;

    explicit AIService(
        MusicLibrary &library, std::optional<GeminiAccess> gemini = std::nullopt, QObject *parent = nullptr);
    ~AIService() override = default;

    MusicLibrary &library() const { return m_library; }

    Phase phase() const { return m_phase; }
    static QString rawValue(Phase phase);
    static std::optional<Phase> phaseFromRawValue(const QString &raw);
    // Back to `idle` when it is not.
    void resetPhase() { setPhase(Phase::idle); }

    // Whether a model can be asked now, read afresh from the settings.
    AppleAIRequest::Availability availability() const;

    // A mix of `targetCount` library tracks answering the listener's prompt.
    // `noResults` at once for an empty library, `notConfigured` without a
    // model route (the phase untouched both times); otherwise as
    // `runCuration`.
    QCoro::Task<AIResult<Curation>> curateMix(
        QString prompt, qint64 targetCount, MixAdventure adventure, CancellationToken cancel = {});
    // The engine every mix-like feature shares: the catalogue, one Gemini
    // request for row numbers, then checking, de-duplicating, sequencing and
    // explaining the answer here. Every failure after `notConfigured` leaves
    // the phase `idle`.
    QCoro::Task<AIResult<Curation>> runCuration(CurationRequest request, CancellationToken cancel = {});
    // Picks for a station in the spirit of `album`: none of its own tracks,
    // nothing heard (by id or song key), not limited to its artist.
    QCoro::Task<AIResult<Curation>> albumRadio(Album album, QSet<QUuid> heardTrackIDs, QSet<QString> heardSongKeys,
        qint64 count, CancellationToken cancel = {});

    // The library artists `text` names, as artist keys.
    QSet<QString> requestedArtistKeys(const QString &text) const;
    // The tracks of the row numbers the map holds, each once, first place
    // kept.
    static QList<Track> tracksForRowNumbers(const QList<qint64> &numbers, const QHash<qint64, Track> &map);
    // Each track once, then interleaved by artist.
    static QList<Track> sequenceByArtist(const QList<Track> &tracks, qint64 limit);
    // One track of every artist per pass, artists in order of first
    // appearance, up to `limit`.
    static QList<Track> interleaveByArtist(const QList<Track> &tracks, qint64 limit);
    // Pairs of a playable track that does not look acoustic and an acoustic
    // one, walked two by two, at most max(1, `targetCount`) tracks; none for
    // a target below 2.
    static QList<Track> pendulumPairs(const QList<Track> &verified, qint64 targetCount);
    static QString fallbackVibe(const MixRecipe &recipe, const QList<Track> &tracks);
    // What the model is told of its job, asking for exactly `count` tracks.
    static QString curatorInstructions(qint64 count, MixAdventure adventure, const QSet<QString> &named);

    // Why the track is in a mix of `recipe`: the first rule that applies.
    QString trackReason(const Track &track, const MixRecipe &recipe) const;
    CurationQuality qualityFigures(
        const QList<Track> &tracks, const QSet<MixTrackRequirement> &requirements, bool checkPattern) const;
    // What was sent where to answer the request.
    template<typename Content> static QString provenanceNote(const AppleAIRequest::Result<Content> &result)
    {
        return provenanceNote(result.considered, result.total);
    }
    static QString provenanceNote(qint64 considered, qint64 total);

    // One structured request each, without retry; `unavailable` without a
    // ready Gemini, `invalidResponse` for an answer that does not read.
    QCoro::Task<AIResult<CurationJSON>> generateCurationWithGemini(QString instructions, QString user,
        std::optional<QByteArray> imageJPEG, double timeout, CancellationToken cancel = {});
    QCoro::Task<AIResult<LibrarianJSON>> generateLibrarianAnswerWithGemini(QString instructions, QString user,
        std::optional<QByteArray> imageJPEG, double timeout, CancellationToken cancel = {});
    QCoro::Task<AIResult<CreditsJSON>> generateCreditsWithGemini(QString instructions, QString user,
        std::optional<QByteArray> imageJPEG, double timeout, CancellationToken cancel = {});

    // The library's eligible tracks as a ranked table for `query`.
    QCoro::Task<TrackCatalogue> trackCatalogue(QSet<QUuid> excludingIDs, QSet<QString> excludingSongKeys, QString query,
        QSet<MixTrackRequirement> requirements, std::optional<QSet<QString>> artistKeys)
    {
        return AIServiceCatalogue::trackCatalogue(m_library, std::move(excludingIDs), std::move(excludingSongKeys),
            std::move(query), std::move(requirements), std::move(artistKeys));
    }

    // Whether views may offer `lookUpCredits`: whenever the service has its
    // Gemini access, ready or not (a lookup without a ready Gemini fails
    // with the status sentence).
    virtual bool canLookUpCredits() const { return m_gemini.has_value(); }
    // The documented credits of the album's tracks, by track id, holding only
    // tracks for which something came back; a failure carries the sentence
    // shown to the user.
    virtual QCoro::Task<Result<QHash<QUuid, TrackDetails>>> lookUpCredits(Album album, CancellationToken cancel = {});

    void setNewsFetch(NewsFetch fetch) { m_newsFetch = std::move(fetch); }
    // The artist's news brief fetched `now`: the retrieval's failures (the
    // cancellation among them) as they come.
    QCoro::Task<Result<ArtistNews>> artistNews(QString artist, QDateTime now, CancellationToken cancel = {});

    // Mix refinement.

    // The mix with one edit applied; the engine's failures as they come.
    QCoro::Task<AIResult<Curation>> refineMix(
        Curation curation, MixRefinement refinement, CancellationToken cancel = {});
    // A fresh version of a saved mix from its recipe, or, without one, from
    // its name, subtitle and length.
    QCoro::Task<AIResult<Curation>> regenerateMix(Playlist playlist, CancellationToken cancel = {});
    // New tracks for a mix keeping `keep`, and the provenance note of their
    // request (none when nothing was asked).
    struct AdditionalTracks {
        QList<Track> tracks;
        std::optional<QString> note;
    };
    QCoro::Task<AIResult<AdditionalTracks>> findAdditionalTracks(QString request, QList<Track> keep, qint64 count,
        MixRecipe recipe, std::optional<QString> excludedArtist, CancellationToken cancel = {});
    // The candidates checked, sequenced and trimmed to the recipe, with fresh
    // reasons and figures; the summary is "Latest refinement: " + `note`, or
    // the base's without one.
    Curation finishRefinement(
        const Curation &base, const QList<Track> &tracks, const MixRecipe &recipe, const std::optional<QString> &note);
    // "Title by Artist, from Album (Year)", each cell as the catalogue writes it.
    static QString describeTrack(const Track &track);

    // The Librarian.

    // One earlier question and its answer.
    struct LibrarianTurn {
        QString question;
        QString answer;
        QList<QUuid> trackIDs;

        // "question", "answer", "trackIDs".
        QJsonObject toJson() const;
        static Result<LibrarianTurn> fromJson(const QJsonValue &value);
        friend bool operator==(const LibrarianTurn &, const LibrarianTurn &) = default;
    };
    struct LibrarianReply {
        QString answer;
        QList<Track> play;
        QList<Album> albums;
        QStringList suggestedFollowUps;
        QString suggestedTitle;
        QString sharedDataSummary;
    };
    // Totals questions are answered here; others by the model from the
    // catalogue, the totals and the last four turns. The phase is untouched.
    // Virtual for the screens' tests.
    virtual QCoro::Task<AIResult<LibrarianReply>> askLibrarian(
        QString question, QList<LibrarianTurn> conversation, CancellationToken cancel = {});
    // "S songs, A albums, R artists, <duration> total".
    QString libraryTotals() const;
    // The turn as the request quotes it, with the rows its tracks still have.
    static QString conversationLine(const LibrarianTurn &turn, const QHash<QUuid, qint64> &rowOf);
    static const QString &librarianInstructions();
    static const QString &creditsInstructions();

Q_SIGNALS:
    void phaseChanged();

private:
    void setPhase(Phase phase);
    template<typename T>
    QCoro::Task<AIResult<T>> generate(QString instructions, QString user, std::optional<QByteArray> imageJPEG,
        double timeout, CancellationToken cancel);

    MusicLibrary &m_library;
    std::optional<GeminiAccess> m_gemini;
    Phase m_phase = Phase::idle;
    NewsFetch m_newsFetch;
};

// The title, then the address.
inline size_t qHash(const AIService::ArtistNews::Source &source, size_t seed = 0)
{
    return qHashMulti(seed, source.title, source.url);
}

} // namespace velmo
