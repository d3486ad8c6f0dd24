/*
 * Runs TransferModel batches against a scripted uploader, a hand-driven discovery and replaceable
 * download and path callbacks, so each test decides how far a track gets and how it ends. A script
 * is picked by track title and reports upload phases through the callback it was given, and the
 * model turns these into item states, a progress figure and a status sentence. Tests start a batch
 * with send or retryUnfinished, let the event loop run until the wanted state or the end, then
 * compare whole states. Scripts that hang end only through the cancellation token, so a test using
 * one must call cancel before it waits for the batch to finish.
 */
#include "tests/phonelink/transfer_state_printer.h"
#include "velmo/phonelink/transfer_model.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <array>

using namespace velmo;
using namespace std::chrono_literals;
using VelmoTransferContract::FailureCode;
using VelmoTransferContract::Receipt;
using State = TransferModel::Item::State;
using Phase = UploadPhase::Case;

namespace {

// Reports, in order, the phases of a real upload up to `last`.
void reportUpTo(const TransferUploading::PhaseCallback &onPhase, std::optional<Phase> last)
{
    // An empty `last` reports nothing, as for an upload that ends before its first phase.
    if (!last)
        return;
    for (const UploadPhase phase : {UploadPhase {Phase::hashing}, UploadPhase {Phase::connecting},
             UploadPhase::uploading(0), UploadPhase::uploading(0.4), UploadPhase {Phase::awaitingReceipt}}) {
        onPhase(phase);
        // Checked after the callback and by kind alone, so `last` itself is still reported. With
        // `last` uploading the run stops after fraction 0; the 0.4 is reported only on the way to
        // awaitingReceipt.
        if (phase.kind == *last)
            return;
    }
}

// Built from the track alone, so a test can make an equal receipt again and compare it with the
// one the model kept.
Receipt receiptFor(const MacTrack &track)
{
    Receipt receipt;
    receipt.displayName = track.descriptor.fileName;
    receipt.message = QStringLiteral("Added.");
    return receipt;
}

// The track is taken by value because it is read after the sleep, when a reference could have gone
// stale. The sleep makes the upload end from the event loop and not inside the call that began it,
// so a test can still see the batch running after send returns.
QCoro::Task<UploadResult> succeed(MacTrack track, TransferUploading::PhaseCallback onPhase, CancellationToken)
{
    reportUpTo(onPhase, Phase::awaitingReceipt);
    co_await QCoro::sleepFor(1ms);
    co_return receiptFor(track);
}

QCoro::Task<UploadResult> fail(
    TransferFailure failure, std::optional<Phase> last, TransferUploading::PhaseCallback onPhase, CancellationToken)
{
    reportUpTo(onPhase, last);
    co_await QCoro::sleepFor(1ms);
    co_return failure;
}

// Goes as far as `last`, then waits for the batch to be cancelled.
QCoro::Task<UploadResult> hangAt(
    std::optional<Phase> last, TransferUploading::PhaseCallback onPhase, CancellationToken cancel)
{
    reportUpTo(onPhase, last);
    // Cancellation is polled every 5 ms and nothing else ends the loop. Without a cancel the batch
    // stays busy and waitUntilIdle gives up after its 10 seconds.
    while (!cancel.isCancelled())
        co_await QCoro::sleepFor(5ms);
    co_return UploadCancelled {};
}

// Stands in for the uploader: each track's title picks its script; the rest
// succeed.
class FakeUploader final : public TransferUploading {
public:
    using Script = std::function<QCoro::Task<UploadResult>(MacTrack, PhaseCallback, CancellationToken)>;

    QCoro::Task<UploadResult> upload(
        MacTrack track, QString filePath, PhaseCallback onPhase, CancellationToken cancel) override
    {
        // Noted before the script runs, so `calls` lists the tracks that reached the uploader, in
        // order, whether or not they were sent.
        calls << track.descriptor.title;
        paths << filePath;
        // Kept so that a test can report a phase after the upload has ended.
        lastCallback = onPhase;
        // A copy, held in this coroutine's frame until the upload ends, so replacing or clearing
        // `scripts` does not disturb one that is running.
        const Script script = scripts.value(track.descriptor.title, &succeed);
        QCoro::Task<UploadResult> running = script(track, onPhase, cancel);
        const UploadResult result = co_await running;
        co_return result;
    }

    QHash<QString, Script> scripts;
    QStringList calls;
    QStringList paths;
    PhaseCallback lastCallback;
};

// Finds nothing by itself: tests call its inherited onChange and onStateChange to play the part of
// a network report, and the counters show whether the model started or stopped it.
class FakeDiscovery final : public DiscoveryServing {
public:
    void start() override { ++starts; }
    void stop() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

class TransferModelTest : public ::testing::Test {
protected:
    TransferModelTest()
    {
        auto fakeDiscovery = std::make_unique<FakeDiscovery>();
        // The model takes ownership below, so the plain pointer is fetched first and must not be
        // used once the model is gone.
        discovery = fakeDiscovery.get();
        model = std::make_unique<TransferModel>(
            std::move(fakeDiscovery),
            [this](const QString &host, int port, const QString &code) {
                // Records the address and code of each uploader the model asks for. The same fake
                // is handed out each time, so its scripts and calls carry over from one batch to
                // the next.
                endpoints << QStringLiteral("%1 %2 %3").arg(host).arg(port).arg(code);
                return uploader;
            },
            [this](QString path, CancellationToken cancel) { return downloader(path, cancel); },
            [this](const MacTrack &track) -> std::optional<QString> {
                // Titles in `missing` have no source path; the others map to a made-up one, such
                // as /music/A.flac for "A".
                if (missing.contains(track.descriptor.title))
                    return std::nullopt;
                return QStringLiteral("/music/") + track.descriptor.fileName;
            });
        QObject::connect(model.get(), &TransferModel::statusChanged, [this] { statuses << model->status(); });
        // A valid address and code from the start let a test call send without selecting a
        // receiver.
        model->setManualHost(QStringLiteral("192.0.2.7:9000"));
        model->setPairingCode(QStringLiteral("123456"));
    }

    // Everything follows from the title: "A" gets the library ID "id-A" and the file name
    // "A.flac".
    static MacTrack track(const QString &title)
    {
        MacTrack track;
        track.libraryID = QStringLiteral("id-") + title;
        track.descriptor.title = title;
        track.descriptor.fileName = title + QStringLiteral(".flac");
        return track;
    }
    static QList<MacTrack> tracks(const QStringList &titles)
    {
        QList<MacTrack> list;
        for (const QString &title : titles)
            list << track(title);
        return list;
    }

    bool waitUntilIdle()
    {
        return QTest::qWaitFor([this] { return !model->isUploading(); }, 10000);
    }
    bool waitForState(int index, State::Case kind)
    {
        // value() yields a default item when the index is out of range, so waiting on a list that
        // is still short is harmless. Only the kind is compared, so an uploading item matches at
        // any fraction.
        return QTest::qWaitFor([&] { return model->items().value(index).state.kind == kind; }, 10000);
    }
    QList<State> states() const
    {
        QList<State> list;
        for (const TransferModel::Item &item : model->items())
            list << item.state;
        return list;
    }

    FakeDiscovery *discovery = nullptr;
    std::shared_ptr<FakeUploader> uploader = std::make_shared<FakeUploader>();
    // Looked up through the fixture at each call, so a test may replace it after the model was
    // built. By default a file is local at once.
    std::function<QCoro::Task<bool>(QString, CancellationToken)> downloader
        = [](QString, CancellationToken) -> QCoro::Task<bool> { co_return true; };
    QSet<QString> missing;
    QStringList endpoints;
    QStringList statuses;
    // Declared last so that it is destroyed first, because its callbacks use the members above.
    std::unique_ptr<TransferModel> model;
};

} // namespace

// Progress is the mean of the items' shares. Sent, failed, cancelled and awaitingReceipt count as
// 1, uploading as its fraction held within 0 to 1, and the earlier states as 0. The fifth case is
// (0.5 + 1 + 1 + 0) / 4 = 0.625, and an empty list gives 0 instead of a division by zero.
TEST(TransferModelTextTest, ProgressSumsFinalItemsAndUploadingFractions)
{
    const auto items = [](const QList<State> &states) {
        QList<TransferModel::Item> list;
        for (const State &state : states)
            list.append({MacTrack(), state});
        return list;
    };
    const State sent = State::sent(Receipt());
    const State failed = State::failed(FailureCode::rejected, QString(), false);
    const State cancelled = State::cancelled(QString(), true);
    const QList<std::pair<QList<State>, double>> cases {
        {{}, 0.0},
        {{sent, State()}, 0.5},
        {{State::uploading(1.7)}, 1.0},
        {{State::uploading(-0.2), failed}, 0.5},
        {{State::uploading(0.5), cancelled, {State::Case::awaitingReceipt}, {State::Case::hashing}}, 0.625},
        {{{State::Case::preparing}, {State::Case::connecting}}, 0.0},
    };
    for (const auto &[states, progress] : cases)
        EXPECT_DOUBLE_EQ(TransferModel::progressOf(items(states)), progress);
}

// The wording turns on whether something failed. With a failure, failed and cancelled tracks are
// added up, so 8 of 10 with one of each leaves 2 to retry; with cancellations alone the sentence
// speaks of cancelled tracks and a safe retry.
TEST(TransferModelTextTest, TheBatchIsSummedUpInOneSentence)
{
    struct Case {
        int sent, total, failed, cancelled;
        QString text;
    };
    const QList<Case> cases {
        {1, 1, 0, 0, "Sent 1 track over local Wi-Fi."},
        {12, 12, 0, 0, "Sent 12 tracks over local Wi-Fi."},
        {8, 10, 1, 1, "Sent 8 of 10. 2 tracks can be retried."},
        {9, 10, 1, 0, "Sent 9 of 10. 1 track can be retried."},
        {3, 10, 0, 7, "Sent 3 of 10. 7 cancelled tracks can be retried safely."},
        {0, 1, 0, 1, "Sent 0 of 1. 1 cancelled track can be retried safely."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TransferModel::summary(c.sent, c.total, c.failed, c.cancelled), c.text);
    EXPECT_EQ(TransferModel::sendingStatus(1), "Sending 1 track\u2026");
    EXPECT_EQ(TransferModel::sendingStatus(3), "Sending 3 tracks\u2026");
}

// A typed address wins over the selected receiver; a bad one blocks sending
// even with a receiver selected; without either nothing starts and the
// status says why.
TEST_F(TransferModelTest, TheEndpointIsTheTypedAddressElseTheSelection)
{
    const TransferModel::Device phone {"local.|_velmox._tcp.|phone", "Phone", "phone.local.", 8123};
    struct Case {
        QString typed;
        bool selected;
        std::optional<TransferEndpoint> endpoint;
        QString status; // when there is none
    };
    // Spaces around the address are dropped and a missing port becomes 8080. An IPv6 address needs
    // brackets, which are not part of the host: "[::1]:81" gives "::1", while the bare "fe80::1"
    // is refused.
    const QList<Case> cases {
        {"", true, TransferEndpoint {"phone.local.", 8123}, {}},
        {" 192.0.2.9 ", true, TransferEndpoint {"192.0.2.9", 8080}, {}},
        {"[::1]:81", false, TransferEndpoint {"::1", 81}, {}},
        {"", false, {}, TransferModel::kNoEndpointMessage},
        {"192.0.2.9:0", true, {}, "The receiver port must be a number from 1 through 65535."},
        {"fe80::1", true, {}, "Enter a hostname or IP address only, for example 192.168.1.42:8080."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        model->setManualHost(c.typed);
        model->setSelected(c.selected ? std::optional(phone) : std::nullopt);
        // Cleared so that the message compared below must come from this round's send.
        model->setStatus(QString());
        endpoints.clear();
        EXPECT_EQ(model->resolvedEndpoint(), c.endpoint);
        model->send(tracks({"A"}));
        if (c.endpoint) {
            // Read before the event loop runs again: send asks for the uploader before it returns.
            EXPECT_EQ(
                endpoints, QStringList({QStringLiteral("%1 %2 123456").arg(c.endpoint->host).arg(c.endpoint->port)}));
            // The batch must end before the next round, since a send during a running batch is
            // ignored.
            EXPECT_TRUE(waitUntilIdle());
        } else {
            EXPECT_EQ(endpoints, QStringList());
            EXPECT_EQ(model->status(), c.status);
            EXPECT_FALSE(model->isUploading());
        }
    }
    // No tracks, or a batch already running: nothing changes, not the status.
    model->setManualHost(QStringLiteral("192.0.2.9"));
    statuses.clear();
    model->send({});
    // Hangs so that the batch is still running when the second send and the retry arrive.
    uploader->scripts.insert("Long", [](MacTrack, TransferUploading::PhaseCallback p, CancellationToken c) {
        return hangAt(Phase::uploading, p, c);
    });
    model->send(tracks({"Long"}));
    model->send(tracks({"B", "C"}));
    model->retryUnfinished();
    EXPECT_EQ(model->items().size(), 1);
    // One entry covers four calls: the empty send, the second send and the retry each left the
    // status alone.
    EXPECT_EQ(statuses, QStringList({"Sending 1 track\u2026"}));
    model->cancel();
    EXPECT_TRUE(waitUntilIdle());
}

// The second track's file is gone: it fails, and the batch goes on.
TEST_F(TransferModelTest, AMissingSourceFailsItsTrackAlone)
{
    missing.insert("B");
    QList<double> progress;
    // Samples the progress at each change of the items, to show below that it does not fall back
    // during a batch.
    QObject::connect(model.get(), &TransferModel::itemsChanged, [&] { progress << model->progress(); });
    model->send(tracks({"A", "B", "C"}));
    EXPECT_TRUE(model->isUploading());
    EXPECT_EQ(model->status(), "Sending 3 tracks\u2026");
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(states(),
        QList<State>({State::sent(receiptFor(track("A"))),
            State::failed(FailureCode::unreadableFile, "Source file is no longer available.", false),
            State::sent(receiptFor(track("C")))}));
    // B is settled before the uploader is asked, so only its neighbours appear here.
    EXPECT_EQ(uploader->calls, QStringList({"A", "C"}));
    EXPECT_EQ(uploader->paths, QStringList({"/music/A.flac", "/music/C.flac"}));
    EXPECT_EQ(statuses, QStringList({"Sending 3 tracks\u2026", "Sent 2 of 3. 1 track can be retried."}));
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
    // A failed item counts as finished, so the batch reaches 1.0 although one track was not sent.
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    EXPECT_EQ(model->failedCount(), 1);
    EXPECT_EQ(model->unfinishedCount(), 1);
}

// Cancelling while the first of five uploads: that one may have arrived, the
// other four never started.
TEST_F(TransferModelTest, CancellingDuringTheFirstOfFive)
{
    uploader->scripts.insert("1", [](MacTrack, TransferUploading::PhaseCallback p, CancellationToken c) {
        return hangAt(Phase::uploading, p, c);
    });
    model->send(tracks({"1", "2", "3", "4", "5"}));
    // The cancel has to come after uploading was reported; any earlier and the first track would
    // count as not sent.
    ASSERT_TRUE(waitForState(0, State::Case::uploading));
    model->cancel();
    // Set within cancel itself, while the hanging upload has yet to notice the token.
    EXPECT_EQ(model->status(), "Cancelling transfer\u2026");
    ASSERT_TRUE(waitUntilIdle());
    const State before = State::cancelled(TransferModel::kCancelledBeforeMessage, false);
    EXPECT_EQ(states(),
        QList<State>({State::cancelled(TransferModel::kCancelledAfterMessage, true), before, before, before, before}));
    EXPECT_EQ(uploader->calls, QStringList({"1"}));
    // No track failed, so this is the cancelled wording, and it includes the first track, whose
    // bytes may have arrived.
    EXPECT_EQ(model->status(), "Sent 0 of 5. 5 cancelled tracks can be retried safely.");
    model->cancel();
    EXPECT_EQ(model->status(), "Sent 0 of 5. 5 cancelled tracks can be retried safely.") << "no batch runs";

    // A phase reported after the end leaves the final state alone.
    uploader->lastCallback(UploadPhase::uploading(0.9));
    EXPECT_EQ(model->items().first().state, State::cancelled(TransferModel::kCancelledAfterMessage, true));
}

// Whether a cancelled track may have reached the receiver follows how far
// its upload had gone.
TEST_F(TransferModelTest, CancellingInEachPhase)
{
    const QList<std::pair<std::optional<Phase>, bool>> cases {
        {std::nullopt, false}, // still waiting for the file to be local
        {Phase::hashing, false},
        {Phase::connecting, false},
        {Phase::uploading, true},
        {Phase::awaitingReceipt, true},
    };
    for (const auto &[phase, after] : cases) {
        SCOPED_TRACE(phase ? int(*phase) : -1);
        // Restored each round, because the round without a phase swaps in a downloader that waits.
        downloader = [](QString, CancellationToken) -> QCoro::Task<bool> { co_return true; };
        std::optional<State::Case> waitFor;
        if (phase) {
            uploader->scripts.insert("A", [phase](MacTrack, TransferUploading::PhaseCallback p, CancellationToken c) {
                return hangAt(phase, p, c);
            });
            // Indexed by the number of the phase, so the array must keep the order in which
            // UploadPhase declares its cases.
            waitFor = std::array {State::Case::hashing, State::Case::connecting, State::Case::uploading,
                State::Case::awaitingReceipt}[int(*phase)];
        } else {
            downloader = [](QString, CancellationToken cancel) -> QCoro::Task<bool> {
                while (!cancel.isCancelled())
                    co_await QCoro::sleepFor(5ms);
                // The same answer as a failed download, yet the item must end as cancelled, since
                // the token was set.
                co_return false;
            };
        }
        model->send(tracks({"A"}));
        ASSERT_TRUE(waitForState(0, waitFor.value_or(State::Case::preparing)));
        // Spans several of the 5 ms polls, so the cancel meets a task that has settled into its
        // waiting loop.
        QTest::qWait(20);
        model->cancel();
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(model->items().first().state,
            after ? State::cancelled(TransferModel::kCancelledAfterMessage, true)
                  : State::cancelled(TransferModel::kCancelledBeforeMessage, false));
    }
}

// A failure's sentence says the receipt was not confirmed only when bytes
// were under way and no receipt was read.
TEST_F(TransferModelTest, FailuresSayWhetherTheBytesMayHaveArrived)
{
    struct Case {
        std::optional<Phase> last;
        bool receiptRead;
        bool unknown;
    };
    // The two awaitingReceipt cases differ only in whether a receipt was read: a refusal that came
    // with one is certain, so the suffix is dropped.
    const QList<Case> cases {
        {Phase::connecting, false, false},
        {Phase::uploading, false, true},
        {Phase::awaitingReceipt, false, true},
        {Phase::awaitingReceipt, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(*c.last));
        const TransferFailure failure {FailureCode::hashMismatch, QStringLiteral("Refused."), c.receiptRead};
        uploader->scripts.insert("A", [failure, c](MacTrack, TransferUploading::PhaseCallback p, CancellationToken t) {
            return fail(failure, c.last, p, t);
        });
        model->send(tracks({"A"}));
        ASSERT_TRUE(waitUntilIdle());
        // The suffix and the last argument go together: both are present when the outcome at the
        // receiver is unknown.
        EXPECT_EQ(model->items().first().state,
            State::failed(FailureCode::hashMismatch,
                c.unknown ? "Refused." + TransferModel::kReceiptUnknownSuffix : QStringLiteral("Refused."), c.unknown));
    }
}

// A track that is not local in time fails with its shown title.
TEST_F(TransferModelTest, AFileThatDoesNotBecomeLocalFails)
{
    downloader = [](QString, CancellationToken) -> QCoro::Task<bool> { co_return false; };
    QList<MacTrack> list = tracks({"Tagged"});
    // The override's title differs from the tagged one, so the message shows which of them is
    // used.
    list[0].metadataOverride = MacTrack::MetadataOverride {"Shown", "Artist", "Album", {}, {}};
    model->send(list);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(model->items().first().state,
        State::failed(FailureCode::unreadableFile, "Shown couldn't be downloaded from iCloud Drive.", false));
    EXPECT_EQ(uploader->calls, QStringList());
}

// A retry sends the failed and cancelled items again, in order, and keeps the
// receipts of the rest; its start counts what it sends, its end all items.
TEST_F(TransferModelTest, RetrySendsTheUnfinishedOnly)
{
    // Together with the next script this leaves one item of each kind: A sent, B failed, C
    // cancelled while waiting for its receipt, and D cancelled before it started.
    uploader->scripts.insert("B", [](MacTrack, TransferUploading::PhaseCallback p, CancellationToken c) {
        return fail({FailureCode::networkInterrupted, QStringLiteral("Dropped."), false}, Phase::uploading, p, c);
    });
    uploader->scripts.insert("C", [](MacTrack, TransferUploading::PhaseCallback p, CancellationToken c) {
        return hangAt(Phase::awaitingReceipt, p, c);
    });
    model->send(tracks({"A", "B", "C", "D"}));
    ASSERT_TRUE(waitForState(2, State::Case::awaitingReceipt));
    model->cancel();
    ASSERT_TRUE(waitUntilIdle());
    // One failure and two cancellations make 3, in the wording for batches with a failure.
    EXPECT_EQ(model->status(), "Sent 1 of 4. 3 tracks can be retried.");
    const State firstReceipt = model->items().first().state;

    // Without scripts the default applies, so the retried tracks now succeed.
    uploader->scripts.clear();
    uploader->calls.clear();
    statuses.clear();
    model->retryUnfinished();
    // Checked before the event loop runs: the retried items go back to the default state at once
    // and lose their old messages.
    EXPECT_EQ(states().mid(1), QList<State>({State(), State(), State()}));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(uploader->calls, QStringList({"B", "C", "D"}));
    // The first sentence counts the 3 tracks sent again, the last one all 4, including A from the
    // first batch.
    EXPECT_EQ(statuses, QStringList({"Sending 3 tracks\u2026", "Sent 4 tracks over local Wi-Fi."}));
    EXPECT_EQ(model->items().first().state, firstReceipt);
    statuses.clear();
    model->retryUnfinished();
    EXPECT_EQ(statuses, QStringList()) << "nothing is unfinished";
}

// The discovery's reports arrive in the model: the list, the state, and a
// selection that follows its receiver or falls to the first one.
TEST_F(TransferModelTest, TheDiscoveryIsMirrored)
{
    const TransferModel::Device a {"a", "A", "a.local.", 1};
    const TransferModel::Device b {"b", "B", "b.local.", 2};
    QSignalSpy devicesChanged(model.get(), &TransferModel::devicesChanged);
    QSignalSpy selectedChanged(model.get(), &TransferModel::selectedChanged);
    QSignalSpy stateChanged(model.get(), &TransferModel::discoveryStateChanged);

    discovery->onChange({a, b});
    EXPECT_EQ(model->devices(), QList<TransferModel::Device>({a, b}));
    EXPECT_EQ(model->selected()->id, "a");
    model->setSelected(b);
    // One change when the model picked A by itself and one for the choice of B.
    EXPECT_EQ(selectedChanged.count(), 2);

    // The same receivers again, B with a new port: no notification, but the
    // fresher record is kept.
    const TransferModel::Device movedB {"b", "B", "b.local.", 22};
    discovery->onChange({a, movedB});
    EXPECT_EQ(devicesChanged.count(), 1);
    EXPECT_EQ(selectedChanged.count(), 2);
    EXPECT_EQ(model->selected()->port, 22);

    discovery->onChange({a});
    EXPECT_EQ(model->selected()->id, "a") << "the selected receiver left";
    discovery->onChange({});
    EXPECT_FALSE(model->selected());

    discovery->onStateChange(DiscoveryServing::State::failed(QStringLiteral("No.")));
    // A repeat of the same state, which must not signal again: the count below stays at 1.
    discovery->onStateChange(DiscoveryServing::State::failed(QStringLiteral("No.")));
    EXPECT_EQ(model->discoveryState(), DiscoveryServing::State::failed(QStringLiteral("No.")));
    EXPECT_EQ(stateChanged.count(), 1);
    EXPECT_EQ(discovery->starts + discovery->stops, 0) << "the model never starts or stops it";

    // Callbacks kept past the model find it gone.
    const auto onChange = discovery->onChange;
    model.reset();
    onChange({a});
}
