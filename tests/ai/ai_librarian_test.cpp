// The Librarian and the credit lookup end to end: what each question or
// album sends to the fake Gemini, and what comes back of its answer.
#include "tests/ai/ai_library_fixture.h"
#include "velmo/ai/mix_track_requirements.h"

using namespace velmo;
using namespace velmo::test;
using Reply = AIService::LibrarianReply;
using Turn = AIService::LibrarianTurn;
using Credits = QHash<QUuid, TrackDetails>;

namespace {

// Follows from fullLibrary(): 5+5+3+5+5+5+5+5 tracks on eight albums. At one second a file the sum
// is 38 seconds, which counts as 0 minutes. A change to that library also changes this string and
// the row counts below.
const QString kTotals = QStringLiteral("38 songs, 8 albums, 6 artists, 0 minutes total");

QStringList albumTitles(const QList<Album> &albums)
{
    QStringList list;
    for (const Album &album : albums)
        list.append(album.title);
    return list;
}

class AILibrarianTest : public GeminiLibraryTest {
protected:
    // Clears the recorded phases first, so that a later look at them covers this question only.
    // The tests expect the list to stay empty.
    AIResult<Reply> ask(const QString &question, const QList<Turn> &conversation = {})
    {
        phases.clear();
        return finish(ai->askLibrarian(question, conversation));
    }
};

// A random id per call tells two tracks of the same title apart. The credits test needs this for
// its two "Twin" tracks, because credits are keyed by id.
Track titled(const QString &title)
{
    Track track;
    track.id = QUuid::createUuid();
    track.title = title;
    return track;
}

TrackDetails details(
    std::optional<QString> genre, QStringList songwriters, QStringList producers, std::optional<QString> releaseDate)
{
    return {std::move(genre), std::move(songwriters), std::move(producers), std::move(releaseDate)};
}

} // namespace

// Totals questions in any case and punctuation are answered here; one with
// more words goes to the model.
TEST_F(AILibrarianTest, TotalsAreAnsweredOnTheDevice)
{
    // A fatal assertion inside a helper leaves only that helper. The macro around the call ends
    // the test too, before model and ai are used.
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    for (const char *question :
        {"How many songs do I have?!", "HOW MANY SONGS DO I HAVE", " how much music do i have"}) {
        SCOPED_TRACE(question);
        const AIResult<Reply> reply = ask(QString::fromUtf8(question));
        ASSERT_TRUE(reply.ok()) << reply.failure().description().toStdString();
        EXPECT_EQ(reply->answer, QStringLiteral("Your library contains ") + kTotals + u'.');
        EXPECT_EQ(reply->suggestedTitle, QStringLiteral("Your Library"));
        EXPECT_EQ(reply->sharedDataSummary,
            QStringLiteral("Calculated directly from your library on this device. No model request was made."));
        EXPECT_TRUE(reply->play.isEmpty() && reply->albums.isEmpty() && reply->suggestedFollowUps.isEmpty());
    }
    EXPECT_TRUE(gemini.requests().isEmpty());

    gemini.answerText(QStringLiteral(R"({"answer":"None."})"));
    const AIResult<Reply> jazz = ask(QStringLiteral("how many songs do i have in jazz"));
    ASSERT_TRUE(jazz.ok()) << jazz.failure().description().toStdString();
    EXPECT_EQ(jazz->answer, QStringLiteral("None."));
    EXPECT_EQ(gemini.requests().size(), 1);
    EXPECT_TRUE(phases.isEmpty());

    // 3599 seconds is 59 minutes and 59 seconds and is cut to 59, not rounded to 60. Two tracks of
    // 2700 seconds make 5400, which is given in hours with one decimal.
    const struct {
        int seconds;
        QStringList tracks;
        QString duration;
    } lengths[] = {{3599, {"One"}, "59 minutes"}, {2700, {"One", "Two"}, "1.5 hours"}};
    for (const auto &c : lengths) {
        SCOPED_TRACE(c.seconds);
        ASSERT_NO_FATAL_FAILURE(useLibrary({{"Long Player", "Tall Tales", 2000, c.tracks, c.seconds}}));
        EXPECT_EQ(ai->libraryTotals(),
            QStringLiteral("%1 songs, 1 albums, 1 artists, %2 total").arg(c.tracks.size()).arg(c.duration));
    }

    ASSERT_NO_FATAL_FAILURE(useLibrary({}));
    const AIResult<Reply> empty = ask(QStringLiteral("what is my oldest record"));
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.failure().serviceError(), AIError(AIError::Case::noResults));
    EXPECT_EQ(gemini.requests().size(), 1);
}

// The last four turns, each cut in grapheme clusters, with the rows their
// tracks still have; then the question and the totals.
TEST_F(AILibrarianTest, TheRequestQuotesTheLastFourTurns)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    // The numbers come from a catalogue without exclusions or requirements, the same one this
    // question leads to, so they can be compared with the prior rows quoted in the request.
    const QHash<QString, qint64> numbered = rows({});
    const Track hall = libraryTrack("Hall", "Quiet Rooms");
    const Track neon = libraryTrack("Neon (Live)", "Night Drives");
    const QString hallRow = QString::number(numbered["Hall / Quiet Rooms"]);
    const QString neonRow = QString::number(numbered["Neon (Live) / Night Drives"]);
    // 450 clusters of two code units each.
    const QString accented = QString(QStringLiteral("e\u0301")).repeated(450);
    // "first" and "second" fall outside the last four. The random id in "fifth" belongs to no
    // track, so that turn gets no row line at all. In "sixth" the unknown id is skipped and neon
    // still comes before hall, as in the turn's own list.
    const QList<Turn> conversation {
        {"first", "one", {hall.id}},
        {"second", "two", {}},
        {accented, QString(700, u'x'), {}},
        {"fourth", "four", {hall.id, neon.id}},
        {"fifth", "five", {QUuid::createUuid()}},
        {"sixth", "six", {neon.id, QUuid::createUuid(), hall.id}},
    };
    gemini.answerText(QStringLiteral(R"({"answer":"Some."})"));
    const AIResult<Reply> reply = ask(QStringLiteral("how many songs do i have in jazz"), conversation);
    ASSERT_TRUE(reply.ok()) << reply.failure().description().toStdString();

    // Questions are cut at 400 clusters and answers at 600. The accented question has 450 clusters
    // of two code units, so the 400 that stay are 800 units. The 700 letters of its answer shrink
    // to 600.
    const QString expected = QStringLiteral("Recent conversation:\nUser: ") + accented.left(800)
        + QStringLiteral("\nLibrarian: ") + QString(600, u'x')
        + QStringLiteral("\nUser: fourth\nLibrarian: four\nPrior result rows: ") + hallRow + u',' + neonRow
        + QStringLiteral("\nUser: fifth\nLibrarian: five\nUser: sixth\nLibrarian: six\nPrior result rows: ") + neonRow
        + u',' + hallRow + QStringLiteral("\n\nCurrent question: how many songs do i have in jazz\n\nTotals: ")
        + kTotals + QStringLiteral("\n\n\nCatalogue: 38 of 38 candidate tracks.");
    const SentRequest request = sent(gemini.requests().constLast());
    EXPECT_TRUE(request.user.startsWith(expected)) << request.user.toStdString();
    EXPECT_EQ(sentRows(request.user).size(), 38);
    EXPECT_EQ(request.instructions, AIService::librarianInstructions());
    // Pins the length in bytes, not characters. The test of the partly fitted catalogue adds this
    // same 809 to the size of the user text.
    EXPECT_EQ(request.instructions.toUtf8().size(), 809);
    EXPECT_EQ(reply->sharedDataSummary, kNote);

    // No turns at all.
    ASSERT_TRUE(ask(QStringLiteral("what is quiet")).ok());
    EXPECT_TRUE(
        sent(gemini.requests().constLast())
            .user.startsWith(QStringLiteral("Recent conversation:\nNone\n\nCurrent question: what is quiet\n")));
}

// Only rows that were sent, each track once and meeting the question's
// requirements; albums by first appearance; three follow-ups at most; and
// the defaults of blank texts.
TEST_F(AILibrarianTest, TheReplyKeepsWhatWasSentAndFits)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    // The question asks for live recordings, so the service numbers a catalogue of the ten live
    // rows. Numbers taken from the full catalogue would point at other tracks, hence the same
    // requirement here.
    const QHash<QString, qint64> live = rows({MixTrackRequirement::live});
    // Six numbers, of which three survive: the second "Open Water" is a repeat, and 999 and 0
    // belong to no sent row. A name missing from the const hash would read as 0 too, and the check
    // of the titles would then fail.
    gemini.answerText(QStringLiteral(R"({"answer":"  Here they are.\n","playTrackNumbers":%1,)"
                                     R"("followUps":[" One? ","  ","Two?","Three?","Four?"]})")
                          .arg(rowsJSON({live["Open Water / Live at Leeds"], 999, live["Open Water / Live at Leeds"],
                              live["Neon (Live) / Night Drives"], 0, live["Tidal / Live at Leeds"]})));
    const AIResult<Reply> reply = ask(QStringLiteral("play my live recordings"));
    ASSERT_TRUE(reply.ok()) << reply.failure().description().toStdString();
    EXPECT_EQ(reply->answer, QStringLiteral("Here they are."));
    EXPECT_EQ(titles(reply->play),
        (QStringList {"Open Water / Live at Leeds", "Neon (Live) / Night Drives", "Tidal / Live at Leeds"}));
    for (const Track &t : reply->play)
        EXPECT_TRUE(MixTrackRequirements::track(t, {MixTrackRequirement::live})) << t.title.toStdString();
    EXPECT_EQ(albumTitles(reply->albums), (QStringList {"Live at Leeds", "Night Drives"}));
    // Entries are trimmed and empty ones dropped before the limit applies: the blank second entry
    // takes no place, and "Four?" is the one cut off.
    EXPECT_EQ(reply->suggestedFollowUps, (QStringList {"One?", "Two?", "Three?"}));
    EXPECT_EQ(reply->suggestedTitle, QStringLiteral("Librarian Selection"));
    EXPECT_EQ(sentRows(sent(gemini.requests().constLast()).user).size(), 10);

    // An answer of blanks alone counts as none and gets the fallback sentence, while the given
    // title is used once trimmed. An empty number list is still a success.
    gemini.answerText(QStringLiteral(R"({"answer":" \n ","resultTitle":" Live Set ","playTrackNumbers":[]})"));
    const AIResult<Reply> blank = ask(QStringLiteral("play my live recordings"));
    ASSERT_TRUE(blank.ok()) << blank.failure().description().toStdString();
    EXPECT_EQ(blank->answer, QStringLiteral("I couldn't find that in your library."));
    EXPECT_EQ(blank->suggestedTitle, QStringLiteral("Live Set"));
    EXPECT_TRUE(blank->play.isEmpty() && blank->albums.isEmpty());
    EXPECT_TRUE(phases.isEmpty());

    // A turn keeps its keys.
    const Turn turn {"Which?", "These.", {libraryTrack("Hall", "Quiet Rooms").id}};
    const QJsonObject json = turn.toJson();
    // QJsonObject keeps its keys sorted, so this list is alphabetical whatever order toJson()
    // added them in.
    EXPECT_EQ(json.keys(), (QStringList {"answer", "question", "trackIDs"}));
    EXPECT_EQ(Turn::fromJson(json).valueOr({}), turn);
    // "1" is not a UUID, and one bad id rejects the whole turn instead of being skipped.
    EXPECT_FALSE(Turn::fromJson(QJsonObject {{"question", "Which?"}, {"answer", "x"}, {"trackIDs", QJsonArray {"1"}}}));
}

// A question that leaves room for only part of the catalogue: the note says
// how many rows were considered.
TEST_F(AILibrarianTest, APartlyFittedCatalogueSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    // Every row of the catalogue answered: only those sent are played.
    QList<qint64> every;
    for (qint64 row = 1; row <= 38; ++row)
        every.append(row);
    gemini.answerText(QStringLiteral(R"({"answer":"Long.","playTrackNumbers":%1})").arg(rowsJSON(every)));
    // The question takes 14 + 125,000 = 125,014 bytes. Of the 128,000 checked below, the
    // instructions take 809, which leaves 2,177 for headings and rows: enough for some of the 38,
    // not for all.
    const AIResult<Reply> reply = ask(QStringLiteral("tell me about ") + QString(125'000, u'z'));
    ASSERT_TRUE(reply.ok()) << reply.failure().description().toStdString();
    const SentRequest request = sent(gemini.requests().constLast());
    const qsizetype considered = sentRows(request.user).size();
    EXPECT_GT(considered, 0);
    EXPECT_LT(considered, 38);
    EXPECT_LE(request.user.toUtf8().size() + 809, 128'000);
    // Sorted on both sides because only the set matters: a row that was answered but not sent must
    // be missing, and no sent row may be lost.
    QStringList played = titles(reply->play);
    QStringList offered = titles(sentRows(request.user));
    played.sort();
    offered.sort();
    EXPECT_EQ(played, offered);
    EXPECT_EQ(reply->sharedDataSummary,
        kNote
            + QStringLiteral(" Considered %1 of 38 candidate tracks; this is not a complete-library result.")
                  .arg(considered));
}

// The album's text exactly as stored; records matched to tracks by their
// trimmed title in any letter case, the first winning; what is left of them.
TEST_F(AILibrarianTest, CreditsOfAnAlbum)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary({}));
    Album album;
    album.title = QStringLiteral(" Paper  Boats ");
    album.artist = QStringLiteral("\u00c9lan Vital");
    // "Trail " keeps its blank, the two "Twin" tracks share one record, and the last title spells
    // its accent as a separate code point.
    album.tracks = {titled("Song A"), titled("Trail "), titled("Twin"), titled("Twin"), titled("Cafe\u0301")};
    const QString user
        = QStringLiteral("Album:  Paper  Boats \nArtist: \u00c9lan Vital\nTracks:\n- Song A\n- Trail \n- "
                         "Twin\n- Twin\n- Cafe\u0301");
    const auto idOf = [&album](qsizetype i) { return album.tracks[i].id; };
    // In "records", "  song a " matches "Song A"; the blank songwriter goes but the repeated "Ann"
    // stays. The first "Twin" record gives both tracks Pop. Only the record's title is trimmed:
    // "Trail" misses the track "Trail ", which gets just the release date. The composed capital
    // letter still matches the decomposed small one; it sits outside the raw strings because an
    // escape is not translated inside them.
    const struct {
        const char *name;
        QString answer;
        Credits credits;
    } cases[] = {
        {"records",
            R"({"releaseDate":" 1994-05-01 ","tracks":[)"
            R"({"title":"  song a ","genre":" Rock ","songwriters":["Ann"," ","Bo","Ann"],"producers":["Cy"]},)"
            R"({"title":"Twin","genre":"Pop"},{"title":"TWIN","genre":"Jazz"},{"title":"Trail","genre":"Folk"},)"
            R"({"genre":"Untitled"},{"title":"  ","genre":"Blank"},{"title":"Elsewhere","genre":"X"},)"
            R"({"title":"CAF)"
            "\u00c9"
            R"(","producers":["Dee"]}]})",
            {{idOf(0), details("Rock", {"Ann", "Bo", "Ann"}, {"Cy"}, "1994-05-01")},
                {idOf(1), details(std::nullopt, {}, {}, "1994-05-01")}, {idOf(2), details("Pop", {}, {}, "1994-05-01")},
                {idOf(3), details("Pop", {}, {}, "1994-05-01")},
                {idOf(4), details(std::nullopt, {}, {"Dee"}, "1994-05-01")}}},
        {"only a release date", R"({"releaseDate":"2001"})",
            {{idOf(0), details(std::nullopt, {}, {}, "2001")}, {idOf(1), details(std::nullopt, {}, {}, "2001")},
                {idOf(2), details(std::nullopt, {}, {}, "2001")}, {idOf(3), details(std::nullopt, {}, {}, "2001")},
                {idOf(4), details(std::nullopt, {}, {}, "2001")}}},
        {"blanks", R"({"releaseDate":" \n","tracks":[{"title":"Song A","genre":"  ","songwriters":[" "]}]})", {}},
        {"nothing", "{}", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gemini.answerText(c.answer);
        const std::optional<Result<Credits>> credits = runToEnd(ai->lookUpCredits(album));
        ASSERT_TRUE(credits);
        ASSERT_TRUE(credits->ok()) << credits->error().message.toStdString();
        // Whole maps are compared, so a track that gained nothing must have no entry; the last two
        // cases expect an empty map.
        EXPECT_EQ(credits->value(), c.credits);
        const SentRequest request = sent(gemini.requests().constLast());
        EXPECT_EQ(request.user, user);
        EXPECT_EQ(request.body,
            geminiRequestBody(AIService::creditsInstructions(), user, std::nullopt, CreditsJSON::schema()));
    }
    EXPECT_EQ(AIService::creditsInstructions().toUtf8().size(), 353);

    // An album without tracks still asks.
    album.tracks.clear();
    // The release date comes back but has no track to go to, so the success holds an empty map.
    gemini.answerText(QStringLiteral(R"({"releaseDate":"2001"})"));
    const std::optional<Result<Credits>> none = runToEnd(ai->lookUpCredits(album));
    ASSERT_TRUE(none && none->ok());
    EXPECT_TRUE(none->value().isEmpty());
    EXPECT_EQ(sent(gemini.requests().constLast()).user,
        QStringLiteral("Album:  Paper  Boats \nArtist: \u00c9lan Vital\nTracks:\n"));

    // Without a key: the status sentence, nothing sent.
    const qsizetype sentBefore = gemini.requests().size();
    // Awaited, so that the lookup does not start with the key still present. From here on the
    // request count must not move.
    QCoro::waitFor(config->removeKey());
    const std::optional<Result<Credits>> noKey = runToEnd(ai->lookUpCredits(album));
    ASSERT_TRUE(noKey);
    ASSERT_FALSE(noKey->ok());
    EXPECT_EQ(noKey->error().message, QStringLiteral("Add your Google AI Studio API key to use Gemini."));
    EXPECT_EQ(gemini.requests().size(), sentBefore);
}
