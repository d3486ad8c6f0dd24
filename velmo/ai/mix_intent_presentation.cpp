/*
 * Turns the center's request, phase, result and error into the texts and flags of one sheet, and
 * the sheet's actions into calls on the center. A run starts from `appear` or, while the sheet is
 * shown, from a new attempt ID. `m_requestID` goes with each start, cancel and close, so a sheet
 * left on an old request cannot touch a newer one.
 */
#include "velmo/ai/mix_intent_presentation.h"

namespace velmo {

using Phase = MixIntentRequestCenter::Phase;

MixIntentPresentation::MixIntentPresentation(
    MixIntentRequestCenter &center, MixIntentRequestCenter::Operation makeMix, QObject *parent)
    : QObject(parent), m_center(&center), m_makeMix(std::move(makeMix))
{
    for (const auto signal : {&MixIntentRequestCenter::requestChanged, &MixIntentRequestCenter::phaseChanged,
             &MixIntentRequestCenter::resultChanged, &MixIntentRequestCenter::errorMessageChanged})
        connect(&center, signal, this, &MixIntentPresentation::changed);
    // Each new attempt is run as the first one was.
    connect(&center, &MixIntentRequestCenter::attemptIDChanged, this, [this] {
        // A sheet not yet shown leaves a new attempt waiting for `appear`.
        if (m_shown)
            startRun();
    });
}

void MixIntentPresentation::present(std::optional<QUuid> requestID)
{
    if (m_requestID == requestID)
        return;
    // Must come before the new ID is stored, because `cancel` stops the request that `m_requestID`
    // names.
    disappear();
    m_requestID = requestID;
    Q_EMIT changed();
}

QString MixIntentPresentation::title() const
{
    if (m_center && m_center->phase() == Phase::cancelled)
        return QStringLiteral("Mix creation cancelled");
    return QStringLiteral("Create AI Mix");
}

QString MixIntentPresentation::prompt() const
{
    return m_center && m_center->request() ? m_center->request()->prompt : QString();
}

bool MixIntentPresentation::showsProgress() const
{
    // The center stores the result while its phase is still `running`, so readiness is tested
    // first: the mix replaces the progress at once.
    return m_center && !isReady() && (m_center->phase() == Phase::waiting || m_center->phase() == Phase::running);
}

bool MixIntentPresentation::showsRetry() const
{
    return m_center && !isReady() && !showsProgress();
}

QString MixIntentPresentation::errorMessage() const
{
    return showsRetry() ? m_center->errorMessageText() : QString();
}

bool MixIntentPresentation::isReady() const
{
    return m_center && m_center->result().has_value();
}

QString MixIntentPresentation::mixTitle() const
{
    return isReady() ? m_center->result()->title : QString();
}

QString MixIntentPresentation::mixVibe() const
{
    return isReady() ? m_center->result()->vibe : QString();
}

QString MixIntentPresentation::trackCountText() const
{
    return isReady() ? QStringLiteral("%1 tracks").arg(m_center->result()->tracks.size()) : QString();
}

void MixIntentPresentation::appear()
{
    // The ID is tested first, so an `appear` without a request leaves `m_shown` false and a later
    // one can still start the run.
    if (!m_requestID || std::exchange(m_shown, true))
        return;
    startRun();
}

void MixIntentPresentation::disappear()
{
    // Only a sheet that was shown has a run to stop.
    if (std::exchange(m_shown, false))
        cancel();
}

void MixIntentPresentation::cancel()
{
    if (m_center && m_requestID)
        m_center->cancel(m_requestID);
}

void MixIntentPresentation::retry()
{
    if (m_center)
        m_center->retry();
}

void MixIntentPresentation::done()
{
    if (m_center && m_requestID)
        m_center->close(m_requestID);
}

void MixIntentPresentation::sceneEnteredBackground()
{
    cancel();
}

void MixIntentPresentation::startRun()
{
    // The center starts only a waiting request: a second call does nothing.
    if (m_center && m_requestID)
        m_center->start(m_requestID, m_makeMix);
}

} // namespace velmo
