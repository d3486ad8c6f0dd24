/*
 * Keeps no copy of the setting: reads and writes go straight to the referenced OnlineFeatures,
 * which must outlive this model, and its change signal is re-emitted as the model's own.
 */
#include "velmo/settings/online_features_card_model.h"

#include "platform/online_features.h"

namespace velmo {

OnlineFeaturesCardModel::OnlineFeaturesCardModel(OnlineFeatures &online, QObject *parent)
    : QObject(parent), m_online(online)
{
    connect(&online, &OnlineFeatures::enabledChanged, this, &OnlineFeaturesCardModel::enabledChanged);
}

bool OnlineFeaturesCardModel::enabled() const
{
    return m_online.enabled();
}

void OnlineFeaturesCardModel::setEnabled(bool enabled)
{
    m_online.setEnabled(enabled);
}

} // namespace velmo
