#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_failure.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/generate_with_gemini.h"
#include "velmo/ai/mix_intent_request_center.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class MusicLibrary;

// The desktop's "Create AI Mix": checks the prompt and that a mix can be made,
// opens the request in the center and answers at once; the mix sheet then
// runs `makeMix`. Lives on the main thread; holds only references.
class CreateAIMixIntent {
public:
    static inline const QString kTitle = QStringLiteral("Create AI Mix");
    static inline const QString kDialog = QStringLiteral(
        "Your mix request is open in Velmo. You can follow its progress, then choose Play or Save to Library.");
    static inline const QString kPromptQuestion = QStringLiteral("What kind of mix would you like?");
    static inline const QString kPromptTitle = QStringLiteral("Prompt");
    // A mix's length and how far it strays from the familiar.
    static constexpr qint64 kTargetCount = 20;

    // Why the intent opened nothing, with the sentence shown.
    struct Failure {
        enum class Kind { emptyPrompt, oversizedPrompt, busy, emptyLibrary, aiUnavailable };
        Kind kind;
        QString text;
        friend bool operator==(const Failure &, const Failure &) = default;
    };

    CreateAIMixIntent(MixIntentRequestCenter &center, MusicLibrary &library, GeminiAccess gemini);

    // The prompt, the library, the AI route, then the center, in that order;
    // the first that fails ends it with nothing opened.
    std::optional<Failure> openRequest(const QString &prompt) const;
    // Some library track has a file, and some model route is available.
    std::optional<Failure> ensureReady() const;
    // One run of a request: the checks again, then a mix of 20 over a
    // service of its own; a cancelled run drops its mix.
    QCoro::Task<AIResult<AIService::Curation>> makeMix(QString prompt, CancellationToken cancel) const;
    // `makeMix` as the center's operation; it holds copies of the references.
    MixIntentRequestCenter::Operation operation() const;

private:
    MixIntentRequestCenter &m_center;
    MusicLibrary &m_library;
    GeminiAccess m_gemini;
};

} // namespace velmo
