/*
 * Queues confirmation requests and exposes the head one to QML; answering it removes it and
 * reveals the next.
 */
#include "velmo/browse/confirmation_dialogs.h"

namespace velmo {

ConfirmationDialogs::ConfirmationDialogs(QObject *parent) : QObject(parent)
{ }

ConfirmationDialogs::~ConfirmationDialogs()
{
    // A request presented from inside an answer joins the queue and is refused too.
    while (!m_pending.isEmpty()) {
        const Pending pending = m_pending.dequeue();
        if (pending.answer)
            pending.answer(false);
    }
}

void ConfirmationDialogs::present(const ConfirmationRequest &request, Answer answer)
{
    m_pending.enqueue({request, std::move(answer)});
    // Requests queued behind the shown one change no property.
    if (m_pending.size() == 1)
        Q_EMIT requestChanged();
}

void ConfirmationDialogs::answer(bool confirmed)
{
    if (m_pending.isEmpty())
        return;
    // Taken off first: the answer may put the next question.
    const Pending pending = m_pending.dequeue();
    // Properties already describe the next request when the answer runs.
    Q_EMIT requestChanged();
    if (pending.answer)
        pending.answer(confirmed);
}

} // namespace velmo
