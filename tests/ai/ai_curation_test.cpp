// Mixes and album radio picks end to end: a library of generated files, the
// Gemini key in the test Secret Service, and the fake Gemini on loopback.
#include "tests/ai/ai_library_fixture.h"
#include "velmo/ai/mix_track_requirements.h"

using namespace velmo;
using namespace velmo::test;

namespace {

using AICurationTest = GeminiLibraryTest;

// The engine derives the live requirement from these words, so the tests that use the prompt
// depend on the wording.
const QString kLivePrompt = QStringLiteral("only live recordings please");
// The path of a run whose answer could be read. It is the same when verification then rejects
// every row, since idle is the last step either way.
const QList<Phase> kAllPhases {Phase::preparing, Phase::curating, Phase::verifying, Phase::sequencing, Phase::idle};

} // namespace

TEST_F(AICurationTest, ALiveMixKeepsOnlySentLiveRowsOncePerSongInterleavedByArtist)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    // Maps "title / album" to the row number a track gets in a catalogue limited to live
    // recordings. The numbers are looked up because they depend on which tracks are eligible.
    const QHash<QString, qint64> live = rows({MixTrackRequirement::live});
    ASSERT_EQ(live.size(), 10);
    // Seven numbers for four tracks: 999 was not sent, Neon is answered twice, and Open Water from
    // Singles is the same song as the one from Live at Leeds, so the first answered version stays.
    // Tidal shares its artist with Open Water, so it moves behind Morning, although it was
    // answered earlier.
    const QList<qint64> answered {live["Open Water / Live at Leeds"], live["Neon (Live) / Night Drives"], 999,
        live["Neon (Live) / Night Drives"], live["Open Water (Live) / Singles"], live["Tidal / Live at Leeds"],
        live["Morning (Live) / Sessions"]};
    // The title comes with blanks and a line break, to be trimmed, and the vibe is left out, so
    // the fallback for live requests has to fill in.
    gemini.answerText(
        QStringLiteral(R"({"title":"  Live Wire \n","candidateTrackNumbers":%1})").arg(rowsJSON(answered)));

    const AIResult<Curation> mix = curate(kLivePrompt, 5);
    ASSERT_TRUE(mix.ok()) << mix.failure().description().toStdString();
    EXPECT_EQ(titles(mix->tracks),
        (QStringList {"Open Water / Live at Leeds", "Neon (Live) / Night Drives", "Morning (Live) / Sessions",
            "Tidal / Live at Leeds"}));
    EXPECT_EQ(mix->title, QStringLiteral("Live Wire"));
    EXPECT_EQ(mix->vibe, QStringLiteral("Live recordings from your library."));
    EXPECT_EQ(mix->recipe.prompt, kLivePrompt);
    EXPECT_EQ(mix->recipe.vibe, mix->vibe);
    EXPECT_EQ(mix->recipe.requirements, QSet<MixTrackRequirement> {MixTrackRequirement::live});
    EXPECT_EQ(mix->recipe.targetCount, 5);
    EXPECT_EQ(mix->reasons.size(), 4);
    // Reasons are stored by track id, so they still belong to the right track after the sequencing
    // has changed the order.
    for (const Track &t : mix->tracks)
        EXPECT_EQ(mix->reasons.value(t.id), QStringLiteral("A live performance that fits the energy of this mix."));
    // All four tracks are playable and live. Three artists over four tracks give 0.75, and there
    // are no repeated songs or same-artist neighbours.
    EXPECT_EQ(mix->quality, (CurationQuality {1.0, 1.0, 0.75, 0, 0, 0}));
    // Four tracks for a requested five add the sentence about the shortfall to the usual note; the
    // gap is not filled with tracks that were not suitable.
    EXPECT_EQ(mix->sharedDataSummary,
        kNote + QStringLiteral(" Returned 4 suitable tracks rather than filling the requested 5 with weaker matches."));
    EXPECT_EQ(phases, kAllPhases);

    const QList<test::RecordedRequest> requests = gemini.requests();
    ASSERT_EQ(requests.size(), 1);
    const SentRequest request = sent(requests[0]);
    EXPECT_EQ(request.generationConfig.value(QStringLiteral("maxOutputTokens")).toInt(), 8192);
    // The keys of a QJsonObject come out sorted, so the list is alphabetical. Comparing all of
    // them also shows that no other generation setting is sent.
    EXPECT_EQ(
        request.generationConfig.keys(), (QStringList {"maxOutputTokens", "responseJsonSchema", "responseMimeType"}));
    // Checked in the raw body because a parsed object would sort the properties and hide the order
    // in which they were written: title, vibe, then the rows.
    EXPECT_TRUE(request.body.contains(
        R"("responseJsonSchema":{"type":"object","properties":{"title":{"type":"string"},"vibe":{"type":"string"},)"
        R"("candidateTrackNumbers":{"type":"array","items":{"type":"integer"}}}})"));
    EXPECT_EQ(request.instructions, AIService::curatorInstructions(5, MixAdventure::balanced, {}));
    EXPECT_TRUE(request.user.startsWith(
        QStringLiteral("Task:\nCreate a mix that answers this request exactly:\nonly live recordings please\n\n"
                       "Requested length: 5 tracks\n\nCatalogue: ")))
        << request.user.toStdString();
    // The requirement is applied before anything is sent: the catalogue holds just the ten live
    // rows, and the model never sees a studio recording.
    const QList<Track> sentTracks = sentRows(request.user);
    EXPECT_EQ(sentTracks.size(), 10);
    for (const Track &row : sentTracks)
        EXPECT_TRUE(MixTrackRequirements::isLiveRecording(row)) << row.title.toStdString();

    // Enough distinct live songs: five, and the note alone.
    gemini.answerText(QStringLiteral(R"({"vibe":" Loud rooms. ","candidateTrackNumbers":%1})")
                          .arg(rowsJSON(QList<qint64>(live.cbegin(), live.cend()))));
    const AIResult<Curation> full = curate(kLivePrompt, 5);
    ASSERT_TRUE(full.ok()) << full.failure().description().toStdString();
    // The rows were answered in the order of a QHash, which is not defined. So the count and the
    // absence of same-artist neighbours are checked here, but not which five songs were chosen.
    EXPECT_EQ(full->tracks.size(), 5);
    // This answer has a vibe but no title, the reverse of the first one, so the default title is
    // used.
    EXPECT_EQ(full->title, QStringLiteral("Your Mix"));
    EXPECT_EQ(full->vibe, QStringLiteral("Loud rooms."));
    EXPECT_EQ(full->sharedDataSummary, kNote);
    EXPECT_EQ(full->quality.adjacentSameArtist, 0);
}

// The count is raised to one at the start, and the raised value has to show everywhere: in the
// request, the instructions, the recipe and the finished mix.
TEST_F(AICurationTest, ATargetBelowOneAsksForOneTrack)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    // Twelve rows against a target of one: the engine cuts the answer itself and does not rely on
    // the model keeping to the count.
    gemini.answerText(QStringLiteral(R"({"candidateTrackNumbers":[1,2,3,4,5,6,7,8,9,10,11,12]})"));
    const AIResult<Curation> mix = curate(QStringLiteral("something for a rainy evening"), 0);
    ASSERT_TRUE(mix.ok()) << mix.failure().description().toStdString();
    EXPECT_EQ(mix->tracks.size(), 1);
    EXPECT_EQ(mix->recipe.targetCount, 1);
    EXPECT_EQ(mix->vibe, QStringLiteral("1 library tracks shaped around your request."));
    ASSERT_EQ(gemini.requests().size(), 1);
    const SentRequest request = sent(gemini.requests()[0]);
    EXPECT_TRUE(request.user.contains(QStringLiteral("\n\nRequested length: 1 tracks\n\n")));
    EXPECT_EQ(request.instructions, AIService::curatorInstructions(1, MixAdventure::balanced, {}));
}

TEST_F(AICurationTest, NothingIsAskedWithoutTracksAKeyOrAnEligibleTrack)
{
    // A usable answer is ready on purpose. A request sent by mistake would succeed, and the check
    // for no requests at the end would catch it.
    gemini.answerText(QStringLiteral(R"({"candidateTrackNumbers":[1]})"));
    ASSERT_NO_FATAL_FAILURE(useLibrary({}));
    const AIResult<Curation> empty = curate(kLivePrompt, 5);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.failure().serviceError(), AIError(AIError::Case::noResults));
    // No phase at all, not even preparing: an empty library is noticed before the run begins.
    EXPECT_EQ(phases, QList<Phase>());

    ASSERT_NO_FATAL_FAILURE(useLibrary(studioLibrary()));
    const AIResult<Curation> noLive = curate(kLivePrompt, 5);
    ASSERT_FALSE(noLive.ok());
    EXPECT_EQ(
        noLive.failure().description(), QStringLiteral("I couldn't find enough live recordings in your library."));
    // Here the library has tracks, so preparing starts, finds none that is live and goes back to
    // idle without curating.
    EXPECT_EQ(phases, (QList<Phase> {Phase::preparing, Phase::idle}));

    // The key goes last because the two cases above are meant to fail for their own reasons while
    // a key is present.
    QCoro::waitFor(config->removeKey());
    ASSERT_FALSE(config->hasKey());
    const AIResult<Curation> noKey = curate(QStringLiteral("anything"), 5);
    ASSERT_FALSE(noKey.ok());
    EXPECT_EQ(noKey.failure().serviceError(), AIError(AIError::Case::notConfigured));
    EXPECT_EQ(noKey.failure().description(), QStringLiteral("Add your Google AI Studio API key to use Gemini."));
    EXPECT_EQ(phases, QList<Phase>());
    // The sentence is read when it is shown.
    ASSERT_NO_FATAL_FAILURE(storeKey());
    // The same failure object as before, now with a key stored: its case is fixed, but the
    // sentence follows the current state of the configuration.
    EXPECT_EQ(noKey.failure().description(),
        QStringLiteral("Google Gemini is ready. Your Google account's model availability and usage limits apply."));

    // One check for all the runs above, since none of them may have reached the server.
    EXPECT_TRUE(gemini.requests().isEmpty());
}

TEST_F(AICurationTest, EveryFailureAfterPreparingEndsIdle)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    // The first two answers cannot be used at all, so the run stops after curating with a Gemini
    // failure. The last two are well formed but leave no track, so all phases pass and the error
    // comes from the live requirement. Rows given as a text reject the whole answer, even though
    // its title and vibe are fine.
    const struct {
        const char *name;
        test::FakeHttpResponse answer;
        AIFailure failure;
        QList<Phase> phases;
    } cases[] = {
        {"rate limited", test::FakeHttpResponse::json(R"({"error":{"code":429,"status":"RESOURCE_EXHAUSTED"}})", 429),
            GeminiFailure::rateLimited, {Phase::preparing, Phase::curating, Phase::idle}},
        {"rows as a text",
            test::FakeHttpResponse::json(test::FakeGemini::textAnswer(
                QStringLiteral(R"({"title":"Good","vibe":"Fine.","candidateTrackNumbers":"3,5,7"})"))),
            GeminiFailure::invalidResponse, {Phase::preparing, Phase::curating, Phase::idle}},
        {"no rows",
            test::FakeHttpResponse::json(
                test::FakeGemini::textAnswer(QStringLiteral(R"({"title":"Good","candidateTrackNumbers":[]})"))),
            AIError(AIError::Case::noMatchingLiveRecordings), kAllPhases},
        {"only rows not sent",
            test::FakeHttpResponse::json(
                test::FakeGemini::textAnswer(QStringLiteral(R"({"title":"Good","candidateTrackNumbers":[0,999]})"))),
            AIError(AIError::Case::noMatchingLiveRecordings), kAllPhases},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gemini.answer(c.answer);
        const AIResult<Curation> mix = curate(kLivePrompt, 5);
        ASSERT_FALSE(mix.ok());
        EXPECT_EQ(mix.failure(), c.failure) << mix.failure().description().toStdString();
        EXPECT_EQ(phases, c.phases);
    }

    // A held request: the transport's limit on the clock, then a cancellation.
    gemini.hang();
    // The server keeps counting across the cases above, so the waits below are relative to this
    // number.
    const qsizetype sentBefore = gemini.requests().size();
    phases.clear();
    const auto timedOut = std::make_shared<std::optional<AIResult<Curation>>>();
    running = test::detail::keepResult(ai->curateMix(kLivePrompt, 5, MixAdventure::balanced), timedOut);
    // The clock may move only once the request has arrived; the 15000 is real time in milliseconds
    // and just bounds the wait.
    ASSERT_TRUE(gemini.server().waitForRequests(int(sentBefore) + 1, 15000));
    EXPECT_EQ(ai->phase(), Phase::curating);
    // Reaches the transport's limit by moving the test clock 60 seconds, without really waiting.
    // The event loop then has to run for the result to arrive, which qWaitFor takes care of.
    clock.advance(60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return timedOut->has_value(); }, 15000));
    ASSERT_FALSE((*timedOut)->ok());
    EXPECT_EQ((*timedOut)->failure().gemini(), GeminiFailure::timeout);
    EXPECT_EQ(ai->phase(), Phase::idle);

    CancellationSource cancel;
    const auto cancelled = std::make_shared<std::optional<AIResult<Curation>>>();
    running
        = test::detail::keepResult(ai->curateMix(kLivePrompt, 5, MixAdventure::balanced, cancel.token()), cancelled);
    // Two more than at the start, because the request that timed out has been counted too.
    ASSERT_TRUE(gemini.server().waitForRequests(int(sentBefore) + 2, 15000));
    EXPECT_EQ(ai->phase(), Phase::curating);
    cancel.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled->has_value(); }, 15000));
    ASSERT_FALSE((*cancelled)->ok());
    // A cancellation is reported as its own kind of failure, so callers can tell it from a
    // timeout, and the phase still returns to idle.
    EXPECT_TRUE((*cancelled)->failure().isCancelled());
    EXPECT_EQ(ai->phase(), Phase::idle);
}

TEST_F(AICurationTest, AlbumRadioLeavesOutTheSeedAlbumAndWhatWasHeard)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    std::optional<Album> seed;
    for (const Album &album : model->albums()) {
        if (album.title == QStringLiteral("Live at Leeds"))
            seed = album;
    }
    ASSERT_TRUE(seed);
    QSet<QUuid> seedIDs;
    for (const Track &t : seed->tracks)
        seedIDs.insert(t.id);
    // The studio version of a song that is also on the seed album. Radio leaves out the seed
    // album's tracks but not other recordings of its songs, so this one must be able to appear.
    const Track studioCopy = libraryTrack(QStringLiteral("Open Water"), QStringLiteral("Harbour Lights"));

    // Both sets grow from round to round. The ids rule out the same track, the song keys also rule
    // out another version of a song already heard.
    QSet<QUuid> heardIDs;
    QSet<QString> heardSongs;
    bool studioCopyPicked = false;
    bool otherArtistPicked = false;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The model answers every row it could have been sent, the seed
        // album's studio copy of a song first, and rows never sent.
        QHash<QString, qint64> offered = rows({}, heardIDs + seedIDs, heardSongs);
        // Once the studio copy has been heard it is no longer offered, and the lookup gives 0,
        // which is not a row that was sent and is skipped like -1 and 500.
        QList<qint64> answer {offered.value(QStringLiteral("Open Water / Harbour Lights"), 0)};
        answer += QList<qint64>(offered.cbegin(), offered.cend());
        answer += {-1, 500};
        gemini.answerText(QStringLiteral(R"({"candidateTrackNumbers":%1})").arg(rowsJSON(answer)));

        const AIResult<Curation> picks = finish(ai->albumRadio(*seed, heardIDs, heardSongs, 8));
        ASSERT_TRUE(picks.ok()) << picks.failure().description().toStdString();
        EXPECT_EQ(picks->tracks.size(), 8);
        for (const Track &t : picks->tracks) {
            EXPECT_FALSE(seedIDs.contains(t.id)) << t.title.toStdString();
            EXPECT_FALSE(heardIDs.contains(t.id)) << t.title.toStdString();
            EXPECT_FALSE(heardSongs.contains(AIService::songKey(t))) << t.title.toStdString();
            studioCopyPicked = studioCopyPicked || t.id == studioCopy.id;
            otherArtistPicked = otherArtistPicked || t.artist != seed->artist;
        }
        // A separate loop, so that the checks above compare with earlier rounds only and not with
        // picks of this same round.
        for (const Track &t : picks->tracks) {
            heardIDs.insert(t.id);
            heardSongs.insert(AIService::songKey(t));
        }
        EXPECT_EQ(picks->title, QStringLiteral("Nova Lane Radio"));
        EXPECT_EQ(picks->recipe.prompt, QStringLiteral("Radio from Live at Leeds by Nova Lane"));
        EXPECT_EQ(picks->recipe.requirements, QSet<MixTrackRequirement>());
        EXPECT_EQ(picks->recipe.adventure, MixAdventure::balanced);
    }
    // Collected over all three rounds, because the two facts need not hold in each of them. The
    // second shows that the station does not stay with the seed's artist.
    EXPECT_TRUE(studioCopyPicked);
    EXPECT_TRUE(otherArtistPicked);
    const SentRequest first = sent(gemini.requests().value(0));
    EXPECT_TRUE(first.user.startsWith(QStringLiteral(
        "Task:\nBuild a radio station in the spirit of the album Live at Leeds by Nova Lane. Match its genre, era, "
        "energy, instrumentation and feel. Tracks from the seed album are excluded from the catalogue.\n\nRequested "
        "length: 8 tracks\n\n")))
        << first.user.toStdString();

    // A title over several lines is one line in the request and kept as it
    // is in the recipe; a count of 0 asks for one track.
    Album renamed = *seed;
    // Double blank, line break and tab become single blanks in the task text, so the title cannot
    // break up the layout of the request. The recipe keeps the title as it was given.
    renamed.title = QStringLiteral("Live  at\nLeeds\t(Deluxe)");
    gemini.answerText(QStringLiteral(R"({"title":"Leeds Radio","candidateTrackNumbers":[1,2,3,4,5,6,7,8]})"));
    const AIResult<Curation> one = finish(ai->albumRadio(renamed, {}, {}, 0));
    ASSERT_TRUE(one.ok()) << one.failure().description().toStdString();
    EXPECT_EQ(one->tracks.size(), 1);
    EXPECT_EQ(one->title, QStringLiteral("Leeds Radio"));
    EXPECT_EQ(one->recipe.prompt, QStringLiteral("Radio from Live  at\nLeeds\t(Deluxe) by Nova Lane"));
    EXPECT_EQ(one->recipe.targetCount, 1);
    const SentRequest last = sent(gemini.requests().constLast());
    EXPECT_TRUE(last.user.startsWith(QStringLiteral(
        "Task:\nBuild a radio station in the spirit of the album Live at Leeds (Deluxe) by Nova Lane. Match")))
        << last.user.toStdString();
    EXPECT_TRUE(last.user.contains(QStringLiteral("\n\nRequested length: 1 tracks\n\n")));
}

TEST_F(AICurationTest, TheLibrarianAndCreditsEntriesAskForTheirOwnAnswers)
{
    // Neither entry needs a track: with an empty library a mix would end before any request, but
    // these two still ask.
    ASSERT_NO_FATAL_FAILURE(useLibrary({}));
    // Runs the event loop until the task has stored its result. A task that does not end within 15
    // seconds fails the expectation and yields a failure value, so the caller still has something
    // to inspect.
    const auto ask = []<typename T>(QCoro::Task<AIResult<T>> task) {
        const auto result = std::make_shared<std::optional<AIResult<T>>>();
        QCoro::Task<> asking = test::detail::keepResult(std::move(task), result);
        EXPECT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 15000));
        return result->value_or(AIFailure(Error::failure(QStringLiteral("did not end"))));
    };

    gemini.answerText(QStringLiteral(R"({"releaseDate":"1994","tracks":[{"title":"Kites","producers":["Ann"]}]})"));
    const AIResult<CreditsJSON> credits = ask(ai->generateCreditsWithGemini(
        QStringLiteral("Credits."), QStringLiteral("Album"), std::nullopt, AIService::kCreditsTimeout));
    ASSERT_TRUE(credits.ok()) << credits.failure().description().toStdString();
    EXPECT_EQ(credits->releaseDate, QStringLiteral("1994"));
    ASSERT_EQ(credits->tracks.value_or(QList<CreditsJSON::Credit>()).size(), 1);
    EXPECT_EQ(credits->tracks->front().producers, QStringList {QStringLiteral("Ann")});

    // The answer itself is fine, but followUps is a single text, and that makes the whole result
    // an invalid response instead of a partly filled one.
    gemini.answerText(QStringLiteral(R"({"answer":"Twelve.","followUps":"Which?"})"));
    const AIResult<LibrarianJSON> librarian = ask(ai->generateLibrarianAnswerWithGemini(
        QStringLiteral("Answer."), QStringLiteral("How many?"), std::nullopt, AIService::kCurationTimeout));
    ASSERT_FALSE(librarian.ok());
    EXPECT_EQ(librarian.failure().gemini(), GeminiFailure::invalidResponse);

    const QList<test::RecordedRequest> requests = gemini.requests();
    ASSERT_EQ(requests.size(), 2);
    // Comparing whole bodies shows that each entry passes on its instructions and text unchanged
    // and asks for its own schema, not the one for mixes.
    EXPECT_EQ(requests[0].body,
        geminiRequestBody(QStringLiteral("Credits."), QStringLiteral("Album"), std::nullopt, CreditsJSON::schema()));
    EXPECT_EQ(requests[1].body,
        geminiRequestBody(
            QStringLiteral("Answer."), QStringLiteral("How many?"), std::nullopt, LibrarianJSON::schema()));
}
