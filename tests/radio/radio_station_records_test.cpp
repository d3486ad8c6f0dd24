// Radio stations as values: their keys, equality, JSON forms and the store
// of the recent station.
#include "platform/user_defaults.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/ordered_json.h"
#include "velmo/radio/mac_radio_session_persistence.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

using Source = MacRadioSource;

// The sample used by the session and store tests. Every field is set, the optional current track
// included, and the heard sets are given out of alphabetical order, so a comparison that depended
// on their order would show.
MacRadioSession session()
{
    MacRadioSession s;
    s.source = Source::decade(1990, 1999);
    s.title = QStringLiteral("1990s Radio");
    s.vibe = QStringLiteral("A private, on-device station from music you own.");
    s.trackIDs = {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")};
    s.heardTrackIDs = {QStringLiteral("c"), QStringLiteral("a")};
    s.heardSongKeys = {QStringLiteral("lanterns|kites"), QStringLiteral("orchard|dusk")};
    s.currentTrackID = QStringLiteral("a");
    // The quarter second has an exact binary form, so the number can go through JSON text and back
    // and still compare equal.
    s.updatedAt = Date::fromReference(787654321.25);
    return s;
}

} // namespace

TEST(RadioSource, StationKeys)
{
    // The rules behind the keys: an artist is lower-cased, beyond ASCII too, but not trimmed, so
    // spaces at the ends stay. Tracks and albums use the stable id alone, and a decade only its
    // first year, which may be negative.
    const struct {
        Source source;
        QString key;
    } cases[] = {
        {Source::track(QStringLiteral("a1b2"), QStringLiteral("Kites"), QStringLiteral("Lanterns")),
            QStringLiteral("track:a1b2")},
        {Source::album(QStringLiteral("k|1"), QStringLiteral("Paper"), QStringLiteral("Marsh")),
            QStringLiteral("album:k|1")},
        {Source::artist(QStringLiteral("\u00d6deon Quartet")), QStringLiteral("artist:\u00f6deon quartet")},
        {Source::artist(QStringLiteral("  Lanterns ")), QStringLiteral("artist:  lanterns ")},
        {Source::themed(AIRadioTheme::liveWire), QStringLiteral("theme:liveWire")},
        {Source::decade(1960, 1969), QStringLiteral("decade:1960")},
        {Source::decade(1990, 1990), QStringLiteral("decade:1990")},
        {Source::decade(-50, -41), QStringLiteral("decade:-50")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.source.id(), c.key);
}

TEST(RadioSource, EqualityIsExactWhileKeysAreShared)
{
    const Source kites = Source::track(QStringLiteral("a1"), QStringLiteral("Kites"), QStringLiteral("Lanterns"));
    const Source renamed = Source::track(QStringLiteral("a1"), QStringLiteral("Kites II"), QStringLiteral("Lanterns"));
    const Source upper = Source::artist(QStringLiteral("LANTERNS"));
    const Source lower = Source::artist(QStringLiteral("lanterns"));
    // Equality looks at every field, while the key ignores a track's title and an artist's case.
    // Two stations that differ can therefore share a key, and code that compares keys gets another
    // answer than code that compares values.
    EXPECT_NE(kites, renamed);
    EXPECT_EQ(kites.id(), renamed.id());
    EXPECT_NE(upper, lower);
    EXPECT_EQ(upper.id(), lower.id());
    EXPECT_NE(Source::decade(1990, 1999), Source::decade(1990, 1995));
    // A track and an album of one identity are different stations.
    EXPECT_NE(kites, Source::album(QStringLiteral("a1"), QStringLiteral("Kites"), QStringLiteral("Lanterns")));

    // Eight go in and six stay: only the repeated decade and the repeated theme are equal to an
    // earlier entry. The two Kites tracks both remain although they share a key.
    const QSet<Source> set {kites, renamed, upper, lower, Source::decade(1990, 1999), Source::decade(1990, 1999),
        Source::themed(AIRadioTheme::pendulum), Source::themed(AIRadioTheme::pendulum)};
    EXPECT_EQ(set.size(), 6);
    // Values that are equal must hash alike, or a QSet would keep both.
    EXPECT_EQ(qHash(Source::themed(AIRadioTheme::deepDive)), qHash(Source::themed(AIRadioTheme::deepDive)));
}

TEST(RadioSource, JsonForms)
{
    // A source is an object with exactly one known kind in it. An unknown member beside it is
    // passed over, but two known kinds, none, an unknown theme, a wrong type or a missing field
    // give nullopt. A decade needs two whole years in rising order.
    const struct {
        QByteArray json;
        std::optional<Source> source;
    } cases[] = {
        {R"({"artist":{"_0":"Lanterns"}})", Source::artist(QStringLiteral("Lanterns"))},
        {R"({"theme":{"_0":"deepDive"}})", Source::themed(AIRadioTheme::deepDive)},
        {R"({"decade":{"_0":[1990,1999]}})", Source::decade(1990, 1999)},
        {R"({"album":{"stableID":"k","title":"T","artist":"A"}})",
            Source::album(QStringLiteral("k"), QStringLiteral("T"), QStringLiteral("A"))},
        {R"({"track":{"stableID":"s","title":"T","artist":"A"},"other":1})",
            Source::track(QStringLiteral("s"), QStringLiteral("T"), QStringLiteral("A"))},
        {R"({"artist":{"_0":"A"},"theme":{"_0":"pendulum"}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"theme":{"_0":"midnight"}})", std::nullopt},
        {R"({"decade":{"_0":[1999,1990]}})", std::nullopt},
        {R"({"decade":{"_0":[1990]}})", std::nullopt},
        {R"({"decade":{"_0":[1990.5,1999]}})", std::nullopt},
        {R"({"track":{"stableID":"s","title":"T"}})", std::nullopt},
        {R"({"artist":{"_0":7}})", std::nullopt},
    };
    for (const auto &c : cases) {
        const QJsonDocument document = QJsonDocument::fromJson(c.json);
        EXPECT_EQ(Source::fromJson(document.object()), c.source) << c.json.toStdString();
        // The entry with the extra member can be read but not written back the same, since "other"
        // isn't kept. The rest must come out byte for byte.
        if (c.source && !c.json.contains("other")) {
            EXPECT_EQ(c.source->toJson().toJson(), c.json);
        }
    }
}

TEST(RadioSession, RoundTripsWithMembersInOrder)
{
    const MacRadioSession original = session();
    const QByteArray json = original.toJson();
    // Members are written in a fixed order, with the source first and updatedAt last. A
    // QJsonObject would sort them by name, so the start and end of the bytes are checked.
    EXPECT_TRUE(json.startsWith(R"({"source":{"decade":{"_0":[1990,1999]}},"title":"1990s Radio","vibe":)"))
        << json.toStdString();
    EXPECT_TRUE(json.endsWith(R"("currentTrackID":"a","updatedAt":787654321.25})")) << json.toStdString();
    EXPECT_EQ(MacRadioSession::fromJson(json), original);

    // The heard sets in another order, duplicates and other members in any
    // order read as the same session.
    const QByteArray reordered
        = R"({"updatedAt":787654321.25,"heardSongKeys":["orchard|dusk","lanterns|kites",)"
          R"("orchard|dusk"],"heardTrackIDs":["a","c"],"extra":true,"currentTrackID":"a",)"
          R"("trackIDs":["c","a","b"],"vibe":"A private, on-device station from music you own.",)"
          R"("title":"1990s Radio","source":{"decade":{"_0":[1990,1999]}}})";
    EXPECT_EQ(MacRadioSession::fromJson(reordered), original);

    MacRadioSession without = original;
    // Without a current track the member is left out when writing. On reading, an explicit null
    // means the same as a missing member.
    without.currentTrackID.reset();
    EXPECT_FALSE(without.toJson().contains("currentTrackID"));
    EXPECT_EQ(MacRadioSession::fromJson(without.toJson()), without);
    QByteArray nulled = without.toJson();
    nulled.replace(R"("updatedAt")", R"("currentTrackID":null,"updatedAt")");
    EXPECT_EQ(MacRadioSession::fromJson(nulled), without);

    for (const char *member : {"\"title\"", "\"heardSongKeys\"", "\"updatedAt\"", "\"source\""}) {
        // Renaming a member makes it both missing and unknown. Unknown members are passed over, as
        // "extra" showed, so it is the missing one that makes the whole session unreadable.
        QByteArray broken = original.toJson();
        broken.replace(member, "\"renamed\"");
        EXPECT_EQ(MacRadioSession::fromJson(broken), std::nullopt) << member;
    }
    QByteArray numberID = original.toJson();
    // Missing or null is allowed for this member, but a value of the wrong type isn't taken for
    // "no track": the session is refused.
    numberID.replace(R"("currentTrackID":"a")", R"("currentTrackID":4)");
    EXPECT_EQ(MacRadioSession::fromJson(numberID), std::nullopt);
}

// The store works on the defaults declared above it, so the tests can look at the raw bytes under
// its key as well as at what load() returns.
class RadioSessionStore : public test::TempHomeTest {
protected:
    UserDefaults defaults {UserDefaults::standardFilePath()};
    MacRadioSessionPersistence store {defaults};
};

TEST_F(RadioSessionStore, SavesLoadsAndLeavesUnreadableBytesInPlace)
{
    EXPECT_EQ(store.load(), std::nullopt);
    store.save(session());
    // The key is spelled out and the bytes compared, which pins down the stored form: a change to
    // either would lose stations already saved.
    EXPECT_EQ(defaults.dataValue(QStringLiteral("mac.radio.recentSession")), session().toJson());
    EXPECT_EQ(store.load(), session());
    // Saving no session removes the key instead of storing an empty value.
    store.save(std::nullopt);
    EXPECT_FALSE(defaults.contains(QStringLiteral("mac.radio.recentSession")));
    EXPECT_EQ(store.load(), std::nullopt);

    // Well-formed JSON that fails only because the decade runs backwards, next to bytes that
    // aren't JSON at all. Both have to read as no session.
    QByteArray reversed = session().toJson();
    reversed.replace("[1990,1999]", "[1999,1990]");
    for (const QByteArray &bad : {QByteArray("not json"), reversed}) {
        defaults.set(MacRadioSessionPersistence::kKey, bad);
        EXPECT_EQ(store.load(), std::nullopt);
        // Loading has no side effect: bytes it can't read stay as they were.
        EXPECT_EQ(defaults.dataValue(MacRadioSessionPersistence::kKey), bad);
    }
    // The next save simply replaces them.
    store.save(session());
    EXPECT_EQ(store.load(), session());
}
