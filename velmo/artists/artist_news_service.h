#pragma once

#include "platform/cancellation.h"
#include "platform/result.h"
#include "velmo/ai/ai_service.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class LenientJsonFile;
class MusicLibrary;

// The daily news feed of the library's artists: up to ten a day, moving on
// by ten each day, each fetched at most once a calendar day unless forced,
// every answer kept for 14 days in "artist-news-cache.json". It does not
// look at the online switch: callers decide whether to refresh.
class ArtistNewsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
public:
    using ArtistNews = AIService::ArtistNews;
    // The brief of one artist fetched at a time (the container's is
    // `AIService::artistNews`).
    using Fetch = std::function<QCoro::Task<Result<ArtistNews>>(QString, QDateTime)>;

    struct Options {
        // The cache file; none keeps the cache in memory only.
        std::optional<QString> cachePath;
        Fetch fetch;
        std::function<QDateTime()> now;
    };

    static constexpr int kMaxArtists = 10;
    static constexpr qint64 kCacheLifetime = 1'209'600;
    static inline const QString kCacheFileName = QStringLiteral("artist-news-cache.json");

    ArtistNewsService(MusicLibrary &library, Options options, QObject *parent = nullptr);
    ~ArtistNewsService() override;

    // In the application's data folder; none without one.
    static std::optional<QString> standardCachePath();

    const QList<ArtistNews> &feed() const;
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    const QHash<QString, ArtistNews> &cache() const { return m_cache; }
    int maxArtists() const { return kMaxArtists; }

    // The same as `refresh(false)`.
    QCoro::Task<> refresh() { return refresh(false); }
    QCoro::Task<> refresh(bool force, CancellationToken cancel = {});
    // The news of one named artist; none without news. Never changes `feed`.
    QCoro::Task<std::optional<ArtistNews>> refreshArtist(QString artist, CancellationToken cancel = {});

    // Today's artists, moving on by ten each local calendar day.
    QStringList dailyArtists(const QDateTime &on) const;
    // The entries with news, by their artist's place in `artists`, newer first.
    static QList<ArtistNews> orderedFeed(const QList<ArtistNews> &entries, const QStringList &artists);
    static bool isNoNewsAnswer(const ArtistNews &entry);
    // The local date's Gregorian day count, 1 for 0001-01-01.
    static qint64 dayNumber(const QDateTime &on);

Q_SIGNALS:
    void feedChanged();
    void isLoadingChanged();
    void errorChanged();
    void cacheChanged();

private:
    void setFeed(QList<ArtistNews> feed);
    void setLoading(bool loading);
    void setError(std::optional<QString> error);
    void loadCache();
    void saveCache();

    MusicLibrary &m_library;
    Options m_options;
    std::shared_ptr<LenientJsonFile> m_file;
    // The saves' order off the main thread: a late one never overwrites a
    // newer one.
    struct SaveState;
    std::shared_ptr<SaveState> m_saves;
    qint64 m_generation = 0;
    struct StartingFeed {
        QDateTime day;
        QHash<QString, ArtistNews> cache;
    };
    // Until the feed is first read or set.
    mutable std::optional<StartingFeed> m_startingFeed;
    mutable QList<ArtistNews> m_feed;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    QHash<QString, ArtistNews> m_cache;
};

} // namespace velmo
