#pragma once

#include "tests/support/private_session_bus.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace velmo::test {

// The desktop portal's file chooser as a program of its own on a private bus
// (tests/support/fake_file_chooser_portal.py, which lists the answers): one
// answer per request, in order. It leaves the bus when this ends.
class FakeFileChooserPortal {
public:
    ~FakeFileChooserPortal() { stop(); }

    ::testing::AssertionResult start(
        const ::PrivateSessionBus &bus, const QStringList &answers, bool offersChooser = true)
    {
        QStringList arguments {
            QStringLiteral(VELMO_SOURCE_DIR "/tests/support/fake_file_chooser_portal.py"), bus.address()};
        arguments << answers;
        if (!offersChooser)
            arguments << QStringLiteral("--no-chooser");
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Debian's interpreter, which the python3-dbus package serves.
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        const QByteArray line = nextLine();
        if (line != "ready")
            return ::testing::AssertionFailure() << "the fake portal said \"" << line.toStdString()
                                                 << "\": " << m_process.readAllStandardError().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The next request it took: method, parent, title, options, sender; an
    // empty object when none came in time.
    QJsonObject nextRequest(int timeoutMs = 5000) { return QJsonDocument::fromJson(nextLine(timeoutMs)).object(); }

    // The next line it printed; empty when none came in time. The event
    // loop turns meanwhile: the portal's client lives on it.
    QByteArray nextLine(int timeoutMs = 5000)
    {
        QTest::qWaitFor(
            [this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, timeoutMs);
        return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    }

    bool hasEnded(int timeoutMs)
    {
        return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

} // namespace velmo::test
