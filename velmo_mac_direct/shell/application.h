#pragma once

#include <QString>

class QGuiApplication;

namespace velmo {

// Names the process so that the XDG folders come out as the application's
// own ("app.velmo.mac"), and the window system shows "Velmo".
void configureApplicationIdentity();

// Loads the main window and runs the event loop; returns the exit status.
int runApplication(QGuiApplication &app);

} // namespace velmo
