// Finding a library artist in the Apple Music catalogue: the name rules, the
// outcome of every kind of lookup on the fake service, and overlapping loads.
#include "platform/user_defaults.h"
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/gtest_qt.h"
#include "tests/support/temp_home.h"
#include "velmo/artists/apple_music_artist_lookup.h"
#include "velmo/artists/artist_link_matching.h"

#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using AppleMusic::AuthorizationStatus;
using Match = AppleMusicArtistLookup::Match;

namespace {

// The arguments are read as UTF-8, which the accented name of eloise below depends on. Fields are
// filled by position, so a change to the order in AppleMusic::Artist has to be followed here.
AppleMusic::Artist artist(const char *id, const char *name, QStringList genres = {})
{
    return {{QString::fromUtf8(id)}, QString::fromUtf8(name), std::move(genres), std::nullopt};
}
// Only the id and the title carry data. The id is what the itemArtists table is keyed by, and the
// title is what has to agree with the album asked for.
AppleMusic::Album album(const char *id, const char *title)
{
    return {{QString::fromUtf8(id)}, QString::fromUtf8(title), {}, std::nullopt, std::nullopt, std::nullopt};
}
// Built field by field, unlike its two neighbours, so all but the id and the title keep the type's
// own defaults.
AppleMusic::Song song(const char *id, const char *title)
{
    AppleMusic::Song made;
    made.id = {QString::fromUtf8(id)};
    made.title = QString::fromUtf8(title);
    return made;
}

// The names are chosen to collide in steps: harborA and harborB share a name and differ only in
// id, collective contains that name without equalling it, and lights shares a single word with it.
// Expected selections are therefore given as ids, since a name could not tell the two namesakes
// apart.
const AppleMusic::Artist nova = artist("nl1", "Nova Lane");
const AppleMusic::Artist eloise = artist("ev1", "Éloïse Varn");
const AppleMusic::Artist harborA = artist("gh1", "Glass Harbor");
const AppleMusic::Artist harborB = artist("gh2", "Glass Harbor");
const AppleMusic::Artist lights = artist("hl1", "Harbor Lights");
const AppleMusic::Artist collective = artist("gh3", "Glass Harbor Collective");

TEST(ArtistLinkMatchingTest, NamesFoldCaseAccentsAndSpacesButKeepPunctuation)
{
    using ArtistLinkMatching::normalizedName;
    // Outer whitespace goes, the inner run of a newline and two spaces becomes one space, and É
    // and Ï lose case and accent.
    EXPECT_EQ(normalizedName(QStringLiteral(" \tÉLOÏSE\n  Varn ")), QStringLiteral("eloise varn"));
    // A leading article counts as part of the name, so these two stay different artists.
    EXPECT_NE(normalizedName(QStringLiteral("The Lanterns")), normalizedName(QStringLiteral("Lanterns")));
    EXPECT_EQ(normalizedName(QStringLiteral("AC/DC!")), QStringLiteral("ac/dc!"));
    // Placeholders are recognised after folding: "Various   ARTISTS" has the wrong case and two
    // spaces too many and still counts. Empty and blank names count as well.
    for (const char *name : {"", "   ", "Unknown", "unknown  ARTIST", "Various   ARTISTS", "N/A"})
        EXPECT_TRUE(ArtistLinkMatching::isPlaceholderName(QString::fromUtf8(name))) << name;
    // Whitespace is collapsed but not removed, so "N / A" does not become "n/a". "Various" on its
    // own is accepted as a real name.
    for (const char *name : {"Various", "N / A", "Nova Lane"})
        EXPECT_FALSE(ArtistLinkMatching::isPlaceholderName(QString::fromUtf8(name))) << name;
}

TEST(ArtistLinkMatchingTest, RequestsHashOverAllFourFields)
{
    const AppleMusicArtistRequest base {QUuid::createUuid(), QStringLiteral("Nova Lane"), QStringLiteral("A"), {}};
    AppleMusicArtistRequest songInstead = base;
    // The same text moves from album to song, so equality has to tell which field holds it, not
    // just which values occur.
    songInstead.album.reset();
    songInstead.song = QStringLiteral("A");
    AppleMusicArtistRequest otherID = base;
    otherID.id = QUuid::createUuid();
    // Four entries go in and three come out, because the second base is a duplicate. The other two
    // differ from it by field or by id and must survive.
    const QSet<AppleMusicArtistRequest> set {base, songInstead, otherID, base};
    EXPECT_EQ(set.size(), 3);
    // Equal requests must hash alike under the same seed, even when they are separate objects;
    // QSet relies on that.
    EXPECT_EQ(qHash(base, 7), qHash(AppleMusicArtistRequest(base), 7));
}

// One lookup's world: what the catalogue answers, and the outcome.
struct LookupCase {
    // Shown through SCOPED_TRACE, so a failed expectation inside the shared loop can be tied to
    // its row.
    const char *name;
    QString artist;
    // Text used to tell namesakes apart. It is added to the artist's name, in the row's own
    // spelling, for a second search. Blank text counts as no album: the " \n " row makes the name
    // search and no other.
    std::optional<QString> album;
    // When both are given, the album is looked up first and the song after it, and the song's
    // title ends up as the evidence shown for an artist that both point to.
    std::optional<QString> song;
    // Three states matter: an absent setting must behave like true, and only a stored false stops
    // the lookup.
    std::optional<bool> online;
    // None: authorized.
    std::optional<AuthorizationStatus> status;
    // Keyed by the exact search term, including odd spacing and capitals. The rows fill the item
    // lists in the order songs, albums, artists.
    QHash<QString, AppleMusic::Items> answers;
    // Keyed by album or song id, and read when the lookup reloads a matching item to learn its
    // artists.
    QHash<QString, QList<AppleMusic::Artist>> itemArtists;
    // Terms whose search fails, as opposed to terms without an entry in answers, which simply find
    // nothing.
    QSet<QString> failingSearches;
    // Outcome.
    QList<Match> matches;
    // The id of the chosen artist. It stays empty while several namesakes remain without evidence
    // to separate them.
    std::optional<QString> selected;
    std::optional<QString> message;
    bool needsPermission = false;
    // The exact order of requests. An empty list proves that the lookup stopped before reaching
    // the service, as it must for placeholder names, for online features switched off and for
    // missing access.
    QStringList calls;
};

class AppleMusicArtistLookupTest : public test::TempHomeTest {
protected:
    // Runs the load to its end.
    static void finish(QCoro::Task<> task)
    {
        bool done = false;
        // The task and the flag come in as parameters, not captures: parameters are kept in the
        // coroutine's own frame, while captures live in the lambda object, which a suspended
        // coroutine does not keep alive.
        const auto marking = [](QCoro::Task<> task, bool *done) -> QCoro::Task<> {
            co_await task;
            *done = true;
        };
        // Holding the task in a variable keeps the wrapper alive while the event loop below runs.
        QCoro::Task<> running = marking(std::move(task), &done);
        // The wait turns the event loop, which the lookup may need to proceed. ASSERT leaves only
        // this helper, so the calling test goes on to its own expectations after a timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000)) << "the lookup did not end";
    }

    UserDefaults defaults {UserDefaults::standardFilePath()};
    test::FakeAppleMusicService service;
};

TEST_F(AppleMusicArtistLookupTest, EveryOutcome)
{
    // Evidence needs an equal title after folding. "blue  HOUR" matches the album "Blue Hour", but
    // "Blue Hour (Deluxe Edition)" does not, and that row shows no "artists a2" call because the
    // album is never reloaded.
    const QString blueHour = QStringLiteral("Blue Hour");
    const AppleMusic::Items novaFound {{}, {}, {nova}, {}};
    // The ambiguous answer. Alone it selects nobody. If album a1 then names harborB, that artist
    // moves to the front with the album text as evidence and gh2 is selected.
    const AppleMusic::Items twoHarbors {{}, {}, {harborA, harborB}, {}};
    // Rows are filled by position in the order of LookupCase, so a new field there shifts every
    // row. In the reload row five albums fit, yet only b1 to b4 are asked for; b5 would have
    // pointed to harborA, so the missing selection proves the limit. In the appended row, album a1
    // adds collective, which was not in the name search: it goes after harborA, ahead of lights,
    // which has no evidence. When the song search fails, the two artists already found are
    // withheld and only the message remains.
    const LookupCase cases[] = {
        {"placeholder in capitals", QStringLiteral("Various   ARTISTS"), {}, {}, {}, {}, {}, {}, {}, {}, {},
            AppleMusicArtistLookup::namedArtistMessage(), false, {}},
        {"n/a", QStringLiteral("N/A"), blueHour, {}, {}, {}, {}, {}, {}, {}, {},
            AppleMusicArtistLookup::namedArtistMessage(), false, {}},
        {"blank", QStringLiteral("   "), {}, {}, {}, {}, {}, {}, {}, {}, {},
            AppleMusicArtistLookup::namedArtistMessage(), false, {}},
        {"online off", QStringLiteral("Nova Lane"), {}, {}, false, {}, {}, {}, {}, {}, {},
            AppleMusicArtistLookup::onlineOffMessage(), false, {}},
        {"online absent: found uniquely", QStringLiteral("Nova Lane"), {}, {}, {}, {},
            {{QStringLiteral("Nova Lane"), novaFound}}, {}, {}, {{nova, {}}}, QStringLiteral("nl1"), {}, false,
            {QStringLiteral("searchCatalog Nova Lane")}},
        {"online on", QStringLiteral("Nova Lane"), {}, {}, true, {}, {{QStringLiteral("Nova Lane"), novaFound}}, {}, {},
            {{nova, {}}}, QStringLiteral("nl1"), {}, false, {QStringLiteral("searchCatalog Nova Lane")}},
        {"access not determined", QStringLiteral("Nova Lane"), {}, {}, {}, AuthorizationStatus::notDetermined, {}, {},
            {}, {}, {}, AppleMusicArtistLookup::allowAccessMessage(), true, {}},
        {"access denied", QStringLiteral("Nova Lane"), {}, {}, {}, AuthorizationStatus::denied, {}, {}, {}, {}, {},
            AppleMusicArtistLookup::accessUnavailableMessage(), false, {}},
        {"access restricted", QStringLiteral("Nova Lane"), {}, {}, {}, AuthorizationStatus::restricted, {}, {}, {}, {},
            {}, AppleMusicArtistLookup::accessUnavailableMessage(), false, {}},
        {"accents and case", QStringLiteral("eloise varn"), {}, {}, {}, {},
            {{QStringLiteral("eloise varn"), {{}, {}, {eloise}, {}}}}, {}, {}, {{eloise, {}}}, QStringLiteral("ev1"),
            {}, false, {QStringLiteral("searchCatalog eloise varn")}},
        {"namesakes without album or song", QStringLiteral("Glass Harbor"), {}, {}, {}, {},
            {{QStringLiteral("Glass Harbor"), twoHarbors}}, {}, {}, {{harborA, {}}, {harborB, {}}}, {}, {}, false,
            {QStringLiteral("searchCatalog Glass Harbor")}},
        {"the album ties one namesake, spelt differently", QStringLiteral("Glass Harbor"), QStringLiteral("blue  HOUR"),
            {}, {}, {},
            {{QStringLiteral("Glass Harbor"), twoHarbors},
                {QStringLiteral("Glass Harbor blue  HOUR"), {{}, {album("a1", "Blue Hour")}, {}, {}}}},
            {{QStringLiteral("a1"), {harborB}}}, {}, {{harborB, QStringLiteral("blue  HOUR")}, {harborA, {}}},
            QStringLiteral("gh2"), {}, false,
            {QStringLiteral("searchCatalog Glass Harbor"), QStringLiteral("searchCatalog Glass Harbor blue  HOUR"),
                QStringLiteral("artists a1")}},
        {"a deluxe suffix is no evidence", QStringLiteral("Glass Harbor"), blueHour, {}, {}, {},
            {{QStringLiteral("Glass Harbor"), twoHarbors},
                {QStringLiteral("Glass Harbor Blue Hour"), {{}, {album("a2", "Blue Hour (Deluxe Edition)")}, {}, {}}}},
            {{QStringLiteral("a2"), {harborB}}}, {}, {{harborA, {}}, {harborB, {}}}, {}, {}, false,
            {QStringLiteral("searchCatalog Glass Harbor"), QStringLiteral("searchCatalog Glass Harbor Blue Hour")}},
        {"an appended artist follows those with evidence", QStringLiteral("Glass Harbor"), blueHour, {}, {}, {},
            {{QStringLiteral("Glass Harbor"), {{}, {}, {lights, harborA}, {}}},
                {QStringLiteral("Glass Harbor Blue Hour"), {{}, {album("a1", "Blue Hour")}, {}, {}}}},
            {{QStringLiteral("a1"), {collective, harborA}}}, {},
            {{harborA, blueHour}, {collective, blueHour}, {lights, {}}}, QStringLiteral("gh1"), {}, false,
            {QStringLiteral("searchCatalog Glass Harbor"), QStringLiteral("searchCatalog Glass Harbor Blue Hour"),
                QStringLiteral("artists a1")}},
        {"at most four reloads", QStringLiteral("Glass Harbor"), blueHour, {}, {}, {},
            {{QStringLiteral("Glass Harbor"), twoHarbors},
                {QStringLiteral("Glass Harbor Blue Hour"),
                    {{},
                        {album("b1", "Blue Hour"), album("b2", "Blue Hour"), album("b3", "Blue Hour"),
                            album("b4", "Blue Hour"), album("b5", "Blue Hour")},
                        {}, {}}}},
            {{QStringLiteral("b5"), {harborA}}}, {}, {{harborA, {}}, {harborB, {}}}, {}, {}, false,
            {QStringLiteral("searchCatalog Glass Harbor"), QStringLiteral("searchCatalog Glass Harbor Blue Hour"),
                QStringLiteral("artists b1"), QStringLiteral("artists b2"), QStringLiteral("artists b3"),
                QStringLiteral("artists b4")}},
        {"a blank album", QStringLiteral("Glass Harbor"), QStringLiteral(" \n "), {}, {}, {},
            {{QStringLiteral("Glass Harbor"), twoHarbors}}, {}, {}, {{harborA, {}}, {harborB, {}}}, {}, {}, false,
            {QStringLiteral("searchCatalog Glass Harbor")}},
        {"the song over the album", QStringLiteral("Glass Harbor"), blueHour, QStringLiteral("Low Tide"), {}, {},
            {{QStringLiteral("Glass Harbor"), twoHarbors},
                {QStringLiteral("Glass Harbor Blue Hour"), {{}, {album("a1", "Blue Hour")}, {}, {}}},
                {QStringLiteral("Glass Harbor Low Tide"), {{song("s1", "Low Tide")}, {}, {}, {}}}},
            {{QStringLiteral("a1"), {harborB}}, {QStringLiteral("s1"), {harborB}}}, {},
            {{harborB, QStringLiteral("Low Tide")}, {harborA, {}}}, QStringLiteral("gh2"), {}, false,
            {QStringLiteral("searchCatalog Glass Harbor"), QStringLiteral("searchCatalog Glass Harbor Blue Hour"),
                QStringLiteral("artists a1"), QStringLiteral("searchCatalog Glass Harbor Low Tide"),
                QStringLiteral("artists s1")}},
        {"nothing found", QStringLiteral("  mira  SOL "), {}, {}, {}, {}, {}, {}, {}, {}, {},
            QStringLiteral("No Apple Music artist matched   mira  SOL . Try checking the artist's name in your "
                           "local metadata."),
            false, {QStringLiteral("searchCatalog   mira  SOL ")}},
        {"the song search fails", QStringLiteral("Glass Harbor"), {}, QStringLiteral("Low Tide"), {}, {},
            {{QStringLiteral("Glass Harbor"), twoHarbors}}, {}, {QStringLiteral("Glass Harbor Low Tide")}, {}, {},
            AppleMusicArtistLookup::couldNotFindMessage(), false,
            {QStringLiteral("searchCatalog Glass Harbor"), QStringLiteral("searchCatalog Glass Harbor Low Tide")}},
    };
    for (const LookupCase &row : cases) {
        SCOPED_TRACE(row.name);
        // The defaults outlive each row, so an absent setting has to be removed actively or the
        // value of an earlier row would leak in.
        if (row.online)
            defaults.set(AppleMusicArtistLookup::kOnlineKey, *row.online);
        else
            defaults.remove(AppleMusicArtistLookup::kOnlineKey);
        service.status = row.status.value_or(AuthorizationStatus::authorized);
        service.searchAnswers = row.answers;
        service.itemArtists = row.itemArtists;
        service.failingSearches = row.failingSearches;
        // The service is shared by all rows too; without this the call log would carry over.
        service.calls.clear();
        AppleMusicArtistLookup lookup(service, defaults);
        // A new lookup already reports loading before load is called.
        EXPECT_TRUE(lookup.loading());
        finish(lookup.load({QUuid::createUuid(), row.artist, row.album, row.song}));
        EXPECT_FALSE(lookup.loading());
        EXPECT_EQ(lookup.matches(), row.matches);
        // Only the id is compared, with nullopt standing for no selection on both sides.
        EXPECT_EQ(lookup.selected() ? std::optional(lookup.selected()->id.rawValue) : std::nullopt, row.selected);
        EXPECT_EQ(lookup.message(), row.message);
        EXPECT_EQ(lookup.needsPermission(), row.needsPermission);
        EXPECT_EQ(service.calls, row.calls);
    }
}

TEST_F(AppleMusicArtistLookupTest, OnlyTheLatestOfTwoOverlappingLoadsPublishes)
{
    // Without access the loads would end before their searches and there would be nothing to
    // overlap.
    service.status = AuthorizationStatus::authorized;
    service.searchAnswers = {{QStringLiteral("Nova Lane"), {{}, {}, {nova}, {}}},
        {QStringLiteral("Glass Harbor"), {{}, {}, {harborA, harborB}, {}}}};
    AppleMusicArtistLookup lookup(service, defaults);
    // What the lookup published, in order.
    QStringList events;
    // The ids are read at the moment of the signal, so the log keeps what a listener would have
    // seen then. An empty list is logged as "matches " with its trailing space.
    QObject::connect(&lookup, &AppleMusicArtistLookup::matchesChanged, [&] {
        QStringList ids;
        for (const Match &match : lookup.matches())
            ids << match.artist.id.rawValue;
        events << QStringLiteral("matches ") + ids.join(QLatin1Char(' '));
    });
    QObject::connect(&lookup, &AppleMusicArtistLookup::loadingChanged,
        [&] { events << QStringLiteral("loading %1").arg(lookup.loading()); });
    // This signal and the next are recorded to show that they stay silent: neither occurs in the
    // expected list.
    QObject::connect(&lookup, &AppleMusicArtistLookup::messageChanged, [&] { events << QStringLiteral("message"); });
    QObject::connect(&lookup, &AppleMusicArtistLookup::selectedChanged, [&] { events << QStringLiteral("selected"); });

    // Both searches wait; the first one's answer comes in after the second
    // load has begun.
    service.hold(test::FakeAppleMusicService::Operation::searchCatalog);
    QCoro::Task<> first = lookup.load({QUuid::createUuid(), QStringLiteral("Nova Lane"), {}, {}});
    // Read between the two loads, since the second one replaces the id.
    const QUuid firstID = lookup.loadID();
    QCoro::Task<> second = lookup.load({QUuid::createUuid(), QStringLiteral("Glass Harbor"), {}, {}});
    EXPECT_NE(lookup.loadID(), firstID);
    // Both searches must be under way before the release, otherwise the loads would run one after
    // the other and the test would prove nothing.
    ASSERT_EQ(service.calls,
        (QStringList {QStringLiteral("searchCatalog Nova Lane"), QStringLiteral("searchCatalog Glass Harbor")}));
    service.release(test::FakeAppleMusicService::Operation::searchCatalog);
    // The superseded load must still run to its end, even though it publishes nothing.
    finish(std::move(second));
    finish(std::move(first));

    // No entry holds nl1, so the first answer was dropped. Loading is reported once, at the end,
    // because it was already true from the start. Two namesakes give neither a selection nor a
    // message.
    EXPECT_EQ(events,
        (QStringList {QStringLiteral("matches "), QStringLiteral("matches "), QStringLiteral("matches gh1 gh2"),
            QStringLiteral("loading 0")}));
}

} // namespace
