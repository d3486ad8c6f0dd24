/*
 * Carries the outcome of an operation as a value instead of an exception. The converting
 * constructors are implicit, so a function can return a plain value or an Error directly, and
 * [[nodiscard]] makes the compiler warn when a caller ignores the result. Callers test ok() before
 * they read value() or error().
 */
#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace velmo {

// A failure carried as a value, with the sentence a user may be shown.
struct Error {
    enum class Kind { Failed, Cancelled };

    Kind kind = Kind::Failed;
    QString message;

    static Error failure(QString message) { return {Kind::Failed, std::move(message)}; }
    static Error cancelled();

    bool isCancelled() const { return kind == Kind::Cancelled; }
    friend bool operator==(const Error &, const Error &) = default;
};

// Either a value or an Error. g++ 12 has no std::expected; this is the project's stand-in.
template<typename T> class [[nodiscard]] Result {
public:
    // The index names the alternative, so no conversion between T and Error can pick the wrong
    // one.
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) { }
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) { }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // std::get throws std::bad_variant_access when an error is held; error() does the same for a
    // value.
    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    const Error &error() const { return std::get<1>(m_state); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> m_state;
};

// A variant cannot hold void, so a flag tells success from failure; error() on success gives a
// default Error and does not throw.
template<> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_ok(false) { }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const Error &error() const { return m_error; }

private:
    Error m_error;
    bool m_ok = true;
};

} // namespace velmo
