/*
 * Talks to HTTP servers through a curl process or a raw socket, turning the Qt event loop while it
 * waits so that a server on the same thread can answer. A raw connection is bound when made, then
 * connected, then written to. Incoming bytes gather in one buffer that the response parser and the
 * closing wait both fill by pumping the socket.
 */
#include "tests/support/http_clients.h"

#include <QProcess>
#include <QTest>

namespace velmo::test {

CurlResult curl(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    // `--silent` drops the progress meter and `--show-error` brings error messages back, so
    // `error` holds text only when there is something to report.
    process.start(
        QStringLiteral("curl"), QStringList {QStringLiteral("--silent"), QStringLiteral("--show-error")} + arguments);
    CurlResult result;
    // A curl that cannot start leaves the defaults: exit code -1 and no output.
    if (!process.waitForStarted())
        return result;
    // Ends curl's standard input, so a command that reads its body from there does not wait for
    // more.
    process.closeWriteChannel();
    (void)QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (process.state() != QProcess::NotRunning) {
        // Timed out: the process is ended and reaped before `process` is destroyed, and the result
        // keeps exit code -1.
        process.kill();
        process.waitForFinished();
        return result;
    }
    // After a crash the exit code means nothing, so -1 stands in for it.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.error = process.readAllStandardError();
    return result;
}

RawConnection::RawConnection(const QHostAddress &from) : m_socket(std::make_unique<QTcpSocket>())
{
    // Binding before connecting sets the source address the server sees; port 0 lets the system
    // pick a free one.
    m_socket->bind(from, 0);
}

bool RawConnection::connectTo(quint16 port, int timeoutMs)
{
    m_socket->connectToHost(QHostAddress::LocalHost, port);
    // Done when connected, or refused.
    (void)QTest::qWaitFor(
        [this] {
            // A fresh socket reports UnknownSocketError, so another value means the attempt failed
            // and the wait can end early.
            return m_socket->state() == QAbstractSocket::ConnectedState
                || m_socket->error() != QAbstractSocket::UnknownSocketError;
        },
        timeoutMs);
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void RawConnection::send(const QByteArray &bytes)
{
    m_socket->write(bytes);
    // Writes what the system takes now; a remainder goes out as the event loop turns, which
    // `waitForSent` allows for.
    m_socket->flush();
}

bool RawConnection::waitForSent(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_socket->bytesToWrite() == 0; }, timeoutMs);
}

void RawConnection::pump()
{
    m_received += m_socket->readAll();
}

bool RawConnection::isOpen() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool RawConnection::waitForClosed(int timeoutMs)
{
    const bool closed = QTest::qWaitFor(
        [this] {
            pump();
            return m_socket->state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
    // Picks up bytes that came in together with the close or the timeout.
    pump();
    return closed;
}

RawResponse RawConnection::readResponse(int timeoutMs)
{
    RawResponse response;
    // Parses the buffer afresh on each check, since the head may arrive in pieces. Without a
    // Content-Length the answer counts as whole once its head ends.
    const auto complete = [this, &response] {
        pump();
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        response.head = m_received.left(end);
        qint64 length = 0;
        for (const QByteArray &line : response.head.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-length:"))
                length = trimmed.mid(15).trimmed().toLongLong();
        }
        // With the head ending at 40 and a length of 5, the answer is whole at 40 + 4 + 5 = 49
        // bytes.
        return m_received.size() >= end + 4 + length;
    };
    const bool whole = QTest::qWaitFor(
        [&] { return complete() || m_socket->state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    // The wait also ends when the connection closes, so completeness is checked again; a cut-off
    // answer gives status 0.
    if (!whole || !complete())
        return {};
    const QList<QByteArray> statusLine = response.head.split('\r').first().split(' ');
    // "HTTP/1.1 404 Not Found" gives 404; a line with no second word gives 0.
    response.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    const qsizetype end = m_received.indexOf("\r\n\r\n");
    response.body = m_received.mid(end + 4);
    return response;
}

RawResponse rawRequest(const QHostAddress &from, quint16 port, const QByteArray &method, const QByteArray &target,
    const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    RawConnection connection(from);
    if (!connection.connectTo(port))
        return {};
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n";
    for (const auto &[name, value] : headers)
        request += name + ": " + value + "\r\n";
    // A POST states its length even when empty, as "Content-Length: 0"; other methods do so only
    // with a body.
    if (!body.isEmpty() || method == "POST")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    connection.send(request);
    return connection.readResponse();
}

} // namespace velmo::test
