#include "velmo/aihub/mac_news_headline_artwork_loader.h"

#include "platform/network_session.h"

namespace velmo {

MacNewsHeadlineArtworkLoader::MacNewsHeadlineArtworkLoader(
    NetworkSession &session, QString aggregatorHost, QObject *parent)
    : QObject(parent), m_session(session), m_aggregatorHost(std::move(aggregatorHost))
{ }

QString MacNewsHeadlineArtworkLoader::artworkKey(const AIService::ArtistNews &item)
{
    Q_UNUSED(item);
    return {};
}

QCoro::Task<std::optional<QByteArray>> MacNewsHeadlineArtworkLoader::artwork(
    AIService::ArtistNews item, CancellationToken cancel)
{
    Q_UNUSED(item);
    Q_UNUSED(cancel);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> MacNewsHeadlineArtworkLoader::articleImage(
    QString articleURL, CancellationToken cancel)
{
    Q_UNUSED(articleURL);
    Q_UNUSED(cancel);
    co_return std::nullopt;
}

std::optional<QUrl> MacNewsHeadlineArtworkLoader::metaImageURL(const QString &page, const QUrl &base)
{
    Q_UNUSED(page);
    Q_UNUSED(base);
    return std::nullopt;
}

std::optional<QString> MacNewsHeadlineArtworkLoader::attributeValue(const QStringList &names, const QString &tag)
{
    Q_UNUSED(names);
    Q_UNUSED(tag);
    return std::nullopt;
}

} // namespace velmo
