#include "velmo/integration/siri_audio_bus.h"

#include "platform/json_coding.h"
#include "velmo/integration/siri_audio_index.h"
#include "velmo/library/music_library.h"

namespace velmo::SiriAudioBus {

namespace {

QList<QUuid> uuids(const QStringList &identifiers)
{
    QList<QUuid> ids;
    for (const QString &identifier : identifiers) {
        if (const std::optional<QUuid> id = Json::parseUuid(identifier))
            ids.append(*id);
    }
    return ids;
}

template<typename Entity> QList<QVariantMap> maps(const QList<Entity> &entities)
{
    QList<QVariantMap> list;
    for (const Entity &entity : entities)
        list.append(toBusMap(entity));
    return list;
}

SiriBusError invalid(const QString &text)
{
    return {SiriBusError::kInvalidArgs, text};
}

} // namespace

std::optional<SiriBusError> playSongOrPlaylist(const SiriServices &services, const QString &kind, const QString &id,
    const QStringList &attributes, const QString &queueLocation, const SiriPlayAudioIntent::RandomOrder &randomOrder)
{
    if (kind != QLatin1String("song") && kind != QLatin1String("playlist"))
        return invalid(QStringLiteral("kind must be \"song\" or \"playlist\"."));
    const std::optional<QUuid> parsed = Json::parseUuid(id);
    if (!parsed)
        return invalid(QStringLiteral("id must be a UUID."));
    const QUuid uuid = *parsed;
    SiriPlayRequest request;
    for (const QString &attribute : attributes) {
        if (attribute == QLatin1String("shuffle"))
            request.shuffle = true;
        else if (attribute == QLatin1String("repeat"))
            request.repeat = true;
        else
            return invalid(QStringLiteral("attributes may hold only \"shuffle\" and \"repeat\"."));
    }
    if (queueLocation == QLatin1String("next"))
        request.queueLocation = SiriQueueLocation::next;
    else if (queueLocation == QLatin1String("tail"))
        request.queueLocation = SiriQueueLocation::tail;
    else if (!queueLocation.isEmpty())
        return invalid(QStringLiteral("queueLocation must be \"\", \"next\" or \"tail\"."));

    // The entity as the assistant would have found it through its query.
    const SiriBusError unavailable {SiriBusError::kUnavailable, SiriAudioLibrary::unavailableText()};
    if (!services.library || !services.player)
        return unavailable;
    if (kind == QLatin1String("song")) {
        const QList<SiriSongEntity> found = SiriSongQuery::entities(*services.library, {uuid});
        if (found.isEmpty())
            return unavailable;
        request.audioEntity = found.first();
    } else {
        const QList<SiriPlaylistEntity> found = SiriPlaylistQuery::entities(*services.library, {uuid});
        if (found.isEmpty())
            return unavailable;
        request.audioEntity = found.first();
    }
    const Result<void> played = SiriPlayAudioIntent::perform(
        request, *services.library, *services.player, services.showNowPlaying, randomOrder);
    if (!played)
        return SiriBusError {SiriBusError::kUnavailable, played.error().message};
    return std::nullopt;
}

QList<QVariantMap> songs(const MusicLibrary &library, const QStringList &identifiers)
{
    return maps(SiriSongQuery::entities(library, uuids(identifiers)));
}

QList<QVariantMap> songsMatching(const MusicLibrary &library, const QString &text)
{
    return maps(SiriSongQuery::entitiesMatching(library, text));
}

QList<QVariantMap> suggestedSongs(const MusicLibrary &library)
{
    return maps(SiriSongQuery::suggestedEntities(library));
}

QList<QVariantMap> playlists(const MusicLibrary &library, const QStringList &identifiers)
{
    return maps(SiriPlaylistQuery::entities(library, uuids(identifiers)));
}

QList<QVariantMap> playlistsMatching(const MusicLibrary &library, const QString &text)
{
    return maps(SiriPlaylistQuery::entitiesMatching(library, text));
}

QList<QVariantMap> suggestedPlaylists(const MusicLibrary &library)
{
    return maps(SiriPlaylistQuery::suggestedEntities(library));
}

QList<QVariantMap> artists(const MusicLibrary &library, const QStringList &identifiers)
{
    return maps(SiriArtistQuery::entities(library, identifiers));
}

QList<QVariantMap> artistsMatching(const MusicLibrary &library, const QString &text)
{
    return maps(SiriArtistQuery::entitiesMatching(library, text));
}

QList<QVariantMap> albums(const MusicLibrary &library, const QStringList &identifiers)
{
    return maps(SiriAlbumQuery::entities(library, uuids(identifiers)));
}

QList<QVariantMap> albumsMatching(const MusicLibrary &library, const QString &text)
{
    return maps(SiriAlbumQuery::entitiesMatching(library, text));
}

QList<AudioValue> audioSearch(const MusicLibrary &library, const QString &criteria, const QString &text)
{
    using Criteria = SiriAudioSearch::Criteria;
    const Criteria kind = criteria == QLatin1String("searchQuery") ? Criteria::searchQuery
        : criteria == QLatin1String("unspecified")                 ? Criteria::unspecified
                                                                   : Criteria::other;
    QList<AudioValue> values;
    for (const SiriAudioEntity &value : SiriAudioSearch::values(library, kind, text)) {
        if (const auto *song = std::get_if<SiriSongEntity>(&value))
            values.append({QStringLiteral("song"), toBusMap(*song)});
        else
            values.append({QStringLiteral("playlist"), toBusMap(std::get<SiriPlaylistEntity>(value))});
    }
    return values;
}

QCoro::Task<std::optional<SiriBusError>> reindexAll(SiriServices services)
{
    if (!services.library || !services.index)
        co_return SiriBusError {SiriBusError::kIndexingFailed, QStringLiteral("The assistant's index is not ready.")};
    // Named values only: g++ 12 destroys temporaries made inside a co_await twice.
    QCoro::Task<Result<void>> rebuild = services.index->reindex(SiriAudioIndexSnapshot::make(*services.library));
    const Result<void> written = co_await std::move(rebuild);
    if (!written)
        co_return SiriBusError {SiriBusError::kIndexingFailed, written.error().message};
    co_return std::nullopt;
}

} // namespace velmo::SiriAudioBus
