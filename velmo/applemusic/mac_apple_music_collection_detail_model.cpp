/*
 * Loads the tracks of one album or playlist through the player's service, keeps the songs and
 * shows them as rows that follow the player. appear starts load, which fills m_songs, looks for a
 * fallback artwork and rebuilds the rows; a change of song or of playing in the player rebuilds
 * them again. The play methods hand m_songs back to the player.
 */
#include "velmo/applemusic/mac_apple_music_collection_detail_model.h"

#include "velmo/applemusic/apple_music_artwork_sources.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/applemusic/mac_apple_music_player_bar_model.h"
#include "velmo/design/symbol_table.h"

#include <QPointer>
#include <QRandomGenerator>

namespace velmo {

MacAppleMusicCollectionDetailModel::MacAppleMusicCollectionDetailModel(
    AppleMusic::Collection collection, MacAppleMusicPlayer &player, RandomSource random, QObject *parent)
    : QObject(parent),
      m_collection(std::move(collection)),
      m_player(player),
      m_random(std::move(random)),
      m_rows({"position", "title", "artist", "duration", "statusSymbol", "statusAccented", "songID"})
{
    // `this` is the context of both connections, so Qt drops them when the page is destroyed
    // before the player.
    connect(&player, &MacAppleMusicPlayer::currentSongIDChanged, this, &MacAppleMusicCollectionDetailModel::updateRows);
    connect(&player, &MacAppleMusicPlayer::isPlayingChanged, this, &MacAppleMusicCollectionDetailModel::updateRows);
}

MacAppleMusicCollectionDetailModel::~MacAppleMusicCollectionDetailModel()
{
    // Should the cancel resume load at once, its QPointer is still set here, and the token check
    // is what stops it.
    m_leaving.cancel();
}

MacAppleMusicCollectionDetailModel::RandomSource MacAppleMusicCollectionDetailModel::systemRandom()
{
    return [](quint32 bound) { return QRandomGenerator::system()->bounded(bound); };
}

QList<AppleMusic::Song> MacAppleMusicCollectionDetailModel::shuffled(
    QList<AppleMusic::Song> songs, const RandomSource &random)
{
    // Each pass draws a place from 0 to i, so a song may also stay where it is; a bound of i would
    // rule that out and skew the order. For A, B, C with draws 0 and 1, the first swap gives C, B,
    // A and the second changes nothing.
    for (qsizetype i = songs.size() - 1; i > 0; --i)
        songs.swapItemsAt(i, qsizetype(random(quint32(i + 1))));
    return songs;
}

QString MacAppleMusicCollectionDetailModel::title() const
{
    if (const auto *album = std::get_if<AppleMusic::Album>(&m_collection))
        return album->title;
    // std::get throws for any alternative but a playlist, so a new kind of collection needs its
    // own branch here and in subtitle.
    return std::get<AppleMusic::Playlist>(m_collection).name;
}

QString MacAppleMusicCollectionDetailModel::subtitle() const
{
    if (const auto *album = std::get_if<AppleMusic::Album>(&m_collection))
        return album->artistName;
    return std::get<AppleMusic::Playlist>(m_collection).curatorName.value_or(QStringLiteral("Apple Music"));
}

std::optional<AppleMusic::Artwork> MacAppleMusicCollectionDetailModel::shownArtwork() const
{
    const std::optional<AppleMusic::Artwork> own
        = std::visit([](const auto &item) { return item.artwork; }, m_collection);
    return own ? own : m_resolvedArtwork;
}

QString MacAppleMusicCollectionDetailModel::artworkTemplate() const
{
    return AppleMusicArtworkSources::urlTemplate(shownArtwork());
}

QString MacAppleMusicCollectionDetailModel::countText() const
{
    return QStringLiteral("%1 songs").arg(m_songs.size());
}

void MacAppleMusicCollectionDetailModel::appear()
{
    // The coroutine starts at once and runs on after its task object is dropped, so load itself
    // must notice when the page is gone.
    QCoro::Task<> loading = load();
    Q_UNUSED(loading);
}

QCoro::Task<> MacAppleMusicCollectionDetailModel::load()
{
    AppleMusic::Service *service = m_player.service();
    setLoading(true);
    if (!service) {
        setLoading(false);
        co_return;
    }
    const QPointer<MacAppleMusicCollectionDetailModel> self(this);
    QCoro::Task<Result<QList<AppleMusic::Track>>> asking = service->tracks(m_collection, true, m_leaving.token());
    const Result<QList<AppleMusic::Track>> tracks = co_await asking;
    // `self` is tested first because m_leaving is a member of the page and can't be read once the
    // page is destroyed.
    if (!self || m_leaving.token().isCancelled())
        co_return;
    if (tracks) {
        QList<AppleMusic::Song> songs;
        for (const AppleMusic::Track &track : *tracks) {
            // Other kinds are dropped here, so positions, the song count and the play indexes
            // count songs only.
            if (track.kind == AppleMusic::Track::Kind::song)
                songs << track.item;
        }
        m_songs = std::move(songs);
        // Cleared before the search, so a second load can't keep an artwork from the earlier
        // songs.
        m_resolvedArtwork.reset();
        for (const AppleMusic::Song &song : std::as_const(m_songs)) {
            if (song.artwork) {
                m_resolvedArtwork = song.artwork;
                break;
            }
        }
    } else {
        m_songs.clear();
    }
    // The rows are rebuilt before the signal, so a listener to songsChanged finds songs and rows
    // in step. Loading ends last, when both are in place.
    updateRows();
    Q_EMIT songsChanged();
    setLoading(false);
}

void MacAppleMusicCollectionDetailModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void MacAppleMusicCollectionDetailModel::updateRows()
{
    QList<QVariantMap> rows;
    rows.reserve(m_songs.size());
    const std::optional<AppleMusic::ItemID> &current = m_player.currentSongID();
    for (qsizetype index = 0; index < m_songs.size(); ++index) {
        const AppleMusic::Song &song = m_songs[index];
        // Compared by ID, so a song that is in the list twice is marked in both rows. While paused
        // it keeps the accent but shows the play symbol.
        const bool isCurrent = current && *current == song.id;
        rows << QVariantMap {{QStringLiteral("position"), QString::number(index + 1)},
            {QStringLiteral("title"), song.title}, {QStringLiteral("artist"), song.artistName},
            {QStringLiteral("duration"),
                song.duration ? MacAppleMusicPlayerBarModel::formatPlaybackTime(*song.duration) : QString()},
            {QStringLiteral("statusSymbol"),
                isCurrent && m_player.isPlaying() ? symbolName("speaker.wave.2.fill") : symbolName("play.fill")},
            {QStringLiteral("statusAccented"), isCurrent}, {QStringLiteral("songID"), song.id.rawValue}};
    }
    m_rows.setRows(std::move(rows));
}

void MacAppleMusicCollectionDetailModel::play()
{
    if (m_songs.isEmpty())
        return;
    QCoro::Task<> playing = m_player.play(m_songs, 0, std::nullopt);
    Q_UNUSED(playing);
}

void MacAppleMusicCollectionDetailModel::shuffle()
{
    if (m_songs.isEmpty())
        return;
    QCoro::Task<> playing = m_player.play(shuffled(m_songs, m_random), 0, std::nullopt);
    Q_UNUSED(playing);
}

void MacAppleMusicCollectionDetailModel::playRow(int row)
{
    // There is one row for each song in the same order, so a valid row is also the queue index.
    if (row < 0 || row >= m_songs.size())
        return;
    QCoro::Task<> playing = m_player.play(m_songs, row, shownArtwork());
    Q_UNUSED(playing);
}

} // namespace velmo
