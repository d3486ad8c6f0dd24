/*
 * Reads the process's memory figures from Linux's /proc; both getters share one parser, and the
 * reset affects the peak figure alone.
 */
#include "tests/support/resident_memory.h"

#include <QFile>

#include <cstring>

namespace velmo::test {

namespace {

qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For "VmRSS:    2048 kB" the rest trims to "2048 kB", whose first word times 1024 gives
        // 2097152 bytes.
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return -1;
}

} // namespace

qint64 residentBytes()
{
    return statusBytes("VmRSS:");
}

qint64 peakResidentBytes()
{
    return statusBytes("VmHWM:");
}

bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace velmo::test
