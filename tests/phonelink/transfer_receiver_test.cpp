/*
 * Checks the receiving side of a transfer mostly by calling it directly, without sending a song.
 * The tests start and stop the receiver, then play an upload's part by hand: register a batch,
 * begin a row, report progress, finish it, and read rows and counters back. Plain HTTP requests
 * cover what the server answers while running and after its end. Tests on the fixture share its
 * receiver and publisher, and startReceiver must come before the receiver is used. New rows go to
 * the front of the list, so a row's index grows with each later row.
 */
#include "tests/phonelink/transfer_fixture.h"
#include "tests/support/http_clients.h"
#include "tests/support/test_files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace velmo;
using Activity = MacTransferReceiver::Activity;
using test::TransferTest;

// Runs start with a new code, an announcement and an address; a second start
// changes nothing; stop withdraws code and announcement and leaves the
// address; a taken port shows the run, then its end with the reason.
TEST_F(TransferTest, StartAndStop)
{
    // What an earlier run left behind goes at the start; nothing else does.
    const QString uploads = MacTransferReceiver::defaultTemporaryDirectory();
    // Both files must exist before the start, because the clearing happens there. Only the name
    // with the transfer prefix is cleared, which shows that the directory is not simply emptied.
    test::writeFile(uploads + QStringLiteral("/velmo-mac-transfer-0A1B.flac"), "cut short");
    test::writeFile(uploads + QStringLiteral("/notes.txt"), "mine");
    startReceiver();
    EXPECT_EQ(temporaryFiles(), QStringList {QStringLiteral("notes.txt")});
    ASSERT_TRUE(receiver->isRunning());
    const std::optional<QString> code = receiver->pairingCode();
    ASSERT_TRUE(code);
    // The code is text, so leading zeros count: 42 would have to appear as 000042 to match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(*code).hasMatch());
    // A missing address becomes an empty string here, so it fails the check instead of being read
    // from an empty optional.
    EXPECT_TRUE(receiver->address().value_or(QString()).endsWith(QStringLiteral(":%1").arg(receiver->port())));
    ASSERT_EQ(publisher.announcements.size(), 1);
    EXPECT_EQ(publisher.announcements[0].name, "Velmo Test");
    EXPECT_EQ(publisher.announcements[0].type, "_velmox._tcp.");
    // A phone that finds the announcement connects to this number, so it has to be the port the
    // server listens on.
    EXPECT_EQ(publisher.announcements[0].port, receiver->port());

    // The code is compared with the one saved above: a fresh one would shut out a user who has
    // already typed the first.
    receiver->start();
    EXPECT_EQ(receiver->pairingCode(), code);
    EXPECT_EQ(publisher.announcements.size(), 1);

    // Both are saved while the run lasts, to compare the address and to reach the old port once
    // the receiver has stopped.
    const auto address = receiver->address();
    const quint16 port = receiver->port();
    receiver->stop();
    EXPECT_FALSE(receiver->isRunning());
    EXPECT_EQ(receiver->pairingCode(), std::nullopt);
    EXPECT_EQ(publisher.live, 0);
    EXPECT_EQ(receiver->address(), address);
    // The spy is attached after the first stop, so it counts only what the second one emits.
    // Stopping a stopped receiver has to be silent.
    QSignalSpy changes(receiver.get(), &MacTransferReceiver::isRunningChanged);
    receiver->stop();
    EXPECT_EQ(changes.count(), 0);
    // The stopped server answers nothing, the right code included.
    const test::RawResponse after = test::rawRequest(QHostAddress::LocalHost, port, "GET", "/v2/capabilities");
    // This path needs no pairing code, so a missing code cannot explain the result: status 0 means
    // that no response came at all.
    EXPECT_EQ(after.status, 0);

    // Given no port, listen takes a free one from the system. The holder lives to the end of the
    // test, so the port stays taken while the second receiver tries it.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any));
    MacTransferReceiver taken(*importer, holder.serverPort(), QStringLiteral("Velmo Test"),
        MacTransferReceiver::kMaximumUploadBytes, publisher);
    taken.start();
    EXPECT_TRUE(taken.isRunning());
    // The failure is not known when start returns, so the event loop has to turn before the run
    // ends. A plain check here would still see it running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !taken.isRunning(); }, 5000));
    EXPECT_EQ(
        taken.serverError(), QStringLiteral("Port %1 is already in use by another program.").arg(holder.serverPort()));
    EXPECT_EQ(taken.pairingCode(), std::nullopt);
}

// The choice depends only on the lists passed in, so the test needs neither a receiver nor the
// machine's real network.
TEST(TransferReceiverAddressTest, TheShownHostIsTheFirstIPv4OfANonLoopbackInterface)
{
    using Interfaces = QList<MacTransferReceiver::InterfaceAddresses>;
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    const QHostAddress v6(QStringLiteral("fe80::1"));
    const QHostAddress lan(QStringLiteral("192.168.1.42"));
    const QHostAddress other(QStringLiteral("10.0.0.7"));
    const struct {
        const char *name;
        Interfaces interfaces;
        QString shown;
    } cases[] = {
        {"first interface's first IPv4", {{true, {loopback}}, {false, {v6, lan}}, {false, {other}}}, "192.168.1.42"},
        {"order as listed", {{false, {other}}, {false, {lan}}}, "10.0.0.7"},
        {"only loopback", {{true, {loopback}}, {false, {v6}}}, "studio"},
        {"nothing at all", {}, "studio"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MacTransferReceiver::shownHost(c.interfaces, QStringLiteral("studio")), c.shown) << c.name;
}

// A batch is joined by name and total; rows tell the progress of their
// bytes, end with their outcome and count; the batch's completed count
// never passes its total; stop cancels the rows still under way.
TEST_F(TransferTest, RowsAndBatches)
{
    startReceiver();
    // A batch needs a name that is not blank and a total above zero; without either, nothing is
    // registered.
    EXPECT_EQ(receiver->registerBatch(std::nullopt, 3), std::nullopt);
    EXPECT_EQ(receiver->registerBatch(QStringLiteral("  "), 3), std::nullopt);
    EXPECT_EQ(receiver->registerBatch(QStringLiteral("b1"), 0), std::nullopt);
    EXPECT_EQ(receiver->registerBatch(QStringLiteral("b1"), std::nullopt), std::nullopt);
    // With no batch the total is 0, and progress has to be 0 rather than the result of dividing by
    // it.
    EXPECT_EQ(receiver->batchProgress(), 0);
    EXPECT_EQ(receiver->registerBatch(QStringLiteral(" b1\n"), 2), QStringLiteral("b1"));
    // The name was trimmed above, so this joins the same batch. Its smaller total, 1, does not
    // lower the 2 already known.
    EXPECT_EQ(receiver->registerBatch(QStringLiteral("b1"), 1), QStringLiteral("b1"));
    EXPECT_EQ(receiver->currentBatchTotal(), 2);

    // Three rows join a batch of two, so that the completed count has a chance to pass the total.
    // As new rows go first, c is at index 0, b at 1 and a at 2 in the checks below.
    const QUuid a = receiver->beginActivity(QStringLiteral("a.flac"), QStringLiteral("b1"));
    const QUuid b = receiver->beginActivity(QStringLiteral("b.flac"), QStringLiteral("b1"));
    const QUuid c = receiver->beginActivity(QStringLiteral("c.flac"), QStringLiteral("b1"));
    EXPECT_EQ(row().name, "c.flac");
    EXPECT_EQ(row().detail, "Receiving original bytes…");
    // With a positive expected size the detail is a rounded percentage held at 100: 1 of 8 is 12.5
    // and shows as 13%, and 250 of 100 shows as 100%. With no size, or size 0, it gives the
    // received amount in decimal units, so 1,500,000 bytes read 1.5 MB.
    const struct {
        qint64 received;
        std::optional<qint64> expected;
        const char *detail;
    } progress[] = {
        {37, 100, "Receiving original bytes · 37%"},
        {1, 8, "Receiving original bytes · 13%"},
        {250, 100, "Receiving original bytes · 100%"},
        {0, std::nullopt, "Receiving original bytes · Zero KB"},
        {1'500'000, std::nullopt, "Receiving original bytes · 1.5 MB"},
        {10, 0, "Receiving original bytes · 10 bytes"},
    };
    for (const auto &p : progress) {
        receiver->updateReceivingProgress(a, p.received, p.expected);
        EXPECT_EQ(receiver->activities().at(2).detail, p.detail);
        // Only the text is capped: the row keeps the 250 bytes reported, and takes a lower number
        // when one follows.
        EXPECT_EQ(receiver->activities().at(2).byteCount, p.received);
    }
    // Row b is left importing on purpose, so that the stop below finds a row still under way.
    receiver->markImporting(b);
    EXPECT_EQ(receiver->activities().at(1).state, Activity::State::importing);
    EXPECT_EQ(receiver->activities().at(1).detail, "Verified original bytes · importing…");

    using VelmoTransferContract::Outcome;
    receiver->finishActivity(a, Outcome::imported, QStringLiteral("Added."));
    EXPECT_EQ(receiver->activities().at(2).state, Activity::State::imported);
    EXPECT_EQ(receiver->activities().at(2).detail, "Added.");
    EXPECT_DOUBLE_EQ(receiver->batchProgress(), 0.5);
    receiver->finishActivity(c, Outcome::duplicate, QStringLiteral("Held."));
    // This id belongs to no row. The rejection still counts as a failure, while the batch stays at
    // 2 of 2.
    receiver->finishActivity(QUuid::createUuid(), Outcome::rejected, QStringLiteral("Gone."));
    EXPECT_EQ(receiver->currentBatchCompleted(), 2);
    EXPECT_EQ(receiver->batchProgress(), 1);
    EXPECT_EQ(receiver->importedCount(), 1);
    EXPECT_EQ(receiver->duplicateCount(), 1);
    EXPECT_EQ(receiver->failedCount(), 1);

    receiver->stop();
    EXPECT_EQ(receiver->activities().at(1).state, Activity::State::cancelled);
    EXPECT_EQ(receiver->activities().at(1).detail, "Receiver stopped by the user. An exact-byte retry is safe.");
    // Row c had already finished, so the stop leaves its outcome alone.
    EXPECT_EQ(receiver->activities().at(0).state, Activity::State::duplicate);
    EXPECT_EQ(receiver->importedCount(), 1);
    // The cancelled upload ends later, and is counted then.
    receiver->finishActivity(b, Outcome::imported, QStringLiteral("Added."));
    // Cancelled is not final: the late outcome replaces it and raises the imported count to 2. It
    // is the batch's third completion, yet the completed count stays at its total of 2.
    EXPECT_EQ(receiver->activities().at(1).state, Activity::State::imported);
    EXPECT_EQ(receiver->importedCount(), 2);
    EXPECT_EQ(receiver->currentBatchCompleted(), 2);

    // A new run begins with no rows, no counts and no batch.
    receiver->start();
    EXPECT_TRUE(receiver->activities().isEmpty());
    EXPECT_EQ(receiver->importedCount(), 0);
    EXPECT_EQ(receiver->currentBatchTotal(), 0);
}

// Rows stay bounded: past the cap the oldest finished rows go, while a row
// still under way stays however old.
TEST_F(TransferTest, TheOldestFinishedRowsMakeRoom)
{
    startReceiver();
    // This row is never finished, so it has to survive although it is older than every other.
    const QUuid oldest = receiver->beginActivity(QStringLiteral("under way"), std::nullopt);
    for (int i = 0; i < MacTransferReceiver::kMaximumActivities + 10; ++i) {
        const QUuid id = receiver->beginActivity(QStringLiteral("row %1").arg(i), std::nullopt);
        receiver->finishActivity(id, VelmoTransferContract::Outcome::imported, QStringLiteral("Added."));
    }
    const QList<Activity> &rows = receiver->activities();
    EXPECT_EQ(rows.size(), MacTransferReceiver::kMaximumActivities);
    EXPECT_EQ(rows.constLast().id, oldest);
    EXPECT_EQ(rows.constFirst().name, QStringLiteral("row %1").arg(MacTransferReceiver::kMaximumActivities + 9));
    // The loop makes rows 0 to cap + 9. One place is held by the row under way, which leaves cap -
    // 1 for the newest finished rows, and those run from row 11 to row cap + 9.
    EXPECT_EQ(rows.at(rows.size() - 2).name, QStringLiteral("row 11"));
    // The counter does not depend on the rows kept: imports whose rows were dropped still count.
    EXPECT_EQ(receiver->importedCount(), MacTransferReceiver::kMaximumActivities + 10);
}

// The capabilities and the page need no code.
TEST_F(TransferTest, CapabilitiesAndThePageAreOpen)
{
    startReceiver();
    const test::RawResponse capabilities
        = test::rawRequest(QHostAddress::LocalHost, receiver->port(), "GET", "/v2/capabilities");
    EXPECT_EQ(capabilities.status, 200);
    EXPECT_TRUE(capabilities.head.contains("\r\nContent-Type: application/json; charset=utf-8\r\n"));
    // The whole object is compared, so an extra or missing key fails too. The order of the
    // extensions matters, that of the keys does not.
    const QJsonObject expected {{"protocolVersion", 2}, {"deviceName", "Velmo Test"}, {"deviceKind", "Mac"},
        {"acceptedExtensions",
            QJsonArray {"aac", "aif", "aiff", "alac", "caf", "flac", "m4a", "mp3", "ogg", "opus", "wav"}},
        {"contentIdentity", "sha256"}, {"preservesEmbeddedMetadataAndArtwork", true}, {"descriptorSchemaVersion", 2},
        {"supportsReplacementReceipts", true}, {"requiresContentSHA256ForNativeUploads", true},
        {"supportsLibraryOverlays", true}, {"requiresPairingCode", true}};
    EXPECT_EQ(QJsonDocument::fromJson(capabilities.body).object(), expected);

    // The query shows that the page is found by its path alone.
    const test::RawResponse page = test::rawRequest(QHostAddress::LocalHost, receiver->port(), "GET", "/?x=1");
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.head.contains("\r\nContent-Type: text/html; charset=utf-8\r\n"));
    EXPECT_TRUE(page.body.contains("<title>Send music to Velmo</title>"));
    EXPECT_TRUE(receiver->activities().isEmpty());
}
