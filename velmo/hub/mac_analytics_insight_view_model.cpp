#include "velmo/hub/mac_analytics_insight_view_model.h"

#include "velmo/playback/desktop_player.h"

namespace velmo {

MacAnalyticsInsightViewModel::MacAnalyticsInsightViewModel(
    MacAnalyticsInsight insight, MacListeningAnalyticsSnapshot snapshot, DesktopPlayer *player, QObject *parent)
    : QObject(parent), m_insight(insight), m_snapshot(std::move(snapshot)), m_player(player)
{ }

MacAnalyticsInsightViewModel::~MacAnalyticsInsightViewModel() = default;

} // namespace velmo
