#include "velmo/settings/mac_settings_host.h"

namespace velmo {

MacSettingsHost::MacSettingsHost(MacSettingsServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{ }

void MacSettingsHost::open()
{
    close();
    m_view = new MacSettingsView(m_services, this);
    Q_EMIT viewChanged();
}

void MacSettingsHost::close()
{
    if (!m_view)
        return;
    // The window's items may still hold it until the end of this turn.
    m_view->deleteLater();
    m_view = nullptr;
    Q_EMIT viewChanged();
}

} // namespace velmo
