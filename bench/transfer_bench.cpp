// One Wi-Fi transfer of a generated 1 GiB WAV into a library of its own in a
// temporary folder: curl streams the file with its SHA-256 to the receiver
// (with --send, the transfer model of this program sends it, hashing it,
// probing the receiver, streaming it and sending its overlay), which hashes
// it as it arrives, verifies it, stages it and hands it to the library.
// Prints the seconds until the bytes were in and until the answer, the rate,
// the outcome, and the resident memory's growth, sampled while the upload
// runs. Goal: growth under 64 MiB (the file is never held in memory).
//
// velmo_bench_transfer [--send] [SIZE_MIB]
#include "platform/bookmark.h"
#include "platform/dnssd/dns_service_publisher.h"
#include "platform/sha256.h"
#include "velmo/library/mac_library.h"
#include "velmo/phonelink/discovery_serving.h"
#include "velmo/phonelink/mac_transfer_library_importer.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/phonelink/transfer_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace velmo;

namespace {

// Publishing gives back no publication, so the receiver isn't announced on the network and both
// senders reach it by its port.
class NoPublisher final : public DnsServicePublisher {
public:
    std::unique_ptr<DnsServicePublication> publish(const QString &, const QString &, quint16) override
    {
        return nullptr;
    }
};

// The receiver is given by address: nothing is browsed.
class NoDiscovery final : public DiscoveryServing {
public:
    void start() override { }
    void stop() override { }
};

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line reads like "VmRSS:   51200 kB"; the number is in KiB, so this example gives 50.
        // A system without the file or the line yields 0.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// A 16-bit stereo 44.1 kHz WAV of a sine, `bytes` long in all; its SHA-256.
QString writeWav(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The data is cut to whole 4-byte frames after the 44-byte header. For 1 MiB that is 1,048,576
    // - 44 = 1,048,532 bytes, already a multiple of 4, so the file has exactly the asked size.
    const quint32 dataBytes = quint32((bytes - 44) / 4 * 4);
    QByteArray header;
    // Both helpers append the value's bytes as they lie in memory, so callers convert to
    // little-endian first, as WAV requires.
    const auto u32 = [&header](quint32 v) { header.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&header](quint16 v) { header.append(reinterpret_cast<const char *>(&v), 2); };
    header.append("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: the other 36 of the header plus the
    // data.
    u32(qToLittleEndian(36 + dataBytes));
    header.append("WAVEfmt ");
    u32(qToLittleEndian(16u));
    u16(qToLittleEndian(quint16(1)));
    u16(qToLittleEndian(quint16(2)));
    u32(qToLittleEndian(44100u));
    u32(qToLittleEndian(44100u * 4));
    u16(qToLittleEndian(quint16(4)));
    u16(qToLittleEndian(quint16(16)));
    header.append("data");
    u32(qToLittleEndian(dataBytes));
    Sha256 hash;
    // The hash gets the same bytes in the same order as the file, header first, so the file
    // needn't be read again.
    hash.update(header);
    file.write(header);
    // One second of the sine, repeated (441 Hz fits 44,100 frames exactly).
    QByteArray second(44100 * 4, '\0');
    for (int frame = 0; frame < 44100; ++frame) {
        // One period is 44,100 / 441 = 100 frames, so frame 25 holds the peak of 8000. The same
        // sample goes to the left and the right channel.
        const auto sample = qToLittleEndian(qint16(std::lround(8000 * std::sin(2 * M_PI * 441 * frame / 44100.0))));
        std::memcpy(second.data() + frame * 4, &sample, 2);
        std::memcpy(second.data() + frame * 4 + 2, &sample, 2);
    }
    for (qint64 left = dataBytes; left > 0;) {
        // The last piece may be shorter than a second: 1,048,532 bytes make five pieces of 176,400
        // and one of 166,532.
        const qsizetype piece = qsizetype(std::min<qint64>(left, second.size()));
        hash.update(second.constData(), piece);
        file.write(second.constData(), piece);
        left -= piece;
    }
    return QString::fromLatin1(hash.finish().toHex());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    // The option may stand before or after the size. What remains is the size alone; text that
    // isn't a number becomes 0 and ends in the usage message.
    const bool send = arguments.removeAll(QStringLiteral("--send")) > 0;
    const qint64 sizeMiB = arguments.isEmpty() ? 1024 : arguments.first().toLongLong();
    QTemporaryDir scratch;
    if (!scratch.isValid() || sizeMiB < 1 || arguments.size() > 1) {
        std::fprintf(stderr, "usage: velmo_bench_transfer [--send] [SIZE_MIB]\n");
        return 2;
    }
    // The receiver's private folder and "Received Music" go there too.
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    const QString wav = scratch.filePath(QStringLiteral("bench.wav"));
    const qint64 bytes = sizeMiB * 1024 * 1024;
    std::printf("writing a %lld MiB WAV…\n", sizeMiB);
    const QString sha256 = writeWav(wav, bytes);
    // An empty hash means that the file could not be opened for writing.
    if (sha256.isEmpty())
        return 1;

    // Locals are destroyed in reverse order, so the receiver goes before the publisher, importer
    // and library it was built with. Keep this order of declarations.
    MacLibrary library(std::make_shared<MacLibraryStore>(scratch.filePath(QStringLiteral("library"))));
    MacTransferLibraryImporter importer(library);
    NoPublisher publisher;
    // Port 0 leaves the choice of a free port to the system, so the senders below ask the receiver
    // for the real one.
    MacTransferReceiver receiver(
        importer, 0, QStringLiteral("Bench"), MacTransferReceiver::kMaximumUploadBytes, publisher);
    receiver.start();
    if (!receiver.isRunning())
        return 1;

    // Taken after the WAV is written and the receiver runs, so the growth covers the transfer and
    // not the preparation.
    const double before = residentMiB();
    double peak = before;
    QTimer sampler;
    // The timer fires only while the event loop turns. Work that blocks the loop goes unsampled,
    // which is why one more reading is taken after it ends.
    QObject::connect(&sampler, &QTimer::timeout, [&peak] { peak = std::max(peak, residentMiB()); });
    sampler.start(20);

    QElapsedTimer clock;
    double receivedSeconds = 0;
    QObject::connect(&receiver, &MacTransferReceiver::activitiesChanged, [&] {
        // Zero stands for "not yet", so the time is taken once, at the first change that finds the
        // first activity past receiving. If that doesn't happen, it stays 0 and the rate is
        // printed as 0.
        if (receivedSeconds == 0 && !receiver.activities().isEmpty()
            && receiver.activities().first().state != MacTransferReceiver::Activity::State::receiving)
            receivedSeconds = clock.nsecsElapsed() / 1e9;
    });
    QProcess curl;
    std::unique_ptr<TransferModel> model;
    if (send) {
        MacTrack track;
        track.libraryID = QStringLiteral("bench");
        track.bookmark = Bookmark::create(wav).value();
        track.descriptor.title = track.descriptor.artist = track.descriptor.album = track.descriptor.albumArtist
            = QStringLiteral("Bench");
        track.descriptor.fileName = QStringLiteral("bench.wav");
        // The declared size equals the file's real length, since the header and the whole frames
        // add up to it.
        track.descriptor.byteCount = bytes;
        model = std::make_unique<TransferModel>(std::make_unique<NoDiscovery>());
        model->setManualHost(QStringLiteral("127.0.0.1:%1").arg(receiver.port()));
        model->setPairingCode(receiver.pairingCode().value_or(QString()));
        // Connected before the send so that the change back to idle is heard; it is what ends the
        // event loop in this mode.
        QObject::connect(model.get(), &TransferModel::isUploadingChanged, &app, [&] {
            if (!model->isUploading())
                app.quit();
        });
        // Started ahead of the send, so the model's hashing and probing count in both times.
        // Sender and receiver also share this process here, so the memory figure covers the two
        // together.
        clock.start();
        model->send({track});
    } else {
        // With -T curl streams the file from disk, and -X POST replaces the PUT this would
        // otherwise mean. Curl is a process of its own, so its memory isn't in the figures.
        curl.start(QStringLiteral("curl"),
            {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("-X"), QStringLiteral("POST"),
                QStringLiteral("-T"), wav, QStringLiteral("-H"),
                QStringLiteral("X-Velmo-Pairing-Code: ") + receiver.pairingCode().value_or(QString()),
                QStringLiteral("http://127.0.0.1:%1/v2/upload?name=bench.wav&sha256=%2")
                    .arg(receiver.port())
                    .arg(sha256)});
        clock.start();
        QObject::connect(&curl, &QProcess::finished, &app, &QCoreApplication::quit);
    }
    app.exec();
    const double answeredSeconds = clock.nsecsElapsed() / 1e9;
    peak = std::max(peak, residentMiB());

    QString outcome;
    QString message;
    if (model) {
        // Exactly one track was sent, so the first item is the one to report. Without a receipt
        // there was no answer to quote, and the item's own message is shown instead.
        const TransferModel::Item::State &state = model->items().first().state;
        outcome = state.receipt ? toText(state.receipt->outcome) : QStringLiteral("failed");
        message = state.receipt ? state.receipt->message : state.message;
        std::printf("sent through the transfer model: %s\n", qPrintable(model->status()));
    } else {
        // Output that isn't JSON parses to an empty object, which leaves the outcome empty and
        // makes the exit status 1.
        const QJsonObject receipt = QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
        outcome = receipt.value(QStringLiteral("outcome")).toString();
        message = receipt.value(QStringLiteral("message")).toString();
    }
    // Rates use megabytes of 1,000,000 bytes: 1024 MiB are 1073.7 MB, so bytes in after 2 s print
    // as 537 MB/s.
    const double megabytes = double(bytes) / 1e6;
    std::printf("bytes in after %.2f s (%.0f MB/s), answered after %.2f s (%.0f MB/s overall)\n", receivedSeconds,
        receivedSeconds > 0 ? megabytes / receivedSeconds : 0.0, answeredSeconds, megabytes / answeredSeconds);
    std::printf("outcome: %s (%s)\n", qPrintable(outcome), qPrintable(message));
    std::printf("resident memory: %.1f MiB before, %.1f MiB at most, growth %.1f MiB (goal: under 64 MiB)\n", before,
        peak, peak - before);
    // The status depends on the import alone; the memory goal is printed for the reader to judge.
    return outcome == QLatin1String("imported") ? 0 : 1;
}
