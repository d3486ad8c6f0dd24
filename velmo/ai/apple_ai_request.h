#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_failure.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class UserDefaults;

// Between the AI features and the model that answers them: which routes can
// be used now and the sentence saying so, fitting a request's catalogue rows
// into the prompt budget, and the wording of an artwork request's errors.
// Only the Gemini route exists here; the others are always off.
class AppleAIRequest {
public:
    using Failure = AIRequestFailure;

    enum class Route { onDevice, privateCloudCompute, gemini };
    enum class FallbackReason { network, quota, timeout, context, service };

    // One answered request as its provenance note reads it: the rows sent
    // (`considered` of the `total` built) and the route that answered.
    template<typename Content> struct Result {
        Content content;
        Route route = Route::gemini;
        QSet<qint64> rowIDs;
        qint64 considered = 0;
        qint64 total = 0;
        bool fellBack = false;
        std::optional<FallbackReason> fallbackReason;
    };

    struct Availability {
        bool local = false;
        bool cloud = false;
        bool cloudEnabled = false;
        bool online = true;
        bool quotaReached = false;
        QString localMessage;
        bool cloudAuthorised = false;
        bool gemini = false;
        std::optional<QString> directMessage;

        // Read afresh from the settings and whether a Gemini key is stored.
        static Availability current(const UserDefaults &defaults, bool hasKey);
        // The usable routes, best first.
        QList<Route> routes(bool allowCloud = true) const;
        QString statusText() const;
    };

    // The budget of instructions and user text together [UTF-8 bytes].
    static constexpr qint64 kPromptBudget = 128'000;

    struct Prompt {
        QString instructions;
        QString user;
        // Tab-separated rows, best first, each led by its integer id.
        QStringList catalogue;
        QString header;

        // The catalogue text's first line is the header, the others the rows.
        static Prompt make(QString instructions, QString user, const QString &catalogueText);
        // The user text with the first `rows` catalogue rows.
        QString userText(qsizetype rows) const;
    };

    struct FittedRequest {
        QString userText;
        QSet<qint64> rowIDs;
        qsizetype rowCount = 0;
        friend bool operator==(const FittedRequest &, const FittedRequest &) = default;
    };

    // The most leading rows whose user text fits `budget`, searched off the
    // main thread; `inputTooLarge` when not even one row does.
    static QCoro::Task<AIResult<FittedRequest>> perform(Prompt prompt, qint64 budget, CancellationToken cancel);

    enum class ArtworkErrorKind {
        network,
        timeout,
        rateLimited,
        quotaReached,
        cancelled,
        refused,
        unprocessable,
        unavailable,
        secureConnection,
        serviceUnavailable,
        unexpected,
    };
    static QString text(ArtworkErrorKind kind);
    static ArtworkErrorKind artworkErrorKind(const AIFailure &failure);
    static QString artworkErrorMessage(const AIFailure &failure);

private:
    static AIResult<FittedRequest> fit(const Prompt &prompt, qint64 budget, const CancellationToken &cancel);
};

} // namespace velmo
