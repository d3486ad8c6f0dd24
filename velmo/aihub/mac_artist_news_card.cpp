/*
 * Maps a card's place in the briefing to its look, and a news item to its spoken label. Position 0
 * is the lead, 1 and 2 are standard, and 3 onwards are rows.
 */
#include "velmo/aihub/mac_artist_news_card.h"

namespace velmo::MacArtistNewsCard {

MacArtistNewsCardStyle styleAt(qsizetype position)
{
    if (position == 0)
        return MacArtistNewsCardStyle::lead;
    return position <= 2 ? MacArtistNewsCardStyle::standard : MacArtistNewsCardStyle::row;
}

QString styleName(MacArtistNewsCardStyle style)
{
    switch (style) {
    case MacArtistNewsCardStyle::lead:
        return QStringLiteral("lead");
    case MacArtistNewsCardStyle::standard:
        return QStringLiteral("standard");
    case MacArtistNewsCardStyle::row:
        return QStringLiteral("row");
    }
    // Reached just for a value outside the enumerators.
    return {};
}

QString accessibleLabel(const AIService::ArtistNews &item)
{
    return item.artist + QStringLiteral(": ") + item.headline;
}

} // namespace velmo::MacArtistNewsCard
