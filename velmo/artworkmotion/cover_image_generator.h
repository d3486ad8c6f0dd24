#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_failure.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/ai/generate_with_gemini.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace velmo {

// The image generator of generated covers: Google Gemini's image model with
// the user's key. Lives on the main thread.
class CoverImageGenerator {
public:
    // The looks the user can ask for, in the picker's order; `any` leaves
    // the look to the model.
    enum class Style { any, illustration, sketch, animation };
    static QStringList styleTitles();

    // How long one picture may take [s].
    static constexpr double kTimeout = 60;

    // `access` must outlive the generator.
    explicit CoverImageGenerator(GeminiAccess access) : m_access(access) { }

    // Whether Gemini can be asked now (Online Features on, Gemini on, a key
    // stored, as last learnt), and the sentence saying so or why not.
    bool supported() const;
    QString statusSentence() const;

    // The request's text: each concept on a line of its own, then the style.
    static QString prompt(const QStringList &concepts, Style style);
    // One square picture of the concepts; `unavailable` with the status
    // sentence before any traffic when Gemini is not ready.
    QCoro::Task<AIResult<GeminiImage>> generate(QStringList concepts, Style style, CancellationToken cancel) const;

private:
    GeminiAccess m_access;
};

} // namespace velmo
