#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_failure.h"
#include "velmo/radio/mac_radio_load_result.h"
#include "velmo/radio/mac_radio_source.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

namespace velmo {

class AIService;
class MusicLibrary;

// Turns a station's source into tracks: decades locally from the library's
// years, everything else curated by the AI service, never from heard tracks.
class MacRadioStationLoader {
public:
    static inline const QString kDecadeVibe = QStringLiteral("A private, on-device station from music you own.");

    // Both must outlive the loader.
    MacRadioStationLoader(MusicLibrary &library, AIService &ai) : m_library(library), m_ai(ai) { }

    // `noResults` without a request when a seed track or album is no longer
    // in the library, or a decade has no unheard track.
    QCoro::Task<AIResult<MacRadioLoadResult>> loadStation(MacRadioSource source, QSet<QString> heardTrackIDs,
        QSet<QString> heardSongKeys, int count, CancellationToken cancel = {});

private:
    MusicLibrary &m_library;
    AIService &m_ai;
};

} // namespace velmo
