#pragma once

#include "velmo/ai/ai_service.h"

#include <QByteArray>
#include <QString>

namespace velmo {

// The progress line of a curation's phase; `idleLine` while the service has
// not started one.
QString aiPhaseLine(AIService::Phase phase, const QString &idleLine);

// A track's length as whole minutes and two-digit seconds.
QString aiHubLengthText(qint64 seconds);

// The resource path of one of the AI screens' own pictures.
QString aiHubAssetPath(const QString &artworkName);

// Whether the bytes are a picture the image readers can decode.
bool readsAsImage(const QByteArray &bytes);

} // namespace velmo
