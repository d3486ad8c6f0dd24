#pragma once

#include "velmo/library/mix_track_requirement.h"

#include <QSet>
#include <QString>

#include <functional>

namespace velmo {

// The AI service's own failures, each with the sentence the listener sees.
// Two errors are equal when their cases are.
class AIError {
public:
    enum class Case {
        notConfigured,
        noResults,
        noMatchingLiveRecordings,
        noMatchingAcousticRecordings,
        noMatchingDeepCuts,
    };

    AIError(Case kind = Case::noResults) : m_kind(kind) { }
    // No model route; `statusText` gives the availability sentence, read
    // afresh whenever the description is asked for.
    static AIError notConfigured(std::function<QString()> statusText);
    // What an empty result of a request with these requirements says: live
    // before acoustic before deep cuts.
    static AIError forRequirements(const QSet<MixTrackRequirement> &requirements);

    Case kind() const { return m_kind; }
    QString description() const;

    friend bool operator==(const AIError &a, const AIError &b) { return a.m_kind == b.m_kind; }

private:
    Case m_kind;
    std::function<QString()> m_statusText;
};

inline size_t qHash(const AIError &error, size_t seed = 0)
{
    return ::qHash(int(error.kind()), seed);
}

} // namespace velmo
