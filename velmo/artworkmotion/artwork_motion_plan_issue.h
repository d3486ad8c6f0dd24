#pragma once

#include <QString>

#include <optional>

namespace velmo {

// Why a planned motion was not taken; the sentence goes back to the model as
// a correction before it reaches the user.
enum class ArtworkMotionPlanIssue { unsuitable, geometry, invisible };

QString rawValue(ArtworkMotionPlanIssue issue);
// Only the three raw values name an issue.
std::optional<ArtworkMotionPlanIssue> artworkMotionPlanIssue(const QString &raw);
QString description(ArtworkMotionPlanIssue issue);

} // namespace velmo
