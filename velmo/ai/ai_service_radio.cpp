// What the radio's station loader asks of the AI service beyond curation.
#include "velmo/ai/ai_service.h"

namespace velmo {

QString AIService::describeTrack(const Track &track)
{
    QString text = catalogueCell(track.title) + QStringLiteral(" by ") + catalogueCell(track.artist)
        + QStringLiteral(", from ") + catalogueCell(track.albumTitle);
    if (track.year > 0)
        text += QStringLiteral(" (") + QString::number(track.year) + QLatin1Char(')');
    return text;
}

} // namespace velmo
