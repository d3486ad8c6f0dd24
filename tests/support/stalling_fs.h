#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

// A FUSE file system at a temporary mount whose reads never answer
// (tests/support/stalling_fs.py). Mounting it takes root and /dev/fuse: the
// test skips without them, and fails without root where the run requires
// mounts (VELMO_REQUIRE_MOUNT).
#define VELMO_NEED_STALLING_FS()                                                                                       \
    do {                                                                                                               \
        if (::geteuid() != 0) {                                                                                        \
            if (qEnvironmentVariableIsSet("VELMO_REQUIRE_MOUNT"))                                                      \
                FAIL() << "the stalling file system needs root";                                                       \
            GTEST_SKIP() << "no right to mount a file system here";                                                    \
        }                                                                                                              \
        /* A container may grant mounts but no FUSE device. */                                                         \
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))                                                           \
            GTEST_SKIP() << "no /dev/fuse here";                                                                       \
    } while (false)

namespace velmo::test {

// Starts the file system over `mount`; true once it says it is ready.
inline ::testing::AssertionResult startStallingFileSystem(QProcess &process, const QString &mount)
{
    process.start(QStringLiteral("python3"), {QStringLiteral(VELMO_SOURCE_DIR "/tests/support/stalling_fs.py"), mount});
    if (!process.waitForReadyRead(10000))
        return ::testing::AssertionFailure() << process.readAllStandardError().toStdString();
    const QByteArray line = process.readLine().trimmed();
    if (line != "ready")
        return ::testing::AssertionFailure() << "it said " << line.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace velmo::test
