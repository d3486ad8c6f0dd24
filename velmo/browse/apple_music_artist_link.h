#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace velmo {

class AppleMusicArtistPages;
class MacNavigationRequests;
struct ContextMenuActions;

// Opens the Apple Music page of a library artist in the main window.
using AppleMusicArtistOpener = std::function<void(
    const QString &artist, const std::optional<QString> &album, const std::optional<QString> &song)>;

// Posts a request (a fresh id, and another for the navigation request) for
// the artist, the album and song as they are, then opens or raises the main
// window with `showMainWindow`. `requests` outlives the opener.
AppleMusicArtistOpener appleMusicArtistOpener(MacNavigationRequests &requests, std::function<void()> showMainWindow);

// The menus' link leads to `open` while an artist page can be made; it is
// unset otherwise, so no menu offers it.
void offerAppleMusicArtistLink(
    ContextMenuActions &actions, const AppleMusicArtistPages &pages, AppleMusicArtistOpener open);

} // namespace velmo
