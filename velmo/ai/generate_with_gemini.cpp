/*
 * Builds the JSON bodies for Gemini's `generateContent` and takes a request from the readiness
 * check to its answer, for text and for images. Both public coroutines first get the key from
 * `readyKey`, which ends the run before anything is sent when Gemini is off or has no key, then
 * build the body and hand it to the transport. Cancellation is tested before the key is read and
 * again once the transport has answered.
 */
#include "velmo/ai/generate_with_gemini.h"

#include "platform/user_defaults.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/direct_gemini_transport.h"

namespace velmo {

QByteArray geminiRequestBody(const QString &instructions, const QString &prompt,
    const std::optional<QByteArray> &imageJPEG, const OrderedJson &schema)
{
    const auto textPart
        = [](const QString &text) { return OrderedJson::object().insert(QStringLiteral("text"), text); };

    // The prompt is the first part and the image, if given, the second. Callers must pass JPEG
    // bytes, because the media type is fixed below and the data is not checked against it.
    OrderedJson parts = OrderedJson::array({textPart(prompt)});
    if (imageJPEG) {
        OrderedJson inlineData = OrderedJson::object();
        inlineData.insert(QStringLiteral("mimeType"), "image/jpeg");
        // Base64 is plain ASCII, so Latin-1 loses nothing. It adds a third: a JPEG of 1.5 MiB
        // becomes 2,097,152 characters, which alone fills the transport's body limit, so with the
        // JSON around it the send fails as `configuration`.
        inlineData.insert(QStringLiteral("data"), QString::fromLatin1(imageJPEG->toBase64()));
        parts.append(OrderedJson::object().insert(QStringLiteral("inlineData"), std::move(inlineData)));
    }
    OrderedJson content = OrderedJson::object();
    content.insert(QStringLiteral("role"), "user");
    content.insert(QStringLiteral("parts"), std::move(parts));

    OrderedJson config = OrderedJson::object();
    config.insert(QStringLiteral("responseMimeType"), "application/json");
    config.insert(QStringLiteral("responseJsonSchema"), schema);
    // An answer that runs into this cap does not finish with `STOP`, and the transport then
    // reports it as invalid.
    config.insert(QStringLiteral("maxOutputTokens"), kGeminiMaxOutputTokens);

    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("systemInstruction"),
        OrderedJson::object().insert(QStringLiteral("parts"), OrderedJson::array({textPart(instructions)})));
    body.insert(QStringLiteral("contents"), OrderedJson::array({std::move(content)}));
    body.insert(QStringLiteral("generationConfig"), std::move(config));
    return body.toJson();
}

QByteArray geminiImageRequestBody(const QString &prompt)
{
    OrderedJson content = OrderedJson::object();
    content.insert(QStringLiteral("role"), "user");
    content.insert(
        QStringLiteral("parts"), OrderedJson::array({OrderedJson::object().insert(QStringLiteral("text"), prompt)}));

    OrderedJson config = OrderedJson::object();
    // Asks for an image alone, without text beside it.
    config.insert(QStringLiteral("responseModalities"), OrderedJson::array({OrderedJson("IMAGE")}));
    config.insert(QStringLiteral("imageConfig"), OrderedJson::object().insert(QStringLiteral("aspectRatio"), "1:1"));

    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("contents"), OrderedJson::array({std::move(content)}));
    body.insert(QStringLiteral("generationConfig"), std::move(config));
    return body.toJson();
}

namespace {

// The key when Gemini is ready; else the failure that says why, before any
// traffic.
QCoro::Task<AIResult<QString>> readyKey(GeminiAccess access, CancellationToken cancel)
{
    if (cancel.isCancelled())
        co_return AIFailure::cancelled();
    // The switches first, so that no keyring trip is made while they are off.
    if (!DirectGeminiTransport::isReady(access.defaults, true))
        co_return AIRequestFailure::unavailable(DirectGeminiTransport::statusMessage(access.defaults, true));
    QCoro::Task<std::optional<QString>> reading = access.config.storedAPIKey();
    const std::optional<QString> key = co_await reading;
    // The switches are asked again because they may have been turned off while the key was being
    // read. The `true` stands for the key, which `!key` has just tested; the message gets the real
    // answer, so it names the cause that holds now.
    if (!key || !DirectGeminiTransport::isReady(access.defaults, true))
        co_return AIRequestFailure::unavailable(DirectGeminiTransport::statusMessage(access.defaults, key.has_value()));
    co_return *key;
}

} // namespace

QCoro::Task<AIResult<GeminiImage>> generateImageWithGemini(
    GeminiAccess access, QString prompt, double timeout, CancellationToken cancel)
{
    QCoro::Task<AIResult<QString>> reading = readyKey(access, cancel);
    const AIResult<QString> key = co_await reading;
    if (!key)
        co_return key.failure();
    // The model comes from the build, so the model id stored in the defaults has no effect on
    // images.
    QCoro::Task<AIResult<GeminiImage>> sending = access.transport.sendForImage(
        DirectGeminiTransport::imageModel(), key.value(), geminiImageRequestBody(prompt), timeout, cancel);
    AIResult<GeminiImage> image = co_await sending;
    // A cancellation wins even over a picture that has arrived.
    if (cancel.isCancelled())
        co_return AIFailure::cancelled();
    co_return image;
}

QCoro::Task<AIResult<QString>> geminiAnswerText(GeminiAccess access, QString instructions, QString prompt,
    std::optional<QByteArray> imageJPEG, OrderedJson schema, double timeout, CancellationToken cancel)
{
    QCoro::Task<AIResult<QString>> reading = readyKey(access, cancel);
    const AIResult<QString> key = co_await reading;
    if (!key)
        co_return key.failure();
    QByteArray body = geminiRequestBody(instructions, prompt, imageJPEG, schema);
    // Read after the wait for the key, so a model changed meanwhile is the one used. Normalizing
    // here replaces a retired id even when the stored one has not been migrated.
    const QString model
        = DirectGeminiTransport::normalizedModel(access.defaults.stringValue(AIConfig::kGeminiModelKey));
    QCoro::Task<AIResult<QString>> sending
        = access.transport.send(model, key.value(), std::move(body), timeout, cancel);
    AIResult<QString> answer = co_await sending;
    // As for images, a finished answer is dropped when the run was cancelled.
    if (cancel.isCancelled())
        co_return AIFailure::cancelled();
    co_return answer;
}

} // namespace velmo
