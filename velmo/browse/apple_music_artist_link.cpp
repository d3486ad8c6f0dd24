/*
 * Makes the callback that leads from a menu to an artist's page in the main window, and hands it
 * to the menus only while such pages are available.
 */
#include "velmo/browse/apple_music_artist_link.h"

#include "velmo/artists/apple_music_artist_pages.h"
#include "velmo/browse/context_menu_actions.h"
#include "velmo/navigation/mac_navigation_requests.h"

#include <QUuid>

namespace velmo {

AppleMusicArtistOpener appleMusicArtistOpener(MacNavigationRequests &requests, std::function<void()> showMainWindow)
{
    return [&requests, showMainWindow = std::move(showMainWindow)](
               const QString &artist, const std::optional<QString> &album, const std::optional<QString> &song) {
        requests.post(MacNavigationDestination::appleMusicArtist({QUuid::createUuid(), artist, album, song}));
        if (showMainWindow)
            showMainWindow();
    };
}

void offerAppleMusicArtistLink(
    ContextMenuActions &actions, const AppleMusicArtistPages &pages, AppleMusicArtistOpener open)
{
    // Availability is read once, at this call, so a later change needs another call.
    // ArtistMenuModel::open tests the empty function before adding its entry.
    actions.openAppleMusicArtist = pages.available() ? std::move(open) : nullptr;
}

} // namespace velmo
