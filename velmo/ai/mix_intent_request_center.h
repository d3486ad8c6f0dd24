#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace velmo {

// Hands AI mix requests from the desktop's intents to the mix sheet. Until AI
// mixes exist nothing asks for one: there is never a request.
class MixIntentRequestCenter {
public:
    enum class Phase { waiting, running, ready, failed, cancelled };

    struct Request {
        QUuid id;
        QString prompt;
    };

    virtual ~MixIntentRequestCenter() = default;

    virtual std::optional<Request> request() const { return std::nullopt; }
    virtual Phase phase() const { return Phase::waiting; }
    // Cancels the open request's work when `requestID` is absent or its own.
    virtual void cancel(const std::optional<QUuid> &requestID) { Q_UNUSED(requestID); }
    // Stops and forgets the open request when `requestID` is absent or its own.
    virtual void close(const std::optional<QUuid> &requestID) { Q_UNUSED(requestID); }
};

} // namespace velmo
