#pragma once

#include "platform/result.h"

#include <functional>
#include <memory>

class QNetworkReply;

namespace velmo {

namespace detail {
struct CancellationState;
}

// Handed to long operations; they check it between steps and may register a
// callback (an abort of a network reply, say) that runs once when cancelled.
class CancellationToken {
public:
    CancellationToken() = default; // never cancelled

    bool isCancelled() const;
    bool canBeCancelled() const { return m_state != nullptr; }

    // Runs `callback` once on cancellation, on the cancelling thread; at once
    // when already cancelled. The callback is dropped with the returned handle.
    [[nodiscard]] std::shared_ptr<void> onCancel(std::function<void()> callback) const;

    // Error::cancelled() when cancelled, success otherwise.
    Result<void> check() const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : m_state(std::move(state)) { }
    std::shared_ptr<detail::CancellationState> m_state;
};

class CancellationSource {
public:
    CancellationSource();

    CancellationToken token() const;
    void cancel();
    bool isCancelled() const;

private:
    std::shared_ptr<detail::CancellationState> m_state;
};

// Aborts `reply` (on its own thread) when the token is cancelled. The
// registration lives as long as the reply.
void abortOnCancel(QNetworkReply *reply, const CancellationToken &token);

} // namespace velmo
