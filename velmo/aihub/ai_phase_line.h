#pragma once

#include "velmo/ai/ai_service.h"

#include <QString>

namespace velmo {

// The progress line of a curation's phase; `idleLine` while the service has
// not started one.
QString aiPhaseLine(AIService::Phase phase, const QString &idleLine);

} // namespace velmo
