/*
 * Loads a station by turning its source into either a curation request or a local pick. Heard
 * tracks arrive as stable identities and are first translated into the library identifiers that
 * the AI service excludes by. Track, artist and theme sources then fill a `Curated` value and
 * share the one request at the end, while albums use the service's own album call and decades are
 * drawn from the library without it. Each successful path finishes in the library's `macTracks`,
 * and a service failure is handed to the caller unchanged.
 */
#include "velmo/radio/mac_radio_station_loader.h"

#include "velmo/ai/ai_service.h"
#include "velmo/library/music_library.h"

#include <QRandomGenerator>

#include <algorithm>
#include <random>

namespace velmo {

namespace {

// What a curated station asks of the AI service.
struct Curated {
    // The wording sent to the service; the label goes into the request's recipe and the default
    // title is its fallback title.
    QString instruction;
    QString label;
    QString defaultTitle;
    QSet<MixTrackRequirement> requirements;
    // The error passed along for an empty result, so that a theme with a strict rule can report
    // what was missing instead of the general `noResults`.
    AIError::Case emptyError = AIError::Case::noResults;
    bool pendulum = false;
};

// Two themes back their wording with a machine-readable requirement, `live` and `deepCut`, and The
// Pendulum sets a flag instead. When changing what a theme accepts, keep its instruction, its
// requirement or flag, and its empty error in step.
Curated themed(AIRadioTheme theme)
{
    switch (theme) {
    case AIRadioTheme::sixDegrees:
        return {QStringLiteral("Build a coherent station that traces real musical connections across the library, "
                               "hopping through related artists, adjacent genres, eras and scenes rather than making "
                               "a generic shuffle."),
            QStringLiteral("Six Degrees"), QStringLiteral("Six Degrees"), {}, AIError::Case::noResults, false};
    case AIRadioTheme::pendulum:
        return {QStringLiteral("Build a station that alternates track by track between heavy, high-momentum intensity "
                               "and a genuinely acoustic, unplugged or stripped-back breather. Preserve that high/low "
                               "pendulum pattern throughout; return fewer tracks rather than filling it with ordinary "
                               "studio songs that break the pattern."),
            QStringLiteral("The Pendulum"), QStringLiteral("The Pendulum"), {},
            AIError::Case::noMatchingAcousticRecordings, true};
    case AIRadioTheme::liveWire:
        return {QStringLiteral("Build a station made only from actual live concert recordings or clearly identified "
                               "live-session performances. A song or album merely containing the word 'live' is not "
                               "evidence: titles such as 'Live Wire' or 'Live and Let Die', and studio albums such as "
                               "'Live Through This', must be rejected. Return fewer tracks rather than include a "
                               "studio recording."),
            QStringLiteral("Live Wire"), QStringLiteral("Live Wire"), {MixTrackRequirement::live},
            AIError::Case::noMatchingLiveRecordings, false};
    case AIRadioTheme::deepDive:
        return {QStringLiteral("Build a station of genuine deep album cuts: avoid known hits, singles, obvious "
                               "signature songs and album openers; favor lesser-known tracks from the middle and back "
                               "half of albums."),
            QStringLiteral("Deep Dive Radio"), QStringLiteral("Deep Dive Radio"), {MixTrackRequirement::deepCut},
            AIError::Case::noMatchingDeepCuts, false};
    }
    // Reached only by a value outside the enum; the cases above cover the themes handled here.
    return {};
}

// Shared by the album path and the general path, so both convert the service's tracks in the same
// way.
MacRadioLoadResult answer(const AIService::Curation &curation, const MusicLibrary &library)
{
    return {curation.title, curation.vibe, library.macTracks(curation.tracks)};
}

} // namespace

QCoro::Task<AIResult<MacRadioLoadResult>> MacRadioStationLoader::loadStation(MacRadioSource source,
    QSet<QString> heardTrackIDs, QSet<QString> heardSongKeys, int count, CancellationToken cancel)
{
    const QList<Track> tracks = m_library.tracks();
    // Two identities are in play: the caller remembers `stableID`, while the service's exclusion
    // set holds the track's `id`. A heard identity that is no longer in the library matches
    // nothing and drops out here.
    QSet<QUuid> excluded;
    for (const Track &track : tracks) {
        if (heardTrackIDs.contains(track.stableID))
            excluded.insert(track.id);
    }

    Curated curated;
    switch (source.kind) {
    case MacRadioSource::Kind::track: {
        const auto seed = std::find_if(
            tracks.cbegin(), tracks.cend(), [&](const Track &track) { return track.stableID == source.stableID; });
        if (seed == tracks.cend())
            co_return AIError(AIError::Case::noResults);
        // The seed is excluded even if it was never heard, which is what the last sentence of the
        // instruction tells the service.
        excluded.insert(seed->id);
        curated = {QStringLiteral("Build a radio station that flows naturally from this seed track: ")
                + AIService::describeTrack(*seed)
                + QStringLiteral(". Match its genre, era, energy, instrumentation and feel. The seed itself is "
                                 "excluded from the catalogue."),
            QStringLiteral("Radio from ") + seed->title + QStringLiteral(" by ") + seed->artist,
            seed->artist + QStringLiteral(" Radio"), {}, AIError::Case::noResults, false};
        break;
    }
    case MacRadioSource::Kind::album: {
        const QList<Album> &albums = m_library.albums();
        const auto album = std::find_if(
            albums.cbegin(), albums.cend(), [&](const Album &album) { return album.stableID == source.stableID; });
        if (album == albums.cend())
            co_return AIError(AIError::Case::noResults);
        // The sets and the token are moved away here, which is possible because this case returns
        // on both outcomes and never reaches the shared request below.
        QCoro::Task<AIResult<AIService::Curation>> picking
            = m_ai.albumRadio(*album, std::move(excluded), std::move(heardSongKeys), count, std::move(cancel));
        const AIResult<AIService::Curation> picked = co_await picking;
        if (!picked)
            co_return picked.failure();
        co_return answer(*picked, m_library);
    }
    // Unlike a track or an album, the artist is not looked up, so a name without any track in the
    // library still leads to a request. The instruction takes the name through `catalogueCell`;
    // the label and the title show it as it is.
    case MacRadioSource::Kind::artist:
        curated = {QStringLiteral("Build a radio station around the artist ") + AIService::catalogueCell(source.name)
                + QStringLiteral(". Follow genuine genre, scene, era and sonic connections. Their own tracks may "
                                 "appear, subject to the same artist-diversity rule as every other artist."),
            QStringLiteral("Radio around ") + source.name, source.name + QStringLiteral(" Radio"), {},
            AIError::Case::noResults, false};
        break;
    case MacRadioSource::Kind::theme:
        curated = themed(source.theme);
        break;
    case MacRadioSource::Kind::decade: {
        QList<Track> candidates;
        for (const Track &track : tracks) {
            // Both ends count: for 1990 to 1999, tracks of 1990 and 1999 are in and one of 2000 is
            // out. Heard tracks are tested by `stableID` directly, as this path does not use the
            // exclusion set.
            if (track.year >= source.firstYear && track.year <= source.lastYear
                && !heardTrackIDs.contains(track.stableID))
                candidates.append(track);
        }
        if (candidates.isEmpty())
            co_return AIError(AIError::Case::noResults);
        // Shuffling has to come before the cut. With 40 candidates and a count of 25, the result
        // is a random 25 of all 40; cutting first would leave the same 25 in library order each
        // time, merely rearranged.
        std::shuffle(candidates.begin(), candidates.end(), *QRandomGenerator::global());
        // A negative count is raised to 0 before resizing and gives a station without tracks.
        if (candidates.size() > count)
            candidates.resize(std::max(0, count));
        // The title is made from the first year alone, so a span starting in 1990 is called "1990s
        // Radio" whatever its last year.
        co_return MacRadioLoadResult {QString::number(source.firstYear) + QStringLiteral("s Radio"), kDecadeVibe,
            m_library.macTracks(candidates)};
    }
    }

    // The count is used twice: `targetCount` takes it as given, while the recipe's number is
    // raised to at least 1, so a count of 0 is recorded there as 1. The designated initialisers
    // must stay in the order in which the request declares its members.
    AIService::CurationRequest request {
        .request = curated.instruction,
        .excludedTrackIDs = std::move(excluded),
        .excludedSongKeys = std::move(heardSongKeys),
        .targetCount = count,
        .fallbackTitle = curated.defaultTitle,
        .emptyResultError = AIError(curated.emptyError),
        .recipe = {curated.label, QString(), curated.requirements, std::max<qint64>(1, count), MixAdventure::balanced,
            Date::now()},
        .alternatePendulum = curated.pendulum,
        .honourNamedArtists = false,
    };
    QCoro::Task<AIResult<AIService::Curation>> curating = m_ai.runCuration(std::move(request), std::move(cancel));
    const AIResult<AIService::Curation> curation = co_await curating;
    if (!curation)
        co_return curation.failure();
    co_return answer(*curation, m_library);
}

} // namespace velmo
