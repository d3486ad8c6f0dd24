/*
 * Gives each plan issue a raw name and a sentence for the user, and finds the issue for a raw name
 * by comparing against the names it writes.
 */
#include "velmo/artworkmotion/artwork_motion_plan_issue.h"

namespace velmo {

QString rawValue(ArtworkMotionPlanIssue issue)
{
    switch (issue) {
    case ArtworkMotionPlanIssue::unsuitable:
        return QStringLiteral("unsuitable");
    case ArtworkMotionPlanIssue::geometry:
        return QStringLiteral("geometry");
    case ArtworkMotionPlanIssue::invisible:
        return QStringLiteral("invisible");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<ArtworkMotionPlanIssue> artworkMotionPlanIssue(const QString &raw)
{
    // A new issue must be added to this list too, or its name would not be recognised. The
    // comparison is case-sensitive.
    for (ArtworkMotionPlanIssue issue :
        {ArtworkMotionPlanIssue::unsuitable, ArtworkMotionPlanIssue::geometry, ArtworkMotionPlanIssue::invisible}) {
        if (rawValue(issue) == raw)
            return issue;
    }
    return std::nullopt;
}

// ArtworkMotionPlanFailure::message() returns this sentence; the retry prompt takes its text from
// the planner's correction().
QString description(ArtworkMotionPlanIssue issue)
{
    switch (issue) {
    case ArtworkMotionPlanIssue::unsuitable:
        return QStringLiteral("The AI could not find a suitable movement for this cover. Try Describe animation to "
                              "choose an element to move.");
    case ArtworkMotionPlanIssue::geometry:
        return QStringLiteral("The AI could not produce usable movement shapes for this cover. Try describing a "
                              "single object to animate.");
    case ArtworkMotionPlanIssue::invisible:
        return QStringLiteral("The proposed movement was too subtle on this cover. Try Describe animation to choose "
                              "a more visible movement.");
    }
    return {};
}

} // namespace velmo
