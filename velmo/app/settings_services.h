#pragma once

#include "velmo/settings/mac_settings_view.h"

namespace velmo {

class MacAppServices;
class UrlOpener;

// The container's services that the settings window drives, with this
// build's notices and links; links open through `opener`.
MacSettingsServices settingsServices(MacAppServices &services, UrlOpener &opener);

} // namespace velmo
