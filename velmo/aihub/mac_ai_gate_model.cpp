/*
 * Works out whether the AI part may show and with what message, and signals only when either has
 * changed. The constructor and both connections lead to `evaluate`, the one place that writes the
 * cached pair which the properties read.
 */
#include "velmo/aihub/mac_ai_gate_model.h"

#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/apple_ai_request.h"
#include "velmo/navigation/mac_navigation_requests.h"

namespace velmo {

MacAIGateModel::MacAIGateModel(
    UserDefaults &defaults, AIConfig &config, MacNavigationRequests &navigation, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_config(config), m_navigation(navigation)
{
    // Other settings changing in the same store are ignored; only these two switches cause a new
    // evaluation.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == OnlineFeatures::kEnabledKey || key == AIConfig::kGeminiEnabledKey)
            evaluate();
    });
    connect(&m_config, &AIConfig::hasKeyChanged, this, &MacAIGateModel::evaluate);
    evaluate();
}

void MacAIGateModel::openSettings()
{
    m_navigation.post(MacNavigationDestination::Kind::settings);
}

void MacAIGateModel::evaluate()
{
    const auto availability = AppleAIRequest::Availability::current(m_defaults, m_config.hasKey());
    const bool usable = !availability.routes(true).isEmpty();
    const QString message = availability.statusText();
    if (usable == m_usable && message == m_message)
        return;
    // Both fields are set before the signal, so a handler never sees the new flag beside the old
    // message.
    m_usable = usable;
    m_message = message;
    Q_EMIT changed();
}

} // namespace velmo
