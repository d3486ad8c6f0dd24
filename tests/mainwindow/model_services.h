#pragma once

#include "velmo/app/mac_app_services.h"
#include "velmo/mainwindow/main_window_model.h"

namespace velmo::test {

// What the model requires, from the container; the seams are left out.
inline MainWindowModel::Services requiredModelServices(MacAppServices &services)
{
    MainWindowModel::Services s;
    s.library = &services.library();
    s.player = &services.player();
    s.playlistLibrary = &services.intelligenceLibrary();
    s.appleMusic = &services.appleMusic();
    s.receiver = &services.receiver();
    s.navigationRequests = &services.navigationRequests();
    s.defaults = &services.defaults();
    return s;
}

} // namespace velmo::test
