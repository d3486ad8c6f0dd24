#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_failure.h"
#include "velmo/ai/generate_with_gemini.h"
#include "velmo/artworkmotion/artwork_motion_plan_issue.h"
#include "velmo/artworkmotion/artwork_motion_planner_plan.h"
#include "velmo/artworkmotion/artwork_motion_recipe.h"
#include "velmo/artworkmotion/artwork_motion_store.h"
#include "velmo/artworkmotion/artwork_motion_thumbnail.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

namespace velmo {

class NetworkSession;

// Why no animation was planned: a plan the checks turned down, an artwork
// that cannot be planned for, or the model's failure (the cancellation
// among them).
class ArtworkMotionPlanFailure {
public:
    ArtworkMotionPlanFailure(ArtworkMotionPlanIssue issue) : m_value(issue) { }
    ArtworkMotionPlanFailure(ArtworkMotionStore::Failure failure) : m_value(failure) { }
    ArtworkMotionPlanFailure(AIFailure failure) : m_value(std::move(failure)) { }

    bool isCancelled() const;
    std::optional<ArtworkMotionPlanIssue> issue() const;
    std::optional<ArtworkMotionStore::Failure> storeFailure() const;
    std::optional<AIFailure> aiFailure() const;
    // The sentence shown for the artwork: the issue's or the store's own,
    // else the artwork request's wording of the AI failure.
    QString message() const;

    friend bool operator==(const ArtworkMotionPlanFailure &, const ArtworkMotionPlanFailure &) = default;

private:
    std::variant<ArtworkMotionPlanIssue, ArtworkMotionStore::Failure, AIFailure> m_value;
};

using ArtworkMotionPlanOutcome = std::variant<ArtworkMotionRecipe, ArtworkMotionPlanFailure>;

namespace ArtworkMotionPlanner {

// Asks the model for one plan: instructions, user text, the JPEG, the time
// limit [s].
using GeneratePlan = std::function<QCoro::Task<AIResult<Plan>>(
    QString instructions, QString prompt, QByteArray imageJPEG, double timeout, CancellationToken cancel)>;

// The longest trimmed direction [grapheme clusters].
inline constexpr qsizetype kMaxDirectionLength = 400;
inline constexpr qsizetype kMaxArtworkBytes = 33'554'432;
// The longer side of the image the square is cut from [pixels].
inline constexpr int kModelImageSide = 768;
inline constexpr int kModelImageQuality = 85;
inline constexpr int kAttempts = 3;
// The time limit of one attempt, also the request's own [s].
inline constexpr double kAttemptSeconds = 45;

const QString &systemInstruction();
const QString &correction(ArtworkMotionPlanIssue issue);
const QString &temporaryFailureCorrection();
// The user text of one attempt.
QString userText(const QString &trimmedDirection, const std::optional<QString> &correction);
// User-perceived characters.
qsizetype characterCount(const QString &text);

// What every attempt sends and checks against: the centre square as JPEG,
// and the pixel sample of the artwork as received.
struct ModelImage {
    QByteArray jpeg;
    ArtworkMotionThumbnail sample;
};
std::optional<ModelImage> modelImage(const QByteArray &artwork);

// The plan made into a repaired recipe that shows change on `sample`, or the
// issue that stops it.
ArtworkMotionRepair recipe(const Plan &plan, const ArtworkMotionThumbnail &sample);

// Asks Gemini through `access`, which must outlive the function.
GeneratePlan gemini(GeminiAccess access);

// Turns one artwork, and the user's direction when there is one, into a
// repaired recipe that shows visible change: the cover's centre square goes
// to the model with a fixed instruction, and a failed attempt is tried again
// (three in all) with a correction naming what went wrong. Keeps nothing
// between calls.
class Planner {
public:
    // Waits between attempts and each attempt's time limit run on the
    // session's clock. `session` must outlive the planner.
    Planner(GeneratePlan generate, NetworkSession &session);

    QCoro::Task<ArtworkMotionPlanOutcome> plan(
        QByteArray artwork, std::optional<QString> direction, CancellationToken cancel) const;

private:
    GeneratePlan m_generate;
    NetworkSession &m_session;
};

} // namespace ArtworkMotionPlanner

} // namespace velmo
