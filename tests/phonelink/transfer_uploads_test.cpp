/*
 * Sends real HTTP uploads to the fixture's receiver and follows each one through its whole path:
 * the answer with its receipt, the row, the counters, the temporary file, the staged file in the
 * received folder and the track in the library. Most tests send with the fixture's upload helpers;
 * raw connections are used where a body has to break off or stall. The receiver must be running
 * before an upload is sent. An answer can arrive before the row has ended, so several tests wait
 * for all rows to finish before they look at what was left behind.
 */
#include "tests/phonelink/transfer_fixture.h"

#include "platform/bookmark.h"
#include "platform/sha256.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/http_clients.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_files.h"
#include "velmo/phonelink/shown_file_name.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>
#include <QThread>

using namespace velmo;
using Activity = MacTransferReceiver::Activity;
using test::TransferTest;

namespace {

QString hashOf(const QString &path)
{
    return Sha256::hexDigestOfFile(path).value();
}

// Where the track's bookmark leads, links resolved.
QString fileOf(const MacTrack &track)
{
    // A bookmark that cannot be resolved gives an empty string.
    const Result<QString> path = Bookmark::resolve(track.bookmark);
    return path ? QFileInfo(*path).canonicalFilePath() : QString();
}

} // namespace

// Each refusal comes before the library is asked: its receipt, a failed row,
// and nothing received, staged or imported. A request refused for its code
// leaves no row and joins no batch: it only counts as refused.
TEST_F(TransferTest, RefusalsLeaveARowAndNothingElse)
{
    startReceiver();
    const QString flac = test::taggedAudio(QStringLiteral("refused.flac"), QStringLiteral("Refused"));
    const QString hash = hashOf(flac);
    // Still 64 characters long, so only the upper-case letter can be the reason for the refusal.
    const QString upper = hash.left(63) + QStringLiteral("A");
    // An upload names its file, its query, its code and its path. Leaving the code as an empty
    // pair of braces sends the right one, while an empty QByteArray sends none.
    struct Case {
        const char *name;
        Upload upload;
        int status;
        const char *failureCode;
        QString message;
        QString displayName;
    };
    const QString codeMessage = QStringLiteral("Enter the pairing code shown on this Mac.");
    const QString malformed = QStringLiteral("The supplied content hash is not lowercase SHA-256.");
    // The name /./../ has no usable last piece, so it is shown as upload and its type as unknown.
    // In the last case the hash is well formed but not that of the file, which can be found out
    // only after all the bytes have been read.
    const Case cases[] = {
        {"wrong code",
            {flac, {{"name", "a.flac"}, {"sha256", hash}, {"batch", "b1"}, {"total", "3"}}, QByteArray("000000")}, 401,
            "pairingRejected", codeMessage, "a.flac"},
        {"no code", {flac, {{"name", "a.flac"}, {"sha256", hash}}, QByteArray(), "/upload"}, 401, "pairingRejected",
            codeMessage, "a.flac"},
        {"text file", {flac, {{"name", "notes.txt"}, {"sha256", hash}}}, 415, "unsupportedFormat",
            "Unsupported audio type .txt.", "notes.txt"},
        {"nothing but dots", {flac, {{"name", "/./../"}, {"sha256", hash}}}, 415, "unsupportedFormat",
            "Unsupported audio type .unknown.", "upload"},
        {"v2 without a hash", {flac, {{"name", "a.flac"}}}, 422, "missingContentHash",
            "This v2 upload is missing its original-byte SHA-256.", "a.flac"},
        {"upper-case hash", {flac, {{"name", "a.flac"}, {"sha256", upper}}}, 422, "invalidContentHash", malformed,
            "a.flac"},
        {"63 digits", {flac, {{"name", "a.flac"}, {"sha256", hash.left(63)}}, {}, "/upload"}, 422, "invalidContentHash",
            malformed, "a.flac"},
        {"other bytes", {flac, {{"name", "a.flac"}, {"sha256", QString(64, QLatin1Char('0'))}}}, 422, "hashMismatch",
            "Content verification failed; send this file again.", "a.flac"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = upload(c.upload);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.json.value("protocolVersion").toInt(), 2);
        EXPECT_EQ(answer.json.value("outcome").toString(), "rejected");
        EXPECT_EQ(answer.json.value("libraryAction").toString(), "rejected");
        EXPECT_EQ(answer.json.value("failureCode").toString(), c.failureCode);
        EXPECT_EQ(answer.json.value("message").toString(), c.message);
        EXPECT_EQ(answer.json.value("displayName").toString(), c.displayName);
        EXPECT_FALSE(answer.json.contains("candidateMatch"));
        // Only the mismatch is found after the body was read, so its receipt alone carries the
        // full size and a content hash. The others are refused with 0 bytes received.
        const bool streamed = QLatin1String(c.failureCode) == QLatin1String("hashMismatch");
        EXPECT_EQ(answer.json.value("byteCount").toInteger(), streamed ? QFileInfo(flac).size() : 0);
        EXPECT_EQ(answer.json.contains("contentSHA256"), streamed);
        // A request refused for its code has no row. These two cases come first, when the list is
        // still empty and there is no newest row to look at.
        if (c.status == 401)
            continue;
        EXPECT_EQ(row().state, Activity::State::failed);
        EXPECT_EQ(row().detail, c.message);
    }
    EXPECT_EQ(receiver->refusedCount(), 2);
    // Of the eight cases two are refused for their code, which leaves six failures and six rows.
    EXPECT_EQ(receiver->failedCount(), int(std::size(cases)) - 2);
    EXPECT_EQ(receiver->activities().size(), qsizetype(std::size(cases)) - 2);
    // The wrong-code upload named batch b1 with a total of 3; a total of 0 shows that it was not
    // registered.
    EXPECT_EQ(receiver->currentBatchTotal(), 0);
    EXPECT_TRUE(library->tracks().isEmpty());
    EXPECT_TRUE(receivedFiles().isEmpty());
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// Verified bytes enter the library under the last piece of their name and
// stay in "Received Music" under their hash; the same bytes again are a
// duplicate. A legacy upload needs no hash and gets a legacy receipt.
TEST_F(TransferTest, VerifiedFilesAreImportedAndRecognisedAgain)
{
    startReceiver();
    const QString flac = test::taggedAudio(QStringLiteral("blue.flac"), QStringLiteral("Blue Track"));
    const QString hash = hashOf(flac);
    // Folders and dots in the sent name are dropped and 01 Track.FLAC is left, its case kept. The
    // staged file is named after the hash, with the extension in lower case.
    const Answer imported = upload(uploadOf(flac, QStringLiteral("Albums/Blue/../01 Track.FLAC")));
    EXPECT_EQ(imported.status, 200);
    EXPECT_EQ(imported.json,
        QJsonObject(
            {{"protocolVersion", 2}, {"outcome", "imported"}, {"displayName", "01 Track.FLAC"}, {"contentSHA256", hash},
                {"byteCount", QFileInfo(flac).size()}, {"message", "Added with its embedded metadata and artwork."},
                {"candidateMatch", "newContent"}, {"libraryAction", "imported"}}));
    ASSERT_EQ(library->tracks().size(), 1);
    const QString staged = QDir(receivedFolder()).filePath(hash + QStringLiteral(".flac"));
    // Both sides are canonical paths, so a link somewhere in the temporary folder's path cannot
    // make the same file look different.
    EXPECT_EQ(fileOf(library->tracks().first()), QFileInfo(staged).canonicalFilePath());
    EXPECT_EQ(test::readFile(staged), test::readFile(flac));
    EXPECT_EQ(row().state, Activity::State::imported);
    EXPECT_EQ(row().name, "01 Track.FLAC");
    EXPECT_EQ(row().byteCount, QFileInfo(flac).size());

    // The new name makes no difference: the bytes are recognised by their content, and a duplicate
    // is still answered with 200.
    const Answer again = upload(uploadOf(flac, QStringLiteral("copy.flac")));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.json.value("outcome").toString(), "duplicate");
    EXPECT_EQ(again.json.value("candidateMatch").toString(), "exactContent");
    EXPECT_EQ(again.json.value("libraryAction").toString(), "keptExisting");
    EXPECT_EQ(again.json.value("message").toString(), "These exact audio bytes are already in this library.");

    const QString mp3 = test::taggedAudio(QStringLiteral("legacy.mp3"), QStringLiteral("Legacy Track"));
    // Schema 1 asks for the legacy receipt, which echoes the track ID. The hash is given twice,
    // first the right one and then x; that the upload is accepted shows that the first one counts.
    const Upload legacy {mp3,
        {{"name", "legacy.mp3"}, {"schema", "1"}, {"trackID", "abc"}, {"sha256", hashOf(mp3)}, {"sha256", "x"}}, {},
        QStringLiteral("/upload")};
    const Answer accepted = upload(legacy);
    EXPECT_EQ(accepted.status, 200);
    EXPECT_EQ(accepted.json,
        QJsonObject({{"schemaVersion", 1}, {"trackID", "abc"}, {"disposition", "accepted"},
            {"message", "Added with its embedded metadata and artwork."}}));
    // With no track ID the file name takes its place in the receipt. The duplicate is found
    // although no hash was sent, so the match does not depend on the sender naming one.
    const Answer unhashed = upload({mp3, {{"name", "legacy.mp3"}, {"schema", "1"}}, {}, QStringLiteral("/upload")});
    EXPECT_EQ(unhashed.json,
        QJsonObject({{"schemaVersion", 1}, {"trackID", "legacy.mp3"}, {"disposition", "duplicate"},
            {"message", "These exact audio bytes are already in this library."}}));

    EXPECT_EQ(library->tracks().size(), 2);
    EXPECT_EQ(receiver->importedCount(), 2);
    EXPECT_EQ(receiver->duplicateCount(), 2);
    EXPECT_EQ(receiver->failedCount(), 0);
    // Four uploads leave two files, because a duplicate's staged copy is not kept.
    EXPECT_EQ(receivedFiles().size(), 2);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// The same song in a better encoding upgrades the held track; in a worse
// one it is kept out, and its staged copy goes.
TEST_F(TransferTest, AnotherEncodingUpgradesOrIsKeptOut)
{
    // The two files share their title but not their bytes, so a match between them cannot come
    // from the hash.
    const QString mp3 = test::taggedAudio(QStringLiteral("song.mp3"), QStringLiteral("Same Song"));
    const QString flac = test::taggedAudio(QStringLiteral("song.flac"), QStringLiteral("Same Song"));
    struct Case {
        const char *name;
        QString first;
        QString second;
        QJsonObject secondReceipt;
        QString keptFile;
    };
    // The same pair is sent in both orders, and the flac is kept each time. The receipts list only
    // the keys that tell the two outcomes apart.
    const Case cases[] = {
        {"mp3, then flac", mp3, flac,
            {{"outcome", "imported"}, {"candidateMatch", "alternateEncoding"}, {"libraryAction", "replacedExisting"},
                {"message", "Upgraded the existing track with this higher-quality encoding."}},
            flac},
        {"flac, then mp3", flac, mp3,
            {{"outcome", "duplicate"}, {"candidateMatch", "alternateEncoding"}, {"libraryAction", "keptExisting"},
                {"message", "A different encoding is already kept at the same or better quality."}},
            flac},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Library and folder are emptied before each case. Otherwise the flac kept by the first
        // case would meet the second as an exact duplicate instead of a first import.
        library->setTracks({});
        ASSERT_TRUE(library->persist());
        QDir(receivedFolder()).removeRecursively();
        startReceiver();
        EXPECT_EQ(upload(uploadOf(c.first, QFileInfo(c.first).fileName())).status, 200);
        const Answer second = upload(uploadOf(c.second, QFileInfo(c.second).fileName()));
        EXPECT_EQ(second.status, 200);
        for (auto it = c.secondReceipt.begin(); it != c.secondReceipt.end(); ++it)
            EXPECT_EQ(second.json.value(it.key()), it.value()) << it.key().toStdString();
        ASSERT_EQ(library->tracks().size(), 1);
        const QString kept = QDir(receivedFolder()).filePath(hashOf(c.keptFile) + QStringLiteral(".flac"));
        EXPECT_EQ(fileOf(library->tracks().first()), QFileInfo(kept).canonicalFilePath());
        // Sent first, the mp3 became a library file and stays on disk even though the track now
        // leads to the flac. Sent second, it was never taken in, so its staged copy is gone.
        const bool mp3Kept = QFileInfo::exists(QDir(receivedFolder()).filePath(hashOf(mp3) + QStringLiteral(".mp3")));
        // The held mp3 was the library's own file before the upgrade.
        EXPECT_EQ(mp3Kept, c.first == mp3);
    }
}

// Bytes that never arrived whole leave a failed row and nothing else: a
// connection closed half-way, one that stalls past the idle time-out, and a
// declared length over the limit, refused before any file exists.
TEST_F(TransferTest, UploadsThatDoNotArriveWholeLeaveNothingBehind)
{
    // Long enough that a busy machine does not time out a connection before
    // the server has read its first bytes.
    HttpServerLimits limits;
    limits.idleTimeoutSeconds = 3;
    startReceiver(limits);
    // The head stops just before the length, so that each connection can add its own. The hash is
    // well formed, which keeps the upload from being refused before its body is read.
    const QByteArray head = "POST /v2/upload?name=big.wav&sha256=" + QByteArray(64, 'a')
        + " HTTP/1.1\r\nHost: localhost\r\nX-Velmo-Pairing-Code: " + code() + "\r\nContent-Length: ";
    const QString ended = QStringLiteral("The connection ended before the file arrived.");

    {
        // Leaving this block closes the connection. All bytes have to be sent and the row has to
        // exist by then, or the close could come before the receiver has begun the upload.
        test::RawConnection closed;
        ASSERT_TRUE(closed.connectTo(receiver->port()));
        closed.send(head + "20000000\r\n\r\n" + QByteArray(10'000'000, 'x'));
        ASSERT_TRUE(closed.waitForSent());
        ASSERT_TRUE(QTest::qWaitFor([&] { return receiver->activities().size() == 1; }, 10000));
    }
    ASSERT_TRUE(waitUntilAllFinished());
    EXPECT_EQ(row().state, Activity::State::failed);
    EXPECT_EQ(row().detail, ended);
    // The row counts what came in, 10 of the declared 20 million bytes.
    EXPECT_EQ(row().byteCount, 10'000'000);

    // This connection stays open and sends no more, so it is the server that has to end it after
    // three idle seconds.
    test::RawConnection stalled;
    ASSERT_TRUE(stalled.connectTo(receiver->port()));
    stalled.send(head + "20000000\r\n\r\n" + QByteArray(1'000'000, 'x'));
    ASSERT_TRUE(stalled.waitForSent());
    // The size is checked first because, until the second row exists, row() still gives the first
    // one, which has already finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver->activities().size() == 2 && row().isFinished(); }, 10000));
    EXPECT_EQ(row().state, Activity::State::failed);
    EXPECT_EQ(row().detail, ended);
    EXPECT_EQ(row().byteCount, 1'000'000);
    EXPECT_TRUE(stalled.waitForClosed(5000));

    // Only the head is sent, with a declared length of nine billion bytes, so the answer has to
    // come from the length alone, without waiting for a body.
    test::RawConnection tooLarge;
    ASSERT_TRUE(tooLarge.connectTo(receiver->port()));
    tooLarge.send(head + "9000000000\r\n\r\n");
    const test::RawResponse answer = tooLarge.readResponse();
    EXPECT_EQ(answer.status, 413);
    const QJsonObject receipt = QJsonDocument::fromJson(answer.body).object();
    EXPECT_EQ(receipt.value("message").toString(), "This file is too large for a local Velmo transfer.");
    EXPECT_EQ(receipt.value("failureCode").toString(), "rejected");
    EXPECT_EQ(receipt.value("byteCount").toInteger(), 0);

    // One failure for each of the three connections, the one refused by its length included.
    EXPECT_EQ(receiver->failedCount(), 3);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_TRUE(receivedFiles().isEmpty());
    EXPECT_TRUE(library->tracks().isEmpty());
}

// Without a declared length the limit holds at the chunk that crosses it,
// and that chunk is counted; the sender reads 413 with the receipt.
TEST_F(TransferTest, AnUndeclaredBodyStopsAtTheChunkThatCrossesTheLimit)
{
    // The limit is lowered to 1 MiB, so that a file of 3 MiB is enough to cross it.
    startReceiver({}, 1024 * 1024);
    const QString file = QDir(home.path()).filePath(QStringLiteral("long.wav"));
    test::writeFile(file, QByteArray(3 * 1024 * 1024, 'x'));
    Upload chunked = uploadOf(file, QStringLiteral("long.wav"));
    // With this header curl sends the body in chunks and declares no length, so the receiver
    // cannot refuse the upload by its head.
    chunked.extraCurlArguments = {QStringLiteral("-H"), QStringLiteral("Transfer-Encoding: chunked")};
    const Answer answer = upload(chunked);
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(answer.json.value("message").toString(), "This file is too large for a local Velmo transfer.");
    ASSERT_TRUE(waitUntilAllFinished());
    EXPECT_EQ(row().state, Activity::State::failed);
    EXPECT_EQ(row().detail, "This file is too large for a local Velmo transfer.");
    // The count lies above the limit, because the chunk that crossed it is included, and below the
    // file's size, because the receiver stopped before the end.
    EXPECT_GT(row().byteCount, 1024 * 1024);
    EXPECT_LT(row().byteCount, 3 * 1024 * 1024);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// Uploads at once: the same bytes twice are imported once, and four songs
// are four tracks, their hand-overs one after another.
TEST_F(TransferTest, UploadsAtOnceAreEachTakenOnce)
{
    startReceiver();
    const QString twice = test::taggedAudio(QStringLiteral("twice.flac"), QStringLiteral("Twice"));
    const QList<Answer> same
        = uploadAll({uploadOf(twice, QStringLiteral("a.flac")), uploadOf(twice, QStringLiteral("b.flac"))});
    // Which of the two uploads gets there first is left open, so the outcomes are sorted before
    // they are compared.
    QStringList outcomes;
    for (const Answer &answer : same) {
        EXPECT_EQ(answer.status, 200);
        outcomes << answer.json.value("outcome").toString();
    }
    outcomes.sort();
    EXPECT_EQ(outcomes, QStringList({"duplicate", "imported"}));
    EXPECT_EQ(library->tracks().size(), 1);

    // Each file has its own title, so that none is taken for another encoding of the one before.
    QList<Upload> four;
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("four-%1.mp3").arg(i);
        four << uploadOf(test::taggedAudio(name, QStringLiteral("Four %1").arg(i)), name);
    }
    for (const Answer &answer : uploadAll(four)) {
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.json.value("outcome").toString(), "imported")
            << answer.json.value("message").toString().toStdString();
    }
    // One track from the pair of equal files and four from the others.
    EXPECT_EQ(library->tracks().size(), 5);
    EXPECT_EQ(receiver->importedCount(), 5);
    // A hash is held only while its upload is under way; once all have been answered none may
    // remain.
    EXPECT_TRUE(receiver->inFlightHashes().isEmpty());
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// An import the user started turns an upload away; the library keeps only
// what the user chose.
TEST_F(TransferTest, AnUploadDuringTheUsersImportIsTurnedAway)
{
    startReceiver();
    const QString chosen = QDir(home.path()).filePath(QStringLiteral("Chosen"));
    QDir().mkpath(chosen);
    QFile::copy(test::taggedAudio(QStringLiteral("chosen.mp3"), QStringLiteral("Chosen")), chosen + "/chosen.mp3");
    // The user chooses the folder just as the upload's bytes are verified.
    QObject::connect(receiver.get(), &MacTransferReceiver::activitiesChanged, library.get(), [this, chosen] {
        // The row turns to importing before the library is asked, and this handler runs within
        // that change, so the library is already busy when the upload reaches it. The list is
        // checked first because row() needs a row to read.
        if (!receiver->activities().isEmpty() && row().state == Activity::State::importing)
            library->importFiles({chosen});
    });
    const QString flac = test::taggedAudio(QStringLiteral("turned-away.flac"), QStringLiteral("Turned Away"));
    const Answer answer = upload(uploadOf(flac, QStringLiteral("turned-away.flac")));
    // The bytes were good, but the library was busy. The receipt reports a failed import and tells
    // the sender to try again later.
    EXPECT_EQ(answer.status, 422);
    EXPECT_EQ(answer.json.value("failureCode").toString(), "importFailed");
    EXPECT_EQ(answer.json.value("message").toString(), "The Mac library is already importing. Retry when it finishes.");
    ASSERT_TRUE(waitUntilAllFinished());
    ASSERT_EQ(library->tracks().size(), 1);
    EXPECT_EQ(library->tracks().first().descriptor.title, "Chosen");
    // The verified file had no track to belong to, so nothing of it stays in the received folder.
    EXPECT_TRUE(receivedFiles().isEmpty());
}

// Stopping the receiver while the library imports an upload ends neither:
// the track arrives with its file, and its row ends imported.
TEST_F(TransferTest, StoppingMidImportKeepsTheTrack)
{
    startReceiver();
    // The import outlasts the server's grace period.
    QObject::connect(library.get(), &MacLibrary::isImportingChanged, receiver.get(), [this] {
        // The signal comes when an import begins and again when it ends; only the beginning is of
        // interest.
        if (!library->isImporting())
            return;
        receiver->stop();
        // The stop is followed by a sleep of three grace periods inside the handler, so the
        // server's patience has run out before the import can go on.
        QThread::msleep(3 * HttpServerLimits().stopGraceMilliseconds);
    });
    const QString flac = test::taggedAudio(QStringLiteral("kept.flac"), QStringLiteral("Kept"));
    // The answer is not looked at, because the server may be gone before it could be sent.
    upload(uploadOf(flac, QStringLiteral("kept.flac")));
    EXPECT_FALSE(receiver->isRunning());
    // The stop has marked the row cancelled, which already counts as an end, so this waits for the
    // imported state itself.
    ASSERT_TRUE(QTest::qWaitFor([this] { return row().state == Activity::State::imported; }, 30000))
        << row().detail.toStdString();
    ASSERT_EQ(library->tracks().size(), 1);
    const QString staged = QDir(receivedFolder()).filePath(hashOf(flac) + QStringLiteral(".flac"));
    EXPECT_EQ(fileOf(library->tracks().first()), QFileInfo(staged).canonicalFilePath());
    EXPECT_EQ(receiver->importedCount(), 1);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// An upload into a folder whose disk is full is answered 507 with its own
// message, not as a connection that ended; nothing is left behind.
TEST_F(TransferTest, AFullDiskIsSaidSo)
{
    // The disk holds 256 KiB and the file has 2 MiB, so the space runs out while the upload is
    // being written. Where no such disk can be set up, the test is skipped.
    const test::ScopedSmallDisk full(256 * 1024);
    VELMO_SKIP_WITHOUT_SMALL_DISK(full);
    MacTransferReceiver::Options options;
    options.temporaryDirectory = full.path();
    // Built here because the temporary directory has to lie on the small disk. Port 0 lets the
    // system choose a free one.
    receiver = std::make_unique<MacTransferReceiver>(
        *importer, 0, QStringLiteral("Velmo Test"), MacTransferReceiver::kMaximumUploadBytes, publisher, options);
    receiver->start();
    const QString file = home.filePath(QStringLiteral("big.wav"));
    test::writeFile(file, QByteArray(2 * 1024 * 1024, 'x'));

    const Answer answer = upload(uploadOf(file, QStringLiteral("big.wav")));
    EXPECT_EQ(answer.status, 507);
    EXPECT_EQ(answer.json.value("message").toString(), "Not enough space on this computer.");
    EXPECT_EQ(answer.json.value("failureCode").toString(), "stagingFailed");
    ASSERT_TRUE(waitUntilAllFinished());
    EXPECT_EQ(row().detail, "Not enough space on this computer.");
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// Names are kept as sent and shown without the marks that reorder or hide
// text.
TEST_F(TransferTest, NamesAreShownWithoutControlCharacters)
{
    startReceiver();
    const QString flac = test::taggedAudio(QStringLiteral("shown.flac"), QStringLiteral("Shown"));
    // U+202E makes the text after it run from right to left, so gnp.flac would be displayed as
    // calf.png and the song would look like a picture.
    const QString sent = QStringLiteral("invoice\u202Egnp.flac");
    // The hash does not match the file, so the upload is rejected. Its failed row is all that is
    // needed to compare the two names.
    upload({flac, {{"name", sent}, {"sha256", QString(64, QLatin1Char('0'))}}});
    ASSERT_TRUE(waitUntilAllFinished());
    EXPECT_EQ(row().name, sent);
    EXPECT_EQ(row().shownName(), QStringLiteral("invoicegnp.flac"));

    // The marks are taken out, not replaced by spaces, so tab, here and new run together. The
    // emoji in the Björk name is two symbols held together by an invisible joiner, which has to
    // stay, and the Hebrew letters stay because their direction is part of the text.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a\u200Eb\u200Fc\u061Cd.flac"), QStringLiteral("abcd.flac")},
        {QStringLiteral("\u2066x\u2069\u202Ay\u202C.mp3"), QStringLiteral("xy.mp3")},
        {QStringLiteral("tab\there\nnew\u0085\u007F.wav"), QStringLiteral("tabherenew.wav")},
        {QStringLiteral("line\u2028para\u2029.ogg"), QStringLiteral("linepara.ogg")},
        {QStringLiteral("Björk – Jóga 👩‍🎤.flac"), QStringLiteral("Björk – Jóga 👩‍🎤.flac")},
        {QStringLiteral("שיר.flac"), QStringLiteral("שיר.flac")},
    };
    for (const auto &[name, shown] : cases)
        EXPECT_EQ(shownFileName(name), shown) << name.toStdString();
}
