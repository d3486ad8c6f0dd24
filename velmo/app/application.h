#pragma once

#include <QString>

class QGuiApplication;

namespace velmo {

// Names the process so that the XDG folders come out as the application's
// own ("app.velmo.mac"), and the window system shows "Velmo".
void configureApplicationIdentity();

// Hands the launch to a running instance when there is one (returning its
// status), else shows the main window and runs the event loop; returns the
// exit status.
int runApplication(QGuiApplication &app);

} // namespace velmo
