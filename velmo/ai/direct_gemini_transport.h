#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_failure.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class NetworkSession;
class UserDefaults;

// An image in an answer: its media type and its decoded bytes.
struct GeminiImage {
    QString mimeType;
    QByteArray data;
};

// One request body to Gemini's `generateContent` and its answer text, over
// the application's network session: the key goes in a header only, no
// cookie or cache is used, redirects are refused, and one attempt is made,
// bounded on the session's clock. Also the model-id rules, the defaults'
// migration and the readiness sentence that the AI features show.
class DirectGeminiTransport {
public:
    using Failure = GeminiFailure;

    static inline const QString kDefaultModel = QStringLiteral("gemini-3.6-flash");
    static constexpr qsizetype kMaxModelIdLength = 100;
    static constexpr qsizetype kMaxBodyBytes = 2'097'152;
    static constexpr qsizetype kMaxAnswerBytes = 8'388'608;
    static constexpr double kMaxTimeoutSeconds = 60;
    // Room for an image up to the 32 MiB the covers accept, in Base64.
    static constexpr qsizetype kMaxImageAnswerBytes = 48 * 1024 * 1024;

    // `base`: the Gemini API's address; empty, every send fails as
    // `configuration`. Both must outlive the transport.
    DirectGeminiTransport(NetworkSession &session, QUrl base);

    // The answer text of one exchange; `configuration` before any I/O for
    // input no valid request is made of, the cancellation when `cancel`
    // ends it.
    QCoro::Task<AIResult<QString>> send(
        QString modelId, QString key, QByteArray body, double timeout, CancellationToken cancel) const;

    // The first image of an exchange with an image model, as `send`.
    QCoro::Task<AIResult<GeminiImage>> sendForImage(
        QString modelId, QString key, QByteArray body, double timeout, CancellationToken cancel) const;

    // Reads an answer: the text of the first candidate's parts that are not
    // thoughts, joined as they came.
    static AIResult<QString> text(const QByteArray &body, int statusCode);
    // Reads an image answer: the first inline part of the first candidate
    // whose type is an image; `refused` when there is none.
    static AIResult<GeminiImage> image(const QByteArray &body, int statusCode);

    // The model that makes images: this build's setting.
    static QString imageModel();

    // 1 to 100 characters of [A-Za-z0-9._-], the first a letter or digit.
    static bool isValidModelId(const QString &modelId);
    // A key that can go into a header: not empty, no control character.
    static bool isUsableKey(const QString &key);

    // Retired ids by their lower-cased form, and what replaces them.
    static const QHash<QString, QString> &modelAliases();
    // The model to use for the stored id: trimmed, aliases replaced, the
    // default for none.
    static QString normalizedModel(const std::optional<QString> &stored);
    // Turns Gemini on for a key kept from before the switch existed, and
    // stores the model id in its normal form.
    static void migrateDefaults(UserDefaults &defaults, bool keyStored);

    // Whether Gemini can be used now, and the sentence saying so or why not,
    // from the switches and whether a key is stored.
    static bool isReady(const UserDefaults &defaults, bool hasKey);
    static QString statusMessage(const UserDefaults &defaults, bool hasKey);

private:
    struct Answer {
        QByteArray body;
        int statusCode = 0;
    };
    // One exchange, up to its answer's body and status.
    QCoro::Task<AIResult<Answer>> exchange(QString modelId, QString key, QByteArray body, double timeout,
        CancellationToken cancel, qsizetype answerLimit) const;

    NetworkSession &m_session;
    QUrl m_base;
};

} // namespace velmo
