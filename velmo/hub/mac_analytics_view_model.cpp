#include "velmo/hub/mac_analytics_view_model.h"

#include "velmo/hub/mac_hub_kinds.h"

namespace velmo {

MacAnalyticsViewModel::MacAnalyticsViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_order(m_services.defaults, kOrderKey, allRawValues<MacAnalyticsDashboardSection>())
{ }

MacAnalyticsViewModel::~MacAnalyticsViewModel() = default;

} // namespace velmo
