/*
 * Chooses the AI service's error case and turns it into the sentence shown. `notConfigured`
 * carries a function instead of fixed text, while the other cases map to constant sentences.
 */
#include "velmo/ai/ai_error.h"

namespace velmo {

AIError AIError::notConfigured(std::function<QString()> statusText)
{
    AIError error(Case::notConfigured);
    error.m_statusText = std::move(statusText);
    return error;
}

AIError AIError::forRequirements(const QSet<MixTrackRequirement> &requirements)
{
    // The first match wins, so a request that is both live and acoustic reports only the missing
    // live recordings.
    if (requirements.contains(MixTrackRequirement::live))
        return Case::noMatchingLiveRecordings;
    if (requirements.contains(MixTrackRequirement::acoustic))
        return Case::noMatchingAcousticRecordings;
    if (requirements.contains(MixTrackRequirement::deepCut))
        return Case::noMatchingDeepCuts;
    return Case::noResults;
}

QString AIError::description() const
{
    switch (m_kind) {
    case Case::notConfigured:
        // An error built directly from the case holds no function, and calling an empty
        // `std::function` throws, so the description is then empty.
        return m_statusText ? m_statusText() : QString();
    case Case::noResults:
        return QStringLiteral("I couldn't build a useful result from your library \u2014 try rephrasing.");
    case Case::noMatchingLiveRecordings:
        return QStringLiteral("I couldn't find enough live recordings in your library.");
    case Case::noMatchingAcousticRecordings:
        return QStringLiteral("I couldn't verify acoustic or unplugged recordings from the available library metadata. "
                              "Try another request or check the recording tags.");
    case Case::noMatchingDeepCuts:
        return QStringLiteral("I couldn't find enough deeper album cuts in your library.");
    }
    // The switch has no default, which lets compilers warn when a new case lacks its sentence.
    return {};
}

} // namespace velmo
