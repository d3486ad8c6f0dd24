#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_failure.h"
#include "velmo/ai/generate_with_gemini.h"
#include "velmo/artworkmotion/artwork_motion_planner_plan.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo::ArtworkMotionPlanner {

// Asks Gemini for the motion plan of one artwork, with the plan's schema as
// the answer's schema: the failures of the typed request, and
// `invalidResponse` for an answer that does not read as a plan.
QCoro::Task<AIResult<Plan>> generatePlanWithGemini(GeminiAccess access, QString instructions, QString prompt,
    std::optional<QByteArray> imageJPEG, double timeout, CancellationToken cancel);

} // namespace velmo::ArtworkMotionPlanner
