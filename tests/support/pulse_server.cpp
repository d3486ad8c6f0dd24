/*
 * Brings a PulseAudio server with two null sinks into a known state for each test, working through
 * pactl. One repair routine serves both before and after a test: it loads a sink that is missing,
 * wakes one that is there and resets the default.
 */
#include "tests/support/pulse_server.h"

#include "tests/support/test_files.h"

#include <QProcess>

namespace velmo::test {

namespace {

const QStringList kSinks = {QStringLiteral("velmo_a"), QStringLiteral("velmo_b")};

bool serverAnswers()
{
    // Without the variable pactl would look for a default server, possibly the desktop's own, so
    // an unset or empty value counts as no server.
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return false;
    QProcess process;
    process.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Each row is split at its tabs. For sinks column 0 is the index and column 1 the name; callers
// read with value(), which gives an empty array for a short row.
QList<QByteArrayList> shortList(const QString &what)
{
    QList<QByteArrayList> rows;
    const QByteArray text = runTool(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), what});
    for (const QByteArray &line : text.split('\n')) {
        if (!line.trimmed().isEmpty())
            rows << line.split('\t');
    }
    return rows;
}

} // namespace

void PulseServerTest::SetUp()
{
    if (!serverAnswers()) {
        if (!qEnvironmentVariableIsEmpty("VELMO_REQUIRE_PULSE"))
            FAIL() << "the private PulseAudio daemon of scripts/test-env.sh is not running";
        GTEST_SKIP() << "no PulseAudio daemon (run under scripts/test-env.sh)";
    }
    // An earlier run may have ended before its own clean-up, so the sinks are repaired before the
    // test as well.
    TearDown();
}

void PulseServerTest::TearDown()
{
    if (!serverAnswers())
        return;
    QStringList present;
    for (const QByteArrayList &row : shortList(QStringLiteral("sinks")))
        present << QString::fromUtf8(row.value(1));
    for (const QString &sink : kSinks) {
        if (!present.contains(sink)) {
            pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                QStringLiteral("sink_name=%1").arg(sink),
                QStringLiteral("sink_properties=device.description=%1").arg(sink)});
        } else {
            pactl({QStringLiteral("suspend-sink"), sink, QStringLiteral("0")});
        }
    }
    // Comes after the loop because the first sink may only just have been loaded.
    pactl({QStringLiteral("set-default-sink"), kSinks.first()});
}

QByteArray PulseServerTest::pactl(const QStringList &arguments)
{
    return runTool(QStringLiteral("pactl"), arguments);
}

void PulseServerTest::removeSink(const QString &name)
{
    for (const QByteArrayList &row : shortList(QStringLiteral("modules"))) {
        // The module's arguments are compared word by word, so removing "velmo_a" would not hit a
        // sink named "velmo_ab". Column 0 is the module's index, which the unload takes.
        if (row.value(1) == "module-null-sink" && row.value(2).split(' ').contains("sink_name=" + name.toUtf8()))
            pactl({QStringLiteral("unload-module"), QString::fromUtf8(row.value(0))});
    }
}

QString PulseServerTest::sinkOfOurStream()
{
    const QList<QByteArrayList> inputs = shortList(QStringLiteral("sink-inputs"));
    if (inputs.isEmpty())
        return {};
    // Only the first stream listed is looked at, so the result is clear only while a single one
    // plays. Its row names the sink by index, which the sink list then turns into a name.
    const QByteArray sinkIndex = inputs.first().value(1);
    for (const QByteArrayList &row : shortList(QStringLiteral("sinks"))) {
        if (row.value(0) == sinkIndex)
            return QString::fromUtf8(row.value(1));
    }
    return {};
}

} // namespace velmo::test
