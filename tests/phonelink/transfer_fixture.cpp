/*
 * Sets up a library with a transfer receiver over it and sends it files through real curl
 * processes. A test starts a receiver, describes its files with uploadOf() and passes them to
 * uploadAll(), which returns the HTTP answers. Those cover just the exchange itself;
 * waitUntilAllFinished() then waits for the receiver's rows and the library's import. The helpers
 * that build addresses or look at the receiver need one to have been started.
 */
#include "tests/phonelink/transfer_fixture.h"

#include "platform/sha256.h"
#include "tests/support/audio_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QUrl>

namespace velmo::test {

QString taggedAudio(const QString &name, const QString &title, int seconds)
{
    const QString extension = QFileInfo(name).suffix();
    // An mp3 name selects libmp3lame at 128k. Any other suffix is itself passed as the codec, so
    // "tone.flac" gives "-c:a flac" and the suffix has to be an encoder's name.
    const QStringList codec = extension == QLatin1String("mp3") ? QStringList {QStringLiteral("-c:a"),
                                  QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k")}
                                                                : QStringList {QStringLiteral("-c:a"), extension};
    return makeMedia(name,
        sineInput(44100LL * seconds)
            + QStringList {QStringLiteral("-metadata"), QStringLiteral("title=") + title, QStringLiteral("-metadata"),
                QStringLiteral("artist=Transfer Tests"), QStringLiteral("-metadata"), QStringLiteral("album=Blue")}
            + codec);
}

// Members are initialized in the order they are declared, so library must be declared ahead of
// importer, which is built from *library.
TransferTest::TransferTest()
    : library(
        std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library"))))),
      importer(std::make_unique<MacTransferLibraryImporter>(*library))
{ }

TransferTest::~TransferTest()
{
    // The receiver goes first, so it can start no further import during the wait, which lasts at
    // most 30 seconds.
    receiver.reset();
    // Whatever the library still imports ends before it goes.
    (void)QTest::qWaitFor([this] { return !library->isImporting(); }, 30000);
}

MacTransferReceiver &TransferTest::startReceiver(HttpServerLimits limits, qint64 maximumUploadBytes)
{
    MacTransferReceiver::Options options;
    options.limits = limits;
    // Port 0 lets the system pick a free one, which url() reads back from the receiver.
    receiver = std::make_unique<MacTransferReceiver>(
        *importer, 0, QStringLiteral("Velmo Test"), maximumUploadBytes, publisher, options);
    receiver->start();
    return *receiver;
}

MacTransferReceiver &TransferTest::startAnnouncedReceiver(DnsServicePublisher &announcer)
{
    // The process id keeps the names apart when several test processes announce at the same time.
    const QString name = QStringLiteral("VelmoReceiver-%1").arg(QCoreApplication::applicationPid());
    receiver = std::make_unique<MacTransferReceiver>(
        *importer, 0, name, MacTransferReceiver::kMaximumUploadBytes, announcer);
    receiver->start();
    return *receiver;
}

QString TransferTest::url(const QString &target) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(receiver->port()).arg(target);
}

TransferTest::Upload TransferTest::uploadOf(const QString &file, const QString &name)
{
    // Sends the file's real digest; a test that wants a mismatch changes the returned query.
    return {file, {{QStringLiteral("name"), name}, {QStringLiteral("sha256"), Sha256::hexDigestOfFile(file).value()}}};
}

QStringList TransferTest::curlArguments(const Upload &upload) const
{
    QStringList query;
    // Both parts are encoded so that a name cannot break up the query: "a&b.mp3" is sent as
    // "a%26b.mp3".
    for (const auto &[name, value] : upload.query)
        query << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    const QString target = upload.route + (query.isEmpty() ? QString() : QLatin1Char('?') + query.join(u'&'));
    // -T streams the file but would make curl use PUT, hence the explicit POST. The -w format adds
    // a newline and the status after the body, which uploadAll() relies on.
    return QStringList {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("-X"),
               QStringLiteral("POST"), QStringLiteral("-T"), upload.file, QStringLiteral("-H"),
               QStringLiteral("X-Velmo-Pairing-Code: ") + QString::fromLatin1(upload.code.value_or(code())),
               QStringLiteral("-w"), QStringLiteral("\n%{http_code}")}
    + upload.extraCurlArguments + QStringList {url(target)};
}

QList<TransferTest::Answer> TransferTest::uploadAll(const QList<Upload> &uploads)
{
    // A QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const Upload &upload : uploads) {
        auto process = std::make_unique<QProcess>();
        // Returns without waiting for curl to finish, so the uploads overlap.
        process->start(QStringLiteral("curl"), curlArguments(upload));
        process->closeWriteChannel();
        processes.push_back(std::move(process));
    }
    (void)QTest::qWaitFor(
        [&] {
            // Waiting this way keeps this thread's events running, which a blocking wait on each
            // process would not do for the receiver. A curl that could not start is also
            // NotRunning and so holds nothing up.
            return std::all_of(processes.cbegin(), processes.cend(),
                [](const auto &process) { return process->state() == QProcess::NotRunning; });
        },
        60000);
    QList<Answer> answers;
    // Walks the processes in starting order, so answers line up with uploads whichever finished
    // first.
    for (const auto &process : processes) {
        const QByteArray output = process->readAllStandardOutput();
        // The last newline is the one -w added; the body may hold others. For {"ok":true} followed
        // by a newline and 200, split is 11, the status is 200 and the JSON is the first 11 bytes.
        // Without a connection curl prints 000, which gives status 0.
        const qsizetype split = output.lastIndexOf('\n');
        Answer answer;
        if (split >= 0) {
            answer.status = output.mid(split + 1).toInt();
            answer.json = QJsonDocument::fromJson(output.left(split)).object();
        }
        answers.append(answer);
    }
    return answers;
}

QStringList TransferTest::receivedFiles() const
{
    // Hidden is needed for names that start with a dot, which entryList() would otherwise leave
    // out.
    return QDir(receivedFolder()).entryList(QDir::Files | QDir::Hidden);
}

QStringList TransferTest::temporaryFiles() const
{
    return QDir(receiver->temporaryDirectory()).entryList(QDir::Files | QDir::Hidden);
}

bool TransferTest::waitUntilAllFinished(int timeoutMs) const
{
    return QTest::qWaitFor(
        [this] {
            const QList<MacTransferReceiver::Activity> &rows = receiver->activities();
            // all_of is true for an empty list, so without this check a call made before the first
            // row appears would succeed at once.
            return !rows.isEmpty()
                && std::all_of(rows.cbegin(), rows.cend(), [](const auto &row) { return row.isFinished(); })
                && !library->isImporting();
        },
        timeoutMs);
}

} // namespace velmo::test
