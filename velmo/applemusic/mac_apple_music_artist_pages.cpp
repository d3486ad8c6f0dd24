/*
 * Gives out the QML address of the artist page and builds the model behind it, owned by `parent`;
 * the portraits are set before the page is returned, so before it can show.
 */
#include "velmo/applemusic/mac_apple_music_artist_pages.h"

#include "velmo/applemusic/mac_apple_music_artist_detail_model.h"

namespace velmo {

QUrl MacAppleMusicArtistPages::pageSource() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmo/AppleMusic/MacAppleMusicArtistDetail.qml"));
}

QObject *MacAppleMusicArtistPages::makePage(
    const AppleMusic::Artist &artist, std::function<void()> close, QObject *parent) const
{
    // The page loads as it comes on screen.
    auto *page = new MacAppleMusicArtistDetailModel(artist, m_player, std::move(close), parent);
    page->setPortraits(m_portraits);
    return page;
}

} // namespace velmo
