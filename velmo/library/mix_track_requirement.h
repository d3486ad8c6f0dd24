#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmo {

// A kind of track a mix request insists on (live recordings, acoustic
// versions, deep cuts).
enum class MixTrackRequirement { live, acoustic, deepCut };

inline size_t qHash(MixTrackRequirement requirement, size_t seed = 0)
{
    return ::qHash(int(requirement), seed);
}

// The raw value written into JSON ("live", "acoustic", "deepCut").
QString toText(MixTrackRequirement requirement);
// Nothing for any other text.
std::optional<MixTrackRequirement> mixTrackRequirementFromText(QStringView text);

} // namespace velmo
