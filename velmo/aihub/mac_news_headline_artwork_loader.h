#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_service.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include <qcoro/qcorotask.h>

namespace velmo {

class NetworkSession;

// Finds a picture for one news item: the image that one of its first three
// article pages declares in its sharing meta tags. Found pictures and misses
// are kept in memory for the life of the process, so asking again for an item
// costs no traffic. A main-thread object; the owner is the service container.
class MacNewsHeadlineArtworkLoader : public QObject {
    Q_OBJECT

public:
    // At most this many article pages are read for one item, one after another.
    static constexpr int kCandidateCount = 3;
    // A page body past this is refused [bytes]; only the start is searched.
    static constexpr qint64 kPageBodyLimit = 4'000'000;
    static constexpr qint64 kPageSearchedBytes = 600'000;
    static constexpr qint64 kImageBodyLimit = 12'000'000;
    static constexpr int kPageTimeoutMs = 12'000;
    static constexpr int kImageTimeoutMs = 15'000;

    // `session` must outlive the loader. Article pages on `aggregatorHost`
    // (the news feed's own) are never read.
    MacNewsHeadlineArtworkLoader(NetworkSession &session, QString aggregatorHost, QObject *parent = nullptr);

    // The item's identity: artist, headline and fetch time in seconds since
    // 1970, each after a "|"; the seconds in their shortest form that reads
    // back the same, with ".0" when whole.
    static QString artworkKey(const AIService::ArtistNews &item);

    // The item's picture bytes, undecoded; none when no page gives one. A
    // call cancelled before a page records nothing.
    QCoro::Task<std::optional<QByteArray>> artwork(AIService::ArtistNews item, CancellationToken cancel = {});

    // The picture one article page declares, fetched; none on any failure.
    QCoro::Task<std::optional<QByteArray>> articleImage(QString articleURL, CancellationToken cancel = {});

    // The first sharing image address among the page's meta tags, made
    // absolute against `base`.
    static std::optional<QUrl> metaImageURL(const QString &page, const QUrl &base);

    // The quoted value of the first of `names` that the tag holds, trimmed.
    static std::optional<QString> attributeValue(const QStringList &names, const QString &tag);

private:
    NetworkSession &m_session;
    QString m_aggregatorHost;
    QHash<QString, QByteArray> m_images;
    QSet<QString> m_misses;
};

} // namespace velmo
