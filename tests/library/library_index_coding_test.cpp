/*
 * Holds LibraryIndexCoding to the results of Qt's general JSON path. Single records are decoded
 * both ways and compared, then encoded and compared with what MacTrack::toJson gives. Whole
 * documents go through encode and a strict parse, or through LibraryIndexCoding::parse, where the
 * digest found for each record is checked by the record's position. The last test parses one large
 * text twice, the second time with a blank before it, and expects both results to agree. Since the
 * expectations come from MacTrack's own coding, a change there has to be followed by the index
 * coding.
 */
#include "velmo/library/library_index_coding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace velmo;

namespace {

// What MacTrack's own decoder makes of one JSON value.
std::optional<MacTrack> decodedByRecord(const QByteArray &json)
{
    // The brackets put the value inside a top-level array, so an object, an array or a scalar is
    // parsed the same way and is then taken out at index 0.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + json + "]");
    // Malformed text gives a null document, which is not an array, so a syntax error counts as a
    // failed decode just like a record of the wrong shape.
    if (!wrapped.isArray())
        return std::nullopt;
    auto track = MacTrack::fromJson(wrapped.array().at(0));
    return track ? std::optional<MacTrack>(*track) : std::nullopt;
}

// A bare member without the outer braces: each case puts "{" before it and appends its own members
// from a comma on. It has no optional descriptor members, so the cases built on it also cover
// their absence.
const QByteArray kDescriptor
    = R"("descriptor":{"title":"T","artist":"A","album":"L","trackNumber":1,"durationSeconds":2,"fileName":"f.flac","byteCount":3})";

} // namespace

// The index reads and writes records exactly as the record's own coding does,
// for every shape of record it may meet.
TEST(LibraryIndexCodingTest, RecordsCodeExactlyAsTheTrackRecordDoes)
{
    const QByteArray full
        = R"({"libraryID":"lib-1","descriptor":{"schemaVersion":2,"id":"abc","title":"Caf\u00e9 \"Noir\" \\ 日本 😀","artist":"A\tB","album":"L\n2","albumArtist":"  ","trackNumber":3,"discNumber":0,"year":1999,"durationSeconds":241,"fileName":"03.flac","byteCount":1234,"sampleRateHz":44100,"bitrateKbps":900,"isLossless":true,"contentSHA256":"aa","replacementPolicy":"preferHigherQuality"},"bookmark":"Ym0=","artworkData":"AAEC","dateAdded":700000000.125,"contentSHA256Aliases":["x","y"],"metadataOverride":{"title":"t\u0001","artist":"a","album":"l","albumArtist":"aa","recordingID":"r"},"automaticAlbumArtist":"Various Artists","unknown":{"nested":[1,2]}})";
    // The first five decode. Among them, null stands for an absent optional member, the last of a
    // repeated key counts, and 3.0 passes as an integer. Among the failing ones, 2.5 is no integer
    // and 1e19 is above the largest qint64, about 9.22e18.
    const std::vector<QByteArray> cases {
        full,
        "{" + kDescriptor + R"(,"bookmark":"","dateAdded":0})",
        "{" + kDescriptor + R"(,"libraryID":null,"bookmark":"Ym0=","dateAdded":-5,"metadataOverride":null})",
        "{" + kDescriptor + R"(,"bookmark":"Ym0=","dateAdded":7e8,"libraryID":"first","libraryID":"last"})",
        R"({"descriptor":{"title":"T","artist":"A","album":"L","trackNumber":3.0,"durationSeconds":2,"fileName":"f","byteCount":3},"bookmark":"","dateAdded":1})",
        // Each of these fails.
        R"({"bookmark":"","dateAdded":1})",
        R"({"descriptor":{"artist":"A","album":"L","trackNumber":1,"durationSeconds":2,"fileName":"f","byteCount":3},"bookmark":"","dateAdded":1})",
        "{" + kDescriptor + R"(,"bookmark":"!!!","dateAdded":1})",
        "{" + kDescriptor + R"(,"bookmark":"","dateAdded":"today"})",
        "{" + kDescriptor + R"(,"bookmark":""})",
        "{" + kDescriptor + R"(,"bookmark":"","dateAdded":1,"contentSHA256Aliases":["a",1]})",
        "{" + kDescriptor + R"(,"bookmark":"","dateAdded":1,"metadataOverride":{"title":"t","artist":"a"}})",
        "{" + kDescriptor + R"(,"bookmark":"","dateAdded":1,"metadataOverride":"edit"})",
        "{" + kDescriptor + R"(,"bookmark":"","dateAdded":1,"libraryID":7})",
        "{" + kDescriptor + R"(,"bookmark":"","dateAdded":1,"automaticAlbumArtist":false})",
        R"({"descriptor":{"title":"T","artist":"A","album":"L","trackNumber":2.5,"durationSeconds":2,"fileName":"f","byteCount":3},"bookmark":"","dateAdded":1})",
        R"({"descriptor":{"title":"T","artist":"A","album":"L","trackNumber":1,"durationSeconds":2,"fileName":"f","byteCount":1e19},"bookmark":"","dateAdded":1})",
        R"({"descriptor":{"title":"T","artist":"A","album":"L","trackNumber":1,"durationSeconds":2,"fileName":"f","byteCount":3,"replacementPolicy":"always"},"bookmark":"","dateAdded":1})",
        R"({"descriptor":{"title":"T","artist":"A","album":"L","trackNumber":1,"durationSeconds":2,"fileName":"f","byteCount":3,"isLossless":"yes"},"bookmark":"","dateAdded":1})",
        R"(["not","a","record"])",
    };
    // Counts the cases that decode. Agreement alone would also hold if both decoders refused
    // everything, so the total is checked at the end and must be changed when a decodable case is
    // added.
    int decodable = 0;
    for (const QByteArray &json : cases) {
        SCOPED_TRACE(json.toStdString());
        const std::optional<MacTrack> expected = decodedByRecord(json);
        const std::optional<MacTrack> decoded = LibraryIndexCoding::decodeRecord(json);
        // An assertion, not an expectation: the lines below dereference decoded once expected is
        // known to hold a value.
        ASSERT_EQ(decoded.has_value(), expected.has_value());
        if (!expected)
            continue;
        ++decodable;
        EXPECT_EQ(*decoded, *expected);
        // The encoded text is compared as a parsed object, so the order of its members is free.
        // Decoding it again then shows that nothing is lost on the way through the index's own
        // coding alone.
        const QByteArray encoded = LibraryIndexCoding::encodeRecord(*expected);
        EXPECT_EQ(QJsonDocument::fromJson(encoded).object(), expected->toJson()) << encoded.toStdString();
        EXPECT_EQ(LibraryIndexCoding::decodeRecord(encoded), expected);
    }
    EXPECT_EQ(decodable, 5);
}

TEST(LibraryIndexCodingTest, TheEnvelopeIsCompactJson)
{
    const auto track = LibraryIndexCoding::decodeRecord("{" + kDescriptor + R"(,"bookmark":"","dateAdded":1})");
    ASSERT_TRUE(track);
    // The quote inside the digest makes the envelope escape a map value; written raw, it would end
    // the string early and the parse below would report an error.
    const QByteArray document
        = LibraryIndexCoding::encode(3, {*track}, {{track->libraryID, QStringLiteral("d\"igest")}});
    QJsonParseError error;
    const QJsonObject parsed = QJsonDocument::fromJson(document, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << document.toStdString();
    // Lengths are compared and not bytes, because Qt may order the keys differently. Any blank or
    // line break in the envelope would make it longer than Qt's compact form of the same content.
    EXPECT_EQ(QJsonDocument(parsed).toJson(QJsonDocument::Compact).size(), document.size());
    EXPECT_EQ(parsed.value(QStringLiteral("records")).toArray().at(0).toObject(), track->toJson());
    EXPECT_EQ(parsed.value(QStringLiteral("artwork")).toObject().value(track->libraryID), QStringLiteral("d\"igest"));
}

// The artwork map pairs digests with records whatever the order of its keys,
// the last of a repeated key counting; a key of no record is told.
TEST(LibraryIndexCodingTest, ArtworkEntriesFindTheirRecordsInAnyOrder)
{
    const auto record = [](const char *id) {
        return R"({"libraryID":")" + QByteArray(id) + "\"," + kDescriptor + R"(,"bookmark":"","dateAdded":1})";
    };
    // The records stand in the order b, a, c, é, which is not sorted, so a lookup that walks
    // records and artwork keys side by side can't succeed by luck. The é is raw UTF-8 here but an
    // escape in the artwork key, so keys have to be compared after unescaping.
    const QByteArray records = R"({"schemaVersion":3,"records":[)" + record("b") + ',' + record("a") + ',' + record("c")
        + ',' + record("\u00e9") + "],";
    // The digests are listed by record position: b, a, c, é, with an empty string where a record
    // has none. In the second case c gets d3, as its later entry replaces d1. In the third the
    // stranger z clears namesRecords, yet a still receives d2.
    const struct {
        const char *name;
        QByteArray artwork;
        QStringList digests;
        bool namesRecords;
    } cases[] = {
        {"ordered", R"({"a":"d2","c":"d3"})", {"", "d2", "d3", ""}, true},
        {"unordered, repeated", R"({"c":"d1","\u00e9":"d4","a":"d2","c":"d3"})", {"", "d2", "d3", "d4"}, true},
        {"of no record", R"({"a":"d2","z":"d3"})", {"", "d2", "", ""}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = LibraryIndexCoding::parse(records + R"("artwork":)" + c.artwork + '}', {3});
        ASSERT_TRUE(document && document->envelopeRecords);
        ASSERT_EQ(document->recordDigests.size(), 4);
        QStringList digests;
        // Entries are pointers, null for a record without artwork. A null QString equals an empty
        // one, so it matches the "" in the expected lists.
        for (const QString *digest : document->recordDigests)
            digests.append(digest ? *digest : QString());
        EXPECT_EQ(digests, c.digests);
        EXPECT_EQ(document->artworkNamesRecords, c.namesRecords);
    }
}

// A large index is read on several threads, cut where records seem to begin;
// it must read exactly as the whole document at once, also where a nested
// array looks like the start of a record or a record is broken.
TEST(LibraryIndexCodingTest, ALargeIndexReadsInPiecesAsItDoesWhole)
{
    // 600 bytes become 800 base64 characters, so 10000 records hold 8,000,000 characters of
    // bookmarks alone. Their descriptors add over a million more, which lifts the text past 8 <<
    // 20, or 8,388,608 bytes.
    const QByteArray bookmark = QByteArray(600, 'b').toBase64();
    // The text from extra lands just before a record's closing brace, so it can add members or
    // break the syntax there. The digest is raw JSON with its own quotes; passing 1 therefore
    // makes the artwork value a number.
    const auto documentOf = [&](const std::function<QByteArray(int)> &extra, const QByteArray &digest = "\"abc\"") {
        QByteArray text = R"({"schemaVersion":3,"records":[)";
        for (int i = 0; i < 10000; ++i) {
            if (i > 0)
                text += ',';
            text += R"({"libraryID":"id-)" + QByteArray::number(i) + "\"," + kDescriptor + R"(,"bookmark":")" + bookmark
                + R"(","dateAdded":)" + QByteArray::number(i) + extra(i) + '}';
        }
        return text + R"(],"artwork":{"id-1":)" + digest + "}}";
    };
    // Inside the nested array the characters },{"libraryID": are the same as those between two
    // real records, so a cut placed there falls in the middle of a record.
    const QByteArray lookalike = R"(,"extra":[{"a":1},{"libraryID":"x"}])";
    // Record 7000 lies well behind the start, so its fault is met late in the text. A second
    // bookmark of 1 keeps the JSON valid but gives the member the wrong type, while "x":[ is
    // closed by a brace and breaks the syntax itself.
    const struct {
        const char *name;
        QByteArray document;
        bool decodes;
    } cases[] = {
        {"plain", documentOf([](int) { return QByteArray(); }), true},
        {"lookalike", documentOf([&](int) { return lookalike; }), true},
        {"mistyped record", documentOf([](int i) { return i == 7000 ? R"(,"bookmark":1)" : QByteArray(); }), false},
        {"broken text", documentOf([](int i) { return i == 7000 ? QByteArray(R"(,"x":[)") : QByteArray(); }), false},
        {"broken text, mistyped artwork",
            documentOf([](int i) { return i == 7000 ? QByteArray(R"(,"x":[)") : QByteArray(); }, "1"), false},
        {"mistyped artwork", documentOf([](int) { return QByteArray(); }, "1"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the fixture: if the records shrank, both parses could take the path for small
        // documents and the comparison would prove nothing.
        ASSERT_GE(c.document.size(), 8 << 20);
        const auto inPieces = LibraryIndexCoding::parse(c.document, {3});
        // A leading blank keeps the document from being cut.
        const auto whole = LibraryIndexCoding::parse(" " + c.document, {3});
        ASSERT_EQ(inPieces.has_value(), whole.has_value());
        // Both parses refused the document, which is agreement enough; there is nothing further to
        // compare.
        if (!whole)
            continue;
        EXPECT_EQ(inPieces->schemaVersion, whole->schemaVersion);
        // The marker keeps a record without a digest apart from one whose digest is an empty
        // string.
        const auto digestsOf = [](const LibraryIndexCoding::Document &document) {
            QStringList digests;
            for (const QString *digest : document.recordDigests)
                digests.append(digest ? *digest : QStringLiteral("(none)"));
            return digests;
        };
        EXPECT_EQ(digestsOf(*inPieces), digestsOf(*whole));
        EXPECT_EQ(inPieces->artworkNamesRecords, whole->artworkNamesRecords);
        EXPECT_EQ(inPieces->envelopeRecords, whole->envelopeRecords);
        EXPECT_EQ(whole->envelopeRecords.has_value(), c.decodes);
        if (c.decodes) {
            // The last record and the single digest, which belongs to id-1 at position 1, show
            // that the pieces were joined in order and the artwork matched across them.
            EXPECT_EQ(whole->envelopeRecords->value(9999).libraryID, QStringLiteral("id-9999"));
            EXPECT_EQ(digestsOf(*whole).count(QStringLiteral("abc")), 1);
            ASSERT_EQ(whole->recordDigests.size(), 10000);
            EXPECT_TRUE(whole->recordDigests[1]);
        }
    }
}
