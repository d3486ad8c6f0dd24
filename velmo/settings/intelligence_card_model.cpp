/*
 * Builds the analysis status and the button's state from the sonic service and the music library,
 * and passes the Sound Check switch through to the loudness service. Nothing is cached, so each
 * read reflects the services, whose signals tell QML when to read again.
 */
#include "velmo/settings/intelligence_card_model.h"

#include "velmo/library/music_library.h"
#include "velmo/radio/local_sonic_service.h"
#include "velmo/radio/sonic_service.h"
#include "velmo/sources/loudness_service.h"

namespace velmo {

QString sonicAnalysisStatus(bool available, int analyzed, int total)
{
    // A missing model takes precedence over the counts, which aren't shown then.
    if (!available)
        return QStringLiteral("No music-tagging model is installed. To analyse your library, put %1 in %2 and "
                              "restart Velmo.")
            .arg(QLatin1String(LocalSonicService::kModelFileName), LocalSonicService::modelFolder());
    return QStringLiteral("%1 of %2 songs analysed").arg(analyzed).arg(total);
}

IntelligenceCardModel::IntelligenceCardModel(SonicService &sonic, const MusicLibrary &library,
    LoudnessService &loudness, std::function<void()> scheduleLocalAnalysis, QObject *parent)
    : QObject(parent),
      m_sonic(sonic),
      m_library(library),
      m_loudness(loudness),
      m_scheduleLocalAnalysis(std::move(scheduleLocalAnalysis))
{
    connect(&sonic, &SonicService::analyzedCountChanged, this, &IntelligenceCardModel::sonicChanged);
    // The song total and the check for an empty library both depend on the tracks, so they share
    // the sonic signal.
    connect(&library, &MusicLibrary::tracksChanged, this, &IntelligenceCardModel::sonicChanged);
    connect(&loudness, &LoudnessService::enabledChanged, this, &IntelligenceCardModel::soundCheckChanged);
}

QString IntelligenceCardModel::sonicStatus() const
{
    return sonicAnalysisStatus(m_sonic.isAvailable(), m_sonic.analyzedCount(), int(m_library.tracks().size()));
}

bool IntelligenceCardModel::canAnalyseLibrary() const
{
    return m_sonic.isAvailable() && !m_library.tracks().isEmpty();
}

bool IntelligenceCardModel::soundCheckEnabled() const
{
    return m_loudness.enabled();
}

void IntelligenceCardModel::setSoundCheckEnabled(bool enabled)
{
    m_loudness.setEnabled(enabled);
}

void IntelligenceCardModel::analyseLibrary()
{
    // Checked again here because QML can call this whatever the button shows, and calling an empty
    // std::function would throw.
    if (canAnalyseLibrary() && m_scheduleLocalAnalysis)
        m_scheduleLocalAnalysis();
}

} // namespace velmo
