/*
 * Hands the program and its arguments to a detached QProcess whose three standard streams go to
 * the null device, so it shares no terminal with its parent.
 */
#include "velmo/phonelink/process_program_launcher.h"

#include <QProcess>

namespace velmo {

bool ProcessProgramLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace velmo
