/*
 * Sends tracks with TransferModel and its real uploader over loopback. One test imports songs into
 * a sender's library, sends them to the fixture's receiver and compares what the second library
 * then holds; the other cancels an upload to a fake server that reads slowly. The address and
 * pairing code are set on the model before send, which returns while the work goes on, so each
 * test turns the event loop until the model is idle and only then reads its items and status.
 */
#include "platform/bookmark.h"
#include "platform/sha256.h"
#include "tests/phonelink/fake_dns_service_browser.h"
#include "tests/phonelink/transfer_fixture.h"
#include "tests/phonelink/transfer_state_printer.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/capabilities.h"
#include "velmo/phonelink/discovery.h"
#include "velmo/phonelink/transfer_model.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>

using namespace velmo;
using namespace velmo::VelmoTransferContract;
using State = TransferModel::Item::State;
using test::TransferTest;

namespace {

// A model with its default collaborators (the real uploader, bookmarks) and
// a discovery that never runs, sending to a typed address.
std::unique_ptr<TransferModel> senderTo(quint16 port, const QString &code)
{
    // The model takes ownership of the discovery, which owns the fake browser, so the test has
    // nothing to keep alive. The typed host stands in for a discovered one.
    auto model
        = std::make_unique<TransferModel>(std::make_unique<Discovery>(std::make_unique<test::FakeDnsServiceBrowser>()));
    model->setManualHost(QStringLiteral("127.0.0.1:%1").arg(port));
    model->setPairingCode(code);
    return model;
}

// Turns the event loop for up to 60 seconds and returns false when that runs out. It returns at
// once if no upload has begun, so it belongs after send.
bool waitUntilIdle(const TransferModel &model)
{
    return QTest::qWaitFor([&] { return !model.isUploading(); }, 60000);
}

// One second of sine by ffmpeg with these tags, copied into `folder` as
// `name`.
QString song(const QString &folder, const QString &name, const QString &title, const QString &album)
{
    // A flac file's suffix is also the name of its ffmpeg encoder; mp3 needs the encoder
    // libmp3lame instead.
    const QString extension = QFileInfo(name).suffix();
    const QStringList codec = extension == QLatin1String("mp3")
        ? QStringList {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}
        : QStringList {QStringLiteral("-c:a"), extension};
    const QString made = test::makeMedia(QStringLiteral("send-") + name,
        test::sineInput(44100)
            + QStringList {QStringLiteral("-metadata"), QStringLiteral("title=") + title, QStringLiteral("-metadata"),
                QStringLiteral("artist=Sender Tests"), QStringLiteral("-metadata"), QStringLiteral("album=") + album}
            + codec);
    const QString path = QDir(folder).filePath(name);
    // QFile::copy does not overwrite, so each song in a folder needs a name of its own.
    EXPECT_TRUE(QFile::copy(made, path));
    return path;
}

// Uses the effective titles, so an override counts. As a set it ignores the order in which tracks
// were imported.
QSet<QString> titlesOf(const QList<MacTrack> &tracks)
{
    QSet<QString> titles;
    for (const MacTrack &track : tracks)
        titles.insert(track.effectiveDescriptor().title);
    return titles;
}

} // namespace

// Three tracks of one library go to the receiver of another over loopback:
// every byte verified, the override title and the artwork along; sent again
// they are recognised; a wrong code is refused with the receiver's sentence.
TEST_F(TransferTest, TracksGoToAnotherLibraryOverLoopback)
{
    startReceiver();
    const QString folder = home.filePath(QStringLiteral("sender-music"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The plus sign in AC+DC.flac can turn into a space when a query is decoded; the display name
    // checked further down shows that it arrives intact.
    const QStringList files {song(folder, "One.flac", "First Song", "Album One"),
        song(folder, "AC+DC.flac", "Second Song", "Album Two"), song(folder, "Three.mp3", "Third Song", "Album Three")};
    MacLibrary sender(std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("sender-library"))));
    sender.importFiles(files);
    // Waiting for the three tracks as well keeps this from ending before the import has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sender.isImporting() && sender.tracks().size() == 3; }, 30000));
    // Searches by the embedded title, not the shown one, so an override does not hide a track. If
    // nothing matches, the failure is recorded and an empty track returned, and the test runs on.
    const auto trackTitled = [&sender](const QString &title) {
        for (const MacTrack &track : sender.tracks()) {
            if (track.descriptor.title == title)
                return track;
        }
        ADD_FAILURE() << "no track " << title.toStdString();
        return MacTrack();
    };
    const MacTrack first = trackTitled("First Song");
    ASSERT_TRUE(sender.applyMetadataOverride(first.libraryID, "Override Title", "Sender Tests", "Album One"));
    const QByteArray cover = test::solidImage(QSize(96, 96), Qt::darkCyan);
    ASSERT_TRUE(sender.saveChosenArtwork(cover, AlbumDerivation::albumKey(trackTitled("Third Song"))));
    // Read again after the override and the artwork were saved, because the copies taken earlier
    // do not have them.
    const QList<MacTrack> tracks = sender.tracks();
    ASSERT_EQ(titlesOf(tracks), QSet<QString>({"Override Title", "Second Song", "Third Song"}));

    const std::unique_ptr<TransferModel> model = senderTo(receiver->port(), QString::fromLatin1(code()));
    // Takes the overall progress at each change of the items, for the checks after the upload.
    QList<double> progress;
    QObject::connect(model.get(), &TransferModel::itemsChanged, [&] { progress << model->progress(); });
    model->send(tracks);
    ASSERT_TRUE(waitUntilIdle(*model));
    for (const TransferModel::Item &item : model->items()) {
        SCOPED_TRACE(item.track.descriptor.title.toStdString());
        // This has to be an assertion that stops the test: the next line reads the receipt, which
        // is there only if the track was sent.
        ASSERT_EQ(item.state.kind, State::Case::sent) << item.state.message.toStdString();
        EXPECT_EQ(item.state.receipt->outcome, Outcome::imported);
    }
    EXPECT_EQ(model->status(), "Sent 3 tracks over local Wi-Fi.");
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend())) << "progress never goes down";
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    // With only one or two samples the sorted check would prove little.
    EXPECT_GT(progress.size(), 10);

    // The receiving library holds the very bytes, with the shown metadata.
    QSet<QString> sent;
    // Hashes of the original files are set against hashes of the files the receiving library
    // points to. Sets are used because arrival order does not matter.
    for (const QString &file : files)
        sent.insert(Sha256::hexDigestOfFile(file).value());
    QSet<QString> received;
    for (const MacTrack &track : library->tracks()) {
        const Result<QString> path = Bookmark::resolve(track.bookmark);
        ASSERT_TRUE(path.ok());
        received.insert(Sha256::hexDigestOfFile(*path).value());
        if (track.effectiveDescriptor().title == QLatin1String("Third Song")) {
            // The cover was saved under the album of Third Song, so it is looked for on that
            // track, byte for byte.
            EXPECT_EQ(track.artworkData, cover);
        }
    }
    EXPECT_EQ(received, sent);
    EXPECT_EQ(titlesOf(library->tracks()), titlesOf(tracks));
    EXPECT_TRUE(std::any_of(model->items().cbegin(), model->items().cend(),
        [](const TransferModel::Item &item) { return item.state.receipt->displayName == "AC+DC.flac"; }));

    model->send(tracks);
    ASSERT_TRUE(waitUntilIdle(*model));
    // Every item now has to be a duplicate, so the second send must have replaced the items of the
    // first.
    for (const TransferModel::Item &item : model->items()) {
        ASSERT_EQ(item.state.kind, State::Case::sent);
        EXPECT_EQ(item.state.receipt->outcome, Outcome::duplicate);
        EXPECT_EQ(item.state.receipt->message, "These exact audio bytes are already in this library.");
    }
    EXPECT_EQ(library->tracks().size(), 3);

    // A fixed wrong code could happen to be the receiver's own, so the other one is used in that
    // case.
    model->setPairingCode(code() == "000000" ? QStringLiteral("111111") : QStringLiteral("000000"));
    model->send({tracks.first()});
    ASSERT_TRUE(waitUntilIdle(*model));
    EXPECT_EQ(model->items().first().state,
        State::failed(FailureCode::pairingRejected, "Enter the pairing code shown on this Mac.", false));
    EXPECT_EQ(model->status(), "Sent 0 of 1. 1 track can be retried.");
}

// Cancelling while a slow receiver takes the bytes aborts the upload: the
// receiver sees the connection close unanswered, and the track may have
// arrived.
TEST_F(TransferTest, CancellingASlowUploadClosesItsConnection)
{
    test::FakeHttpServer slow;
    slow.route("GET", "/v2/capabilities",
        test::FakeHttpResponse::json(
            QJsonDocument(Capabilities::desktopReceiver(QStringLiteral("Slow")).toJson()).toJson()));
    // At 256 KiB a second the 24 MiB file would take about 96 seconds, far longer than the 20
    // seconds allowed below, so the cancel comes in mid-upload.
    slow.setReadRate(256 * 1024);
    const QString file = home.filePath(QStringLiteral("Long.flac"));
    test::writeFile(file, QByteArray(24 * 1024 * 1024, 's'));
    // The track is put together by hand, with just an id, names and a bookmark to the file. Its
    // bytes need not be audio, because no library imports them.
    MacTrack track;
    track.libraryID = QStringLiteral("long");
    track.descriptor.title = QStringLiteral("Long");
    track.descriptor.fileName = QStringLiteral("Long.flac");
    track.bookmark = Bookmark::create(file).value();

    const std::unique_ptr<TransferModel> model = senderTo(slow.port(), QStringLiteral("123456"));
    model->send({track});
    // Waits for a fraction above zero, so that bytes are on their way when the cancel comes;
    // before that the track could not have arrived.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const State &state = model->items().first().state;
            return state.kind == State::Case::uploading && state.fraction > 0;
        },
        20000));
    model->cancel();
    ASSERT_TRUE(waitUntilIdle(*model));
    EXPECT_EQ(model->items().first().state, State::cancelled(TransferModel::kCancelledAfterMessage, true));
    // The server notices the closed connection only when the event loop turns, so this waits
    // rather than checks at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return slow.closedUnanswered() == 1; }, 10000));
    EXPECT_EQ(model->status(), "Sent 0 of 1. 1 cancelled track can be retried safely.");
}
