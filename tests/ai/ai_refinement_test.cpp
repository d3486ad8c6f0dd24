// Changing an AI mix end to end: the request each refinement sends, the
// catalogue rows it carries, and the mix it gives back.
#include "tests/ai/ai_library_fixture.h"
#include "velmo/ai/mix_track_requirements.h"

using namespace velmo;
using namespace velmo::test;

namespace {

const QString kPrompt = QStringLiteral("songs for a quiet evening");
// Tells a refinement done on the device, which leaves this note in place, from one that asked the
// model, which replaces it.
const QString kOldNote = QStringLiteral("Made earlier.");
// The closing phases of a refinement. A local one reports exactly these three; after a request
// only the last three are compared.
const QList<Phase> kFinishPhases {Phase::verifying, Phase::sequencing, Phase::idle};

// The full library and three more albums: 50 songs by nine artists.
QList<AlbumSpec> wideLibrary()
{
    // 53 files in all, but the three takes of "Open Water" and the two of "Tidal" count as one
    // song each, which leaves the 50.
    return fullLibrary()
        + QList<AlbumSpec> {{"Harvest", "Quill", 2001, {"Sheaf", "Barn", "Scythe", "Furrow", "Hay"}},
            {"Lowlands", "Fern", 1999, {"Peat", "Reed", "Delta", "Silt", "Tide Pool"}},
            {"Green Walls", "Moss", 1997, {"Ivy", "Lichen", "Bark", "Root", "Spore"}}};
}

// For results whose order the sequencing step decides, where only the set of tracks matters.
QStringList sortedTitles(const QList<Track> &tracks)
{
    QStringList list = titles(tracks);
    list.sort();
    return list;
}

QSet<QUuid> ids(const QList<Track> &tracks)
{
    QSet<QUuid> set;
    for (const Track &t : tracks)
        set.insert(t.id);
    return set;
}

class AIRefinementTest : public GeminiLibraryTest {
protected:
    // The library's tracks, each song once, in library order.
    QList<Track> distinctSongs() const
    {
        // Keeps the first take of a song by its key. A mix with a second take would lose it in the
        // finish and no longer have the length the tests expect.
        QList<Track> songs;
        QSet<QString> seen;
        for (const Track &t : model->tracks()) {
            if (!seen.contains(AIService::songKey(t))) {
                seen.insert(AIService::songKey(t));
                songs.append(t);
            }
        }
        return songs;
    }

    // The date is fixed, so two mixes built here from the same tracks have equal recipes, and a
    // newly curated one can be told apart by its date. Reasons and quality stay at their defaults.
    Curation mixOf(const QList<Track> &tracks, const QSet<MixTrackRequirement> &requirements = {}) const
    {
        Curation mix;
        mix.title = QStringLiteral("Quiet Evening");
        mix.vibe = QStringLiteral("Soft and slow.");
        mix.tracks = tracks;
        mix.recipe = {
            kPrompt, mix.vibe, requirements, tracks.size(), MixAdventure::balanced, Date::fromReference(700'000'000)};
        mix.sharedDataSummary = kOldNote;
        return mix;
    }

    // The rows the engine numbers when `keep` is kept, of the tracks wanted.
    QString answerRows(const QList<Track> &keep, const QList<Track> &wanted, const QSet<QUuid> &alsoExcluded = {})
    {
        // Row numbers depend on what the catalogue leaves out, so this has to repeat the
        // exclusions of the refinement under test: the kept tracks by id and also by song key,
        // which removes other takes of them, plus the ids in alsoExcluded. With another set the
        // numbers would point at other tracks.
        QSet<QString> songs;
        for (const Track &t : keep)
            songs.insert(AIService::songKey(t));
        const QHash<QString, qint64> numbered = rows({}, ids(keep) + alsoExcluded, songs);
        QList<qint64> numbers;
        for (const Track &t : wanted) {
            const QString name = t.title + QStringLiteral(" / ") + t.albumTitle;
            // A wanted track that the catalogue lacks is reported by name here; its number would
            // become 0.
            EXPECT_TRUE(numbered.contains(name)) << name.toStdString();
            numbers.append(numbered.value(name));
        }
        return rowsJSON(numbers);
    }

    AIResult<Curation> refine(const Curation &mix, MixRefinement refinement)
    {
        phases.clear();
        return finish(ai->refineMix(mix, std::move(refinement)));
    }

    // Needs at least one request, as constLast() may not be called on an empty list.
    SentRequest lastRequest() const { return sent(gemini.requests().constLast()); }
};

} // namespace

// More like a track: k of the last tracks other than the seed make room for k
// new ones; the dropped tracks stay in the catalogue, the kept ones do not.
TEST_F(AIRefinementTest, MoreLikeSwapsTheLastTracksButTheSeed)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(wideLibrary()));
    const QList<Track> songs = distinctSongs();
    ASSERT_EQ(songs.size(), 50);
    // One of 3, three of 12 and five of 40 make room. In the first two cases the seed is the last
    // track and is passed over: with 12 tracks and seed 11, the indexes 10, 9 and 8 go. In the
    // third the seed comes first, so the drop starts at the very end.
    const struct {
        qsizetype size;
        qsizetype seed;
        QList<qsizetype> dropped;
    } cases[] = {{3, 2, {1}}, {12, 11, {10, 9, 8}}, {40, 0, {39, 38, 37, 36, 35}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QList<Track> tracks = songs.mid(0, c.size);
        QList<Track> keep;
        QList<Track> dropped;
        for (qsizetype i = 0; i < tracks.size(); ++i)
            (c.dropped.contains(i) ? dropped : keep).append(tracks[i]);
        // The new tracks start at index 45, past the longest mix of 40. Five of them use up the
        // indexes 45 to 49, which is why the wide library is needed.
        const QList<Track> fresh = songs.mid(45, c.dropped.size());
        // The answer brings a title to show that it is not used: the mix keeps its own.
        gemini.answerText(
            QStringLiteral(R"({"title":"Ignored","candidateTrackNumbers":%1})").arg(answerRows(keep, fresh)));

        const Track &seed = tracks[c.seed];
        const AIResult<Curation> refined = refine(mixOf(tracks), {MixRefinement::MoreLike {seed}});
        ASSERT_TRUE(refined.ok()) << refined.failure().description().toStdString();
        EXPECT_EQ(sortedTitles(refined->tracks), sortedTitles(keep + fresh));
        EXPECT_TRUE(ids(refined->tracks).contains(seed.id));
        EXPECT_EQ(refined->title, QStringLiteral("Quiet Evening"));
        // The swap leaves the length as it was, so the whole recipe, its date included, is
        // unchanged.
        EXPECT_EQ(refined->recipe, mixOf(tracks).recipe);
        EXPECT_EQ(refined->sharedDataSummary, QStringLiteral("Latest refinement: ") + kNote);
        EXPECT_EQ(refined->reasons.size(), c.size);
        EXPECT_EQ(phases.mid(phases.size() - 3), kFinishPhases);

        const SentRequest request = lastRequest();
        // The length asked for is the number of tracks dropped, not the size of the mix.
        EXPECT_TRUE(request.user.startsWith(QStringLiteral("Task:\nFind tracks more like ")
            + AIService::describeTrack(seed) + QStringLiteral(" that still satisfy this mix request: ") + kPrompt
            + QStringLiteral("\n\nRequested length: %1 tracks\n\n").arg(c.dropped.size())))
            << request.user.toStdString();
        const QStringList sentNames = titles(sentRows(request.user));
        for (const QString &kept : titles(keep))
            EXPECT_FALSE(sentNames.contains(kept)) << kept.toStdString();
        for (const QString &gone : titles(dropped))
            EXPECT_TRUE(sentNames.contains(gone)) << gone.toStdString();
    }
    EXPECT_EQ(AIService::describeTrack(libraryTrack("Open Water", "Harbour Lights")),
        QStringLiteral("Open Water by Nova Lane, from Harbour Lights (2019)"));
}

// Less of an artist named in another case: its tracks go, none of its rows
// reach the model, and the gap is filled; when the rest still reaches the
// target, nothing is asked.
TEST_F(AIRefinementTest, LessOfAnArtistInAnyCase)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    const Track fold = libraryTrack("Fold", "Paper Boats");
    const Track crease = libraryTrack("Crease", "Paper Boats");
    const QList<Track> others {libraryTrack("Hall", "Quiet Rooms"), libraryTrack("Meadow", "Field Notes"),
        libraryTrack("Dusk", "Night Drives"), libraryTrack("Noon", "Sessions")};
    const QList<Track> tracks {others[0], fold, others[1], crease, others[2], others[3]};
    // Collects the artist's five tracks, not just the two in the mix: the refinement takes all of
    // them out of the catalogue, and answerRows() needs the same gap to get the right numbers.
    QSet<QUuid> elan;
    for (const Track &t : model->tracks()) {
        if (t.artist == QStringLiteral("\u00c9lan Vital"))
            elan.insert(t.id);
    }
    ASSERT_EQ(elan.size(), 5);
    // Six tracks less two leave four, so the request is for two, and these bring the mix back to
    // its target of six.
    const QList<Track> fresh {libraryTrack("Attic", "Quiet Rooms"), libraryTrack("Hedge", "Field Notes")};
    gemini.answerText(QStringLiteral(R"({"candidateTrackNumbers":%1})").arg(answerRows(others, fresh, elan)));

    const AIResult<Curation> refined
        = refine(mixOf(tracks), {MixRefinement::LessArtist {QStringLiteral("\u00c9LAN VITAL")}});
    ASSERT_TRUE(refined.ok()) << refined.failure().description().toStdString();
    EXPECT_EQ(sortedTitles(refined->tracks), sortedTitles(others + fresh));
    ASSERT_EQ(gemini.requests().size(), 1);
    const SentRequest request = lastRequest();
    // The name appears as the caller wrote it, although it matched tracks that spell it in another
    // case.
    EXPECT_TRUE(request.user.startsWith(QStringLiteral("Task:\nRefine this mix with less \u00c9LAN VITAL and no new "
                                                       "tracks by that artist: ")
        + kPrompt + QStringLiteral("\n\nRequested length: 2 tracks\n\n")))
        << request.user.toStdString();
    for (const Track &row : sentRows(request.user))
        EXPECT_NE(row.albumTitle, QStringLiteral("Paper Boats")) << row.title.toStdString();

    // Five of six kept for a target of four: no request, the old note.
    Curation shorter = mixOf(tracks);
    // Taking out "Fold" and "Crease" leaves four tracks, just the new target, so nothing is
    // missing and no request is needed.
    shorter.recipe.targetCount = 4;
    // The name has neither the capitals nor the accent of the stored artist and still matches.
    const AIResult<Curation> local = refine(shorter, {MixRefinement::LessArtist {QStringLiteral("elan vital")}});
    ASSERT_TRUE(local.ok()) << local.failure().description().toStdString();
    EXPECT_EQ(local->tracks.size(), 4);
    EXPECT_FALSE(ids(local->tracks).contains(fold.id) || ids(local->tracks).contains(crease.id));
    EXPECT_EQ(local->sharedDataSummary, kOldNote);
    EXPECT_EQ(phases, kFinishPhases);
    EXPECT_EQ(gemini.requests().size(), 1);
}

// A length not above the mix's is cut here, without a request; a larger one
// asks for the difference, puts it after the old tracks and then rotates the
// artists.
TEST_F(AIRefinementTest, ChangingTheLength)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    const QList<Track> tracks {libraryTrack("Hall", "Quiet Rooms"), libraryTrack("Meadow", "Field Notes"),
        libraryTrack("Dusk", "Night Drives"), libraryTrack("Noon", "Sessions")};
    Curation mix = mixOf(tracks);
    // This reason and the count of 7 below are planted: the finish has to work out reasons and
    // quality anew instead of carrying old ones along.
    mix.reasons.insert(tracks[0].id, QStringLiteral("stale"));
    mix.quality.duplicateSongs = 7;
    // A count equal to the length leaves the tracks alone, 2 keeps the first two, and 0 is raised
    // to 1, so the cut still leaves a track. The recipe then stores the length really kept.
    const struct {
        qint64 count;
        qsizetype kept;
    } cases[] = {{4, 4}, {2, 2}, {0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        const AIResult<Curation> cut = refine(mix, {MixRefinement::TargetCount {c.count}});
        ASSERT_TRUE(cut.ok()) << cut.failure().description().toStdString();
        EXPECT_EQ(titles(cut->tracks), titles(tracks.mid(0, c.kept)));
        EXPECT_EQ(cut->recipe.targetCount, c.kept);
        EXPECT_EQ(cut->sharedDataSummary, kOldNote);
        EXPECT_EQ(cut->reasons.value(tracks[0].id),
            QStringLiteral("It matches the request and has not been played in Velmo yet."));
        EXPECT_EQ(cut->quality, (CurationQuality {1.0, 1.0, 1.0, 0, 0, 0}));
        EXPECT_EQ(phases, kFinishPhases);
    }
    EXPECT_TRUE(gemini.requests().isEmpty());

    // Six: a second Marsh track goes behind every other artist's first.
    const QList<Track> fresh {libraryTrack("Attic", "Quiet Rooms"), libraryTrack("Fold", "Paper Boats")};
    // The answer names "Attic" first, but Marsh already has "Hall" at the front, so "Fold", the
    // first track of its artist, goes ahead of it in the result below.
    gemini.answerText(QStringLiteral(R"({"candidateTrackNumbers":%1})").arg(answerRows(tracks, fresh)));
    const AIResult<Curation> longer = refine(mix, {MixRefinement::TargetCount {6}});
    ASSERT_TRUE(longer.ok()) << longer.failure().description().toStdString();
    EXPECT_EQ(titles(longer->tracks),
        (QStringList {"Hall / Quiet Rooms", "Meadow / Field Notes", "Dusk / Night Drives", "Noon / Sessions",
            "Fold / Paper Boats", "Attic / Quiet Rooms"}));
    // The target follows the new length while the date stays, since this is the same mix extended.
    EXPECT_EQ(longer->recipe.targetCount, 6);
    EXPECT_EQ(longer->recipe.createdAt, mix.recipe.createdAt);
    EXPECT_EQ(longer->sharedDataSummary, QStringLiteral("Latest refinement: ") + kNote);
    ASSERT_EQ(gemini.requests().size(), 1);
    EXPECT_TRUE(lastRequest().user.startsWith(QStringLiteral("Task:\nExtend this mix while preserving its direction: ")
        + kPrompt + QStringLiteral("\n\nRequested length: 2 tracks\n\n")));
}

// Replacing puts the new track in the old one's place; the old track may be
// offered again. A failed request gives its failure.
TEST_F(AIRefinementTest, ReplaceSwapsInPlace)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    const QList<Track> tracks {libraryTrack("Hall", "Quiet Rooms"), libraryTrack("Meadow", "Field Notes"),
        libraryTrack("Dusk", "Night Drives")};
    const Track &replaced = tracks[1];
    const QList<Track> keep {tracks[0], tracks[2]};
    // keep leaves out the track to be replaced, so the numbering still has "Meadow" in it, just
    // like the catalogue that is sent.
    gemini.answerText(
        QStringLiteral(R"({"candidateTrackNumbers":%1})").arg(answerRows(keep, {libraryTrack("Fold", "Paper Boats")})));
    const AIResult<Curation> swapped = refine(mixOf(tracks), {MixRefinement::Replace {replaced}});
    ASSERT_TRUE(swapped.ok()) << swapped.failure().description().toStdString();
    EXPECT_EQ(
        titles(swapped->tracks), (QStringList {"Hall / Quiet Rooms", "Fold / Paper Boats", "Dusk / Night Drives"}));
    const SentRequest request = lastRequest();
    EXPECT_TRUE(
        request.user.startsWith(QStringLiteral("Task:\nReplace Meadow by Birchwood, from Field Notes (2005) with "
                                               "one stronger fit for this request: ")
            + kPrompt + QStringLiteral("\n\nRequested length: 1 tracks\n\n")))
        << request.user.toStdString();
    EXPECT_TRUE(titles(sentRows(request.user)).contains(QStringLiteral("Meadow / Field Notes")));

    // HTTP 429 comes back as rateLimited, and the caller gets a failure rather than the old mix.
    gemini.answer(test::FakeHttpResponse::json(R"({"error":{"code":429,"status":"RESOURCE_EXHAUSTED"}})", 429));
    const AIResult<Curation> failed = refine(mixOf(tracks), {MixRefinement::Replace {replaced}});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.failure().gemini(), GeminiFailure::rateLimited);
}

// Whatever the refinement, the finish drops tracks the library lost, tracks
// that break the recipe's requirements and second takes of a song.
TEST_F(AIRefinementTest, TheFinishDropsLostUnfitAndRepeatedTracks)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    // A copy, because the track leaves the model a few lines on while the mix still holds it.
    const Track lost = libraryTrack("Static (Live)", "Night Drives");
    // Of five tracks two remain: "Dusk" is not live, "Static (Live)" is gone from the library, and
    // "Open Water (Live)" is the same song as the first. That first one passes as live through its
    // album's title.
    const QList<Track> tracks {libraryTrack("Open Water", "Live at Leeds"), libraryTrack("Dusk", "Night Drives"),
        libraryTrack("Morning (Live)", "Sessions"), lost, libraryTrack("Open Water (Live)", "Singles")};
    source->removeTracks({lost.stableID});
    // The removal reaches the model through the event loop, so the test waits for 38 - 1 = 37
    // tracks before it refines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->tracks().size() == 37; }, 10000));

    // A target equal to the mix's length asks for no tracks, so the finish alone does the work;
    // the gaps it leaves are not filled.
    const AIResult<Curation> refined
        = refine(mixOf(tracks, {MixTrackRequirement::live}), {MixRefinement::TargetCount {5}});
    ASSERT_TRUE(refined.ok()) << refined.failure().description().toStdString();
    EXPECT_EQ(titles(refined->tracks), (QStringList {"Open Water / Live at Leeds", "Morning (Live) / Sessions"}));
    EXPECT_EQ(refined->reasons.size(), 2);
}

// A new adventure is a whole new curation.
TEST_F(AIRefinementTest, AnAdventureCuratesAfresh)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    const QList<Track> tracks {libraryTrack("Hall", "Quiet Rooms"), libraryTrack("Meadow", "Field Notes")};
    // Three rows are answered for a mix of two, so one is left over; the length comes from the old
    // mix. Title and vibe are taken from the answer this time.
    gemini.answerText(QStringLiteral(R"({"title":"Far Out","vibe":"New ground.","candidateTrackNumbers":[1,7,12]})"));
    const AIResult<Curation> fresh = refine(mixOf(tracks), {MixRefinement::Adventure {MixAdventure::adventurous}});
    ASSERT_TRUE(fresh.ok()) << fresh.failure().description().toStdString();
    EXPECT_EQ(fresh->title, QStringLiteral("Far Out"));
    EXPECT_EQ(fresh->vibe, QStringLiteral("New ground."));
    EXPECT_EQ(fresh->tracks.size(), 2);
    EXPECT_EQ(fresh->recipe.adventure, MixAdventure::adventurous);
    EXPECT_NE(fresh->recipe.createdAt, mixOf(tracks).recipe.createdAt);
    // The plain note, without "Latest refinement: ", because nothing of the old track list was
    // kept on purpose.
    EXPECT_EQ(fresh->sharedDataSummary, kNote);
    EXPECT_EQ(lastRequest().instructions, AIService::curatorInstructions(2, MixAdventure::adventurous, {}));
}

// A saved mix without a recipe is regenerated from its name, subtitle and
// length.
TEST_F(AIRefinementTest, RegeneratingAPlaylistWithoutARecipe)
{
    ASSERT_NO_FATAL_FAILURE(useLibrary(fullLibrary()));
    Playlist playlist;
    // Live only as name and subtitle together.
    playlist.name = QStringLiteral("Rainy Sunday Live");
    playlist.subtitle = QStringLiteral("recordings");
    // None of these is live, yet the new mix has to be. They give it its length of three.
    playlist.tracks = {libraryTrack("Hall", "Quiet Rooms"), libraryTrack("Meadow", "Field Notes"),
        libraryTrack("Dusk", "Night Drives")};
    // The requirement must match the one read from the playlist's texts, or the numbers would
    // belong to another catalogue.
    const QHash<QString, qint64> live = rows({MixTrackRequirement::live});
    gemini.answerText(QStringLiteral(R"({"candidateTrackNumbers":%1})")
                          .arg(rowsJSON({live["Neon (Live) / Night Drives"], live["Morning (Live) / Sessions"],
                              live["Tidal / Live at Leeds"]})));
    const AIResult<Curation> fresh = finish(ai->regenerateMix(playlist));
    ASSERT_TRUE(fresh.ok()) << fresh.failure().description().toStdString();
    // The answer has no title, so the playlist's name is used.
    EXPECT_EQ(fresh->title, QStringLiteral("Rainy Sunday Live"));
    EXPECT_EQ(fresh->tracks.size(), 3);
    // The subtitle helps to find the requirement but does not enter the prompt.
    EXPECT_EQ(fresh->recipe.prompt, QStringLiteral("Rainy Sunday Live"));
    EXPECT_EQ(fresh->recipe.requirements, QSet<MixTrackRequirement> {MixTrackRequirement::live});
    EXPECT_EQ(fresh->recipe.targetCount, 3);
    const SentRequest request = lastRequest();
    EXPECT_TRUE(request.user.startsWith(
        QStringLiteral("Task:\nCreate a fresh version of this saved mix while keeping its original brief:\nRainy "
                       "Sunday Live\n\nRequested length: 3 tracks\n\n")))
        << request.user.toStdString();
    EXPECT_EQ(sentRows(request.user).size(), 10);
}
