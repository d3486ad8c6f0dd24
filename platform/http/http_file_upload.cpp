/*
 * Sends a file as the body of one HTTP/1.1 request over a plain TCP socket and reads the answer,
 * driven by socket and timer signals. start opens the file and connects; the head goes out first,
 * the body follows after a "100 Continue" or a set wait, and feedBody tops up the socket as bytes
 * leave. Answer bytes are parsed meanwhile, so an early final answer ends the upload. Every
 * outcome passes through finish, which takes effect once.
 */
#include "platform/http/http_file_upload.h"

#include <QNetworkProxy>

#include <algorithm>

namespace velmo {

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;
// What may wait in the socket's own buffer; the kernel's comes on top.
constexpr qint64 kWriteWindowBytes = 256 * 1024;
constexpr qsizetype kMaximumHeadBytes = 64 * 1024;

// Takes the code from a line such as "HTTP/1.1 404 Not Found". The second part must be three
// characters and a number from 100 up, so "099" gives nothing, as does an HTTP/2 line.
std::optional<int> statusOf(const QByteArray &statusLine)
{
    const QList<QByteArray> parts = statusLine.split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.") || parts[1].size() != 3)
        return std::nullopt;
    bool ok = false;
    const int status = parts[1].toInt(&ok);
    if (!ok || status < 100)
        return std::nullopt;
    return status;
}

} // namespace

HttpFileUpload::HttpFileUpload(QByteArray method, QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
    QString filePath, Options options, QObject *parent)
    : QObject(parent),
      m_method(std::move(method)),
      m_url(std::move(url)),
      m_headers(std::move(headers)),
      m_options(options),
      m_file(filePath)
{
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_inactivity.setSingleShot(true);
    m_inactivity.setInterval(m_options.inactivityTimeout);
    m_continueWait.setSingleShot(true);
    m_continueWait.setInterval(m_options.continueTimeout);
    connect(&m_inactivity, &QTimer::timeout, this,
        [this] { finish(Failure::interrupted, QStringLiteral("The operation timed out.")); });
    connect(&m_continueWait, &QTimer::timeout, this, &HttpFileUpload::sendBody);
    connect(&m_socket, &QTcpSocket::connected, this, &HttpFileUpload::sendHead);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, &HttpFileUpload::bytesWritten);
    connect(&m_socket, &QTcpSocket::readyRead, this, &HttpFileUpload::readAnswer);
    connect(&m_socket, &QTcpSocket::disconnected, this, &HttpFileUpload::connectionEnded);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &HttpFileUpload::connectionEnded);
}

HttpFileUpload::~HttpFileUpload()
{
    // abort can emit signals at once; unhooked first, they cannot reach the slots of an object
    // being destroyed.
    m_socket.disconnect(this);
    m_socket.abort();
}

void HttpFileUpload::start()
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        finish(Failure::interrupted, m_file.errorString());
        return;
    }
    m_total = m_file.size();
    // Runs from before the connect, so a connect that hangs ends too; bytes written or received
    // restart it.
    m_inactivity.start();
    m_socket.connectToHost(m_url.host(), quint16(m_url.port(80)));
}

void HttpFileUpload::abort()
{
    finish(Failure::aborted, QStringLiteral("The operation was cancelled."));
}

void HttpFileUpload::sendHead()
{
    QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head
        = m_method + ' ' + target + " HTTP/1.1\r\nHost: " + m_url.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    for (const auto &[name, value] : m_headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(m_total) + "\r\n";
    if (m_total > 0)
        head += "Expect: 100-continue\r\n";
    head += "Connection: close\r\n\r\n";
    m_headBytesUnwritten = head.size();
    m_socket.write(head);
    if (m_total > 0) {
        m_stage = Stage::awaitingContinue;
        m_continueWait.start();
    } else {
        m_stage = Stage::bodySent;
    }
}

void HttpFileUpload::sendBody()
{
    // The go-ahead and the timer both lead here; the stage check lets only the first of them start
    // the body.
    if (m_finished || m_stage != Stage::awaitingContinue)
        return;
    m_continueWait.stop();
    m_stage = Stage::sendingBody;
    feedBody();
}

void HttpFileUpload::feedBody()
{
    // Each round adds at most 64 KiB while less than 256 KiB waits: four full chunks fill an empty
    // buffer, and bytesWritten calls again as it drains. A large file is thus never held in memory
    // whole.
    while (!m_finished && m_stage == Stage::sendingBody && m_socket.bytesToWrite() < kWriteWindowBytes) {
        if (m_bodyRead >= m_total) {
            m_stage = Stage::bodySent;
            return;
        }
        const QByteArray chunk = m_file.read(std::min(kChunkBytes, m_total - m_bodyRead));
        // The head promised m_total bytes, so a file that ends early cannot complete the request.
        if (chunk.isEmpty()) {
            finish(Failure::interrupted, m_file.errorString());
            return;
        }
        m_bodyRead += chunk.size();
        m_socket.write(chunk);
    }
}

void HttpFileUpload::bytesWritten(qint64 bytes)
{
    m_inactivity.start();
    // The socket counts head and body together, so the head's share comes off first: with 200 head
    // bytes outstanding, a report of 1000 adds 800 to the body.
    const qint64 ofHead = std::min(bytes, m_headBytesUnwritten);
    m_headBytesUnwritten -= ofHead;
    if (bytes > ofHead) {
        m_bodySent += bytes - ofHead;
        Q_EMIT progress(m_bodySent, m_total);
    }
    feedBody();
}

void HttpFileUpload::readAnswer()
{
    if (m_finished)
        return;
    m_inactivity.start();
    m_received += m_socket.readAll();
    // Counts both buffers, since untilClose framing moves bytes from m_received to m_body. The
    // extra 64 KiB leaves room for heads and chunk lines.
    if (m_received.size() + m_body.size() > m_options.maximumAnswerBytes + kMaximumHeadBytes) {
        finish(Failure::interrupted, QStringLiteral("The answer was too large."));
        return;
    }
    if (parseAnswer(false))
        finish(Failure::none);
}

// Returns true once the answer is whole. False means that more bytes are needed or that finish has
// already run; connectionEnded checks m_finished to tell the two apart. Once m_status is set,
// later calls skip the head and go on with the body.
bool HttpFileUpload::parseAnswer(bool connectionClosed)
{
    while (!m_status) {
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QList<QByteArray> lines = m_received.left(end).split('\n');
        m_received.remove(0, end + 4);
        const std::optional<int> status = statusOf(lines.first().trimmed());
        if (!status) {
            finish(Failure::interrupted, QStringLiteral("The answer was not HTTP."));
            return false;
        }
        if (*status < 200) {
            // An interim answer: "100 Continue" is the go-ahead.
            if (*status == 100)
                sendBody();
            continue;
        }
        m_status = status;
        m_framing = Framing::untilClose;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            // Chunked framing wins over Content-Length in either header order: it overwrites an
            // earlier length and bars a later one.
            if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
                m_framing = Framing::chunked;
            } else if (name == "content-length" && m_framing != Framing::chunked) {
                bool ok = false;
                m_contentLength = value.toLongLong(&ok);
                if (!ok || m_contentLength < 0 || m_contentLength > m_options.maximumAnswerBytes) {
                    finish(Failure::interrupted, QStringLiteral("The answer was too large."));
                    return false;
                }
                m_framing = Framing::length;
            }
        }
        // These statuses carry no body whatever the headers say; waiting for one would stall.
        if (*status == 204 || *status == 304) {
            m_framing = Framing::length;
            m_contentLength = 0;
        }
    }
    switch (m_framing) {
    case Framing::length:
        if (m_received.size() < m_contentLength)
            return false;
        m_body = m_received.left(m_contentLength);
        return true;
    case Framing::chunked:
        return parseChunkedBody();
    case Framing::untilClose:
        m_body += std::exchange(m_received, {});
        return connectionClosed;
    }
    return false;
}

bool HttpFileUpload::parseChunkedBody()
{
    for (;;) {
        const qsizetype lineEnd = m_received.indexOf("\r\n");
        if (lineEnd < 0)
            return false;
        bool ok = false;
        const qint64 size = m_received.left(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            finish(Failure::interrupted, QStringLiteral("The answer was not HTTP."));
            return false;
        }
        if (size == 0)
            return true; // trailers, if any, are not looked at
        // Waits for the whole chunk with its closing line break. For "5\r\nhello\r\n", lineEnd is
        // 1, so 10 bytes are needed; 5 are copied from offset 3 and all 10 removed.
        if (m_received.size() < lineEnd + 2 + size + 2)
            return false;
        m_body += m_received.mid(lineEnd + 2, size);
        m_received.remove(0, lineEnd + 2 + size + 2);
    }
}

void HttpFileUpload::connectionEnded()
{
    if (m_finished)
        return;
    // What arrived before the end is the answer when it is whole.
    m_received += m_socket.readAll();
    // Only here can an answer with neither length nor chunks be whole: the close marks its end.
    if (parseAnswer(true)) {
        finish(Failure::none);
        return;
    }
    if (m_finished)
        return;
    // A refusal while connecting means that no request byte went out, so it is reported apart from
    // a break that may have come midway.
    if (m_stage == Stage::connecting && m_socket.error() == QAbstractSocket::ConnectionRefusedError)
        finish(Failure::cannotConnect, m_socket.errorString());
    else
        finish(Failure::interrupted, m_socket.errorString());
}

void HttpFileUpload::finish(Failure failure, const QString &description)
{
    if (m_finished)
        return;
    m_finished = true;
    m_failure = failure;
    m_errorDescription = description;
    if (failure == Failure::none)
        m_answer = Answer {*m_status, m_body};
    m_inactivity.stop();
    m_continueWait.stop();
    // Unhooked before abort, whose signals would otherwise enter connectionEnded again.
    m_socket.disconnect(this);
    m_socket.abort();
    m_file.close();
    // Queued, so listeners hear of the end from the event loop and not inside start or abort; an
    // upload destroyed before then reports nothing.
    QMetaObject::invokeMethod(this, &HttpFileUpload::finished, Qt::QueuedConnection);
}

} // namespace velmo
