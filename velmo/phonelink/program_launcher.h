#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// Starts a desktop program on its own, with fixed arguments and no shell;
// tests record what would have started.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // False when the program could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

} // namespace velmo
