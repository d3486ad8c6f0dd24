#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace velmo::test {

// Clients for tests of our servers. Each waits by turning the caller's event
// loop, so that handlers on the main thread run meanwhile.

struct CurlResult {
    int exitCode = -1;
    QByteArray output;
    QByteArray error;
};
// Runs curl with `arguments`.
CurlResult curl(const QStringList &arguments, int timeoutMs = 30000);

struct RawResponse {
    int status = 0; // 0 when no answer came
    QByteArray head; // status line and headers
    QByteArray body;
};

// A TCP connection from a chosen loopback address, sending exactly what it
// is given.
class RawConnection {
public:
    explicit RawConnection(const QHostAddress &from = QHostAddress::LocalHost);
    bool connectTo(quint16 port, int timeoutMs = 5000);
    void send(const QByteArray &bytes);
    // True once everything sent has left for the peer.
    bool waitForSent(int timeoutMs = 10000);
    // True once the server closed the connection.
    bool waitForClosed(int timeoutMs);
    // Reads until one whole answer arrived or the connection closed.
    RawResponse readResponse(int timeoutMs = 10000);
    QByteArray received() const { return m_received; }
    bool isOpen() const;

private:
    void pump();
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
};

// One request on a connection of its own; `headers` are sent as given.
RawResponse rawRequest(const QHostAddress &from, quint16 port, const QByteArray &method, const QByteArray &target,
    const QList<QPair<QByteArray, QByteArray>> &headers = {}, const QByteArray &body = {});

} // namespace velmo::test
