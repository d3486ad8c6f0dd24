/*
 * Holds at most one mix request and moves it from `waiting` to `running` and on to `ready`,
 * `failed` or `cancelled`. `submit` opens it, `start` launches the operation, and `finish` takes
 * the outcome back. The request ID lasts until `close`, while `retry` draws a new attempt ID, so
 * an outcome is matched against both. Setters emit as they store, which makes their order matter:
 * listeners run between two steps.
 */
#include "velmo/ai/mix_intent_request_center.h"

#include <QPointer>
#include <QTextBoundaryFinder>

#include <utility>

namespace velmo {

namespace {

// Counts the boundaries after the start of the text: "ab" has them at 1 and 2, giving 2. An "e"
// followed by a combining accent is one cluster, though it takes two QChars.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The run of one attempt: holds the center weakly and hands it the outcome.
QCoro::Task<> runAttempt(QPointer<MixIntentRequestCenter> center, QString prompt,
    MixIntentRequestCenter::Operation operation, CancellationToken cancel,
    std::function<void(MixIntentRequestCenter &, AIResult<MixIntentRequestCenter::Curation>, bool)> finish)
{
    QCoro::Task<AIResult<MixIntentRequestCenter::Curation>> running = operation(std::move(prompt), cancel);
    AIResult<MixIntentRequestCenter::Curation> outcome = co_await std::move(running);
    // The center may have been destroyed during the wait. The token is read only now, so a
    // cancellation made during the run counts even if the operation still returned a mix.
    if (center)
        finish(*center, std::move(outcome), cancel.isCancelled());
}

} // namespace

QString MixIntentRequestCenter::description(Failure failure)
{
    switch (failure) {
    case Failure::emptyPrompt:
        return QStringLiteral("Describe the mix you would like to create.");
    case Failure::oversizedPrompt:
        return QStringLiteral("Keep your mix request to 2,000 characters or fewer.");
    case Failure::busy:
        return QStringLiteral(
            "A mix request is already open in Velmo. Finish or close it before starting a different mix.");
    case Failure::emptyLibrary:
        return QStringLiteral("Add music files to your library before creating a mix.");
    }
    // Reached only by a value outside the enum. Without a `default`, compilers can warn when a new
    // failure has no sentence.
    return {};
}

MixIntentRequestCenter::MixIntentRequestCenter(QObject *parent) : QObject(parent)
{ }

MixIntentRequestCenter::~MixIntentRequestCenter()
{
    // The run is not owned here and may outlast the center, so it is told to stop.
    if (m_task)
        m_task->cancel();
}

std::variant<QString, MixIntentRequestCenter::Failure> MixIntentRequestCenter::validatedPrompt(const QString &prompt)
{
    // QChar::isSpace is Unicode's white space and line breaks.
    QString trimmed = prompt.trimmed();
    if (trimmed.isEmpty())
        return Failure::emptyPrompt;
    // Measured after trimming, so outer spaces are free: 2000 clusters pass, 2001 fail.
    if (graphemeCount(trimmed) > kMaximumPromptLength)
        return Failure::oversizedPrompt;
    return trimmed;
}

std::variant<MixIntentRequestCenter::Request, MixIntentRequestCenter::Failure> MixIntentRequestCenter::submit(
    const QString &prompt)
{
    const auto validated = validatedPrompt(prompt);
    if (const auto *failure = std::get_if<Failure>(&validated))
        return *failure;
    const QString &trimmed = std::get<QString>(validated);
    if (m_request) {
        // The open request is returned as it stands, whatever its phase: repeating the prompt
        // neither restarts a failed run nor changes an ID.
        if (m_request->prompt == trimmed)
            return *m_request;
        return Failure::busy;
    }
    const Request opened {QUuid::createUuid(), trimmed};
    setAttemptID(QUuid::createUuid());
    setPhase(Phase::waiting);
    setResult(std::nullopt);
    setErrorMessage(std::nullopt);
    // Last, so that whoever it wakes finds the attempt ready to start.
    setRequest(opened);
    return opened;
}

void MixIntentRequestCenter::start(const std::optional<QUuid> &requestID, Operation operation)
{
    if (!m_request || m_phase != Phase::waiting || !matches(requestID) || !operation)
        return;
    // The outcome must carry the IDs its run began with, as `retry` may replace `m_attemptID`
    // before an old run ends.
    const QUuid attempt = m_attemptID;
    const Request copy = *m_request;
    setPhase(Phase::running);
    // A QCoro task runs at once up to its first suspension, so the `running` phase and the source
    // must be in place before it: an operation that never suspends reaches `finish` inside this
    // call.
    m_task.emplace();
    // Runs on by itself on the main thread; the fences decide what it may store.
    QCoro::Task<> run = runAttempt(QPointer(this), copy.prompt, std::move(operation), m_task->token(),
        [id = copy.id, attempt](MixIntentRequestCenter &center, AIResult<Curation> outcome, bool cancelled) {
            center.finish(id, attempt, std::move(outcome), cancelled);
        });
    Q_UNUSED(run);
}

bool MixIntentRequestCenter::isCurrent(const QUuid &requestID, const QUuid &attemptID) const
{
    return m_request && m_request->id == requestID && m_attemptID == attemptID && m_phase == Phase::running;
}

void MixIntentRequestCenter::finish(
    const QUuid &requestID, const QUuid &attemptID, AIResult<Curation> outcome, bool cancelled)
{
    // A late outcome, after a cancel, a retry or a close, is dropped here. `m_task` is left alone,
    // since it may already belong to a newer attempt.
    if (!isCurrent(requestID, attemptID))
        return;
    if (outcome && !cancelled) {
        // Stored before the phase changes, so that whoever hears of `ready` finds the mix.
        setResult(std::move(outcome).value());
        setPhase(Phase::ready);
    } else if (!cancelled && !outcome.ok() && !outcome.failure().isCancelled()) {
        setErrorMessage(outcome.failure().description());
        setPhase(Phase::failed);
    } else {
        // Also taken by a mix that arrived after the cancellation: it is discarded, and no error
        // text is set.
        setPhase(Phase::cancelled);
    }
    m_task.reset();
}

void MixIntentRequestCenter::cancel(const std::optional<QUuid> &requestID)
{
    // Without a request there is nothing to stop.
    if (!m_request || !matches(requestID) || (m_phase != Phase::waiting && m_phase != Phase::running))
        return;
    // Emptied before the source is cancelled, so a `finish` reached from within that call does not
    // reset the source in use.
    if (m_task)
        std::exchange(m_task, std::nullopt)->cancel();
    setPhase(Phase::cancelled);
}

void MixIntentRequestCenter::close(const std::optional<QUuid> &requestID)
{
    if (!m_request || !matches(requestID))
        return;
    // Needs the request still open. The absent ID matches it, and a request that is already ready,
    // failed or cancelled passes through unchanged.
    cancel(std::nullopt);
    setResult(std::nullopt);
    setErrorMessage(std::nullopt);
    setPhase(Phase::waiting);
    setRequest(std::nullopt);
}

void MixIntentRequestCenter::retry()
{
    if (!m_request || (m_phase != Phase::failed && m_phase != Phase::cancelled))
        return;
    setPhase(Phase::waiting);
    setErrorMessage(std::nullopt);
    // Last: the sheet starts the new attempt when it hears of it.
    setAttemptID(QUuid::createUuid());
}

bool MixIntentRequestCenter::matches(const std::optional<QUuid> &requestID) const
{
    // An absent ID matches even when no request is open, so callers test `m_request` themselves.
    return !requestID || (m_request && m_request->id == *requestID);
}

void MixIntentRequestCenter::setRequest(std::optional<Request> request)
{
    if (m_request == request)
        return;
    m_request = std::move(request);
    Q_EMIT requestChanged();
}

void MixIntentRequestCenter::setAttemptID(QUuid id)
{
    if (m_attemptID == id)
        return;
    m_attemptID = id;
    Q_EMIT attemptIDChanged();
}

void MixIntentRequestCenter::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void MixIntentRequestCenter::setResult(std::optional<Curation> result)
{
    // Always announced, as an equal mix may be a new one.
    m_result = std::move(result);
    Q_EMIT resultChanged();
}

void MixIntentRequestCenter::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

} // namespace velmo
