/*
 * Converts between MixTrackRequirement values and their JSON text, matching the text exactly,
 * including case.
 */
#include "velmo/library/mix_track_requirement.h"

namespace velmo {

QString toText(MixTrackRequirement requirement)
{
    switch (requirement) {
    case MixTrackRequirement::live:
        return QStringLiteral("live");
    case MixTrackRequirement::acoustic:
        return QStringLiteral("acoustic");
    case MixTrackRequirement::deepCut:
        return QStringLiteral("deepCut");
    }
    return {};
}

std::optional<MixTrackRequirement> mixTrackRequirementFromText(QStringView text)
{
    // Tries the values in turn against toText, so the spellings live there alone; a new enum value
    // must be added to this list as well.
    for (const MixTrackRequirement requirement :
        {MixTrackRequirement::live, MixTrackRequirement::acoustic, MixTrackRequirement::deepCut}) {
        if (text == toText(requirement))
            return requirement;
    }
    return std::nullopt;
}

} // namespace velmo
