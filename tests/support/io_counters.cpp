/*
 * Reads the kernel's count of bytes passed to write calls, for the process or for the calling
 * thread.
 */
#include "tests/support/io_counters.h"

#include "tests/support/test_files.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

namespace velmo::test {

namespace {

qint64 writtenBytes(const char *path)
{
    for (const QByteArray &line : readFile(QString::fromLatin1(path)).split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    // A missing counter fails the test here; the 0 only lets the caller carry on.
    ADD_FAILURE() << "no wchar in " << path;
    return 0;
}

} // namespace

qint64 bytesWrittenByProcess()
{
    return writtenBytes("/proc/self/io");
}

qint64 bytesWrittenByThisThread()
{
    return writtenBytes("/proc/thread-self/io");
}

} // namespace velmo::test
