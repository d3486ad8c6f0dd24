#pragma once

#include "velmo/phonelink/program_launcher.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace velmo::test {

// Starts nothing: records each program asked for with its arguments, and
// answers that it started unless its name is among `missing`.
class RecordingProgramLauncher final : public ProgramLauncher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        launches.append(QStringList {program} + arguments);
        return !missing.contains(program);
    }

    QList<QStringList> launches;
    QSet<QString> missing;
};

} // namespace velmo::test
