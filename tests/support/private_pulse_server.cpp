/*
 * Runs a PulseAudio daemon out of a temporary folder and points PULSE_SERVER at it only once it
 * has answered. A constructor that returns early leaves the running flag false and the environment
 * as it was; the destructor reads that flag to know whether there is a variable to restore.
 * Pausing and resuming are stop and continue signals to the daemon's process.
 */
#include "tests/support/private_pulse_server.h"

#include "tests/support/test_files.h"

#include <QDir>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

#include <gtest/gtest.h>

namespace velmo::test {

namespace {

// The address is set for the pactl child alone, so this process keeps its own PULSE_SERVER while
// the daemon is still being tried. A timeout, a crash and a non-zero exit count alike as no
// answer.
bool answers(const QString &server)
{
    QProcess pactl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), server);
    pactl.setProcessEnvironment(environment);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

} // namespace

PrivatePulseServer::PrivatePulseServer()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) {
        qWarning("no pulseaudio or pactl here");
        return;
    }
    const QString runtime = m_folder.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = m_folder.filePath(QStringLiteral("native"));
    const QString config = m_folder.filePath(QStringLiteral("server.pa"));
    writeFile(config,
        QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                       "load-module module-null-sink sink_name=velmo_private "
                       "sink_properties=device.description=velmo_private\n"
                       "set-default-sink velmo_private\n")
            .arg(socket)
            .toUtf8());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A runtime folder of its own keeps the daemon's files apart from those of a sound server the
    // user already runs.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_daemon.setProcessEnvironment(environment);
    // Gone with this process, even when it dies with the daemon paused.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -n the default start-up script is not loaded, so the three lines written above are the
    // whole set-up. The idle time of -1 keeps the daemon alive while no client is connected.
    m_daemon.start(QStringLiteral("pulseaudio"),
        {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
            QStringLiteral("--use-pid-file=no"), QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
            QStringLiteral("-n"), QStringLiteral("-F"), config,
            QStringLiteral("--log-target=file:%1").arg(m_folder.filePath(QStringLiteral("log")))});
    if (!m_daemon.waitForStarted(5000)) {
        qWarning("pulseaudio did not start: %s", qPrintable(m_daemon.errorString()));
        return;
    }
    const QString server = QStringLiteral("unix:") + socket;
    // A started process may not be listening yet. The pauses add up to at most 100 × 50 ms = 5 s,
    // and the time pactl takes comes on top.
    for (int attempt = 0; attempt < 100 && !m_running; ++attempt) {
        m_running = answers(server);
        if (!m_running)
            QThread::msleep(50);
    }
    if (!m_running) {
        qWarning("pulseaudio did not answer: %s", readFile(m_folder.filePath(QStringLiteral("log"))).constData());
        return;
    }
    // An unset variable leaves the optional empty, so the destructor can tell it from one that was
    // set to an empty string and remove it again.
    if (qEnvironmentVariableIsSet("PULSE_SERVER"))
        m_previousServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", server.toUtf8());
}

PrivatePulseServer::~PrivatePulseServer()
{
    // This comes before the check of the running flag because a daemon that started but never
    // answered has to be stopped as well.
    if (m_daemon.state() != QProcess::NotRunning) {
        // A stopped process does not act on SIGTERM until it is continued; without this a paused
        // daemon would sit out the 5 s and be killed.
        resume();
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    if (!m_running)
        return;
    if (m_previousServer)
        qputenv("PULSE_SERVER", *m_previousServer);
    else
        qunsetenv("PULSE_SERVER");
}

void PrivatePulseServer::pause()
{
    // SIGSTOP cannot be caught, and the socket stays open, so clients meet silence and not a
    // refused connection.
    ASSERT_EQ(::kill(pid_t(m_daemon.processId()), SIGSTOP), 0);
}

void PrivatePulseServer::resume()
{
    // The id is 0 when no process runs, and kill with 0 would signal this process's whole group.
    if (m_daemon.processId() > 0)
        ::kill(pid_t(m_daemon.processId()), SIGCONT);
}

} // namespace velmo::test
