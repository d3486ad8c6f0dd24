/*
 * Sends one request to Gemini and turns the answer text into a plan in stages, each of which can
 * end the coroutine: the request, the JSON parse, then the reading of the object as a plan.
 */
#include "velmo/artworkmotion/generate_plan_with_gemini.h"

#include "platform/json_coding.h"

namespace velmo::ArtworkMotionPlanner {

QCoro::Task<AIResult<Plan>> generatePlanWithGemini(GeminiAccess access, QString instructions, QString prompt,
    std::optional<QByteArray> imageJPEG, double timeout, CancellationToken cancel)
{
    QCoro::Task<AIResult<QString>> asking = geminiAnswerText(access, std::move(instructions), std::move(prompt),
        std::move(imageJPEG), Plan::generationSchema(), timeout, cancel);
    const AIResult<QString> answer = co_await asking;
    // Passed on unchanged, so the caller can still tell a failed request from an unreadable
    // answer.
    if (!answer)
        co_return answer.failure();
    const std::optional<QJsonDocument> document = Json::parse(answer.value().toUtf8());
    if (!document || !document->isObject())
        co_return GeminiFailure::invalidResponse;
    Result<Plan> plan = Plan::fromGeneratedContent(document->object());
    if (!plan)
        co_return GeminiFailure::invalidResponse;
    co_return std::move(plan).value();
}

} // namespace velmo::ArtworkMotionPlanner
