/*
 * Checks one MacTrack record on its own, without files: its JSON form, the descriptor that results
 * from edits and inferred values, the filtering of content hashes, upgrades and equality. The
 * helpers descriptor(), track() and trackObject() return a fresh value on each call, so a test can
 * alter its copy without touching another's. with() and without() turn a valid JSON record into a
 * faulty one by changing a single key.
 */
#include "platform/json_coding.h"
#include "velmo/library/mac_track.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::VelmoTransferContract;

namespace {

// The first three are valid: 64 lower-case hexadecimal digits. The others break one rule each, by
// upper case or by a length of 63 or 65; "d" and "e" are themselves valid digits, so length alone
// is at fault there.
const QString kHashA = QString(64, QLatin1Char('a'));
const QString kHashB = QString(64, QLatin1Char('b'));
const QString kHashC = QString(64, QLatin1Char('c'));
const QString kUpperHash = QString(64, QLatin1Char('A'));
const QString kShortHash = QString(63, QLatin1Char('d'));
const QString kLongHash = QString(65, QLatin1Char('e'));

TrackDescriptor descriptor(std::optional<QString> hash = std::nullopt)
{
    TrackDescriptor d;
    d.title = QStringLiteral("Lanterns");
    d.artist = QStringLiteral("Night Owls");
    d.album = QStringLiteral("Blue Hour");
    d.albumArtist = QStringLiteral("Night Owls");
    d.trackNumber = 3;
    d.durationSeconds = 241;
    d.fileName = QStringLiteral("03 Lanterns.flac");
    d.byteCount = 1234;
    d.contentSHA256 = hash;
    // Computed last, after the fields that describe the track have been set.
    d.id = d.computedIdentifier();
    return d;
}

MacTrack track()
{
    MacTrack t;
    t.descriptor = descriptor(kHashA);
    // Equal to the descriptor's identifier by default; tests that must tell the two apart replace
    // it.
    t.libraryID = t.descriptor.id;
    t.bookmark = QByteArrayLiteral("bookmark-1");
    // The half second would expose a date cut to whole seconds.
    t.dateAdded = Date::fromReference(700000000.5);
    return t;
}

// Holds just the three keys a record cannot do without. The library identifier, the aliases and
// the optional values are left out on purpose, so decoding has to fill them in.
QJsonObject trackObject()
{
    return QJsonObject {
        {QStringLiteral("descriptor"), descriptor().toJson()},
        {QStringLiteral("bookmark"), Json::fromData("bm")},
        {QStringLiteral("dateAdded"), 700000000.5},
    };
}

// Takes the object by value, so the caller's copy stays as it was. A key that is already there is
// replaced.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

QJsonObject without(QJsonObject object, const QString &key)
{
    object.remove(key);
    return object;
}

} // namespace

TEST(MacTrackTest, DecodingFillsOptionalKeysAndEncodingWritesTheEmptyAliasList)
{
    const auto decoded = MacTrack::fromJson(trackObject());
    // Stops the test on failure, because the lines below read through the result and need a
    // decoded value.
    ASSERT_TRUE(decoded) << decoded.error().message.toStdString();
    // Without a libraryID key the descriptor's identifier takes its place.
    EXPECT_EQ(decoded->libraryID, descriptor().id);
    EXPECT_EQ(decoded->id(), descriptor().id);
    EXPECT_EQ(decoded->bookmark, QByteArrayLiteral("bm"));
    EXPECT_EQ(decoded->dateAdded, Date::fromReference(700000000.5));
    EXPECT_TRUE(decoded->contentSHA256Aliases.isEmpty());
    EXPECT_FALSE(decoded->artworkData || decoded->metadataOverride || decoded->automaticAlbumArtist);

    const QJsonObject written = decoded->toJson();
    // An empty alias list is written as an empty array, while the absent optional values below
    // leave no key at all.
    EXPECT_EQ(written.value(QStringLiteral("contentSHA256Aliases")), QJsonArray());
    for (const char *key : {"artworkData", "metadataOverride", "automaticAlbumArtist"})
        EXPECT_FALSE(written.contains(QLatin1String(key))) << key;
    // The three required keys, the filled-in library identifier and the alias list.
    EXPECT_EQ(written.size(), 5);
}

TEST(MacTrackTest, FullRecordRoundTrips)
{
    MacTrack full = track();
    full.libraryID = QStringLiteral("custom-id");
    // The length is given because the bytes contain a zero; read as a C string, the array would
    // end after four bytes instead of six.
    full.artworkData = QByteArray("\x89PNG\0\1", 6);
    // The upper-case hash is not a valid identity but must survive the round trip: decoding keeps
    // aliases as they are, and contentIdentities() does the filtering.
    full.contentSHA256Aliases = {kHashB, kUpperHash};
    full.metadataOverride = MacTrack::MetadataOverride {
        QStringLiteral("T"), QStringLiteral("A"), QString(), QStringLiteral("AA"), QStringLiteral("rec-1")};
    full.automaticAlbumArtist = QStringLiteral("Various Artists");

    // Goes through the written text and a parser, not just the object in memory, so that text
    // encoding is covered too.
    const auto decoded = MacTrack::fromJson(QJsonDocument::fromJson(Json::compact(full.toJson())).object());
    ASSERT_TRUE(decoded) << decoded.error().message.toStdString();
    EXPECT_EQ(*decoded, full);
    // Equal records must hash alike, or hashed containers would fail to find them.
    EXPECT_EQ(qHash(*decoded), qHash(full));

    // An override without its optional fields writes only the three texts.
    full.metadataOverride->albumArtist.reset();
    full.metadataOverride->recordingID.reset();
    EXPECT_EQ(full.metadataOverride->toJson().size(), 3);
    EXPECT_EQ(*MacTrack::fromJson(full.toJson()), full);
}

TEST(MacTrackTest, MissingOrMistypedKeysFailTheRecord)
{
    // Holds exactly the three texts an override needs. It decodes in the last check of this test,
    // so the failing override cases fail because of the key removed.
    const QJsonObject partialOverride {{QStringLiteral("title"), QStringLiteral("T")},
        {QStringLiteral("artist"), QStringLiteral("A")}, {QStringLiteral("album"), QStringLiteral("B")}};
    // A wrong type fails the whole record even for a key that may be missing: no libraryID falls
    // back to the descriptor's, but a numeric one is an error.
    const std::pair<const char *, QJsonObject> cases[] = {
        {"no descriptor", without(trackObject(), QStringLiteral("descriptor"))},
        {"no bookmark", without(trackObject(), QStringLiteral("bookmark"))},
        {"no date added", without(trackObject(), QStringLiteral("dateAdded"))},
        {"descriptor without title",
            with(trackObject(), QStringLiteral("descriptor"), without(descriptor().toJson(), QStringLiteral("title")))},
        {"override without title",
            with(trackObject(), QStringLiteral("metadataOverride"), without(partialOverride, QStringLiteral("title")))},
        {"override without artist",
            with(
                trackObject(), QStringLiteral("metadataOverride"), without(partialOverride, QStringLiteral("artist")))},
        {"override without album",
            with(trackObject(), QStringLiteral("metadataOverride"), without(partialOverride, QStringLiteral("album")))},
        {"numeric library id", with(trackObject(), QStringLiteral("libraryID"), 5)},
        {"bookmark not Base64", with(trackObject(), QStringLiteral("bookmark"), QStringLiteral("*not base64*"))},
        {"date as text", with(trackObject(), QStringLiteral("dateAdded"), QStringLiteral("2024-01-01"))},
        {"alias that is not text", with(trackObject(), QStringLiteral("contentSHA256Aliases"), QJsonArray {1})},
        {"artwork as number", with(trackObject(), QStringLiteral("artworkData"), 3)},
    };
    for (const auto &[name, object] : cases)
        EXPECT_FALSE(MacTrack::fromJson(object)) << name;
    EXPECT_TRUE(MacTrack::fromJson(with(trackObject(), QStringLiteral("metadataOverride"), partialOverride)));
}

// An edit decides first: its trimmed album artist counts, or the tag's if that is blank or absent,
// and the inferred one is ignored. Without an edit the inferred artist is used exactly as stored,
// and the tag's comes last.
TEST(MacTrackTest, EffectiveDescriptorPrecedence)
{
    using Override = MacTrack::MetadataOverride;
    // Differs from the other names in use, so the result shows which source was taken.
    const QString tagArtist = QStringLiteral("Tag Album Artist");
    struct Case {
        const char *name;
        std::optional<Override> edit;
        std::optional<QString> automatic;
        QString albumArtist;
    };
    // Trimming separates the two sources: " Mine\n" from an edit becomes "Mine", while an inferred
    // " VA " keeps its spaces.
    const Case cases[] = {
        {"no edit, no inference", std::nullopt, std::nullopt, tagArtist},
        {"inferred artist without an edit", std::nullopt, QStringLiteral("Various Artists"),
            QStringLiteral("Various Artists")},
        {"inferred artist is not trimmed", std::nullopt, QStringLiteral(" VA "), QStringLiteral(" VA ")},
        {"edit without album artist ignores the inferred one",
            Override {QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"), std::nullopt, std::nullopt},
            QStringLiteral("Various Artists"), tagArtist},
        {"blank edited album artist gives the tag's",
            Override {
                QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("   "), std::nullopt},
            QStringLiteral("Various Artists"), tagArtist},
        {"edited album artist is trimmed",
            Override {
                QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral(" Mine\n"), std::nullopt},
            std::nullopt, QStringLiteral("Mine")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MacTrack t = track();
        t.descriptor.albumArtist = tagArtist;
        t.metadataOverride = c.edit;
        t.automaticAlbumArtist = c.automatic;
        const TrackDescriptor effective = t.effectiveDescriptor();
        EXPECT_EQ(effective.albumArtist, c.albumArtist);
        EXPECT_EQ(effective.title, c.edit ? c.edit->title : t.descriptor.title);
        EXPECT_EQ(effective.album, c.edit ? c.edit->album : t.descriptor.album);
        // Everything else is the descriptor's.
        EXPECT_EQ(effective.id, t.descriptor.id);
        EXPECT_EQ(effective.contentSHA256, t.descriptor.contentSHA256);
    }
}

TEST(MacTrackTest, ContentIdentitiesKeepOnlyValidHashes)
{
    MacTrack t = track();
    // Of these six, the valid entries are the two copies of B, which the set merges; with the
    // track's own hash that gives A and B.
    t.contentSHA256Aliases = {kHashB, kUpperHash, kShortHash, kLongHash, kHashB, QString()};
    EXPECT_EQ(t.contentIdentities(), (QSet<QString> {kHashA, kHashB}));

    // The track's own hash passes the same check. The upper-case form is dropped, not lowered to
    // A, which leaves B.
    t.descriptor.contentSHA256 = kUpperHash;
    EXPECT_EQ(t.contentIdentities(), (QSet<QString> {kHashB}));
    t.descriptor.contentSHA256.reset();
    t.contentSHA256Aliases.clear();
    EXPECT_TRUE(t.contentIdentities().isEmpty());
}

TEST(MacTrackTest, WithContentAliasesSortsValidHashesWithoutTheOwnOne)
{
    const MacTrack t = track();
    // C and B come back sorted. A is left out because it is the track's own hash, and the other
    // three are malformed.
    const MacTrack merged = t.withContentAliases({kHashC, kHashA, kHashB, kUpperHash, kShortHash, kLongHash});
    EXPECT_EQ(merged.contentSHA256Aliases, (QStringList {kHashB, kHashC}));
    // The given set replaces the earlier aliases rather than adding to them, so an empty set
    // clears the list.
    EXPECT_EQ(merged.withContentAliases({}).contentSHA256Aliases, QStringList());
    MacTrack expected = t;
    expected.contentSHA256Aliases = {kHashB, kHashC};
    EXPECT_EQ(merged, expected);
}

TEST(MacTrackTest, UpgradedKeepsIdentityDateEditsAndArtworkUnlessReplaced)
{
    MacTrack held = track();
    held.artworkData = QByteArrayLiteral("old cover");
    held.metadataOverride = MacTrack::MetadataOverride {
        QStringLiteral("Edited"), QStringLiteral("A"), QStringLiteral("B"), std::nullopt, std::nullopt};
    held.automaticAlbumArtist = QStringLiteral("Various Artists");

    // Without artwork at first, so the held cover has to stay; a cover is added further down to
    // see it replaced.
    MacTrack newer = track();
    newer.libraryID = QStringLiteral("new-id");
    newer.descriptor = descriptor(kHashB);
    newer.descriptor.isLossless = true;
    newer.bookmark = QByteArrayLiteral("bookmark-2");
    newer.dateAdded = Date::fromReference(800000000);

    // Holds A, B and a malformed hash. After the upgrade B is the record's own hash and the
    // malformed one is dropped, so A remains as the alias, and the earlier content can still be
    // matched.
    const QSet<QString> identities = held.contentIdentities() + newer.contentIdentities() + QSet {kUpperHash};
    MacTrack upgraded = held.upgraded(newer, identities);
    EXPECT_EQ(upgraded.libraryID, held.libraryID);
    EXPECT_EQ(upgraded.descriptor, newer.descriptor);
    EXPECT_EQ(upgraded.bookmark, newer.bookmark);
    EXPECT_EQ(upgraded.artworkData, QByteArrayLiteral("old cover"));
    EXPECT_EQ(upgraded.dateAdded, held.dateAdded);
    EXPECT_EQ(upgraded.contentSHA256Aliases, QStringList {kHashA});
    EXPECT_EQ(upgraded.metadataOverride, held.metadataOverride);
    EXPECT_EQ(upgraded.automaticAlbumArtist, held.automaticAlbumArtist);

    newer.artworkData = QByteArrayLiteral("new cover");
    upgraded = held.upgraded(newer, identities);
    EXPECT_EQ(upgraded.artworkData, QByteArrayLiteral("new cover"));
}

TEST(MacTrackTest, EqualityComparesEveryFieldAndAliasOrder)
{
    const MacTrack base = track();
    // Eight copies of the base, each then given one changed field, so a field left out of the
    // comparison fails under its own name.
    std::vector<std::pair<const char *, MacTrack>> changed(8, {"", base});
    changed[0] = {"library id", base};
    changed[0].second.libraryID += QLatin1Char('x');
    changed[1] = {"descriptor", base};
    changed[1].second.descriptor.year = 1999;
    changed[2] = {"bookmark", base};
    changed[2].second.bookmark += 'x';
    changed[3] = {"artwork present", base};
    // Empty artwork that is present differs from no artwork; the default override and the empty
    // album artist below test the same distinction.
    changed[3].second.artworkData = QByteArray();
    changed[4] = {"date", base};
    changed[4].second.dateAdded = base.dateAdded.addingSeconds(1);
    changed[5] = {"override", base};
    changed[5].second.metadataOverride = MacTrack::MetadataOverride {};
    changed[6] = {"automatic album artist", base};
    changed[6].second.automaticAlbumArtist = QString();
    changed[7] = {"aliases", base};
    changed[7].second.contentSHA256Aliases = {kHashB};
    for (const auto &[name, other] : changed)
        EXPECT_NE(other, base) << name;

    MacTrack ab = base, ba = base;
    // The same two aliases in another order make unequal records, which is why
    // withContentAliases() sorts its result before it is compared.
    ab.contentSHA256Aliases = {kHashB, kHashC};
    ba.contentSHA256Aliases = {kHashC, kHashB};
    EXPECT_NE(ab, ba);
    EXPECT_EQ(track(), base);
    EXPECT_EQ(qHash(track()), qHash(base));
}
