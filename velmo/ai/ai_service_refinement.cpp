// Changing a mix the listener already has: replacing, thinning, extending or
// shortening it, changing its adventure, and regenerating a saved one.
#include "velmo/ai/ai_service.h"

#include "velmo/ai/mix_track_requirements.h"

#include <algorithm>

namespace velmo {

namespace {

// How many of the last tracks "more like" swaps for new ones.
qint64 moreLikeCount(qsizetype n)
{
    // The share grows with the mix and stops at five: 3 tracks swap 1, 12 swap 3, 19 swap 4, and
    // 20 or more swap 5. The result is at least 1, so a request for new tracks is always made.
    if (n < 5)
        return 1;
    if (n < 20)
        return n / 4;
    return 5;
}

// Keeps the order of the remaining tracks, which matters because the order decides what
// finishRefinement drops as a duplicate or cuts off.
QList<Track> tracksWithoutIDs(const QList<Track> &tracks, const QSet<QUuid> &ids)
{
    QList<Track> kept;
    for (const Track &track : tracks) {
        if (!ids.contains(track.id))
            kept.append(track);
    }
    return kept;
}

} // namespace

QString AIService::describeTrack(const Track &track)
{
    QString text = catalogueCell(track.title) + QStringLiteral(" by ") + catalogueCell(track.artist)
        + QStringLiteral(", from ") + catalogueCell(track.albumTitle);
    // A year of 0 or less counts as unknown and its brackets are left out.
    if (track.year >= 1)
        text += QStringLiteral(" (") + QString::number(track.year) + u')';
    return text;
}

// Each kind of edit works out which tracks stay and how many are missing, has findAdditionalTracks
// fill the gap, and passes both to finishRefinement. Only the adventure edit curates from scratch.
// The given curation is not altered, so after a failure the caller still has the old mix.
QCoro::Task<AIResult<AIService::Curation>> AIService::refineMix(
    Curation curation, MixRefinement refinement, CancellationToken cancel)
{
    // Refers into the by-value parameter, which lives in the coroutine's frame and so stays valid
    // across each co_await below.
    const QString &prompt = curation.recipe.prompt;
    // The finished mix of `candidates`, or the failure of the request.
    const auto finishWith = [this, &curation](const AIResult<AdditionalTracks> &found, QList<Track> candidates,
                                const MixRecipe &recipe) -> AIResult<Curation> {
        if (!found)
            return found.failure();
        // New tracks go behind the kept ones. finishRefinement keeps the first of two equal songs,
        // so a track already in the mix wins over an added one.
        candidates += found->tracks;
        return finishRefinement(curation, candidates, recipe, found->note);
    };

    // The rest of the mix is passed as tracks to exclude, so the substitute can't be a song that
    // is already there.
    if (const auto *replace = std::get_if<MixRefinement::Replace>(&refinement.edit)) {
        const Track &replaced = replace->track;
        QCoro::Task<AIResult<AdditionalTracks>> finding = findAdditionalTracks(QStringLiteral("Replace ")
                + describeTrack(replaced) + QStringLiteral(" with one stronger fit for this request: ") + prompt,
            tracksWithoutIDs(curation.tracks, {replaced.id}), 1, curation.recipe, std::nullopt, cancel);
        const AIResult<AdditionalTracks> found = co_await finding;
        if (!found)
            co_return found.failure();
        QList<Track> tracks = curation.tracks;
        const auto at = std::find_if(
            tracks.begin(), tracks.end(), [&replaced](const Track &track) { return track.id == replaced.id; });
        // The substitute takes the old track's position. If none was found the track is still
        // removed and the mix becomes one shorter.
        if (at != tracks.end()) {
            if (found->tracks.isEmpty())
                tracks.erase(at);
            else
                *at = found->tracks.front();
        }
        co_return finishRefinement(curation, tracks, curation.recipe, found->note);
    }

    // Removes all tracks by the artist, compared by artistKey rather than by spelling, and refills
    // to the recipe's target: a target of 20 with 15 left asks for 5. When enough remain the need
    // is 0 and no request is made.
    if (const auto *less = std::get_if<MixRefinement::LessArtist>(&refinement.edit)) {
        const QString key = artistKey(less->artist);
        QList<Track> keep;
        for (const Track &track : curation.tracks) {
            if (artistKey(track.artist) != key)
                keep.append(track);
        }
        const qint64 need = std::max<qint64>(0, curation.recipe.targetCount - keep.size());
        QCoro::Task<AIResult<AdditionalTracks>> finding
            = findAdditionalTracks(QStringLiteral("Refine this mix with less ") + catalogueCell(less->artist)
                    + QStringLiteral(" and no new tracks by that artist: ") + prompt,
                keep, need, curation.recipe, less->artist, cancel);
        const AIResult<AdditionalTracks> found = co_await finding;
        co_return finishWith(found, keep, curation.recipe);
    }

    // Drops tracks from the end of the mix but passes over the liked one: in a mix of 12 whose
    // last track is liked, the 11th, 10th and 9th go. The same number is then requested.
    if (const auto *like = std::get_if<MixRefinement::MoreLike>(&refinement.edit)) {
        const qint64 k = moreLikeCount(curation.tracks.size());
        QSet<QUuid> dropped;
        for (auto it = curation.tracks.crbegin(); it != curation.tracks.crend() && dropped.size() < k; ++it) {
            if (it->id != like->track.id)
                dropped.insert(it->id);
        }
        const QList<Track> keep = tracksWithoutIDs(curation.tracks, dropped);
        QCoro::Task<AIResult<AdditionalTracks>> finding = findAdditionalTracks(QStringLiteral("Find tracks more like ")
                + describeTrack(like->track) + QStringLiteral(" that still satisfy this mix request: ") + prompt,
            keep, k, curation.recipe, std::nullopt, cancel);
        const AIResult<AdditionalTracks> found = co_await finding;
        co_return finishWith(found, keep, curation.recipe);
    }

    if (const auto *adventure = std::get_if<MixRefinement::Adventure>(&refinement.edit)) {
        QCoro::Task<AIResult<Curation>> curating
            = curateMix(prompt, curation.recipe.targetCount, adventure->adventure, cancel);
        AIResult<Curation> fresh = co_await curating;
        co_return fresh;
    }

    // The remaining edit is a new length. std::get throws for any other alternative, so a new kind
    // of edit needs its own branch above this line.
    const qint64 n = std::get<MixRefinement::TargetCount>(refinement.edit).count;
    const qint64 current = curation.tracks.size();
    MixRecipe recipe = curation.recipe;
    // Shortening needs no model: a mix of 12 set to 5 keeps its first 5 tracks. A count of 0 or
    // less is raised to 1.
    if (n <= current) {
        recipe.targetCount = std::max<qint64>(n, 1);
        co_return finishRefinement(curation, curation.tracks.mid(0, recipe.targetCount), recipe, std::nullopt);
    }
    // The recipe carries the full new length, while only the difference is requested: going from
    // 12 to 20 asks for 8.
    recipe.targetCount = n;
    QCoro::Task<AIResult<AdditionalTracks>> finding
        = findAdditionalTracks(QStringLiteral("Extend this mix while preserving its direction: ") + prompt,
            curation.tracks, n - current, recipe, std::nullopt, cancel);
    const AIResult<AdditionalTracks> found = co_await finding;
    co_return finishWith(found, curation.tracks, recipe);
}

// Runs a small curation for just the missing tracks. The kept ones are excluded both by id and by
// song key, so another copy of the same song is not offered either.
QCoro::Task<AIResult<AIService::AdditionalTracks>> AIService::findAdditionalTracks(QString request, QList<Track> keep,
    qint64 count, MixRecipe recipe, std::optional<QString> excludedArtist, CancellationToken cancel)
{
    // With nothing to fill, this succeeds with an empty list and without running a curation.
    if (count < 1)
        co_return AdditionalTracks {};
    CurationRequest engine;
    engine.request = std::move(request);
    for (const Track &track : keep) {
        engine.excludedTrackIDs.insert(track.id);
        engine.excludedSongKeys.insert(songKey(track));
    }
    // Every library track by the artist is excluded by id, so the rule holds whatever the model
    // makes of the wording in the request.
    if (excludedArtist) {
        const QString key = artistKey(*excludedArtist);
        for (const Track &track : m_library.tracks()) {
            if (artistKey(track.artist) == key)
                engine.excludedTrackIDs.insert(track.id);
        }
    }
    engine.targetCount = count;
    engine.fallbackTitle = QStringLiteral("Refined Mix");
    // Reads the requirements before the recipe is moved from on the next line. The moved copy then
    // gets the small count, while the caller's recipe keeps the length of the full mix.
    engine.emptyResultError = AIError::forRequirements(recipe.requirements);
    engine.recipe = std::move(recipe);
    engine.recipe.targetCount = count;
    engine.alternatePendulum = false;
    engine.honourNamedArtists = true;
    QCoro::Task<AIResult<Curation>> running = runCuration(std::move(engine), std::move(cancel));
    const AIResult<Curation> result = co_await running;
    if (!result)
        co_return result.failure();
    co_return AdditionalTracks {result->tracks, result->sharedDataSummary};
}

// The common last step of the edits that change an existing mix. It checks old and new tracks
// alike against the library, the requirements and the artists named in the prompt, then orders and
// cuts them. The result may be shorter than the target, since nothing is refilled here.
AIService::Curation AIService::finishRefinement(
    const Curation &base, const QList<Track> &tracks, const MixRecipe &recipe, const std::optional<QString> &note)
{
    setPhase(Phase::verifying);
    const QSet<QString> named = requestedArtistKeys(recipe.prompt);
    QList<Track> kept;
    QSet<QString> songs;
    // Tracks the library lost are no longer playable.
    for (const Track &track : m_library.currentTracks(tracks)) {
        if (!MixTrackRequirements::track(track, recipe.requirements))
            continue;
        if (!named.isEmpty() && !named.contains(artistKey(track.artist)))
            continue;
        const QString song = songKey(track);
        // Comes after the other checks, so a rejected copy of a song doesn't block a later copy
        // that passes.
        if (songs.contains(song))
            continue;
        songs.insert(song);
        kept.append(track);
    }
    setPhase(Phase::sequencing);
    // Resequencing by artist is skipped when the prompt names artists, and the tracks then keep
    // the order they came in.
    if (named.isEmpty())
        kept = sequenceByArtist(kept, recipe.targetCount);
    kept = kept.mid(0, std::max<qint64>(recipe.targetCount, 1));
    setPhase(Phase::idle);

    // Title and vibe carry over from the old mix, but reasons and quality are worked out anew from
    // the final tracks. Both read `kept`, so it may be moved only after them.
    Curation finished;
    finished.title = base.title;
    finished.vibe = base.vibe;
    finished.recipe = recipe;
    for (const Track &track : kept)
        finished.reasons.insert(track.id, trackReason(track, recipe));
    finished.quality = qualityFigures(kept, recipe.requirements, false);
    finished.sharedDataSummary = note ? QStringLiteral("Latest refinement: ") + *note : base.sharedDataSummary;
    finished.tracks = std::move(kept);
    return finished;
}

// Unlike a refinement, this excludes nothing, so tracks of the saved mix may return.
QCoro::Task<AIResult<AIService::Curation>> AIService::regenerateMix(Playlist playlist, CancellationToken cancel)
{
    // A playlist without a stored recipe gets one made from its name and subtitle, with its
    // present length as the target. An empty playlist still asks for 1 track.
    const MixRecipe recipe = playlist.mixRecipe.value_or(MixRecipe {playlist.name, playlist.subtitle,
        MixTrackRequirements::requirements(playlist.name + u' ' + playlist.subtitle),
        std::max<qint64>(1, playlist.tracks.size()), MixAdventure::balanced, Date::now()});
    CurationRequest request {
        .request = QStringLiteral("Create a fresh version of this saved mix while keeping its original brief:\n")
            + recipe.prompt,
        .excludedTrackIDs = {},
        .excludedSongKeys = {},
        .targetCount = recipe.targetCount,
        .fallbackTitle = playlist.name,
        .emptyResultError = AIError::forRequirements(recipe.requirements),
        .recipe = recipe,
        .alternatePendulum = false,
        .honourNamedArtists = true,
    };
    QCoro::Task<AIResult<Curation>> running = runCuration(std::move(request), std::move(cancel));
    AIResult<Curation> result = co_await running;
    co_return result;
}

} // namespace velmo
