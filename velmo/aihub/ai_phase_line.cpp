/*
 * Maps the phase of a curation to the sentence shown for it, keeping no state; idle takes the
 * caller's own line. The switch has no default, so a compiler can warn when a new phase lacks a
 * sentence.
 */
#include "velmo/aihub/ai_phase_line.h"

namespace velmo {

QString aiPhaseLine(AIService::Phase phase, const QString &idleLine)
{
    switch (phase) {
    case AIService::Phase::preparing:
        return QStringLiteral("Reading your library...");
    case AIService::Phase::curating:
        return QStringLiteral("Finding the right tracks...");
    case AIService::Phase::verifying:
        return QStringLiteral("Checking every selection...");
    case AIService::Phase::sequencing:
        return QStringLiteral("Shaping the running order...");
    case AIService::Phase::idle:
        break;
    }
    return idleLine;
}

} // namespace velmo
