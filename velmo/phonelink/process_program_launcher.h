#pragma once

#include "velmo/phonelink/program_launcher.h"

namespace velmo {

// Starts programs as detached processes found on the PATH.
class ProcessProgramLauncher final : public ProgramLauncher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
};

} // namespace velmo
