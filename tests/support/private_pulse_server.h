#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

namespace velmo::test {

// A PulseAudio daemon of the test's own, with one null sink "velmo_private",
// for tests that make the server stop answering: the shared daemon of
// scripts/test-env.sh is never touched. While it lives, PULSE_SERVER points
// at it; create it before anything of the process talks to a sound server.
class PrivatePulseServer {
public:
    PrivatePulseServer();
    ~PrivatePulseServer();

    // False when pulseaudio is missing or did not start (the reason is logged).
    bool isRunning() const { return m_running; }

    // The daemon stops answering anyone, as a hung server does, until resume().
    void pause();
    void resume();

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    std::optional<QByteArray> m_previousServer;
    bool m_running = false;
};

} // namespace velmo::test
