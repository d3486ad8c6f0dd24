/*
 * Loads the switch at construction; an assignment signals a change first, then stores, then runs
 * the callback.
 */
#include "platform/online_features.h"

#include "platform/user_defaults.h"

namespace velmo {

OnlineFeatures::OnlineFeatures(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_enabled(defaults.boolValue(kEnabledKey).value_or(true))
{ }

void OnlineFeatures::setEnabled(bool enabled)
{
    const bool changed = enabled != m_enabled;
    m_enabled = enabled;
    if (changed)
        Q_EMIT enabledChanged(m_enabled);
    // The member, not the argument: a slot may have reassigned it meanwhile.
    m_defaults.set(kEnabledKey, m_enabled);
    if (onChange)
        onChange(m_enabled);
}

} // namespace velmo
