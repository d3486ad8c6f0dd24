/*
 * Compares two browse destinations by kind and then only by the fields that kind uses, so a
 * leftover value in another field makes no difference.
 */
#include "velmo/mainwindow/mac_browse_destination.h"

#include "platform/text_folding.h"

namespace velmo {

bool operator==(const MacBrowseDestination &a, const MacBrowseDestination &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case MacBrowseDestination::Kind::artist:
        return Text::canonicallyEqual(a.id, b.id);
    case MacBrowseDestination::Kind::album:
        // The same album opened from an artist's page and from elsewhere is two destinations. Past
        // this check both have an origin or neither does, so testing one is enough.
        if (a.artistOrigin.has_value() != b.artistOrigin.has_value())
            return false;
        return Text::canonicallyEqual(a.id, b.id)
            && (!a.artistOrigin || Text::canonicallyEqual(*a.artistOrigin, *b.artistOrigin));
    case MacBrowseDestination::Kind::playlist:
        return a.playlistID == b.playlistID;
    case MacBrowseDestination::Kind::connections:
    case MacBrowseDestination::Kind::librarian:
        return true;
    }
    return false;
}

} // namespace velmo
