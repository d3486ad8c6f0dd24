/*
 * Gives the different kinds of AI failure one interface. `AIFailure` holds one of several
 * alternatives in a variant; its accessors return a copy of the alternative asked for, or nothing
 * when another is held. `description` asks the held alternative for its text, and `toError` uses
 * that text to produce a general `Error`.
 */
#include "velmo/ai/ai_failure.h"

namespace velmo {

QString description(GeminiFailure failure)
{
    switch (failure) {
    case GeminiFailure::configuration:
        return QStringLiteral("Check your Gemini API key and model in Settings.");
    case GeminiFailure::invalidResponse:
        return QStringLiteral("Gemini returned an incomplete or invalid result. Please try again.");
    case GeminiFailure::refused:
        return QStringLiteral("Gemini could not fulfil this request.");
    case GeminiFailure::authentication:
        return QStringLiteral("Gemini could not authorise this request. Check your API key and model access.");
    case GeminiFailure::rateLimited:
        return QStringLiteral(
            "Gemini's usage limit was reached. Please try again later or check your Google account limits.");
    case GeminiFailure::service:
        return QStringLiteral("Gemini is temporarily unavailable. Please try again later.");
    case GeminiFailure::network:
        return QStringLiteral("Gemini could not connect. Check your internet connection.");
    case GeminiFailure::timeout:
        return QStringLiteral("Gemini took too long to respond. Please try again.");
    }
    // Reached only by a value outside the listed enumerators; a new one needs its own sentence
    // above.
    return {};
}

QString AIRequestFailure::description() const
{
    switch (kind) {
    case Case::unavailable:
        // Only this case uses the stored message; for the others `message` is ignored in favour of
        // fixed text.
        return message;
    case Case::inputTooLarge:
        return QStringLiteral("This request is too large for the available model. Shorten the request and try again.");
    case Case::timedOut:
        return QStringLiteral("Google Gemini took too long to respond. Please try again.");
    case Case::quotaReached:
        return QStringLiteral("Google Gemini's usage limit was reached.");
    }
    return {};
}

bool AIFailure::isCancelled() const
{
    const Error *error = std::get_if<Error>(&m_value);
    // Only a held `Error` can count as cancelled. For the other alternatives the pointer is null
    // and the answer is false.
    return error && error->isCancelled();
}

std::optional<GeminiFailure> AIFailure::gemini() const
{
    if (const GeminiFailure *failure = std::get_if<GeminiFailure>(&m_value))
        return *failure;
    return std::nullopt;
}

std::optional<AIRequestFailure> AIFailure::request() const
{
    if (const AIRequestFailure *failure = std::get_if<AIRequestFailure>(&m_value))
        return *failure;
    return std::nullopt;
}

std::optional<AIError> AIFailure::serviceError() const
{
    if (const AIError *error = std::get_if<AIError>(&m_value))
        return *error;
    return std::nullopt;
}

QString AIFailure::description() const
{
    // The qualified call is needed because inside this class a plain `description` finds the
    // member function and hides the free one.
    if (const GeminiFailure *failure = std::get_if<GeminiFailure>(&m_value))
        return velmo::description(*failure);
    if (const AIRequestFailure *failure = std::get_if<AIRequestFailure>(&m_value))
        return failure->description();
    if (const AIError *error = std::get_if<AIError>(&m_value))
        return error->description();
    // Whatever is left must be an `Error`, as `std::get` throws on any other alternative. One
    // added to the variant needs its own branch above.
    return std::get<Error>(m_value).message;
}

Error AIFailure::toError() const
{
    // A held `Error` is returned as it is, so a cancellation remains recognisable to the caller.
    // The other alternatives are reduced to their sentence, and their kind can't be recovered from
    // the result.
    if (const Error *error = std::get_if<Error>(&m_value))
        return *error;
    return Error::failure(description());
}

} // namespace velmo
