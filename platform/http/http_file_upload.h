#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velmo {

// One HTTP/1.1 request whose body streams from a file, on a connection of its
// own. It asks the server's go-ahead first ("Expect: 100-continue", sending
// the body anyway after a short wait, as curl does) and reads while it
// sends, so that an answer given on the headers (a refusal) is the answer,
// not a connection reset by the unread body. Lives on the thread that
// starts it.
class HttpFileUpload : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The longest wait without a byte moving either way.
        std::chrono::milliseconds inactivityTimeout {600000};
        // How long the server has to say whether it wants the body.
        std::chrono::milliseconds continueTimeout {1000};
        // A longer answer fails the request.
        qint64 maximumAnswerBytes = 1024 * 1024;
    };

    enum class Failure {
        none,
        // Nothing listens there.
        cannotConnect,
        // abort() was called.
        aborted,
        // Any other end without a whole answer.
        interrupted,
    };

    struct Answer {
        int status = 0;
        QByteArray body;
    };

    // `headers` go as given; Host, Content-Length, Expect and Connection are
    // added.
    HttpFileUpload(QByteArray method, QUrl url, QList<QPair<QByteArray, QByteArray>> headers, QString filePath,
        Options options, QObject *parent = nullptr);
    ~HttpFileUpload() override;

    // Connects and sends; `finished` follows, always from the event loop.
    void start();
    // Closes the connection; the upload ends as aborted unless it has ended.
    void abort();

    bool isFinished() const { return m_finished; }
    Failure failure() const { return m_failure; }
    const QString &errorDescription() const { return m_errorDescription; }
    // The server's final answer, once it came whole.
    const std::optional<Answer> &answer() const { return m_answer; }

Q_SIGNALS:
    // Bytes of the file handed to the connection so far, of `total`.
    void progress(qint64 sent, qint64 total);
    void finished();

private:
    enum class Stage { connecting, awaitingContinue, sendingBody, bodySent };
    enum class Framing { length, chunked, untilClose };

    void sendHead();
    void sendBody();
    void feedBody();
    void bytesWritten(qint64 bytes);
    void readAnswer();
    // Parses what came; true once the final answer is whole.
    bool parseAnswer(bool connectionClosed);
    bool parseChunkedBody();
    void connectionEnded();
    void finish(Failure failure, const QString &description = {});

    QByteArray m_method;
    QUrl m_url;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    Options m_options;
    QFile m_file;
    QTcpSocket m_socket;
    QTimer m_inactivity;
    QTimer m_continueWait;

    Stage m_stage = Stage::connecting;
    qint64 m_total = 0;
    qint64 m_bodyRead = 0;
    qint64 m_headBytesUnwritten = 0;
    qint64 m_bodySent = 0;

    QByteArray m_received;
    std::optional<int> m_status;
    Framing m_framing = Framing::untilClose;
    qint64 m_contentLength = 0;
    QByteArray m_body;

    bool m_finished = false;
    Failure m_failure = Failure::none;
    QString m_errorDescription;
    std::optional<Answer> m_answer;
};

} // namespace velmo
