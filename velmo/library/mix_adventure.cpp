/*
 * Converts between MixAdventure values and their JSON text; reading compares against the words
 * toText writes, so both directions share one spelling.
 */
#include "velmo/library/mix_adventure.h"

namespace velmo {

QString toText(MixAdventure adventure)
{
    switch (adventure) {
    case MixAdventure::familiar:
        return QStringLiteral("familiar");
    case MixAdventure::balanced:
        return QStringLiteral("balanced");
    case MixAdventure::adventurous:
        return QStringLiteral("adventurous");
    }
    return {};
}

std::optional<MixAdventure> mixAdventureFromText(QStringView text)
{
    // A new enum value must be listed here too, or its text is written but never read back.
    for (const MixAdventure adventure : {MixAdventure::familiar, MixAdventure::balanced, MixAdventure::adventurous}) {
        if (text == toText(adventure))
            return adventure;
    }
    return std::nullopt;
}

} // namespace velmo
