/*
 * Pins down the transfer contract between a sending and a receiving device: the JSON its records
 * read and write, the text forms of its enumerations, and the limits a library overlay must meet.
 * JSON literals go through parse() into a record's fromJson, whose result tests false on failure
 * and is dereferenced on success. Round trips then feed toJson back into fromJson and compare
 * whole records. The tests share no mutable state, so they can run in any order.
 */
#include "velmo/library/capabilities.h"
#include "velmo/library/library_overlay.h"
#include "velmo/library/receipt.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmo;
using namespace velmo::VelmoTransferContract;

namespace {

// Text that is not valid JSON gives a null document and therefore an empty object, with no error
// raised. A typo in a literal thus acts like {}, which would let a test that expects failure pass
// for the wrong reason.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Baseline that the overlay tests alter one field at a time. It leaves schemaVersion and
// artworkData at their defaults, so the "as made" case also proves that the default schema version
// is a valid one.
LibraryOverlay validOverlay()
{
    LibraryOverlay overlay;
    overlay.contentSHA256 = QString(64, QLatin1Char('0'));
    overlay.title = QStringLiteral("Lanterns");
    overlay.artist = QStringLiteral("Night Owls");
    overlay.album = QStringLiteral("Blue Hour");
    overlay.albumArtist = QStringLiteral("Night Owls");
    return overlay;
}

} // namespace

TEST(TransferContractTest, AcceptedExtensions)
{
    EXPECT_EQ(sortedAcceptedExtensions(),
        QStringList({"aac", "aif", "aiff", "alac", "caf", "flac", "m4a", "mp3", "ogg", "opus", "wav"}));
    // The suffix is matched without regard to case and is taken from the file name alone: the dot
    // in "a.b" does no harm, and "Album.flac/Track" is refused because the extension belongs to
    // the directory.
    const std::pair<const char *, bool> files[] = {{"Track.FLAC", true}, {"/music/a.b/Track.m4a", true},
        {"Track.wma", false}, {"Track", false}, {"/music/Album.flac/Track", false}};
    for (const auto &[path, accepted] : files)
        EXPECT_EQ(isAcceptedFile(QLatin1String(path)), accepted) << path;
}

TEST(TransferContractTest, EnumerationsTravelAsTheirNames)
{
    EXPECT_EQ(toText(FailureCode::phoneUnavailable), QStringLiteral("phoneUnavailable"));
    EXPECT_EQ(toText(FailureCode::cancelled), QStringLiteral("cancelled"));
    int codes = 0;
    // Walks the numeric values from 0 up to cancelled, so cancelled has to stay the last code; one
    // added after it would not be visited. The 18 steps mean cancelled has the value 17, and two
    // codes sharing a name would fail the trip back.
    for (int i = 0; i <= int(FailureCode::cancelled); ++i, ++codes)
        EXPECT_EQ(fromText<FailureCode>(toText(FailureCode(i))), FailureCode(i));
    EXPECT_EQ(codes, 18);
    EXPECT_EQ(fromText<CandidateMatch>(u"alternateEncoding"), CandidateMatch::alternateEncoding);
    EXPECT_EQ(fromText<LibraryAction>(u"keptExisting"), LibraryAction::keptExisting);
    // Names are matched by exact case, and an unknown or empty name gives nullopt rather than a
    // default value.
    EXPECT_EQ(fromText<Outcome>(u"Imported"), std::nullopt);
    EXPECT_EQ(fromText<LegacyV1Disposition>(u""), std::nullopt);
}

TEST(TransferContractTest, ReceiptReadsBothForms)
{
    struct Case {
        const char *json;
        Receipt expected;
    };
    // Sets the five fields that differ between the legacy cases and leaves the hash, byte count,
    // message and failure code at their defaults.
    auto receipt = [](qint64 version, Outcome outcome, const char *name, std::optional<CandidateMatch> match,
                       std::optional<LibraryAction> action) {
        Receipt r;
        r.protocolVersion = version;
        r.outcome = outcome;
        r.displayName = QString::fromUtf8(name);
        r.candidateMatch = match;
        r.libraryAction = action;
        return r;
    };
    Receipt current
        = receipt(2, Outcome::duplicate, "Song.flac", CandidateMatch::exactContent, LibraryAction::keptExisting);
    current.contentSHA256 = QString(64, QLatin1Char('f'));
    current.byteCount = 42;
    current.message = QStringLiteral("Already in your library.");
    current.failureCode = FailureCode::rejected;
    // The version comes from protocolVersion, then schemaVersion, then falls back to 1. Without an
    // outcome, the disposition supplies both outcome and library action: "replaced" becomes
    // imported with replacedExisting, and it alone also implies the alternateEncoding match. The
    // name is displayName, or trackID in the legacy form, or else "Audio file".
    const Case cases[] = {
        {R"({"disposition":"duplicate"})",
            receipt(1, Outcome::duplicate, "Audio file", std::nullopt, LibraryAction::keptExisting)},
        {R"({"disposition":"accepted","trackID":"t-1","schemaVersion":1})",
            receipt(1, Outcome::imported, "t-1", std::nullopt, LibraryAction::imported)},
        {R"({"schemaVersion":1,"trackID":"t-9","disposition":"replaced"})",
            receipt(1, Outcome::imported, "t-9", CandidateMatch::alternateEncoding, LibraryAction::replacedExisting)},
        // With an outcome the legacy keys are not read.
        {R"({"outcome":"imported","disposition":"replaced","trackID":"t-9"})",
            receipt(1, Outcome::imported, "Audio file", std::nullopt, std::nullopt)},
        {R"({"protocolVersion":2,"schemaVersion":1,"outcome":"rejected"})",
            receipt(2, Outcome::rejected, "Audio file", std::nullopt, std::nullopt)},
        {R"({"schemaVersion":3,"outcome":"imported","displayName":"X","unknown":true})",
            receipt(3, Outcome::imported, "X", std::nullopt, std::nullopt)},
        {R"({"protocolVersion":2,"outcome":"duplicate","displayName":"Song.flac","byteCount":42,
             "contentSHA256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
             "message":"Already in your library.","candidateMatch":"exactContent",
             "libraryAction":"keptExisting","failureCode":"rejected"})",
            current},
    };
    for (const Case &c : cases) {
        const auto read = Receipt::fromJson(parse(c.json));
        // Must be an ASSERT, since the next lines dereference the result. The error is read only
        // when the check fails.
        ASSERT_TRUE(read) << c.json << ": " << read.error().message.toStdString();
        EXPECT_EQ(*read, c.expected) << c.json;
        // Legacy input is written in the current form here, so this shows that the translated
        // values survive a second read, not that the original keys come back.
        EXPECT_EQ(*Receipt::fromJson(read->toJson()), c.expected) << c.json;
    }
}

TEST(TransferContractTest, ReceiptWritesTheCurrentFormOnly)
{
    const auto legacy = Receipt::fromJson(parse(R"({"schemaVersion":1,"trackID":"t","disposition":"replaced"})"));
    ASSERT_TRUE(legacy);
    const QJsonObject written = legacy->toJson();
    // Translating a legacy receipt changes its keys but not its version number, which stays 1.
    EXPECT_EQ(written.value(QStringLiteral("protocolVersion")), 1);
    EXPECT_EQ(written.value(QStringLiteral("displayName")), QStringLiteral("t"));
    EXPECT_EQ(written.value(QStringLiteral("outcome")), QStringLiteral("imported"));
    // The first three are legacy keys that must not be written; the last two are current keys left
    // out because this receipt has no value for them.
    for (const char *key : {"schemaVersion", "trackID", "disposition", "contentSHA256", "failureCode"})
        EXPECT_FALSE(written.contains(QLatin1String(key))) << key;
}

TEST(TransferContractTest, MalformedRecordsFail)
{
    // In order: no outcome or disposition at all, the same with a track, unknown names in four
    // enumerated fields, then numbers sent as strings. An optional field that is present but
    // malformed fails the whole record instead of being dropped.
    const char *receipts[] = {
        R"({})",
        R"({"trackID":"t"})",
        R"({"outcome":"lost"})",
        R"({"disposition":"kept"})",
        R"({"outcome":"imported","failureCode":"oops"})",
        R"({"outcome":"imported","candidateMatch":"sameish"})",
        R"({"outcome":"imported","byteCount":"12"})",
        R"({"protocolVersion":"2","outcome":"imported"})",
    };
    for (const char *json : receipts)
        EXPECT_FALSE(Receipt::fromJson(parse(json))) << json;

    EXPECT_FALSE(LegacyV1Receipt::fromJson(parse(R"({"schemaVersion":1,"trackID":"t"})")));
    // Lacks albumArtist, which is required even when artist is given.
    EXPECT_FALSE(LibraryOverlay::fromJson(parse(R"({"schemaVersion":1,"contentSHA256":"x","title":"t",
        "artist":"a","album":"b"})")));
    // All required fields are present here, so the failure comes from artwork text that is not
    // Base64.
    EXPECT_FALSE(LibraryOverlay::fromJson(parse(R"({"schemaVersion":1,"contentSHA256":"x","title":"t",
        "artist":"a","album":"b","albumArtist":"c","artworkData":"%%"})")));
    EXPECT_FALSE(LibraryOverlayReceipt::fromJson(parse(R"({"protocolVersion":2,"contentSHA256":"x",
        "applied":"yes","message":""})")));
    // One element that is not a string fails the whole list; it is not skipped.
    EXPECT_FALSE(Capabilities::fromJson(parse(R"({"protocolVersion":2,"deviceName":"d","deviceKind":"k",
        "acceptedExtensions":["mp3",3],"contentIdentity":"sha256","preservesEmbeddedMetadataAndArtwork":true})")));
}

TEST(TransferContractTest, SmallRecordsRoundTrip)
{
    LegacyV1Receipt legacy {1, QStringLiteral("t-1"), LegacyV1Disposition::duplicate, std::nullopt};
    // Three keys are schemaVersion, trackID and disposition; the unset message is omitted, not
    // written as null.
    EXPECT_EQ(legacy.toJson().size(), 3);
    EXPECT_EQ(*LegacyV1Receipt::fromJson(legacy.toJson()), legacy);
    legacy.message = QStringLiteral("Kept");
    EXPECT_EQ(*LegacyV1Receipt::fromJson(legacy.toJson()), legacy);

    LibraryOverlayReceipt answer {
        2, QString(64, QLatin1Char('a')), false, QStringLiteral("No such track."), FailureCode::libraryOverlayFailed};
    EXPECT_EQ(*LibraryOverlayReceipt::fromJson(answer.toJson()), answer);
    answer.failureCode.reset();
    EXPECT_FALSE(answer.toJson().contains(QStringLiteral("failureCode")));
    EXPECT_EQ(*LibraryOverlayReceipt::fromJson(answer.toJson()), answer);

    LibraryOverlay overlay = validOverlay();
    EXPECT_FALSE(overlay.toJson().contains(QStringLiteral("artworkData")));
    // The explicit length matters because the data starts with a zero byte; without it the array
    // would end there and be empty.
    overlay.artworkData = QByteArray("\0\1\2", 3);
    EXPECT_EQ(*LibraryOverlay::fromJson(overlay.toJson()), overlay);
}

TEST(TransferContractTest, CapabilitiesAndCompatibility)
{
    const Capabilities desktop = Capabilities::desktopReceiver(QStringLiteral("Studio"));
    EXPECT_EQ(desktop.deviceKind, QStringLiteral("Mac"));
    EXPECT_EQ(desktop.acceptedExtensions, sortedAcceptedExtensions());
    // Six required keys plus the five optional ones that the next descriptor lacks.
    EXPECT_EQ(desktop.toJson().size(), 11);
    EXPECT_EQ(*Capabilities::fromJson(desktop.toJson()), desktop);
    EXPECT_TRUE(desktop.isCompatible());

    // An explicit null reads the same as a missing key, so supportsLibraryOverlays stays unset and
    // toJson writes back just the six required keys. Compatibility accepts "SHA256" in capitals
    // and does not depend on the preservation flag being true.
    const auto thin = Capabilities::fromJson(parse(R"({"protocolVersion":2,"deviceName":"Phone",
        "deviceKind":"iPhone","acceptedExtensions":["mp3"],"contentIdentity":"SHA256",
        "preservesEmbeddedMetadataAndArtwork":false,"supportsLibraryOverlays":null})"));
    ASSERT_TRUE(thin);
    EXPECT_FALSE(thin->descriptorSchemaVersion || thin->supportsReplacementReceipts
        || thin->requiresContentSHA256ForNativeUploads || thin->supportsLibraryOverlays || thin->requiresPairingCode);
    EXPECT_EQ(thin->toJson().size(), 6);
    EXPECT_TRUE(thin->isCompatible());

    // Each copy changes a single field of a descriptor known to be compatible, so a refusal can be
    // traced to that field.
    Capabilities old = *thin;
    old.protocolVersion = 1;
    EXPECT_FALSE(old.isCompatible());
    Capabilities md5 = *thin;
    md5.contentIdentity = QStringLiteral("md5");
    EXPECT_FALSE(md5.isCompatible());
}

TEST(TransferContractTest, OverlayValidityBoundaries)
{
    struct Case {
        const char *name;
        std::function<void(LibraryOverlay &)> change;
        bool valid;
    };
    // One UTF-16 unit but three bytes in UTF-8. The lambdas below capture it by reference, so it
    // must outlive the loop that calls them.
    const QString threeBytes = QStringLiteral("\u20ac");
    // Text limits count UTF-8 bytes, not characters: 1365 × 3 + 1 = 4096 passes, while 1366 × 3 =
    // 4098 fails although it is far fewer than 4096 characters. The four-byte character takes two
    // UTF-16 units, so 1024 of them have a QString length of 2048 yet already fill the limit.
    // Artwork that is present but empty is valid, unlike an empty title or album artist.
    const Case cases[] = {
        {"as made", [](LibraryOverlay &) {}, true},
        {"title of 4096 bytes", [](LibraryOverlay &o) { o.title = QString(4096, QLatin1Char('x')); }, true},
        {"title of 4097 bytes", [](LibraryOverlay &o) { o.title = QString(4097, QLatin1Char('x')); }, false},
        {"1365 three-byte characters and one byte (4096 bytes)",
            [&](LibraryOverlay &o) { o.title = threeBytes.repeated(1365) + QLatin1Char('x'); }, true},
        {"1366 three-byte characters (4098 bytes)", [&](LibraryOverlay &o) { o.artist = threeBytes.repeated(1366); },
            false},
        {"1024 four-byte characters (4096 bytes)",
            [](LibraryOverlay &o) { o.album = QStringLiteral("\U0001F3B5").repeated(1024); }, true},
        {"1024 four-byte characters and one byte",
            [](LibraryOverlay &o) { o.album = QStringLiteral("\U0001F3B5").repeated(1024) + QLatin1Char('x'); }, false},
        {"empty album artist", [](LibraryOverlay &o) { o.albumArtist.clear(); }, false},
        {"empty title", [](LibraryOverlay &o) { o.title.clear(); }, false},
        {"schema version 2", [](LibraryOverlay &o) { o.schemaVersion = 2; }, false},
        {"capital hash", [](LibraryOverlay &o) { o.contentSHA256 = QString(64, QLatin1Char('A')); }, false},
        {"63-digit hash", [](LibraryOverlay &o) { o.contentSHA256.chop(1); }, false},
        {"artwork of 16 MiB",
            [](LibraryOverlay &o) { o.artworkData = QByteArray(LibraryOverlay::kMaximumArtworkBytes, 'a'); }, true},
        {"artwork of 16 MiB and one byte",
            [](LibraryOverlay &o) { o.artworkData = QByteArray(LibraryOverlay::kMaximumArtworkBytes + 1, 'a'); },
            false},
        {"empty artwork", [](LibraryOverlay &o) { o.artworkData = QByteArray(); }, true},
    };
    for (const Case &c : cases) {
        // A fresh overlay for each case keeps one change from leaking into the next.
        LibraryOverlay overlay = validOverlay();
        c.change(overlay);
        EXPECT_EQ(overlay.isValid(), c.valid) << c.name;
    }
    // 16 × 1024 × 1024. The cases above are built from the constant itself, so they would still
    // pass if it changed; this line fixes its value.
    EXPECT_EQ(LibraryOverlay::kMaximumArtworkBytes, 16'777'216);
}
