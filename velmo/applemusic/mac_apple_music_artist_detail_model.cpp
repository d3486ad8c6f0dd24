/*
 * Loads an artist's albums and top songs, turns them into rows for the view, and starts playback
 * or opens an album page by row number. Loading is a coroutine that may outlive the page, so it
 * checks after its wait that the model still exists and has not been cancelled. The rows and the
 * stored lists are filled in the same order, which lets a row number index the lists directly. At
 * most one album page is held at a time.
 */
#include "velmo/applemusic/mac_apple_music_artist_detail_model.h"

#include "velmo/applemusic/apple_music_artwork_sources.h"
#include "velmo/applemusic/mac_apple_music_player.h"

#include <QDateTime>

namespace velmo {

namespace {

// The year of a catalogue release date ("2016-05-06T07:00:00Z"); empty
// without a readable one.
QString releaseYear(const std::optional<QString> &date)
{
    if (!date)
        return {};
    QDateTime parsed = QDateTime::fromString(*date, Qt::ISODate);
    // When the full text does not parse, its first ten characters are tried as a plain date.
    if (!parsed.isValid())
        parsed = QDateTime(QDate::fromString(date->left(10), Qt::ISODate), QTime(0, 0), Qt::UTC);
    return parsed.isValid() ? QString::number(parsed.toUTC().date().year()) : QString();
}

} // namespace

MacAppleMusicArtistDetailModel::MacAppleMusicArtistDetailModel(
    AppleMusic::Artist artist, MacAppleMusicPlayer &player, std::function<void()> close, QObject *parent)
    : QObject(parent),
      m_artist(std::move(artist)),
      m_player(player),
      m_close(std::move(close)),
      m_topSongRows({"artworkTemplate", "title", "subtitle"}),
      m_albumRows({"artworkTemplate", "title", "year"})
{ }

MacAppleMusicArtistDetailModel::~MacAppleMusicArtistDetailModel()
{
    // Cancels the token handed to the service, so that a request still running can stop.
    m_leaving.cancel();
}

std::optional<AppleMusic::Artwork> MacAppleMusicArtistDetailModel::shownArtwork() const
{
    // The picture the artist came with wins; the one found by loading only fills the gap.
    return m_artist.artwork ? m_artist.artwork : m_artwork;
}

QString MacAppleMusicArtistDetailModel::artworkTemplate() const
{
    return AppleMusicArtworkSources::urlTemplate(shownArtwork());
}

void MacAppleMusicArtistDetailModel::appear()
{
    // A QCoro task starts at once and runs on after its handle is destroyed, so the handle can be
    // dropped here.
    QCoro::Task<> loading = load();
    Q_UNUSED(loading);
}

QCoro::Task<> MacAppleMusicArtistDetailModel::load()
{
    const auto setLoading = [this](bool loading) {
        if (m_isLoading == loading)
            return;
        m_isLoading = loading;
        Q_EMIT isLoadingChanged();
    };
    setLoading(true);
    AppleMusic::Service *service = m_player.service();
    // Without a service the loading flag goes on and off again, the rows stay as they were and
    // loaded is not emitted.
    if (!service) {
        setLoading(false);
        co_return;
    }
    const QPointer<MacAppleMusicArtistDetailModel> self(this);
    QCoro::Task<Result<AppleMusic::ArtistRelationships>> asking
        = service->artistRelationships(m_artist, true, m_leaving.token());
    const Result<AppleMusic::ArtistRelationships> relationships = co_await asking;
    // The pointer is tested first, because after the wait the model may be deleted and its members
    // must not be read.
    if (!self || m_leaving.token().isCancelled())
        co_return;
    if (relationships) {
        m_albums = relationships->albums;
        m_topSongs = relationships->topSongs;
        // The service answers for the artist as given: its own picture
        // comes first, then the albums', then the songs'.
        std::optional<AppleMusic::Artwork> found = m_artist.artwork;
        for (const AppleMusic::Album &album : std::as_const(m_albums)) {
            // The first picture found is kept; later albums, and then the songs, are passed over.
            if (!found && album.artwork)
                found = album.artwork;
        }
        for (const AppleMusic::Song &song : std::as_const(m_topSongs)) {
            if (!found && song.artwork)
                found = song.artwork;
        }
        m_artwork = found;
    } else {
        // A failure empties both lists and then runs on, so the view gets empty rows and still
        // hears loaded.
        m_albums.clear();
        m_topSongs.clear();
    }
    QList<QVariantMap> songRows;
    for (const AppleMusic::Song &song : std::as_const(m_topSongs)) {
        // A song without an album title shows the artist's name as its subtitle.
        songRows << QVariantMap {
            {QStringLiteral("artworkTemplate"), AppleMusicArtworkSources::urlTemplate(song.artwork)},
            {QStringLiteral("title"), song.title},
            {QStringLiteral("subtitle"), song.albumTitle.value_or(m_artist.name)}};
    }
    m_topSongRows.setRows(std::move(songRows));
    QList<QVariantMap> albumRows;
    for (const AppleMusic::Album &album : std::as_const(m_albums)) {
        albumRows << QVariantMap {
            {QStringLiteral("artworkTemplate"), AppleMusicArtworkSources::urlTemplate(album.artwork)},
            {QStringLiteral("title"), album.title}, {QStringLiteral("year"), releaseYear(album.releaseDate)}};
    }
    m_albumRows.setRows(std::move(albumRows));
    Q_EMIT loaded();
    setLoading(false);
}

void MacAppleMusicArtistDetailModel::playTopSongs()
{
    if (m_topSongs.isEmpty())
        return;
    // Starts at the first song and hands over no artwork, unlike playTopSong, which passes the
    // artist's picture.
    QCoro::Task<> playing = m_player.play(m_topSongs, 0, std::nullopt);
    Q_UNUSED(playing);
}

void MacAppleMusicArtistDetailModel::playTopSong(int row)
{
    // Rejects -1 and rows beyond the current list, which a new load may have shortened.
    if (row < 0 || row >= m_topSongs.size())
        return;
    QCoro::Task<> playing = m_player.play(m_topSongs, row, shownArtwork());
    Q_UNUSED(playing);
}

void MacAppleMusicArtistDetailModel::openAlbum(int row)
{
    if (row < 0 || row >= m_albums.size())
        return;
    // Drops an open page first. In that case albumPageChanged is emitted twice, once for no page
    // and once for the new one.
    closeAlbum();
    m_albumPage = new MacAppleMusicCollectionDetailModel(
        AppleMusic::Collection(m_albums[row]), m_player, MacAppleMusicCollectionDetailModel::systemRandom(), this);
    connect(m_albumPage, &MacAppleMusicCollectionDetailModel::closeRequested, this,
        &MacAppleMusicArtistDetailModel::closeAlbum);
    Q_EMIT albumPageChanged();
}

// Also runs from the page's own closeRequested signal, so the page is deleted later and not while
// it is still emitting.
void MacAppleMusicArtistDetailModel::closeAlbum()
{
    if (!m_albumPage)
        return;
    // Its load ends with it.
    m_albumPage->deleteLater();
    // Cleared before the signal, so that listeners already find no page.
    m_albumPage = nullptr;
    Q_EMIT albumPageChanged();
}

void MacAppleMusicArtistDetailModel::close()
{
    // A callback given at construction replaces the signal; closeRequested is emitted only without
    // one.
    if (m_close)
        m_close();
    else
        Q_EMIT closeRequested();
}

} // namespace velmo
