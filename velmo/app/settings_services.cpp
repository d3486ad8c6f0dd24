/*
 * Gathers pointers to the container's services into one plain value for the settings window. The
 * pointers own nothing, so the container and the opener must outlive their use through the
 * returned value.
 */
#include "velmo/app/settings_services.h"

#include "velmo/app/mac_app_services.h"

#include <QPointer>

namespace velmo {

MacSettingsServices settingsServices(MacAppServices &services, UrlOpener &opener)
{
    MacSettingsServices settings {&services.defaults(), &services.theme(), &services.player(), &services.loudness(),
        &services.remote(), &opener, MacAboutView::applicationNoticesFile(), MacAboutView::Links::ofThisBuild()};
    settings.online = &services.online();
    settings.lastFM = &services.lastFM();
    settings.aiConfig = &services.aiConfig();
    settings.sonic = &services.sonic();
    settings.intelligenceLibrary = &services.intelligenceLibrary();
    settings.appleMusic = &services.appleMusic();
    settings.receiver = &services.receiver();
    // This callback may be called after the container is gone; the QPointer is null by then and
    // the call does nothing.
    settings.scheduleLocalAnalysis = [container = QPointer<MacAppServices>(&services)] {
        if (container)
            container->scheduleLocalAnalysis();
    };
    return settings;
}

} // namespace velmo
