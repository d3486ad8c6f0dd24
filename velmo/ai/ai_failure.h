#pragma once

#include "platform/result.h"
#include "velmo/ai/ai_error.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace velmo {

// What can go wrong in one exchange with Gemini; each case shows its own
// sentence.
enum class GeminiFailure {
    configuration,
    invalidResponse,
    refused,
    authentication,
    rateLimited,
    service,
    network,
    timeout,
};

QString description(GeminiFailure failure);

// What can go wrong with an AI request as a whole, before or around the
// exchange.
struct AIRequestFailure {
    enum class Case { unavailable, inputTooLarge, timedOut, quotaReached };

    Case kind = Case::unavailable;
    // unavailable: the sentence it carries.
    QString message;

    static AIRequestFailure unavailable(QString message) { return {Case::unavailable, std::move(message)}; }
    static AIRequestFailure inputTooLarge() { return {Case::inputTooLarge, {}}; }
    static AIRequestFailure timedOut() { return {Case::timedOut, {}}; }
    static AIRequestFailure quotaReached() { return {Case::quotaReached, {}}; }

    QString description() const;
    friend bool operator==(const AIRequestFailure &, const AIRequestFailure &) = default;
};

// Any failure of AI work: a Gemini, request or service failure callers match
// by case, or another error as it came (the cancellation among them).
class AIFailure {
public:
    AIFailure(GeminiFailure failure) : m_value(failure) { }
    AIFailure(AIRequestFailure failure) : m_value(std::move(failure)) { }
    AIFailure(AIError error) : m_value(std::move(error)) { }
    AIFailure(Error error) : m_value(std::move(error)) { }
    static AIFailure cancelled() { return Error::cancelled(); }

    bool isCancelled() const;
    std::optional<GeminiFailure> gemini() const;
    std::optional<AIRequestFailure> request() const;
    std::optional<AIError> serviceError() const;
    // The sentence shown to the user.
    QString description() const;
    // As a plain error: the cancellation stays one.
    Error toError() const;

    friend bool operator==(const AIFailure &, const AIFailure &) = default;

private:
    std::variant<GeminiFailure, AIRequestFailure, AIError, Error> m_value;
};

// Either a value or an AI failure.
template<typename T> class [[nodiscard]] AIResult {
public:
    AIResult(T value) : m_state(std::in_place_index<0>, std::move(value)) { }
    AIResult(AIFailure failure) : m_state(std::in_place_index<1>, std::move(failure)) { }
    AIResult(GeminiFailure failure) : AIResult(AIFailure(failure)) { }
    AIResult(AIRequestFailure failure) : AIResult(AIFailure(std::move(failure))) { }
    AIResult(AIError failure) : AIResult(AIFailure(std::move(failure))) { }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }

    const AIFailure &failure() const { return std::get<1>(m_state); }

private:
    std::variant<T, AIFailure> m_state;
};

} // namespace velmo
