#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_failure.h"
#include "velmo/ai/ai_service.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmo {

// The one AI mix request opened from outside the main window (the desktop's
// "Create AI Mix"), its run and its outcome. The intent opens it, the mix
// sheet runs, cancels, retries and closes it. Lives on the main thread as long
// as the application. Equal values are stored without a signal, except
// `result`.
class MixIntentRequestCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid attemptID READ attemptID NOTIFY attemptIDChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)

public:
    enum class Phase { waiting, running, ready, failed, cancelled };
    Q_ENUM(Phase)

    struct Request {
        QUuid id;
        // Trimmed.
        QString prompt;
        friend bool operator==(const Request &, const Request &) = default;
    };

    // The failures of the center and the intent, with their sentences.
    enum class Failure { emptyPrompt, oversizedPrompt, busy, emptyLibrary };
    static QString description(Failure failure);

    // The most user-perceived characters a prompt may have.
    static constexpr qsizetype kMaximumPromptLength = 2000;

    using Curation = AIService::Curation;
    // One run of a request: the mix for the prompt, or why there is none.
    using Operation = std::function<QCoro::Task<AIResult<Curation>>(QString prompt, CancellationToken cancel)>;

    explicit MixIntentRequestCenter(QObject *parent = nullptr);
    ~MixIntentRequestCenter() override;

    // The prompt without Unicode white space and line breaks at its ends;
    // empty, or longer than the limit in grapheme clusters, fails.
    static std::variant<QString, Failure> validatedPrompt(const QString &prompt);

    const std::optional<Request> &request() const { return m_request; }
    const QUuid &attemptID() const { return m_attemptID; }
    Phase phase() const { return m_phase; }
    const std::optional<Curation> &result() const { return m_result; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }

    // Opens a request for the prompt, or returns the open one when it has the
    // same trimmed prompt; another prompt while one is open is `busy`.
    std::variant<Request, Failure> submit(const QString &prompt);
    // Runs the open request when it is `waiting` and `requestID` is absent or
    // its own; otherwise does nothing.
    void start(const std::optional<QUuid> &requestID, Operation operation);
    // Stops a waiting or running request.
    void cancel(const std::optional<QUuid> &requestID);
    // Stops and forgets the request.
    void close(const std::optional<QUuid> &requestID);
    // A failed or cancelled request gets a new attempt, `waiting`.
    void retry();

Q_SIGNALS:
    void requestChanged();
    void attemptIDChanged();
    void phaseChanged();
    void resultChanged();
    void errorMessageChanged();

private:
    bool matches(const std::optional<QUuid> &requestID) const;
    // The run's outcome is stored only while its request, its attempt and
    // the `running` phase still hold.
    bool isCurrent(const QUuid &requestID, const QUuid &attemptID) const;
    void finish(const QUuid &requestID, const QUuid &attemptID, AIResult<Curation> outcome, bool cancelled);
    void setRequest(std::optional<Request> request);
    void setAttemptID(QUuid id);
    void setPhase(Phase phase);
    void setResult(std::optional<Curation> result);
    void setErrorMessage(std::optional<QString> message);

    std::optional<Request> m_request;
    QUuid m_attemptID = QUuid::createUuid();
    Phase m_phase = Phase::waiting;
    std::optional<Curation> m_result;
    std::optional<QString> m_errorMessage;
    // The running attempt's cancellation; none while nothing runs.
    std::optional<CancellationSource> m_task;
};

} // namespace velmo
