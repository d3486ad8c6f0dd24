/*
 * Holds portraits in memory by key and signals each one published; the lookup here ends at once
 * without publishing, so loading is left to overrides.
 */
#include "velmo/browse/artist_portrait_store.h"

namespace velmo {

QString ArtistPortraitStore::localKey(const QString &artistName)
{
    return QStringLiteral("local:") + artistName.trimmed().toLower();
}

QCoro::Task<> ArtistPortraitStore::loadLocalPortrait(QString artistName, bool onlineEnabled)
{
    Q_UNUSED(artistName);
    Q_UNUSED(onlineEnabled);
    co_return;
}

void ArtistPortraitStore::publish(const QString &key, const QByteArray &image)
{
    m_images.insert(key, image);
    Q_EMIT imagesChanged();
}

} // namespace velmo
