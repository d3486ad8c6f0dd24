#pragma once

#include "tests/phonelink/recording_service_publisher.h"
#include "tests/support/temp_home.h"
#include "velmo/library/mac_library.h"
#include "velmo/phonelink/mac_transfer_library_importer.h"
#include "velmo/phonelink/mac_transfer_receiver.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmo::test {

// One second of a sine made by ffmpeg, tagged with `title` (artist "Transfer
// Tests", album "Blue"), in the container of the name's extension; "mp3"
// and "flac" are the codecs the tests use.
QString taggedAudio(const QString &name, const QString &title, int seconds = 1);

// A receiver on a free port over a real library in a fresh home, with the
// importer's default "Received Music".
class TransferTest : public TempHomeTest {
protected:
    struct Upload {
        QString file;
        // Sent in order; escaped here.
        QList<QPair<QString, QString>> query = {};
        // The receiver's own code when none is given.
        std::optional<QByteArray> code = {};
        QString route = QStringLiteral("/v2/upload");
        QStringList extraCurlArguments = {};
    };
    struct Answer {
        int status = 0; // 0 when curl got no answer
        QJsonObject json;
    };

    TransferTest();
    ~TransferTest() override;

    MacTransferReceiver &startReceiver(
        HttpServerLimits limits = {}, qint64 maximumUploadBytes = MacTransferReceiver::kMaximumUploadBytes);
    // A receiver announced through `announcer` as "VelmoReceiver-<pid>".
    MacTransferReceiver &startAnnouncedReceiver(DnsServicePublisher &announcer);

    QByteArray code() const { return receiver->pairingCode().value_or(QString()).toUtf8(); }
    QString url(const QString &target) const;

    // A v2 upload of the file under `name` with its own hash.
    static Upload uploadOf(const QString &file, const QString &name);
    // Runs the uploads at once through curl and waits for every answer.
    QList<Answer> uploadAll(const QList<Upload> &uploads);
    Answer upload(const Upload &upload) { return uploadAll({upload}).constFirst(); }
    QStringList curlArguments(const Upload &upload) const;

    QString receivedFolder() const { return importer->receivedDirectory(); }
    QStringList receivedFiles() const;
    QStringList temporaryFiles() const;
    // Waits until there are rows and none is still receiving or importing: a
    // closed connection can reach the test before the server has read its headers.
    bool waitUntilAllFinished(int timeoutMs = 30000) const;
    const MacTransferReceiver::Activity &row(qsizetype at = 0) const { return receiver->activities().at(at); }

    std::unique_ptr<MacLibrary> library;
    std::unique_ptr<MacTransferLibraryImporter> importer;
    RecordingServicePublisher publisher;
    std::unique_ptr<MacTransferReceiver> receiver;
};

} // namespace velmo::test
