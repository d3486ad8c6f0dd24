#pragma once

#include "platform/cancellation.h"
#include "platform/result.h"
#include "velmo/ai/ai_service_catalogue.h"
#include "velmo/ai/artist_news_article.h"
#include "velmo/library/album.h"
#include "velmo/library/track_details.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmo {

class MusicLibrary;

// AI mixes, radio, the librarian and credits over the shared library model.
// Until they exist the service stays idle.
class AIService : public AIServiceCatalogue {
public:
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
        // "searchWidgetHTML" only when present.
        QJsonObject toJson() const;
        // A missing or null member takes its default ("fetched": `now`); none
        // when a source lacks its title or address, or a member has the wrong
        // type.
        static std::optional<ArtistNews> fromJson(const QJsonObject &object, const QDateTime &now);

        friend bool operator==(const ArtistNews &, const ArtistNews &) = default;
    };

    // The news of one artist: the container's retrieval and summary.
    using NewsFetch = std::function<QCoro::Task<Result<ArtistNewsResult>>(QString, QDateTime, CancellationToken)>;

    explicit AIService(MusicLibrary &library) : m_library(library) { }
    virtual ~AIService() = default;

    MusicLibrary &library() const { return m_library; }

    // The library's eligible tracks as a ranked table for `query`.
    QCoro::Task<TrackCatalogue> trackCatalogue(QSet<QUuid> excludingIDs, QSet<QString> excludingSongKeys, QString query,
        QSet<MixTrackRequirement> requirements, std::optional<QSet<QString>> artistKeys)
    {
        return AIServiceCatalogue::trackCatalogue(m_library, std::move(excludingIDs), std::move(excludingSongKeys),
            std::move(query), std::move(requirements), std::move(artistKeys));
    }

    // Whether `lookUpCredits` can ask a model; until it can, views offer no
    // credit lookup and show stored credits only.
    virtual bool canLookUpCredits() const { return false; }
    // The documented credits of the album's tracks, by track id, holding only
    // tracks for which something came back; a failure carries the sentence
    // shown to the user.
    virtual QCoro::Task<Result<QHash<QUuid, TrackDetails>>> lookUpCredits(Album album)
    {
        Q_UNUSED(album);
        co_return Error::failure(QStringLiteral("Credit lookup is not available."));
    }

    void setNewsFetch(NewsFetch fetch) { m_newsFetch = std::move(fetch); }
    // The artist's news brief fetched `now`: the retrieval's failures (the
    // cancellation among them) as they come.
    QCoro::Task<Result<ArtistNews>> artistNews(QString artist, QDateTime now, CancellationToken cancel = {});

private:
    MusicLibrary &m_library;
    NewsFetch m_newsFetch;
};

} // namespace velmo
