/*
 * Runs outside programs and reads and writes files for tests, reporting most failures to
 * GoogleTest. The writers create missing parent folders and replace an existing file. Reading is
 * the exception: a file that cannot be opened gives empty bytes and no failure, the same result as
 * an empty file.
 */
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace velmo::test {

QByteArray runTool(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "could not start " << program.toStdString();
        return {};
    }
    // A program that reads standard input sees its end at once instead of waiting until the
    // timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        ADD_FAILURE() << program.toStdString() << " timed out";
        return {};
    }
    // A bad exit fails the test, yet whatever the program printed is still returned.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    }
    return process.readAllStandardOutput();
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(contents), contents.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeSparse(const QString &path, const QList<std::variant<QByteArray, qint64>> &pieces)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const auto &piece : pieces) {
        // A number only moves the position forward, and the next write lands beyond the gap: 4
        // bytes, 1000, then 2 bytes give a file of 1006 bytes.
        if (const auto *bytes = std::get_if<QByteArray>(&piece))
            ASSERT_EQ(file.write(*bytes), bytes->size());
        else
            ASSERT_TRUE(file.seek(file.pos() + std::get<qint64>(piece)));
    }
}

} // namespace velmo::test
