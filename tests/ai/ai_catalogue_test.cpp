/*
 * Checks how a music library is turned into the tab-separated table of tracks that the AI service
 * works from. The first tests take the steps singly on hand-built tracks and candidates: folding
 * names into keys, trimming cells, counting days, filtering, ranking and writing a row. The last
 * test runs the whole path: it generates audio files, imports them, stores play data, favourites,
 * credits and playlists, and compares the finished table character by character. Its stored data
 * must be in place before the model is built, and imports and the table are awaited on the event
 * loop.
 */
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/ai_service.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmo;
using Candidate = AICatalogueSelection::Candidate;

namespace {

// The id is derived from artist and title alone, so two tracks that share both get the same id
// whatever their album. Tests that need distinct tracks have to vary one of the two.
Track track(const QString &artist, const QString &title, const QString &album = QStringLiteral("Album"))
{
    Track t;
    t.stableID = artist + u'/' + title;
    t.id = Track::stableUUID(t.stableID);
    t.artist = artist;
    t.title = title;
    t.albumTitle = album;
    t.trackNumber = 1;
    // A duration above 0 is needed to pass the eligibility filter; the exclusion test sets it to 0
    // to get a track that is left out.
    t.durationSeconds = 100;
    t.bookmark = QByteArrayLiteral("bookmark");
    return t;
}

// The artist's name doubles as the searchable text, so a request that names the artist can also
// score by its words. Tests that must tell the two apart overwrite the text. Absent days mean that
// no play date is known, which differs from 0 days.
Candidate candidate(qsizetype id, const QString &artist, qint64 plays = 0, std::optional<qint64> days = std::nullopt)
{
    return {.id = id, .artist = artist, .text = artist, .plays = plays, .daysSincePlayed = days, .favorite = false};
}

QList<qsizetype> ids(std::initializer_list<qsizetype> list)
{
    return QList<qsizetype>(list);
}

} // namespace

TEST(AICatalogueKeysTest, KeysFoldWhatTheyShould)
{
    EXPECT_EQ(
        AIService::artistKey(QStringLiteral("\u00c9lan Vital")), AIService::artistKey(QStringLiteral("elan vital")));
    EXPECT_EQ(AIService::artistKey(QStringLiteral("\u00c9lan Vital")), QStringLiteral("elanvital"));
    // Folding would leave nothing of a name made only of punctuation, so the key falls back to the
    // name itself and such artists do not all share an empty key. The search fold on the next line
    // has no such fallback.
    EXPECT_EQ(AIService::artistKey(QStringLiteral("!!!")), QStringLiteral("!!!"));
    EXPECT_EQ(AICatalogueSelection::searchFold(QStringLiteral("!!!")), QString());
    // The apostrophe, the dashes and the no-break space each act as word breaks. Runs of breaks
    // become one space and the ends are trimmed, so "Café's" gives the two words "cafe s".
    EXPECT_EQ(AICatalogueSelection::searchFold(QStringLiteral("  Caf\u00e9's -- BEST\u00a0of ")),
        QStringLiteral("cafe s best of"));
    // Full-width letters become plain ones, and the underscore separates words just as the comma
    // does.
    EXPECT_EQ(AIService::normalizedWords(QStringLiteral("\uff33\uff4f\uff4e\uff47, Bl\u00fce_Orchard!")),
        QStringLiteral("song blue orchard"));

    // Bracketed version notes and a dashed remaster suffix drop out of the song key, so different
    // releases of one song count as the same song. A longer title such as "Song Two" keeps its own
    // key.
    const Track plain = track(QStringLiteral("Lanterns"), QStringLiteral("Song"));
    const QString key = AIService::songKey(plain);
    EXPECT_EQ(key, QStringLiteral("lanterns|song"));
    for (const QString &title : {QStringLiteral("Song (Live at Leeds)"), QStringLiteral("Song - Remastered 2009"),
             QStringLiteral("\uff33\uff4f\uff4e\uff47"), QStringLiteral("SONG [Radio Edit]")})
        EXPECT_EQ(AIService::songKey(track(QStringLiteral("Lanterns"), title)), key) << title.toStdString();
    EXPECT_NE(AIService::songKey(track(QStringLiteral("Lanterns"), QStringLiteral("Song Two"))), key);

    // Tags are compared trimmed and without regard to case. The first spelling is kept, and a
    // blank tag is dropped.
    EXPECT_EQ(AIService::uniqueTags(
                  {QStringLiteral("Calm"), QStringLiteral(" calm\n"), QStringLiteral("  "), QStringLiteral("Night")}),
        (QStringList {QStringLiteral("Calm"), QStringLiteral("Night")}));
}

TEST(AICatalogueKeysTest, CellsCountCharactersAndCollapseWhitespace)
{
    // 241 characters with tabs: cut to 240, then collapsed.
    const QString title = QStringLiteral("a\t") + QString(237, u'b') + QStringLiteral("\tcd");
    // Two characters, 237 letters and three more make 242. Of the first 241, the cut to 240
    // removes the "c" and leaves a tab at the end, which trimming then removes, so the cell has
    // 239 characters.
    ASSERT_EQ(title.size(), 242);
    EXPECT_EQ(AIService::catalogueCell(title.left(241)), QStringLiteral("a ") + QString(237, u'b'));
    EXPECT_EQ(AIService::catalogueCell(QStringLiteral(" one\ttwo\n three ")), QStringLiteral("one two three"));

    // A thumbs-up with a skin tone is one character of two scalars.
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    // The thumb takes four UTF-16 units but is character number 240, so it survives whole and only
    // "zz" is cut. A limit counted in QString units would split it.
    const QString emoji = QString(239, u'x') + thumb + QStringLiteral("zz");
    EXPECT_EQ(AIService::catalogueCell(emoji), QString(239, u'x') + thumb);
}

TEST(AICatalogueKeysTest, DaysCountWholeDaysInTheLocalCalendar)
{
    const QTimeZone zone(QByteArrayLiteral("Europe/Berlin"));
    const QDateTime now(QDate(2025, 3, 2), QTime(1, 0), zone);
    const auto at = [&zone](QDate day, QTime time) { return Date::fromDateTime(QDateTime(day, time, zone)); };
    // Two hours have passed here, so the count is 0 although the date has changed. The next two
    // lines are 26 and 48 hours back and give 1 and 2. A time in the future counts as 0 and not as
    // a negative number.
    EXPECT_EQ(AIService::daysSince(at(QDate(2025, 3, 1), QTime(23, 0)), now), 0);
    EXPECT_EQ(AIService::daysSince(at(QDate(2025, 2, 28), QTime(23, 0)), now), 1);
    EXPECT_EQ(AIService::daysSince(at(QDate(2025, 2, 28), QTime(1, 0)), now), 2);
    EXPECT_EQ(AIService::daysSince(at(QDate(2025, 3, 5), QTime(1, 0)), now), 0);
}

TEST(AICatalogueRankingTest, ScoresAndSpreadingFollowTheRequest)
{
    const QList<Candidate> fiveAtOneLevel {candidate(0, QStringLiteral("A")), candidate(1, QStringLiteral("a")),
        candidate(2, QStringLiteral("A")), candidate(3, QStringLiteral("A")), candidate(4, QStringLiteral("B"))};
    // With equal scores the artists take turns. "A" and "a" fold to one artist, so B comes second;
    // as separate artists the order would be 0, 1, 4, 2, 3.
    EXPECT_EQ(AICatalogueSelection::rank(fiveAtOneLevel, QString()), ids({0, 4, 1, 2, 3}));
    EXPECT_EQ(AICatalogueSelection::rank({}, QStringLiteral("anything")), ids({}));

    // Unplayed: never played 500, no date 365, 40 days 40, 1,000 days 365.
    const QList<Candidate> four {candidate(0, QStringLiteral("A"), 3, 40), candidate(1, QStringLiteral("A"), 2),
        candidate(2, QStringLiteral("A"), 1, 1000), candidate(3, QStringLiteral("A"), 0, 9)};
    // Candidate 3 counts as never played because its plays are 0, even though it carries a date 9
    // days back. Candidates 1 and 2 tie at 365 and stay in list order, and candidate 0 comes last
    // with 40.
    EXPECT_EQ(AICatalogueSelection::rank(four, QStringLiteral("songs I haven't played")), ids({3, 1, 2, 0}));
    // Without the apostrophe the intent is off: one artist, library order.
    EXPECT_EQ(AICatalogueSelection::rank(four, QStringLiteral("songs I havent played")), ids({0, 1, 2, 3}));

    // 25,000 plays count 10,000; play-count intents keep plain score order.
    const QList<Candidate> plays {candidate(0, QStringLiteral("A"), 25000), candidate(1, QStringLiteral("A"), 10000),
        candidate(2, QStringLiteral("B"), 10000), candidate(3, QStringLiteral("A"), 9999)};
    // The cap makes the first three equal at 10,000, so they stay in list order. Turns between
    // artists would have moved candidate 2 ahead of candidate 1.
    EXPECT_EQ(AICatalogueSelection::rank(plays, QStringLiteral("my most played")), ids({0, 1, 2, 3}));

    // The artist bonus needs the whole words next to each other.
    Candidate twoWords = candidate(1, QStringLiteral("Blue Orchard"));
    // This text matches none of the request words, so only the artist bonus can lift the
    // candidate.
    twoWords.text = QStringLiteral("zzz");
    const QList<Candidate> bonus {candidate(0, QStringLiteral("Other")), twoWords};
    EXPECT_EQ(AICatalogueSelection::rank(bonus, QStringLiteral("some Blue Orchard please")), ids({1, 0}));
    EXPECT_EQ(AICatalogueSelection::rank(bonus, QStringLiteral("blue and orchard")), ids({0, 1}));
    EXPECT_EQ(AICatalogueSelection::rank(bonus, QStringLiteral("blue orchards")), ids({0, 1}));
    const QList<Candidate> bangs {candidate(0, QStringLiteral("Other")), candidate(1, QStringLiteral("!!!"))};
    // The search fold of "!!!" is empty, and an empty name must not earn the bonus, or it would
    // match every request.
    EXPECT_EQ(AICatalogueSelection::rank(bangs, QStringLiteral("!!!")), ids({0, 1}));

    // Stop words score nothing; a word scores once however often it occurs.
    Candidate withWords = candidate(1, QStringLiteral("B"));
    withWords.text = QStringLiteral("the music mix for songs");
    Candidate rainy = candidate(2, QStringLiteral("C"));
    rainy.text = QStringLiteral("Rainy rainy day");
    const QList<Candidate> words {candidate(0, QStringLiteral("A")), withWords, rainy};
    EXPECT_EQ(AICatalogueSelection::rank(words, QStringLiteral("the music mix for songs")), ids({0, 1, 2}));
    // Only "rainy" scores here. "mix" is a stop word, so candidate 1 gains nothing from having it
    // in its text.
    EXPECT_EQ(AICatalogueSelection::rank(words, QStringLiteral("rainy mix")), ids({2, 0, 1}));

    // Favourites add 500 and artists still take turns.
    Candidate favourite = candidate(2, QStringLiteral("A"));
    favourite.favorite = true;
    const QList<Candidate> favourites {candidate(0, QStringLiteral("A")), candidate(1, QStringLiteral("A")), favourite,
        candidate(3, QStringLiteral("B"))};
    // Turns are taken within one score level and start afresh at the next. Candidate 2 leads alone
    // with its bonus, then A may come again at once with 0, followed by B's 3 and A's 1. Turns
    // over the whole list would give 2, 3, 0, 1.
    EXPECT_EQ(AICatalogueSelection::rank(favourites, QStringLiteral("my favourites")), ids({2, 0, 3, 1}));
}

TEST(AICatalogueRankingTest, NamedArtistsAreTheOnesAskedForDirectly)
{
    // "Lanterns" appears in two spellings that share one key, and "Orchard" is also the end of
    // "Blue Orchard", so a request for the longer name must not name the shorter one too.
    const QStringList artists {QStringLiteral("Lanterns"), QStringLiteral("Orchard"), QStringLiteral("Blue Orchard"),
        QStringLiteral("!!!"), QStringLiteral("lanterns")};
    // Requests for something like an artist, or around one, name nobody, since restricting the
    // table to that artist would defeat them. "!!!" names nobody either, although it has an artist
    // key of its own.
    const struct {
        QString request;
        QSet<QString> expected;
    } cases[] = {
        {QStringLiteral("like Lanterns"), {}},
        {QStringLiteral("in the style of Lanterns"), {}},
        {QStringLiteral("Lanterns and similar artists"), {}},
        {QStringLiteral("radio around Lanterns"), {}},
        {QStringLiteral("only Lanterns"), {QStringLiteral("lanterns")}},
        {QStringLiteral("Blue Orchard songs"), {QStringLiteral("blueorchard")}},
        {QStringLiteral("Orchard and Lanterns"), {QStringLiteral("orchard"), QStringLiteral("lanterns")}},
        {QStringLiteral("!!!"), {}},
        {QString(), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AIService::namedArtistKeys(c.request, artists), c.expected) << c.request.toStdString();
}

TEST(AICatalogueRankingTest, ExclusionsAndFiltersRemoveTheirTracks)
{
    const Track song = track(QStringLiteral("Lanterns"), QStringLiteral("Song"));
    // Shares its song key with the plain "Song" but has its own id, so excluding by song removes
    // both while excluding by id removes just one.
    const Track liveTwin = track(QStringLiteral("Lanterns"), QStringLiteral("Song (Live)"));
    const Track other = track(QStringLiteral("Lanterns"), QStringLiteral("Other"));
    const Track elsewhere = track(QStringLiteral("Orchard"), QStringLiteral("Far"));
    Track unplayable = track(QStringLiteral("Orchard"), QStringLiteral("Silent"));
    unplayable.durationSeconds = 0;
    const QList<Track> all {song, liveTwin, other, elsewhere, unplayable};
    // Joins the titles that remain, so each check covers which tracks stay and also that they keep
    // their library order.
    const auto eligible = [&all](const QSet<MixTrackRequirement> &requirements,
                              const std::optional<QSet<QString>> &artistKeys, const QSet<QUuid> &excludedIDs,
                              const QSet<QString> &excludedSongs) {
        QStringList titles;
        for (const Track &t : AIService::eligibleTracks(all, requirements, artistKeys, excludedIDs, excludedSongs))
            titles.append(t.title);
        return titles.join(u',');
    };
    EXPECT_EQ(eligible({}, std::nullopt, {}, {}), QStringLiteral("Song,Song (Live),Other,Far"));
    EXPECT_EQ(eligible({}, std::nullopt, {other.id}, {}), QStringLiteral("Song,Song (Live),Far"));
    EXPECT_EQ(eligible({}, std::nullopt, {}, {AIService::songKey(song)}), QStringLiteral("Other,Far"));
    // "Silent" is by the same artist but is still missing: its duration of 0 rules it out whatever
    // the other filters allow.
    EXPECT_EQ(eligible({}, QSet<QString> {QStringLiteral("orchard")}, {}, {}), QStringLiteral("Far"));
    EXPECT_EQ(eligible({MixTrackRequirement::live}, std::nullopt, {}, {}), QStringLiteral("Song (Live)"));

    // With no tracks the text is just the heading line, without a line break. Its 18 tabs separate
    // 19 columns.
    const TrackCatalogue empty = AIService::makeTrackCatalogue({}, QStringLiteral("anything"));
    EXPECT_EQ(empty.text, AIService::catalogueColumns().join(u'\t'));
    EXPECT_EQ(empty.text.count(u'\t'), 18);
    EXPECT_TRUE(empty.map.isEmpty());
}

TEST(AICatalogueRankingTest, ARowWithoutAnAlbumOrYearLeavesThoseCellsEmpty)
{
    // The library never reads a disc 0 from a file; a stored track may hold one.
    Track discZero = track(QStringLiteral("A"), QStringLiteral("B"));
    discZero.discNumber = 0;
    discZero.trackNumber = 5;
    const AIService::CatalogueRow zeroRow {.track = discZero};
    // Cell 5, counted from 0, is disc-track. Disc 0 is written out as it stands, whereas the row
    // below, with track number 0, leaves the whole cell empty.
    EXPECT_EQ(AIService::catalogueLine(zeroRow, 0).split(u'\t').value(5), QStringLiteral("0.5"));

    Track loose = track(QStringLiteral("Lone\tWolf"), QStringLiteral("Howl"));
    loose.trackNumber = 0;
    loose.year = 0;
    AIService::LibrarySnapshot library;
    library.tracks = {loose};
    library.now = QDateTime::currentDateTime();
    const QList<AIService::CatalogueRow> rows = AIService::catalogueRows({loose}, library);
    ASSERT_EQ(rows.size(), 1);
    // Index 6 is written as id 7, because rows are numbered from 1. The tab inside the artist's
    // name becomes a space; left in, it would shift the later cells by one column. Plays and both
    // album counts are written as 0, but an unknown play date or date added leaves its cell empty.
    EXPECT_EQ(AIService::catalogueLine(rows[0], 6),
        QStringLiteral("7\tLone Wolf\tHowl\tAlbum\t\t\t100\t\t\t\t\t\t0\t0\t\t\t0\tno\t"));
    EXPECT_TRUE(AIService::catalogueCandidate(rows[0], 6).text.endsWith(QStringLiteral(" 0")));
}

namespace {

// The numbers are kept as text because they go straight into the encoder's metadata arguments.
struct FileSpec {
    QString artist;
    QString album;
    QString title;
    QString track;
    QString date;
};

// The index sets both the file name and the pitch, so index 3 gives catalogue-3.mp3 at 360 Hz and
// no two files of a run are alike. The length of two seconds is what the seconds column of the
// expected table shows.
QString makeFile(const FileSpec &spec, int index)
{
    QStringList arguments {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=%1:duration=2").arg(300 + 20 * index), QStringLiteral("-c:a"),
        QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("64k"), QStringLiteral("-metadata"),
        QStringLiteral("title=") + spec.title, QStringLiteral("-metadata"), QStringLiteral("artist=") + spec.artist,
        QStringLiteral("-metadata"), QStringLiteral("album=") + spec.album, QStringLiteral("-metadata"),
        QStringLiteral("track=") + spec.track};
    // With an empty date the tag is not written at all, which gives the "Élan" rows their empty
    // year cell.
    if (!spec.date.isEmpty())
        arguments << QStringLiteral("-metadata") << QStringLiteral("date=") + spec.date;
    return test::makeMedia(QStringLiteral("catalogue-%1.mp3").arg(index), arguments);
}

} // namespace

// The members are built in this order, after the base class that provides the temporary home.
// Model and service are locals of the test, so they are destroyed before the settings and the
// library source they were built on.
class AICatalogueGoldenTest : public test::TempHomeTest {
protected:
    QString modelFolder = home.filePath(QStringLiteral("model"));
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    MacLibrary source {std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library")))};
};

TEST_F(AICatalogueGoldenTest, TheLibraryBecomesARankedNumberedTable)
{
    const QList<FileSpec> specs {
        {QStringLiteral("Lanterns"), QStringLiteral("Rain Songs"), QStringLiteral("Rainy Sunday"), QStringLiteral("1"),
            QStringLiteral("2019")},
        {QStringLiteral("Lanterns"), QStringLiteral("Rain Songs"), QStringLiteral("Grey Light"), QStringLiteral("2"),
            QStringLiteral("2019")},
        {QStringLiteral("Lanterns"), QStringLiteral("Rain Songs"), QStringLiteral("Puddles"), QStringLiteral("3"),
            QStringLiteral("2019")},
        {QStringLiteral("Lanterns"), QStringLiteral("Night Songs"), QStringLiteral("Rain at Night"),
            QStringLiteral("1"), QStringLiteral("2021")},
        {QStringLiteral("Lanterns"), QStringLiteral("Night Songs"), QStringLiteral("Stars"), QStringLiteral("2"),
            QStringLiteral("2021")},
        {QStringLiteral("Orchard"), QStringLiteral("Live at Leeds"), QStringLiteral("Song (Live)"), QStringLiteral("1"),
            QStringLiteral("2001")},
        {QStringLiteral("Orchard"), QStringLiteral("Live at Leeds"), QStringLiteral("Sunday Best"), QStringLiteral("2"),
            QStringLiteral("2001")},
        {QStringLiteral("\u00c9lan Vital"), QStringLiteral("\u00c9lan"), QStringLiteral("Morning"), QStringLiteral("1"),
            QString()},
        {QStringLiteral("\u00c9lan Vital"), QStringLiteral("\u00c9lan"), QStringLiteral("Evening"), QStringLiteral("2"),
            QString()},
        {QStringLiteral("Blue Orchard"), QStringLiteral("Odds"), QStringLiteral("Odd One"), QStringLiteral("5"),
            QStringLiteral("2010")},
        {QStringLiteral("Blue Orchard"), QStringLiteral("Odds"), QStringLiteral("Sunday Drive"), QStringLiteral("6"),
            QStringLiteral("2010")},
        {QStringLiteral("Blue Orchard"), QStringLiteral("Odds"), QStringLiteral("Drizzle"), QStringLiteral("7"),
            QStringLiteral("2010")},
    };
    QStringList files;
    for (qsizetype i = 0; i < specs.size(); ++i)
        files << makeFile(specs[i], int(i));
    bool imported = false;
    source.importFiles(files, false, [&imported] { imported = true; });
    // The import reports through its callback, so the event loop has to run until then, for at
    // most 60 seconds. Going on earlier could read a library that is only partly filled.
    ASSERT_TRUE(QTest::qWaitFor([&imported] { return imported; }, 60000));

    // Stable ids by title, from the library itself.
    QHash<QString, QString> idOf;
    // Titles can serve as keys because the twelve are all different; the size check below fails if
    // a file was not imported or two titles clashed.
    for (const MacTrack &record : source.tracks())
        idOf.insert(record.descriptor.title, record.libraryID);
    ASSERT_EQ(idOf.size(), 12);

    TrackDetails credits;
    // The tab is there on purpose: the expected table shows "Dream Pop" with a space, as a raw tab
    // would break the columns.
    credits.genre = QStringLiteral("Dream\tPop");
    credits.songwriters = {QStringLiteral("Ann Lee"), QStringLiteral("Bo Ray")};
    credits.releaseDate = QStringLiteral("2019-04-01");
    QDir().mkpath(modelFolder);
    QFile detailsFile(QDir(modelFolder).filePath(QStringLiteral("mac-ai-details.json")));
    ASSERT_TRUE(detailsFile.open(QIODevice::WriteOnly));
    detailsFile.write(QJsonDocument(QJsonObject {{idOf[QStringLiteral("Grey Light")], credits.toJson()}}).toJson());
    // Closing flushes the file, so the model built below finds the complete JSON.
    detailsFile.close();

    // Rainy Sunday gets plays but no last-played date, so its final cell stays empty next to a
    // count of 12. Stars gets both.
    defaults.set(MusicLibrary::kPlayCountsKey,
        QVariantMap {{idOf[QStringLiteral("Rainy Sunday")], 12}, {idOf[QStringLiteral("Stars")], 3}});
    // The extra hour puts the date safely past two full days, and 23 hours remain before the count
    // would become 3.
    const Date twoDaysAgo = Date::now().addingSeconds(-2 * 86400 - 3600);
    defaults.set(MusicLibrary::kLastPlayedKey, QVariantMap {{idOf[QStringLiteral("Stars")], twoDaysAgo.sinceUnix()}});
    source.setFavoriteIDs({idOf[QStringLiteral("Drizzle")]});

    MusicLibrary model(source, defaults, modelFolder);
    // Shows that the stored credits were picked up; without them the "Grey Light" row could not
    // match.
    ASSERT_EQ(model.details().size(), 1);
    QList<Track> rainy;
    QList<Track> sunday;
    // Only titles are searched, so "Puddles" on the album "Rain Songs" is not added. "Rainy
    // Sunday" lands in both lists and therefore shows both playlists in its row.
    for (const Track &t : model.tracks()) {
        if (t.title.contains(QStringLiteral("Rain")))
            rainy.append(t);
        if (t.title.contains(QStringLiteral("Sunday")))
            sunday.append(t);
    }
    model.createPlaylist(QStringLiteral("Wet"), rainy);
    model.createPlaylist(QStringLiteral("Weekend"), sunday);

    AIService service(model);
    // The inner optional stays empty until the coroutine delivers its table, and the wait below
    // polls for exactly that while the event loop runs.
    const auto result = std::make_shared<std::optional<TrackCatalogue>>();
    QCoro::Task<> running = test::detail::keepResult(
        service.trackCatalogue({}, {}, QStringLiteral("a rainy sunday mix"), {}, std::nullopt), result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 15000));
    const TrackCatalogue &catalogue = **result;

    // Row numbers follow library order, lines the ranking: both words
    // first, then one word, then artists in turns. Albums were added at
    // import.
    const auto added = [&model](const QString &title) {
        // The import time is not known beforehand, so the expected dates are read from the model's
        // albums and put in UTC ISO form. An unknown title gives an empty string, which would then
        // show up as a mismatch in the table.
        for (const Album &album : model.albums()) {
            if (album.title == title)
                return album.dateAdded->toDateTime().toUTC().toString(Qt::ISODate);
        }
        return QString();
    };
    // Row 8 matches "rainy" and "sunday", rows 2 and 12 only "sunday". The other nine tie and take
    // turns by artist: 1, 4, 6, 11, then 3, 5, 7, then Lanterns alone with 9 and 10. "Rain at
    // Night" gains nothing, as "rain" is not the word "rainy". Neither the plays of "Stars" nor
    // the favourite "Drizzle" lift a row, because the request asks for neither. Tracks of one
    // album share a placeholder, since the date belongs to the album.
    const QString expected = QStringLiteral(
        "id\tartist\ttitle\talbum\tyear\tdisc-track\tseconds\ttags\tgenre\tsongwriters\tproducers\trelease-date\t"
        "album-track-count\tartist-album-count\tplaylists\tdate-added\tplays\tfavorite\tdays-since-played\n"
        "8\tLanterns\tRainy Sunday\tRain Songs\t2019\t1.1\t2\t\t\t\t\t\t3\t2\tMade for You, Weekend, "
        "Wet\t%1\t12\tno\t\n"
        "2\tBlue Orchard\tSunday Drive\tOdds\t2010\t1.6\t2\t\t\t\t\t\t3\t1\tMade for You, Weekend\t%2\t0\tno\t\n"
        "12\tOrchard\tSunday Best\tLive at Leeds\t2001\t1.2\t2\t\t\t\t\t\t2\t1\tMade for You, Weekend\t%3\t0\tno\t\n"
        "1\tBlue Orchard\tOdd One\tOdds\t2010\t1.5\t2\t\t\t\t\t\t3\t1\tMade for You\t%2\t0\tno\t\n"
        "4\t\u00c9lan Vital\tMorning\t\u00c9lan\t\t1.1\t2\t\t\t\t\t\t2\t1\tMade for You\t%4\t0\tno\t\n"
        "6\tLanterns\tRain at Night\tNight Songs\t2021\t1.1\t2\t\t\t\t\t\t2\t2\tMade for You, Wet\t%5\t0\tno\t\n"
        "11\tOrchard\tSong (Live)\tLive at Leeds\t2001\t1.1\t2\t\t\t\t\t\t2\t1\tMade for You\t%3\t0\tno\t\n"
        "3\tBlue Orchard\tDrizzle\tOdds\t2010\t1.7\t2\t\t\t\t\t\t3\t1\tMade for You, Favorites\t%2\t0\tyes\t\n"
        "5\t\u00c9lan Vital\tEvening\t\u00c9lan\t\t1.2\t2\t\t\t\t\t\t2\t1\tMade for You\t%4\t0\tno\t\n"
        "7\tLanterns\tStars\tNight Songs\t2021\t1.2\t2\t\t\t\t\t\t2\t2\tMade for You\t%5\t3\tno\t2\n"
        "9\tLanterns\tGrey Light\tRain Songs\t2019\t1.2\t2\t\tDream Pop\tAnn Lee, Bo Ray\t\t2019-04-01\t3\t2\tMade for "
        "You\t%1\t0\tno\t\n"
        "10\tLanterns\tPuddles\tRain Songs\t2019\t1.3\t2\t\t\t\t\t\t3\t2\tMade for You\t%1\t0\tno\t")
                                 .arg(added(QStringLiteral("Rain Songs")), added(QStringLiteral("Odds")),
                                     added(QStringLiteral("Live at Leeds")), added(QStringLiteral("\u00c9lan")),
                                     added(QStringLiteral("Night Songs")));
    EXPECT_EQ(catalogue.text, expected);
    EXPECT_EQ(catalogue.map.size(), 12);
    // Line breaks stand only between lines, so splitting the text at them gives 13 parts: the
    // heading and twelve rows, with no empty one at the end.
    EXPECT_FALSE(catalogue.text.endsWith(u'\n'));
}
