#include "tests/support/stalling_fs.h"
#include "tests/support/test_files.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

// SIGTERM ends the program in an orderly way; when a pool thread waits on a
// file system whose server no longer takes requests (which the application's
// exit would wait for), the process still ends soon after, with the signal's
// status.
TEST(TerminationSignals, SigtermEndsTheProcessEvenWhileAPoolThreadIsStuck)
{
    VELMO_NEED_STALLING_FS();
    QTemporaryDir mount;
    QProcess fileSystem;
    ASSERT_TRUE(velmo::test::startStallingFileSystem(fileSystem, mount.path()));
    // Its server stops: what reaches it waits for ever.
    const pid_t server = pid_t(fileSystem.processId());
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    const std::unique_ptr<void, std::function<void(void *)>> resumed(
        &fileSystem, [server](void *) { ::kill(server, SIGCONT); });
    QTemporaryDir scratch;
    const QString plain = scratch.filePath(QStringLiteral("plain.wav"));
    velmo::test::writeFile(plain, QByteArray(8192, 'x'));

    const struct {
        QString file;
        int status;
    } cases[] {{plain, 0}, {mount.filePath(QStringLiteral("song.wav")), 128 + SIGTERM}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QProcess tool;
        tool.start(QStringLiteral(VELMO_TERMINATION_TOOL), {QStringLiteral("1000"), c.file});
        ASSERT_TRUE(tool.waitForReadyRead(10000)) << tool.readAllStandardError().toStdString();
        ASSERT_EQ(tool.readLine().trimmed(), "ready");
        ::kill(pid_t(tool.processId()), SIGTERM);
        ASSERT_TRUE(tool.waitForFinished(15000));
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), c.status);
    }
    ::kill(server, SIGCONT);
    fileSystem.closeWriteChannel();
    ASSERT_TRUE(fileSystem.waitForFinished(10000));
}
