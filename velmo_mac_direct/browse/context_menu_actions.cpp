/*
 * Decides whether an artist name is worth an Apple Music link: one that folds to nothing or to a
 * stock placeholder is refused.
 */
#include "velmo_mac_direct/browse/context_menu_actions.h"

#include "platform/text_folding.h"

namespace velmo {

bool appleMusicArtistLinkEnabled(const QString &artist)
{
    static const QStringList kNowhere {QString(), QStringLiteral("unknown"), QStringLiteral("unknown artist"),
        QStringLiteral("various artists"), QStringLiteral("n/a")};
    return !kNowhere.contains(Text::foldPosix(artist));
}

} // namespace velmo
