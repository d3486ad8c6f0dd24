#pragma once

#include "velmo/ai/ai_service.h"

#include <QString>

namespace velmo {

// The three looks of a news card: the briefing's first story over its
// picture, the next two (and a search result) as panels with the picture
// above, the rest as rows with a square picture beside the text.
enum class MacArtistNewsCardStyle { lead, standard, row };

namespace MacArtistNewsCard {

// The style of the card at `position` of the briefing.
MacArtistNewsCardStyle styleAt(qsizetype position);
// "lead", "standard" or "row", as the views name them.
QString styleName(MacArtistNewsCardStyle style);
// "<artist>: <headline>".
QString accessibleLabel(const AIService::ArtistNews &item);
inline const QString kAccessibleHint = QStringLiteral("Opens the full sourced story");

} // namespace MacArtistNewsCard

} // namespace velmo
