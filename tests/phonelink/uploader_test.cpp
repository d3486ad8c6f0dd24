/*
 * Runs an Uploader against fake HTTP receivers on loopback and checks the result it gives, the
 * requests it makes and the phases it reports. A test writes a file into a temporary home,
 * registers answers for the capability probe, the upload and the library overlay, then drives the
 * upload to its end and compares. The file's SHA-256 digest links the steps: it is computed from
 * the written file and put into the fake answers, since a native receipt or overlay receipt counts
 * only when it names the same digest. Further tests cover network failures, addresses,
 * cancellation and the artwork size limit.
 */
#include "platform/sha256.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/library/capabilities.h"
#include "velmo/library/library_overlay.h"
#include "velmo/phonelink/uploader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::VelmoTransferContract;
using namespace std::chrono_literals;
using test::FakeHttpResponse;

namespace {

// Gives the bytes for the fake answers' bodies; compact form puts no line breaks or indentation
// into them.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Starts from the capabilities a real desktop receiver announces and lets the caller edit the JSON
// before it is serialised. Editing JSON rather than the typed object lets a case set single keys,
// such as protocolVersion to 1 or contentIdentity to "md5", while all the others stay valid.
QByteArray capabilities(const std::function<void(QJsonObject &)> &change = {})
{
    QJsonObject object = Capabilities::desktopReceiver(QStringLiteral("Fake")).toJson();
    if (change)
        change(object);
    return json(object);
}

// The receipt of a successful import. Its name and byte count fit the default "Track.flac" of 4096
// bytes, but the later tests with a 3 MiB file and an empty one expect it to be accepted too, so
// it is the digest that must fit the file. The protocol version keeps the default of Receipt,
// which the native cases need.
Receipt importedReceipt(const QString &digest)
{
    Receipt receipt;
    receipt.outcome = Outcome::imported;
    receipt.displayName = QStringLiteral("Track.flac");
    receipt.contentSHA256 = digest;
    receipt.byteCount = 4096;
    receipt.message = QStringLiteral("Added with its embedded metadata and artwork.");
    receipt.candidateMatch = CandidateMatch::newContent;
    receipt.libraryAction = LibraryAction::imported;
    return receipt;
}

// With std::nullopt the receipt names no reason; the table below expects the uploader to report
// FailureCode::rejected then, and the receipt's own code otherwise. The message becomes the
// failure's detail in both cases.
Receipt rejectedReceipt(std::optional<FailureCode> code, const QString &message)
{
    Receipt receipt;
    receipt.outcome = Outcome::rejected;
    receipt.message = message;
    receipt.failureCode = code;
    return receipt;
}

// The flag and the digest vary separately because the uploader must check both: an overlay that
// was applied, but to other bytes, counts as not confirmed.
QByteArray overlayReceipt(bool applied, const QString &digest)
{
    LibraryOverlayReceipt receipt;
    receipt.applied = applied;
    receipt.contentSHA256 = digest;
    return json(receipt.toJson());
}

// Builds a whole failure, so that a test can compare code, detail and receiptRead in one
// EXPECT_EQ. By default no receipt was read, as with failures that come before the upload is
// answered.
TransferFailure failureOf(FailureCode code, const QString &detail, bool receiptRead = false)
{
    return {code, detail, receiptRead};
}

// An uploader against a fake receiver on loopback, over files in a fresh home.
class UploaderTest : public test::TempHomeTest {
protected:
    // What one upload left behind: its final result and the phases in the order in which they were
    // reported.
    struct Run {
        UploadResult result;
        QList<UploadPhase> phases;
    };

    // The content is plain filler and not audio, so these tests rely on the file's name, size and
    // digest alone. The default of 4096 bytes equals the byte count in importedReceipt.
    QString audioFile(const QString &name, const QByteArray &bytes = QByteArray(4096, 'a'))
    {
        const QString path = home.filePath(name);
        test::writeFile(path, bytes);
        return path;
    }

    // The file must exist already, because its size is read from disk. Several values matter to
    // the tests: disc 1 and track 3 appear in the duplicateKey of the upload query, the title
    // appears in the interruption sentence, and without an album artist no overlay can be
    // prepared.
    static MacTrack trackOf(const QString &file)
    {
        MacTrack track;
        track.libraryID = QStringLiteral("library-1");
        TrackDescriptor &d = track.descriptor;
        d.id = QStringLiteral("0123abcd-0000-0000-0000-000000000000");
        d.title = QStringLiteral("Tagged Title");
        d.artist = QStringLiteral("Artist");
        d.album = QStringLiteral("Album");
        d.albumArtist = QStringLiteral("Artist");
        d.trackNumber = 3;
        d.discNumber = 1;
        d.durationSeconds = 61;
        d.fileName = QFileInfo(file).fileName();
        d.byteCount = QFileInfo(file).size();
        return track;
    }

    // Addresses the fixture's own server with a six-digit code, which passes the pairing check of
    // a native receiver.
    Uploader uploader(const QString &code = QStringLiteral("123456"), Uploader::Timeouts timeouts = {}) const
    {
        return uploaderTo(server, code, timeouts);
    }
    // For tests that need a receiver of their own, such as one for each case of the table. The
    // port is read from the running server, and the fixture's transport is used for every
    // receiver.
    Uploader uploaderTo(const test::FakeHttpServer &to, const QString &code, Uploader::Timeouts timeouts = {}) const
    {
        return Uploader(QStringLiteral("127.0.0.1"), to.port(), code, transport, timeouts);
    }

    // Turns the asynchronous upload into a plain call: QCoro::waitFor runs an event loop until the
    // coroutine has finished. The progress callback may therefore hold the local Run by reference,
    // as it is not called after this function has returned.
    static Run run(Uploader &uploader, const MacTrack &track, const QString &file, CancellationToken cancel = {})
    {
        Run run;
        run.result = QCoro::waitFor(uploader.upload(
            track, file, [&run](const UploadPhase &phase) { run.phases << phase; }, cancel));
        return run;
    }

    // Qt sends a request again when its connection closes before any answer
    // (it takes that for a stale connection): repeats are counted once.
    static QStringList requestLines(const test::FakeHttpServer &of)
    {
        // Uses the path without its query, so an upload reads "POST /v2/upload" whatever its
        // parameters are. Removing duplicates keeps the first of each line, so the list still
        // shows the order in which the requests first came, but not how often each was made.
        QStringList lines;
        for (const test::RecordedRequest &request : of.requests())
            lines << QString::fromLatin1(request.method + ' ' + request.path);
        lines.removeDuplicates();
        return lines;
    }

    // GoogleTest builds a new fixture for each test, so routes and recorded requests do not carry
    // over from one test to the next.
    test::FakeHttpServer server;
    // Handed to every uploader of a test, including those that talk to different servers one after
    // the other.
    std::shared_ptr<TransferTransport> transport = std::make_shared<TransferTransport>();
};

// The request lists to expect. This one means that the upload was given up after the probe, before
// a byte of the file was sent.
const QStringList kProbeOnly {"GET /v2/capabilities"};
const QStringList kNativeUpload {"GET /v2/capabilities", "POST /v2/upload"};
const QStringList kNativeWithOverlay {"GET /v2/capabilities", "POST /v2/upload", "POST /v2/library-overlay"};

} // namespace

// What a receiver answers decides what the upload gives, a receipt or a
// failure with its code and sentence, and which requests are made at all.
TEST_F(UploaderTest, TheReceiversAnswersDecideTheOutcome)
{
    using Answer = std::function<FakeHttpResponse(const QString &digest)>;
    using Expected = std::function<std::variant<Receipt, TransferFailure>(const QString &digest)>;
    // Makes an answer from a receipt builder. The digest is known only once a case has written its
    // file, so the table stores functions that receive it later. The builder is captured by value,
    // because the returned function outlives this call.
    const auto answerWith = [](const std::function<Receipt(const QString &)> &make, int status = 200) -> Answer {
        return [make, status](
                   const QString &digest) { return FakeHttpResponse::json(json(make(digest).toJson()), status); };
    };
    // For answers that do not depend on the file, such as plain text, a dropped connection or a
    // receipt with a digest made up of one repeated letter.
    const auto fixed
        = [](const FakeHttpResponse &response) -> Answer { return [response](const QString &) { return response; }; };
    const Answer imported = answerWith(importedReceipt);
    const Answer applied = [](const QString &digest) { return FakeHttpResponse::json(overlayReceipt(true, digest)); };
    // The same delay for the expected side: the receipt is built from the digest when the case
    // runs.
    const auto receiptIs = [](const std::function<Receipt(const QString &)> &make) -> Expected {
        return [make](const QString &digest) { return make(digest); };
    };
    // Captures by value, since the returned function is called long after these arguments are
    // gone. receiptRead must be true wherever the receiver's receipt was taken in before the
    // failure, be it a rejection or a later overlay problem.
    const auto fails = [](FailureCode code, const QString &detail, bool receiptRead = false) -> Expected {
        return [=](const QString &) { return TransferFailure {code, detail, receiptRead}; };
    };
    // The status varies apart from the body, so a probe with perfectly good capabilities can still
    // be answered 500, which must count as incompatible.
    const auto probeWith = [](const std::function<void(QJsonObject &)> &change, int status = 200) {
        return FakeHttpResponse::json(capabilities(change), status);
    };
    const FakeHttpResponse native = FakeHttpResponse::json(capabilities());
    // A 404 on the probe marks a receiver that knows only the old /upload route. The probe
    // answered 500 in the table must not lead there.
    const FakeHttpResponse legacy = FakeHttpResponse::text("no such route", 404);

    // These sentences are compared in full, so a change of wording in the uploader has to be made
    // here as well.
    const QString notVerified
        = QStringLiteral("The receiver did not verify these exact audio bytes. Nothing was marked complete.");
    const QString noReceipt = QStringLiteral("The receiver did not return a valid transfer receipt.");
    const QString incompatible = QStringLiteral(
        "Update Velmo on the receiving device, or use a legacy build with the compatible /upload route.");
    const QString notConfirmed
        = QStringLiteral("The audio arrived, but its Velmo metadata or artwork was not confirmed. Retry is safe.");
    const QString codeNeeded = QStringLiteral("Enter the six-digit pairing code shown on the receiving device.");
    const QStringList legacyUpload {"GET /v2/capabilities", "POST /upload"};

    // One row of the table: what the sender has, what the receiver answers and what must come of
    // it.
    struct Case {
        std::string name;
        QString file;
        QString code;
        FakeHttpResponse probe;
        Answer upload;
        // May be empty; then no overlay route is registered for the case.
        Answer overlay;
        // Left empty by the dropped overlay alone, whose detail ends in a network error text that
        // cannot be written down here. The loop checks that case separately.
        Expected expected;
        // Also decides which upload route the fake receiver offers, so a case for a legacy
        // receiver must list "POST /upload".
        QStringList requests;
        // Alters the track after trackOf has filled it in, for cases where the fault lies in the
        // sender's own metadata or artwork.
        std::function<void(MacTrack &)> changeTrack = {};
    };
    // Rows that must stop at the probe still have a good upload answer. If a check before the
    // upload were lost, the upload would succeed, and both the request list and the result would
    // show it.
    const QList<Case> cases {
        {"a native receiver takes the file and the overlay", "Track.flac", "123456", native, imported, applied,
            receiptIs(importedReceipt), kNativeWithOverlay},
        {"an extension in capitals is accepted", "Track.FLAC", "123456", native, imported, applied,
            receiptIs(importedReceipt), kNativeWithOverlay},
        {"a legacy receiver: no code, extension or digest check, no overlay", "Track.xyz", "12", legacy,
            fixed(FakeHttpResponse::json(json(importedReceipt(QString(64, 'f')).toJson()))), applied,
            receiptIs([](const QString &) { return importedReceipt(QString(64, 'f')); }), legacyUpload},
        {"a legacy receiver's 2xx that is no receipt", "Track.flac", "", legacy, fixed(FakeHttpResponse::text("OK")),
            {}, receiptIs([](const QString &digest) {
                // The uploader has to make up this receipt itself, as the body "OK" holds nothing
                // of it. Protocol 1 marks it as legacy, digest and size are those of the file
                // sent, and the message says that the import result is unknown. Fields not set
                // here keep the defaults of Receipt.
                Receipt made;
                made.protocolVersion = 1;
                made.displayName = QStringLiteral("Track.flac");
                made.contentSHA256 = digest;
                made.byteCount = 4096;
                made.message = QStringLiteral("Sent; this legacy receiver did not report its import result.");
                return made;
            }),
            legacyUpload},
        {"a legacy receiver's 500 that is no receipt", "Track.flac", "", legacy,
            fixed(FakeHttpResponse::text("broken", 500)), {}, fails(FailureCode::invalidResponse, noReceipt),
            legacyUpload},
        {"a native 200 that is no receipt", "Track.flac", "123456", native, fixed(FakeHttpResponse::text("OK")), {},
            fails(FailureCode::invalidResponse, noReceipt), kNativeUpload},
        {"no code for a receiver that asks for one", "Track.flac", "", native, imported, {},
            fails(FailureCode::pairingRequired, codeNeeded), kProbeOnly},
        {"five digits for a receiver that asks for six", "Track.flac", "12345", native, imported, {},
            fails(FailureCode::pairingRequired, codeNeeded), kProbeOnly},
        {"a file without extension", "Track", "123456", native, imported, {},
            fails(FailureCode::unsupportedFormat, "The receiver doesn't accept .unknown audio files."), kProbeOnly},
        {"an extension the receiver does not list", "Track.wma", "123456", native, imported, {},
            fails(FailureCode::unsupportedFormat, "The receiver doesn't accept .wma audio files."), kProbeOnly},
        {"a receipt whose digest is in capitals", "Track.flac", "123456", native,
            answerWith([](const QString &digest) { return importedReceipt(digest.toUpper()); }), {},
            fails(FailureCode::invalidResponse, notVerified), kNativeUpload},
        {"a receipt for other bytes", "Track.flac", "123456", native,
            answerWith([](const QString &) { return importedReceipt(QString(64, 'e')); }), {},
            fails(FailureCode::invalidResponse, notVerified), kNativeUpload},
        {"a receipt of protocol 1", "Track.flac", "123456", native, answerWith([](const QString &digest) {
             // The digest is right here, so the protocol version alone must make the receipt count
             // as not verified.
             Receipt old = importedReceipt(digest);
             old.protocolVersion = 1;
             return old;
         }),
            {}, fails(FailureCode::invalidResponse, notVerified), kNativeUpload},
        {"a rejection carries its code whatever the status", "Track.flac", "123456", native,
            answerWith([](const QString &) { return rejectedReceipt(FailureCode::hashMismatch, "Other bytes."); }), {},
            fails(FailureCode::hashMismatch, "Other bytes.", true), kNativeUpload},
        {"a rejection without a code", "Track.flac", "123456", native,
            answerWith([](const QString &) { return rejectedReceipt(std::nullopt, "No."); }, 422), {},
            fails(FailureCode::rejected, "No.", true), kNativeUpload},
        {"a verified receipt with status 500", "Track.flac", "123456", native, answerWith(importedReceipt, 500), {},
            fails(FailureCode::rejected, "Added with its embedded metadata and artwork.", true), kNativeUpload},
        {"capabilities of protocol 1", "Track.flac", "123456",
            probeWith([](QJsonObject &o) { o.insert("protocolVersion", 1); }), imported, {},
            fails(FailureCode::incompatibleReceiver, incompatible), kProbeOnly},
        {"capabilities naming another hash", "Track.flac", "123456",
            probeWith([](QJsonObject &o) { o.insert("contentIdentity", "md5"); }), imported, {},
            fails(FailureCode::incompatibleReceiver, incompatible), kProbeOnly},
        {"capabilities that do not decode", "Track.flac", "123456", FakeHttpResponse::json("{\"protocolVersion\":2}"),
            imported, {}, fails(FailureCode::incompatibleReceiver, incompatible), kProbeOnly},
        {"a probe answered 500", "Track.flac", "123456", probeWith({}, 500), imported, {},
            fails(FailureCode::incompatibleReceiver, incompatible), kProbeOnly},
        {"a receiver without overlays gets none", "Track.flac", "123456",
            probeWith([](QJsonObject &o) { o.insert("supportsLibraryOverlays", false); }), imported, {},
            receiptIs(importedReceipt), kNativeUpload},
        {"an overlay not applied", "Track.flac", "123456", native, imported,
            [](const QString &digest) { return FakeHttpResponse::json(overlayReceipt(false, digest)); },
            fails(FailureCode::libraryOverlayFailed, notConfirmed, true), kNativeWithOverlay},
        {"an overlay applied to other bytes", "Track.flac", "123456", native, imported,
            fixed(FakeHttpResponse::json(overlayReceipt(true, QString(64, 'e')))),
            fails(FailureCode::libraryOverlayFailed, notConfirmed, true), kNativeWithOverlay},
        {"an overlay answered 500", "Track.flac", "123456", native, imported,
            [](const QString &digest) { return FakeHttpResponse::json(overlayReceipt(true, digest), 500); },
            fails(FailureCode::libraryOverlayFailed, notConfirmed, true), kNativeWithOverlay},
        {"an overlay dropped", "Track.flac", "123456", native, imported, fixed(FakeHttpResponse::dropped()), {},
            kNativeWithOverlay},
        {"an empty album artist makes no overlay", "Track.flac", "123456", native, imported, applied,
            fails(FailureCode::libraryOverlayFailed, "The library metadata and artwork sidecar could not be prepared.",
                true),
            kNativeUpload, [](MacTrack &track) { track.descriptor.albumArtist.clear(); }},
        {"artwork that cannot be brought within 12 MiB", "Track.flac", "123456", native, imported, applied,
            fails(FailureCode::libraryOverlayFailed, "The selected artwork is too large to transfer safely.", true),
            kNativeUpload,
            [](MacTrack &track) { track.artworkData = QByteArray(Uploader::kMaximumArtworkBytes + 1, 'x'); }},
    };
    for (const Case &c : cases) {
        // Adds the case's name to each failure message, as all the cases run through the same
        // lines.
        SCOPED_TRACE(c.name);
        const QString file = audioFile(c.file);
        const QString digest = Sha256::hexDigestOfFile(file).value();
        // A new receiver for each case, so that its request list holds this case's requests and no
        // earlier ones.
        test::FakeHttpServer receiver;
        receiver.route("GET", "/v2/capabilities", c.probe);
        // Cases that stop at the probe get the native route too, though nothing should ask for it.
        const QByteArray uploadPath = c.requests.contains("POST /upload") ? "/upload" : "/v2/upload";
        receiver.route("POST", uploadPath, c.upload(digest));
        if (c.overlay)
            receiver.route("POST", "/v2/library-overlay", c.overlay(digest));
        MacTrack track = trackOf(file);
        if (c.changeTrack)
            c.changeTrack(track);
        Uploader sender = uploaderTo(receiver, c.code);
        const Run outcome = run(sender, track, file);
        // Checked before the result, because the assertions below can end the whole test and this
        // comparison would then be missing from the output.
        EXPECT_EQ(requestLines(receiver), c.requests);
        if (!c.expected) {
            // A dropped overlay: the audio arrived, the rest was interrupted.
            const auto *failure = std::get_if<TransferFailure>(&outcome.result);
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->code, FailureCode::networkInterrupted);
            EXPECT_TRUE(failure->detail.startsWith("The transfer of Tagged Title was interrupted: "))
                << failure->detail.toStdString();
            // The receipt of the upload had been read before the overlay's connection was dropped.
            // A dropped upload, tested further down, must give false.
            EXPECT_TRUE(failure->receiptRead);
            continue;
        }
        const std::variant<Receipt, TransferFailure> expected = c.expected(digest);
        if (const auto *receipt = std::get_if<Receipt>(&expected)) {
            ASSERT_TRUE(std::holds_alternative<Receipt>(outcome.result));
            EXPECT_EQ(std::get<Receipt>(outcome.result), *receipt);
        } else {
            // A result that is neither a receipt nor a failure is a cancellation, and the message
            // names which of the two came instead. ASSERT leaves the test function, so the
            // remaining cases do not run after it.
            ASSERT_TRUE(std::holds_alternative<TransferFailure>(outcome.result))
                << "got a " << (std::holds_alternative<Receipt>(outcome.result) ? "receipt" : "cancellation");
            const TransferFailure &got = std::get<TransferFailure>(outcome.result);
            const TransferFailure &want = std::get<TransferFailure>(expected);
            // The fields are compared one by one, so that the output shows which of them differs.
            EXPECT_EQ(got.code, want.code);
            EXPECT_EQ(got.detail, want.detail);
            EXPECT_EQ(got.receiptRead, want.receiptRead);
        }
    }
}

// The upload carries the file as its body, the track's effective descriptor
// with the digest in a header, the query in order with "+" escaped, and the
// code; the probe carries no code; the overlay carries the shown metadata
// and artwork. Phases come in order, the fraction never going down.
TEST_F(UploaderTest, WhatTheRequestsCarry)
{
    const QByteArray bytes = QByteArray(3 * 1024 * 1024, 'z');
    // The name holds a plus sign, a space and an ampersand, each of which could change its meaning
    // in a query. They must arrive as %2B, %20 and %26; a bare "+" would be read as a space by
    // many servers.
    const QString file = audioFile(QStringLiteral("AC+DC & Co.flac"), bytes);
    const QString digest = Sha256::hexDigestOfFile(file).value();
    MacTrack track = trackOf(file);
    // Overrides title, artist and album and leaves the last two values empty. The overlay must
    // then combine both sources: "Shown Title" from here, but the album artist "Artist" from the
    // descriptor.
    track.metadataOverride = MacTrack::MetadataOverride {"Shown Title", "Shown Artist", "Shown Album", {}, {}};
    // Not a readable image, yet it must arrive byte for byte: artwork within the size limit is
    // passed on without being decoded.
    track.artworkData = QByteArray("\x89PNG not really");
    server.route("GET", "/v2/capabilities", FakeHttpResponse::json(capabilities()));
    server.route("POST", "/v2/upload", FakeHttpResponse::json(json(importedReceipt(digest).toJson())));
    server.route("POST", "/v2/library-overlay", FakeHttpResponse::json(overlayReceipt(true, digest)));
    Uploader sender = uploader(QStringLiteral("654321"));
    const Run outcome = run(sender, track, file);
    ASSERT_TRUE(std::holds_alternative<Receipt>(outcome.result));

    const QList<test::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_FALSE(requests[0].headers.contains("x-velmo-pairing-code"));
    const test::RecordedRequest &upload = requests[1];
    // The whole target is compared, so the order of the parameters counts. The duplicate key reads
    // "position|1|3|showntitle" once decoded: disc 1, track 3, then the overridden title in lower
    // case without its space.
    EXPECT_EQ(upload.target,
        "/v2/upload?name=AC%2BDC%20%26%20Co.flac&sha256=" + digest.toLatin1()
            + "&schema=2&trackID=0123abcd-0000-0000-0000-000000000000&duplicateKey=position%7C1%7C3%7Cshowntitle");
    EXPECT_EQ(upload.headers.value("content-type"), "application/octet-stream");
    EXPECT_EQ(upload.headers.value("x-velmo-pairing-code"), "654321");
    EXPECT_EQ(upload.body, bytes);
    // The header holds the descriptor as JSON in base64. It is decoded with the program's own
    // fromJson, so the comparison below is between descriptors and does not depend on the order of
    // JSON keys.
    const Result<TrackDescriptor> sent = TrackDescriptor::fromJson(
        QJsonDocument::fromJson(QByteArray::fromBase64(upload.headers.value("x-velmo-track"))).object());
    ASSERT_TRUE(sent.ok());
    // The effective descriptor has the overrides applied; sending the plain one with "Tagged
    // Title" would fail here.
    EXPECT_EQ(*sent, track.effectiveDescriptor().withContentSHA256(digest));

    const test::RecordedRequest &overlay = requests[2];
    EXPECT_EQ(overlay.headers.value("content-type"), "application/json");
    EXPECT_EQ(overlay.headers.value("x-velmo-pairing-code"), "654321");
    const Result<LibraryOverlay> shown = LibraryOverlay::fromJson(QJsonDocument::fromJson(overlay.body).object());
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(shown->contentSHA256, digest);
    EXPECT_EQ(shown->title, "Shown Title");
    EXPECT_EQ(shown->artist, "Shown Artist");
    EXPECT_EQ(shown->album, "Shown Album");
    EXPECT_EQ(shown->albumArtist, "Artist");
    EXPECT_EQ(shown->artworkData, track.artworkData);

    // The least there can be: hashing, connecting, uploading at 0, uploading at 1 and awaiting the
    // receipt. How many fractions come between depends on how the body is sent, so there is no
    // upper bound.
    ASSERT_GE(outcome.phases.size(), 5);
    EXPECT_EQ(outcome.phases[0], UploadPhase {UploadPhase::Case::hashing});
    EXPECT_EQ(outcome.phases[1], UploadPhase {UploadPhase::Case::connecting});
    EXPECT_EQ(outcome.phases[2], UploadPhase::uploading(0));
    EXPECT_EQ(outcome.phases.last(), UploadPhase {UploadPhase::Case::awaitingReceipt});
    QList<double> fractions;
    // Leaves out the first two phases and the last. With 5 phases, mid(2, 2) yields the two at
    // index 2 and 3; whatever lies in this range must be an uploading phase.
    for (const UploadPhase &phase : outcome.phases.mid(2, outcome.phases.size() - 3)) {
        EXPECT_EQ(phase.kind, UploadPhase::Case::uploading);
        fractions << phase.fraction;
    }
    // Equal neighbours are allowed, so the same fraction may be reported twice.
    EXPECT_TRUE(std::is_sorted(fractions.cbegin(), fractions.cend()));
    EXPECT_EQ(fractions.last(), 1.0);
}

// Without a code the upload has no code header, the overlay an empty one; a
// descriptor past 8 KiB of header is left out; an empty file reports no
// fraction until its answer came.
TEST_F(UploaderTest, WithoutACodeAndWithoutABody)
{
    const QString file = audioFile(QStringLiteral("Empty.flac"), QByteArray());
    const QString digest = Sha256::hexDigestOfFile(file).value();
    MacTrack track = trackOf(file);
    // Changes the descriptor alone; the file on disk keeps its short name. The name has 6205
    // characters, below 8192, but base64 turns 3 bytes into 4, so the name by itself already takes
    // over 8270 characters in the header.
    track.descriptor.fileName = QString(6200, QLatin1Char('n')) + QStringLiteral(".flac");
    // The empty code gets past the check because this receiver asks for none. With the unchanged
    // capabilities the same code stops the upload at the probe, as the table shows.
    server.route("GET", "/v2/capabilities",
        FakeHttpResponse::json(capabilities([](QJsonObject &o) { o.insert("requiresPairingCode", false); })));
    server.route("POST", "/v2/upload", FakeHttpResponse::json(json(importedReceipt(digest).toJson())));
    server.route("POST", "/v2/library-overlay", FakeHttpResponse::json(overlayReceipt(true, digest)));
    Uploader sender = uploader(QString());
    const Run outcome = run(sender, track, file);
    ASSERT_TRUE(std::holds_alternative<Receipt>(outcome.result));
    const QList<test::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_FALSE(requests[1].headers.contains("x-velmo-pairing-code"));
    EXPECT_FALSE(requests[1].headers.contains("x-velmo-track"));
    // Presence is checked apart from the value, since value() gives an empty result for a missing
    // header as well.
    EXPECT_TRUE(requests[2].headers.contains("x-velmo-pairing-code"));
    EXPECT_EQ(requests[2].headers.value("x-velmo-pairing-code"), "");
    // With a body of no bytes there is no share to report along the way, so the list is exact: 0,
    // then 1, and nothing between.
    EXPECT_EQ(outcome.phases,
        QList<UploadPhase>({{UploadPhase::Case::hashing}, {UploadPhase::Case::connecting}, UploadPhase::uploading(0),
            UploadPhase::uploading(1), {UploadPhase::Case::awaitingReceipt}}));
    // The counterpart: the usual short descriptor does get a header, so it was the length that
    // kept it out above.
    EXPECT_TRUE(Uploader::trackHeader(trackOf(file).descriptor).has_value());
}

// Network failures map by their kind: nothing listening is the receiver not
// open; a dropped connection or a time-out interrupts the transfer (a
// time-out is not a cancellation); the address must make a URL.
TEST_F(UploaderTest, NetworkFailuresNameWhatHappened)
{
    const QString file = audioFile(QStringLiteral("Track.flac"));
    const MacTrack track = trackOf(file);

    // Listening without naming a port lets the system choose a free one. Once the server is closed
    // nothing answers there, so the connection is refused at once and no time-out has to pass.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    Uploader nobody(QStringLiteral("127.0.0.1"), closedPort, QStringLiteral("123456"), transport);
    const Run refused = run(nobody, track, file);
    ASSERT_TRUE(std::holds_alternative<TransferFailure>(refused.result));
    EXPECT_EQ(std::get<TransferFailure>(refused.result).code, FailureCode::receiverNotOpen);
    EXPECT_TRUE(std::get<TransferFailure>(refused.result).detail.contains("refused", Qt::CaseInsensitive))
        << std::get<TransferFailure>(refused.result).detail.toStdString();

    server.route("GET", "/v2/capabilities", FakeHttpResponse::json(capabilities()));
    // The probe succeeds and the connection is lost during the upload, so the failure belongs to
    // the transfer and not to a receiver that is not open.
    server.route("POST", "/v2/upload", FakeHttpResponse::dropped());
    Uploader sender = uploader();
    const Run dropped = run(sender, track, file);
    ASSERT_TRUE(std::holds_alternative<TransferFailure>(dropped.result));
    const TransferFailure &interrupted = std::get<TransferFailure>(dropped.result);
    EXPECT_EQ(interrupted.code, FailureCode::networkInterrupted);
    EXPECT_TRUE(interrupted.detail.startsWith("The transfer of Tagged Title was interrupted: "))
        << interrupted.detail.toStdString();
    // The fixed start, "The transfer of Tagged Title was interrupted: ", is 46 characters long. A
    // longer detail proves that a network error text follows it.
    EXPECT_GT(interrupted.detail.size(), 46);
    EXPECT_FALSE(interrupted.receiptRead);

    test::FakeHttpServer slow;
    FakeHttpResponse late = FakeHttpResponse::json(capabilities());
    // The answer would come after 5 seconds, but the first limit below is 300 ms. The other two,
    // 600 s and 60 s, cannot run out before the answer, so the time-out must come from the first.
    late.delayMs = 5000;
    slow.route("GET", "/v2/capabilities", late);
    Uploader impatient = uploaderTo(slow, QStringLiteral("123456"), {300ms, 600s, 60s});
    const Run timedOut = run(impatient, track, file);
    ASSERT_TRUE(std::holds_alternative<TransferFailure>(timedOut.result));
    EXPECT_EQ(std::get<TransferFailure>(timedOut.result),
        failureOf(FailureCode::networkInterrupted, "The operation timed out."));

    // An empty host, one with a space and one with a colon that is no IPv6 address. Each must fail
    // with the address sentence, not with a network error.
    for (const QString &host : {QString(), QStringLiteral("bad host"), QStringLiteral("x:y")}) {
        Uploader nowhere(host, 8080, QStringLiteral("123456"), transport);
        const Run invalid = run(nowhere, track, file);
        ASSERT_TRUE(std::holds_alternative<TransferFailure>(invalid.result)) << host.toStdString();
        EXPECT_EQ(std::get<TransferFailure>(invalid.result),
            failureOf(FailureCode::invalidResponse, "The selected device address is invalid."));
    }
    // Hosts go into addresses as they are, IPv6 literals bracketed.
    for (const auto &[host, address] : QList<std::pair<QString, QString>> {{"::1", "http://[::1]:8080/v2/capabilities"},
             {"phone.local.", "http://phone.local.:8080/v2/capabilities"},
             {"192.0.2.7", "http://192.0.2.7:8080/v2/capabilities"}}) {
        // Checks the address alone, without sending a request. "::1" gains brackets, as its colons
        // would otherwise run into the port, and the final dot of "phone.local." is kept.
        const Uploader to(host, 8080, QString(), transport);
        EXPECT_EQ(to.url(QStringLiteral("/v2/capabilities")), QUrl(address)) << host.toStdString();
    }

    Uploader cancelled = uploader();
    CancellationSource source;
    // Cancelled before the upload starts, so the token is already set when run hands it over. The
    // result must be UploadCancelled, which is a type of its own and not a TransferFailure.
    source.cancel();
    EXPECT_TRUE(std::holds_alternative<UploadCancelled>(run(cancelled, track, file, source.token()).result));
}

// Artwork up to 12 MiB goes as it is; larger artwork is written again as
// JPEG, so that in base64 it stays within the receiver's overlay limit; what
// cannot be decoded, or stays too large, cannot go.
TEST_F(UploaderTest, LargeArtworkIsReencoded)
{
    // Tests both sides of the limit with bytes that are no image. Exactly at the limit they pass
    // unchanged, as nothing is decoded; one byte more requires decoding, which fails and gives no
    // artwork.
    const QByteArray atLimit(Uploader::kMaximumArtworkBytes, 'x');
    EXPECT_EQ(Uploader::preparedArtwork(atLimit), atLimit);
    EXPECT_EQ(Uploader::preparedArtwork(atLimit + 'x'), std::nullopt);
    // Base64 needs 4 characters for 3 bytes: 12,582,912 bytes become 16,777,216 characters, and
    // with the 4096 added that makes 16,781,312, which is below the limit. Raising the artwork
    // limit must keep this true.
    EXPECT_LT(Uploader::kMaximumArtworkBytes * 4 / 3 + 4096, 16'842'752) << "within the overlay limit in base64";

    // Noise does not compress: as PNG it passes 12 MiB.
    QImage noise(2100, 2100, QImage::Format_RGB888);
    // Each row holds 2100 pixels of 3 bytes, 6300 bytes or 1575 values of 32 bits, so the division
    // by 4 leaves nothing unfilled. The cast relies on QImage aligning its rows to 32 bits. The
    // whole picture has 13,230,000 bytes, more than the limit.
    for (int y = 0; y < noise.height(); ++y)
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.width() * 3 / 4);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && noise.save(&buffer, "PNG", 100));
    // The rest depends on this: a smaller PNG would be returned unchanged and the new encoding
    // would not be tested.
    ASSERT_GT(png.size(), Uploader::kMaximumArtworkBytes);
    const std::optional<QByteArray> jpeg = Uploader::preparedArtwork(png);
    ASSERT_TRUE(jpeg);
    EXPECT_LE(jpeg->size(), Uploader::kMaximumArtworkBytes);
    // A JPEG file begins with these three bytes, so the result is shown to be a new encoding and
    // not the PNG.
    EXPECT_TRUE(jpeg->startsWith("\xff\xd8\xff"));
    // Compares the size in pixels: the picture has to fit by its encoding, without being scaled
    // down.
    EXPECT_EQ(QImage::fromData(*jpeg).size(), noise.size());
}
