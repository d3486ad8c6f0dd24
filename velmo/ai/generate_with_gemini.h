#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_failure.h"
#include "velmo/ai/ordered_json.h"
#include "velmo/ai/strict_json_reader.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <optional>

namespace velmo {

class AIConfig;
class DirectGeminiTransport;
struct GeminiImage;
class UserDefaults;

// What a typed request to Gemini reads: the switches and model, the key, and
// the transport. All must outlive the request.
struct GeminiAccess {
    const UserDefaults &defaults;
    AIConfig &config;
    const DirectGeminiTransport &transport;
};

// A record Gemini is asked for: its schema, and its reading from the answer
// object by `StrictJsonReader`'s rules (the reader's failure fails the
// answer).
template<typename T>
concept GeminiResponse = requires(StrictJsonReader &reader)
{
    {
        T::schema()
        } -> std::same_as<OrderedJson>;
    {
        T::read(reader)
        } -> std::same_as<T>;
};

// The maximum length of every answer [tokens].
inline constexpr int kGeminiMaxOutputTokens = 8192;

// The `generateContent` body asking for JSON of `schema`: the instructions,
// the prompt and the JPEG when there is one.
QByteArray geminiRequestBody(const QString &instructions, const QString &prompt,
    const std::optional<QByteArray> &imageJPEG, const OrderedJson &schema);

// The answer text of a request for JSON of `schema`: `unavailable` with the
// status sentence before any traffic when Gemini is not ready; the
// transport's failures as they come; the cancellation when `cancel` ends it
// before the request or while it runs.
QCoro::Task<AIResult<QString>> geminiAnswerText(GeminiAccess access, QString instructions, QString prompt,
    std::optional<QByteArray> imageJPEG, OrderedJson schema, double timeout, CancellationToken cancel);

// The `generateContent` body asking an image model for one square picture of
// `prompt`.
QByteArray geminiImageRequestBody(const QString &prompt);

// One square picture of `prompt` from this build's image model: as
// `geminiAnswerText`, and `refused` for an answer that holds no picture.
QCoro::Task<AIResult<GeminiImage>> generateImageWithGemini(
    GeminiAccess access, QString prompt, double timeout, CancellationToken cancel);

// The record an answer text holds; nothing when it is not a JSON object or
// does not read as one.
template<GeminiResponse T> std::optional<T> readGeminiAnswer(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    StrictJsonReader reader(document.object());
    T record = T::read(reader);
    if (!reader.ok())
        return std::nullopt;
    return record;
}

// Asks Gemini for one `T`: as `geminiAnswerText`, and `invalidResponse` for
// an answer that does not read as one.
template<GeminiResponse T>
QCoro::Task<AIResult<T>> generateWithGemini(GeminiAccess access, QString instructions, QString prompt,
    std::optional<QByteArray> imageJPEG, double timeout, CancellationToken cancel)
{
    QCoro::Task<AIResult<QString>> asking = geminiAnswerText(
        access, std::move(instructions), std::move(prompt), std::move(imageJPEG), T::schema(), timeout, cancel);
    const AIResult<QString> answer = co_await asking;
    if (!answer)
        co_return answer.failure();
    std::optional<T> record = readGeminiAnswer<T>(answer.value());
    if (!record)
        co_return GeminiFailure::invalidResponse;
    co_return std::move(*record);
}

} // namespace velmo
