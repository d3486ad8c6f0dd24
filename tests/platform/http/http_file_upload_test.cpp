/*
 * Sends files with HttpFileUpload to local servers and checks the failure, the answer and the
 * progress it reports. The first test uses HttpServer, with one route that streams the body into a
 * hash and one that refuses on the headers. The second plays canned bytes from a plain QTcpServer
 * to try the ways an answer can be framed or broken off, then turns to a port with no listener and
 * to an abort.
 */
#include "platform/http/http_file_upload.h"
#include "platform/http/http_server.h"
#include "platform/sha256.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace velmo;

namespace {

// Hashes what it is given.
class HashingSink final : public HttpBodySink {
public:
    bool write(const char *data, size_t size) override
    {
        hash.update(data, qsizetype(size));
        received += qint64(size);
        return true;
    }
    Sha256 hash;
    std::atomic<qint64> received = 0;
};

class HttpFileUploadTest : public ::testing::Test {
protected:
    // The size is also the file's name, so a second call with the same size rewrites the same
    // file. Whole 1 MiB blocks are written first, then the rest: 12 MiB + 5 gives twelve blocks
    // and a last write of 5 bytes.
    QString fileOf(qint64 size)
    {
        const QString path = folder.filePath(QString::number(size));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char(i * 13 % 251);
        for (qint64 left = size; left > 0; left -= block.size())
            file.write(block.constData(), std::min<qint64>(left, block.size()));
        return path;
    }

    // Runs one upload to completion; its progress is kept.
    std::unique_ptr<HttpFileUpload> run(const QUrl &url, const QString &file)
    {
        auto upload = std::make_unique<HttpFileUpload>(
            "POST", url, QList<QPair<QByteArray, QByteArray>> {{"X-Test", "1"}}, file, HttpFileUpload::Options());
        QObject::connect(upload.get(), &HttpFileUpload::progress, [this](qint64 sent, qint64) { progress << sent; });
        bool ended = false;
        QObject::connect(upload.get(), &HttpFileUpload::finished, [&ended] { ended = true; });
        upload->start();
        EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 30000));
        return upload;
    }

    QTemporaryDir folder;
    QList<qint64> progress;
};

} // namespace

// A server that wants the body gets it whole, streamed; one that answers on
// the headers gets no body, and its answer is the answer.
TEST_F(HttpFileUploadTest, TheServersAnswerComesWhenItWillsIt)
{
    // Port 0 lets the system choose a free port, so the address is put together only after start.
    HttpServer server(0);
    auto sink = std::make_shared<HashingSink>();
    server.route("POST", QStringLiteral("/take"), [sink](const std::shared_ptr<HttpExchange> &exchange) {
        // The callback holds the exchange and the sink, keeping both alive until the body has
        // ended and the digest can be sent.
        exchange->streamBody(sink, {}, [sink, exchange](HttpBodyEnd, qint64) {
            exchange->respond({200, {}, sink->hash.finish().toHex()});
        });
    });
    server.route("POST", QStringLiteral("/refuse"), [](const std::shared_ptr<HttpExchange> &exchange) {
        exchange->respond({401, {{"Content-Type", "application/json"}}, "{\"refused\":true}"});
    });
    ASSERT_TRUE(server.start().ok());
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());

    const QString file = fileOf(12 * 1024 * 1024 + 5);
    const auto taken = run(QUrl(base + "/take?name=a%2Bb"), file);
    ASSERT_EQ(taken->failure(), HttpFileUpload::Failure::none) << taken->errorDescription().toStdString();
    EXPECT_EQ(taken->answer()->status, 200);
    // Equal digests mean the body arrived complete and in order.
    EXPECT_EQ(taken->answer()->body, Sha256::hexDigestOfFile(file).value().toLatin1());
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
    EXPECT_EQ(progress.last(), 12 * 1024 * 1024 + 5);

    // run appends to the fixture's list, so the first upload's values have to go before the second
    // is judged.
    progress.clear();
    const auto refused = run(QUrl(base + "/refuse"), fileOf(16 * 1024 * 1024));
    ASSERT_EQ(refused->failure(), HttpFileUpload::Failure::none) << refused->errorDescription().toStdString();
    EXPECT_EQ(refused->answer()->status, 401);
    EXPECT_EQ(refused->answer()->body, "{\"refused\":true}");
    EXPECT_TRUE(progress.isEmpty()) << "no body byte went";
}

// Answers are read however they are framed; anything that is not a whole
// answer is an interruption, and nothing listening cannot connect.
TEST_F(HttpFileUploadTest, AnswersAreReadInEveryFraming)
{
    const QByteArray go = "HTTP/1.1 100 Continue\r\n\r\n";
    struct Case {
        std::string name;
        QByteArray answer;
        HttpFileUpload::Failure failure;
        int status;
        QByteArray body;
    };
    // The chunked answer carries an extension, ;x=y, that has to be skipped: chunks of 3 and 2
    // bytes join to abcde. The 1.0 answer names no length, so its body runs until the connection
    // closes. The short body promises 10 bytes and brings 5.
    const QList<Case> cases {
        {"a length", "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", HttpFileUpload::Failure::none, 201, "ok"},
        {"the go-ahead, then the answer", go + "HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\ntook",
            HttpFileUpload::Failure::none, 200, "took"},
        {"chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
            HttpFileUpload::Failure::none, 200, "abcde"},
        {"until the close", "HTTP/1.0 422 No\r\n\r\nuntil close", HttpFileUpload::Failure::none, 422, "until close"},
        {"no HTTP", "SSH-2.0-OpenSSH\r\n\r\n", HttpFileUpload::Failure::interrupted, 0, ""},
        {"a short body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", HttpFileUpload::Failure::interrupted, 0,
            ""},
        {"a body too large", "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n", HttpFileUpload::Failure::interrupted,
            0, ""},
        {"nothing", "", HttpFileUpload::Failure::interrupted, 0, ""},
    };
    // Ten bytes, which the expected Content-Length and the count of body bytes below both depend
    // on.
    const QString file = fileOf(10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Answers on the request's head; after the go-ahead, once the body came.
        QTcpServer canned;
        ASSERT_TRUE(canned.listen(QHostAddress::LocalHost));
        QByteArray request;
        bool answered = false;
        QObject::connect(&canned, &QTcpServer::newConnection, [&] {
            QTcpSocket *socket = canned.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                // Taken before the new bytes are added, so it tells whether an earlier read had
                // already completed the head.
                const bool headSeen = request.contains("\r\n\r\n");
                request += socket->readAll();
                const qsizetype headEnd = request.indexOf("\r\n\r\n");
                if (headEnd < 0 || answered)
                    return;
                const bool awaitsBody = c.answer.startsWith(go);
                if (!headSeen) {
                    EXPECT_TRUE(request.startsWith("POST /x HTTP/1.1\r\nHost: 127.0.0.1:"));
                    EXPECT_TRUE(request.contains("\r\nX-Test: 1\r\nContent-Length: 10\r\nExpect: 100-continue\r\n"));
                    if (awaitsBody) {
                        // Only the go-ahead goes out now; the rest of the answer waits for a later
                        // read that completes the body.
                        socket->write(go);
                        return;
                    }
                } else if (request.size() < headEnd + 4 + 10) {
                    // The head, 4 bytes for the blank line that ends it and the 10 of the file
                    // must all be there.
                    return;
                }
                answered = true;
                // The go-ahead has been sent already, so it is cut off the front.
                socket->write(awaitsBody ? c.answer.mid(go.size()) : c.answer);
                // Closes once the answer has been written. This ends the body that has no length,
                // and leaves the short and the empty answers incomplete.
                socket->disconnectFromHost();
            });
        });
        const auto upload = run(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(canned.serverPort())), file);
        EXPECT_EQ(upload->failure(), c.failure) << upload->errorDescription().toStdString();
        if (c.failure == HttpFileUpload::Failure::none) {
            ASSERT_TRUE(upload->answer());
            EXPECT_EQ(upload->answer()->status, c.status);
            EXPECT_EQ(upload->answer()->body, c.body);
        } else {
            EXPECT_FALSE(upload->errorDescription().isEmpty());
        }
    }

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    // Listening and closing again yields a port that was free a moment ago, so the connection
    // should find no listener.
    closed.close();
    const auto refused = run(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)), file);
    EXPECT_EQ(refused->failure(), HttpFileUpload::Failure::cannotConnect);

    // Aborting ends the upload at once.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    HttpFileUpload aborted("POST", QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort())), {}, file,
        HttpFileUpload::Options());
    QSignalSpy finished(&aborted, &HttpFileUpload::finished);
    aborted.start();
    // The event loop has not been turned here since start, so the state checked next has to be set
    // by abort itself.
    aborted.abort();
    EXPECT_TRUE(aborted.isFinished());
    EXPECT_EQ(aborted.failure(), HttpFileUpload::Failure::aborted);
    // wait counts only signals that come after it is called, so this also fails if abort emits
    // finished directly.
    EXPECT_TRUE(finished.wait(1000)) << "reported from the event loop";
}
