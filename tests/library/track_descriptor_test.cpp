/*
 * Pins down how a track descriptor is read from JSON and written back. The tests start from one
 * object that holds the required keys and change keys of copies through with and without, so a
 * result can be traced to that change. Reading is checked for defaults, for values that are
 * normalised or kept, and for those that fail the whole object; writing is checked by key counts
 * and by reading the output again.
 */
#include "platform/json_coding.h"
#include "velmo/library/track_descriptor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmo;
using namespace velmo::VelmoTransferContract;

namespace {

// The required keys only.
QJsonObject minimalObject()
{
    // The byte count is above 4294967295, so a reader that held it in 32 bits would change it.
    return QJsonObject {
        {QStringLiteral("title"), QStringLiteral("Lanterns")},
        {QStringLiteral("artist"), QStringLiteral("Night Owls")},
        {QStringLiteral("album"), QStringLiteral("Blue Hour")},
        {QStringLiteral("trackNumber"), 3},
        {QStringLiteral("durationSeconds"), 241},
        {QStringLiteral("fileName"), QStringLiteral("03 Lanterns.flac")},
        {QStringLiteral("byteCount"), qint64(5'000'000'000)},
    };
}

QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    // A default QJsonValue is null and stays in the object under its key, which differs from
    // removing the key.
    object.insert(key, value);
    return object;
}

QJsonObject without(QJsonObject object, const QString &key)
{
    object.remove(key);
    return object;
}

TrackDescriptor decode(const QJsonObject &object)
{
    auto decoded = TrackDescriptor::fromJson(object);
    // The message is streamed only when the check fails, so error() is not touched on success.
    EXPECT_TRUE(decoded) << decoded.error().message.toStdString();
    // An empty descriptor after a failure lets the caller's own checks run on.
    return decoded ? *decoded : TrackDescriptor();
}

} // namespace

TEST(TrackDescriptorTest, MinimalObjectGetsItsDefaults)
{
    const TrackDescriptor d = decode(minimalObject());
    EXPECT_EQ(d.schemaVersion, 1);
    EXPECT_EQ(d.albumArtist, QStringLiteral("Night Owls"));
    EXPECT_EQ(d.discNumber, 1);
    EXPECT_EQ(d.year, 0);
    EXPECT_EQ(d.byteCount, qint64(5'000'000'000));
    // Written out, not computed, so that a change in how identities are derived shows here.
    EXPECT_EQ(d.id, QStringLiteral("56e7c8e2-5d9c-6aad-0938-b1fb0cb26f9b"));
    // The optionals are tested for being present, so even a stored false or 0 would fail.
    EXPECT_FALSE(d.sampleRateHz || d.bitrateKbps || d.isLossless || d.contentSHA256 || d.replacementPolicy);
}

TEST(TrackDescriptorTest, ReadingRules)
{
    // One reading rule: the object to decode and what must hold of the result. The name is put in
    // the trace of a failure.
    struct Case {
        const char *name;
        QJsonObject object;
        std::function<void(const TrackDescriptor &)> check;
    };
    const QString blank = QStringLiteral("  ");
    // A present but empty id is kept, while a blank album artist gives way to the artist. Disc
    // numbers below 1 become 1, while a negative year passes unchanged.
    const Case cases[] = {
        {"empty id is kept", with(minimalObject(), QStringLiteral("id"), QString()),
            [](const TrackDescriptor &d) { EXPECT_EQ(d.id, QString()); }},
        {"null id is computed", with(minimalObject(), QStringLiteral("id"), QJsonValue()),
            [](const TrackDescriptor &d) { EXPECT_EQ(d.id, QStringLiteral("56e7c8e2-5d9c-6aad-0938-b1fb0cb26f9b")); }},
        {"present id is not checked", with(minimalObject(), QStringLiteral("id"), QStringLiteral("X")),
            [](const TrackDescriptor &d) { EXPECT_EQ(d.id, QStringLiteral("X")); }},
        {"blank album artist gives the artist", with(minimalObject(), QStringLiteral("albumArtist"), blank),
            [](const TrackDescriptor &d) { EXPECT_EQ(d.albumArtist, QStringLiteral("Night Owls")); }},
        {"album artist is trimmed",
            with(minimalObject(), QStringLiteral("albumArtist"), QStringLiteral("  Night Owls ")),
            [](const TrackDescriptor &d) { EXPECT_EQ(d.albumArtist, QStringLiteral("Night Owls")); }},
        {"disc 0 gives 1", with(minimalObject(), QStringLiteral("discNumber"), 0),
            [](const TrackDescriptor &d) { EXPECT_EQ(d.discNumber, 1); }},
        {"disc -3 gives 1", with(minimalObject(), QStringLiteral("discNumber"), -3),
            [](const TrackDescriptor &d) { EXPECT_EQ(d.discNumber, 1); }},
        {"disc 2 stays", with(minimalObject(), QStringLiteral("discNumber"), 2),
            [](const TrackDescriptor &d) {
                EXPECT_EQ(d.discNumber, 2);
                // The computed identity takes the disc after its default.
                EXPECT_EQ(d.id, stableIdentifier(QStringLiteral("nightowls|bluehour|position|2|3|lanterns")));
            }},
        {"negative year stays", with(minimalObject(), QStringLiteral("year"), -12),
            [](const TrackDescriptor &d) { EXPECT_EQ(d.year, -12); }},
        {"optional facts",
            with(with(with(minimalObject(), QStringLiteral("sampleRateHz"), 96000), QStringLiteral("isLossless"), true),
                QStringLiteral("replacementPolicy"), QStringLiteral("keepExisting")),
            [](const TrackDescriptor &d) {
                EXPECT_EQ(d.sampleRateHz, 96000);
                EXPECT_EQ(d.isLossless, true);
                EXPECT_EQ(d.replacementPolicy, ReplacementPolicy::keepExisting);
            }},
        {"hash is not validated", with(minimalObject(), QStringLiteral("contentSHA256"), QStringLiteral("ABC")),
            [](const TrackDescriptor &d) { EXPECT_EQ(d.contentSHA256, QStringLiteral("ABC")); }},
        {"unknown keys are ignored", with(minimalObject(), QStringLiteral("genre"), QStringLiteral("Jazz")),
            [](const TrackDescriptor &d) { EXPECT_EQ(d.title, QStringLiteral("Lanterns")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(decode(c.object));
    }
}

TEST(TrackDescriptorTest, MissingNullOrMistypedValuesFailTheWholeDescriptor)
{
    std::vector<std::pair<std::string, QJsonObject>> cases;
    // Seven keys, each once absent and once null, make 14 cases. Null does not count as a value
    // here, though an id that is null is just computed.
    for (const char *key : {"title", "artist", "album", "trackNumber", "durationSeconds", "fileName", "byteCount"}) {
        cases.emplace_back(std::string("missing ") + key, without(minimalObject(), QLatin1String(key)));
        cases.emplace_back(std::string("null ") + key, with(minimalObject(), QLatin1String(key), QJsonValue()));
    }
    cases.emplace_back("text track number", with(minimalObject(), QStringLiteral("trackNumber"), QStringLiteral("3")));
    // A fraction is refused, not rounded to 241 or 242.
    cases.emplace_back("fractional duration", with(minimalObject(), QStringLiteral("durationSeconds"), 241.5));
    cases.emplace_back("numeric title", with(minimalObject(), QStringLiteral("title"), 7));
    cases.emplace_back("numeric album artist", with(minimalObject(), QStringLiteral("albumArtist"), 7));
    cases.emplace_back("text disc", with(minimalObject(), QStringLiteral("discNumber"), QStringLiteral("1")));
    cases.emplace_back(
        "text lossless flag", with(minimalObject(), QStringLiteral("isLossless"), QStringLiteral("yes")));
    cases.emplace_back("numeric id", with(minimalObject(), QStringLiteral("id"), 1));
    // A policy outside the known names fails the object instead of reading as absent.
    cases.emplace_back(
        "unknown policy", with(minimalObject(), QStringLiteral("replacementPolicy"), QStringLiteral("never")));
    for (const auto &[name, object] : cases)
        EXPECT_FALSE(TrackDescriptor::fromJson(object)) << name;
    EXPECT_FALSE(TrackDescriptor::fromJson(QJsonValue(QStringLiteral("not an object"))));
}

TEST(TrackDescriptorTest, WritingLeavesOutAbsentFieldsAndRoundTrips)
{
    const TrackDescriptor thin = decode(minimalObject());
    const QJsonObject written = thin.toJson();
    // The seven required keys plus schemaVersion, id, albumArtist, discNumber and year, whose
    // defaults are written out.
    EXPECT_EQ(written.size(), 12);
    EXPECT_FALSE(written.contains(QStringLiteral("replacementPolicy")));
    EXPECT_EQ(decode(written), thin);
    // The byte count stays an exact integer beyond 32 bits.
    EXPECT_EQ(Json::compact(written).contains("\"byteCount\":5000000000"), true);

    TrackDescriptor full = thin;
    full.schemaVersion = kDescriptorSchemaVersion;
    full.sampleRateHz = 44100;
    full.bitrateKbps = 1411;
    // False is a stated fact and must be written, unlike an absent value.
    full.isLossless = false;
    full.contentSHA256 = QString(64, QLatin1Char('a'));
    full.replacementPolicy = ReplacementPolicy::preferHigherQuality;
    // The twelve from before and the five optional fields set above.
    EXPECT_EQ(full.toJson().size(), 17);
    EXPECT_EQ(full.toJson().value(QStringLiteral("replacementPolicy")), QStringLiteral("preferHigherQuality"));
    EXPECT_EQ(decode(full.toJson()), full);
    EXPECT_EQ(qHash(decode(full.toJson())), qHash(full));
    EXPECT_NE(full, thin);
    // Clearing the hash must leave the other fields as they are.
    EXPECT_EQ(full.withContentSHA256(std::nullopt).contentSHA256, std::nullopt);
    EXPECT_EQ(full.withContentSHA256(std::nullopt).sampleRateHz, 44100);
}
