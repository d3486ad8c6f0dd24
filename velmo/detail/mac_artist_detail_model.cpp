/*
 * Drives an artist's page: it feeds the songs, albums, portrait and backdrop from one artist value
 * and loads the notes about that artist. Changes of the artist, the online switch, the notes
 * setting or the retry count lead to one check, which starts a load only when the combined
 * identity differs from the last one. A generation number keeps an overtaken load from writing.
 * New notes rebuild the notes panel and then the photo, which feeds both the portrait and the
 * backdrop. The library, player, online switch and defaults must be set, as the constructor
 * dereferences them.
 */
#include "velmo/detail/mac_artist_detail_model.h"

#include "platform/online_features.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/browse/library_page_rules.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/design/symbol_table.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/desktop_player.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

constexpr double kTileMinimum = 185;
constexpr double kTileMaximum = 240;
constexpr double kTileSpacing = 20;

// `own` is filled only when no shared cache is given. The member behind it is declared before the
// m_cache reference, so it is already constructed when this assigns to it and it outlives the
// members that use the cache.
MacArtworkImageCache &cacheOf(const MacArtistDetailServices &services, std::unique_ptr<MacArtworkImageCache> &own)
{
    if (services.artworkCache)
        return *services.artworkCache;
    own = std::make_unique<MacArtworkImageCache>();
    return *own;
}

ArtistPortraitStore &portraitsOf(const MacArtistDetailServices &services, std::unique_ptr<ArtistPortraitStore> &own)
{
    if (services.portraits)
        return *services.portraits;
    own = std::make_unique<ArtistPortraitStore>();
    return *own;
}

} // namespace

MacArtistDetailModel::MacArtistDetailModel(MacArtistDetailServices services, MacArtistSummary artist, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_cache(cacheOf(m_services, m_ownCache)),
      m_setting(*m_services.defaults),
      m_songs(*m_services.library, *m_services.player, &m_cache),
      m_albums(&m_cache),
      m_rows(m_songs, m_albums),
      m_artwork(m_cache, portraitsOf(m_services, m_ownPortraits), *m_services.online)
{
    m_rows.setNotesShown(notesShown());
    m_songs.setSelection({m_services.selectedIDs, m_services.setSelectedIDs});
    if (m_services.cropAnalyzer)
        m_backdrop = std::make_unique<MacSmartArtistBackdrop>(m_cache, *m_services.cropAnalyzer);
    if (m_services.menus) {
        m_albumMenu = std::make_unique<AlbumMenuModel>(*m_services.menus);
        m_albumMenu->setOpenAlbum([this](const MacAlbum &album) {
            // The action is tested when the menu uses it, so a menu without one does nothing.
            if (m_services.openAlbum)
                m_services.openAlbum(album);
        });
        m_albumMenu->setSend([this](const QList<MacTrack> &tracks) {
            if (m_services.send)
                m_services.send(tracks);
        });
        m_trackMenu = std::make_unique<TrackMenuModel>(*m_services.menus);
        m_trackMenu->setSend([this](const MacTrack &track) {
            if (m_services.send)
                m_services.send({track});
        });
    }
    // setNotes() builds a panel only when the state differs, so the starting state needs its panel
    // made here.
    m_panel = ArtistNotesPanel::of(m_notes);
    connect(m_services.online, &OnlineFeatures::enabledChanged, this, &MacArtistDetailModel::identityMayHaveChanged);
    connect(&m_setting, &ArtistNotesSetting::enabledChanged, this, &MacArtistDetailModel::identityMayHaveChanged);
    // Comes last because it may start the first load, which uses the parts set up above.
    setArtist(std::move(artist));
}

// Defined here because the header only forward-declares the cache and the portrait store, and
// unique_ptr needs their full types to delete them.
MacArtistDetailModel::~MacArtistDetailModel() = default;

QString MacArtistDetailModel::countsLine() const
{
    return LibraryPageRules::artistCountsText(m_artist);
}

void MacArtistDetailModel::setArtist(MacArtistSummary artist)
{
    // Compared before the move overwrites the old value. The song and album models are refilled
    // either way; only the signal depends on it.
    const bool changed = !(artist == m_artist);
    m_artist = std::move(artist);
    m_songs.setTracks(m_artist.tracks);
    m_albums.setAlbums(m_artist.albums);
    refreshPhoto();
    if (changed)
        Q_EMIT artistChanged();
    identityMayHaveChanged();
}

void MacArtistDetailModel::selectionDidChange()
{
    m_songs.selectionDidChange();
}

void MacArtistDetailModel::reset()
{
    // Whatever runs now is stale.
    ++m_generation;
    // Cleared so that coming back to the same artist loads again. The empty artist set below
    // starts no load, so it stays empty until then.
    m_loadedIdentity.clear();
    m_reload = 0;
    setNotes(MacArtistNotesState::loading());
    setArtist(MacArtistSummary());
}

QString MacArtistDetailModel::notesIdentity() const
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // An artist "Blue Room" with both switches on gives "Blue Room|true|true|0", and a retry makes
    // the end "|1". The four texts are filled in by one arg() call, so a name containing "%2"
    // isn't expanded.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(m_artist.name, flag(m_services.online->enabled()), flag(m_setting.enabled()), QString::number(m_reload));
}

void MacArtistDetailModel::identityMayHaveChanged()
{
    // Without a service there is nothing to load; the empty page of a left
    // artist loads nothing either.
    if (!m_services.notes || (m_artist.name.isEmpty() && m_artist.tracks.isEmpty()))
        return;
    const QString identity = notesIdentity();
    if (identity == m_loadedIdentity)
        return;
    // Stored before the load starts, because load() runs at once up to its first wait and its
    // signals could lead back here; the same identity then returns early.
    m_loadedIdentity = identity;
    QCoro::Task<> work = load(++m_generation);
    Q_UNUSED(work);
}

QCoro::Task<> MacArtistDetailModel::load(quint64 generation)
{
    // A name that can't be looked up ends here whatever the setting says, and neither early exit
    // asks the service.
    if (!ArtistNotesService::canLookUp(m_artist.name)) {
        setNotes(MacArtistNotesState::placeholder());
        co_return;
    }
    if (!m_setting.enabled()) {
        setNotes(MacArtistNotesState::disabled());
        co_return;
    }
    setNotes(MacArtistNotesState::loading());
    // Kept in a local so that the result is judged by the switch as it was when the request was
    // made.
    const bool online = m_services.online->enabled();
    QPointer<MacArtistDetailModel> self(this);
    QCoro::Task<std::optional<ArtistInfo>> loading = loadArtistNotes(*m_services.notes, m_artist.name, online);
    std::optional<ArtistInfo> info = co_await loading;
    // `self` is tested first, since after the wait the model may be gone and m_generation with it.
    // An older generation means a new identity or reset() overtook this load.
    if (!self || generation != m_generation)
        co_return;
    setNotes(info ? MacArtistNotesState::available(std::move(*info)) : MacArtistNotesState::unavailable(!online));
}

void MacArtistDetailModel::setNotes(MacArtistNotesState state)
{
    if (state == m_notes)
        return;
    m_notes = std::move(state);
    m_panel = ArtistNotesPanel::of(m_notes);
    Q_EMIT notesChanged();
    // The photo comes with the notes, so it is worked out again after each change of state.
    refreshPhoto();
}

void MacArtistDetailModel::refreshPhoto()
{
    const std::optional<QByteArray> photo = m_notes.photo();
    // Done even for an unchanged photo, as the artist may be another one. The backdrop below
    // depends on the photo alone.
    m_artwork.setArtist(m_artist, photo, true);
    if (photo == m_photo)
        return;
    m_photo = photo;
    bool shows = false;
    if (m_backdrop && m_photo) {
        m_backdrop->setPhoto(*m_photo);
        // A photo that yields no key or no image size leaves the backdrop hidden.
        shows = !m_backdrop->artworkKey().isEmpty() && !m_backdrop->imageSize().isEmpty();
    }
    // A new photo is announced even if a backdrop showed before; going from hidden to hidden is
    // not.
    if (shows != m_showsBackdrop || shows) {
        m_showsBackdrop = shows;
        Q_EMIT backdropChanged();
    }
}

int MacArtistDetailModel::albumColumnsFor(double width)
{
    // N columns need 185 N + 20 (N - 1) points, so one extra gap makes the division even: 800
    // gives 820 / 205 = 4 columns, 799 gives 3. The page keeps one column however narrow it gets.
    return std::max(1, int(std::floor((width + kTileSpacing) / (kTileMinimum + kTileSpacing))));
}

void MacArtistDetailModel::setContentWidth(double width)
{
    const int columns = albumColumnsFor(width);
    // At 800 points four tiles are 185 wide. At 799 three would be 253, so they stop at 240 and
    // leave space over.
    const double tile = std::clamp((width - kTileSpacing * (columns - 1)) / columns, kTileMinimum, kTileMaximum);
    // The tile width can change while the column count stays: 900 and 1000 points both give 4
    // columns, with tiles of 210 and 235.
    if (columns == m_rows.columns() && tile == m_tileWidth)
        return;
    m_rows.setColumns(columns);
    m_tileWidth = tile;
    Q_EMIT albumColumnsChanged();
}

void MacArtistDetailModel::goBack()
{
    if (m_services.back)
        m_services.back();
}

void MacArtistDetailModel::play()
{
    // first() needs a list that isn't empty.
    if (m_artist.tracks.isEmpty())
        return;
    // The local list keeps its tracks even if the call leads back to setArtist().
    const QList<MacTrack> tracks = m_artist.tracks;
    m_services.player->play(tracks.first(), tracks, std::nullopt);
}

void MacArtistDetailModel::shuffle()
{
    const QList<MacTrack> tracks = m_artist.tracks;
    m_services.player->shufflePlay(tracks);
}

void MacArtistDetailModel::sendAll()
{
    if (m_services.send)
        m_services.send(m_artist.tracks);
}

void MacArtistDetailModel::openAppleMusicLink()
{
    // showsMore() also proves that `menus` is set, which the call below relies on.
    if (!showsMore() || !moreLinkEnabled())
        return;
    // The first album's title goes along with the name; an artist without albums sends none.
    const std::optional<QString> album
        = m_artist.albums.isEmpty() ? std::nullopt : std::optional(m_artist.albums.first().title);
    m_services.menus->actions.openAppleMusicArtist(m_artist.name, album, std::nullopt);
}

void MacArtistDetailModel::pressNotesControl()
{
    if (m_notes.kind == MacArtistNotesState::Case::disabled) {
        // The setting's signal leads to identityMayHaveChanged(), so no load is started here.
        m_setting.setEnabled(true);
    } else if (m_notes.kind == MacArtistNotesState::Case::unavailable && !m_notes.isOffline) {
        // A retry changes nothing else in the identity, so without a new count the check would see
        // the same one and load nothing. Offline notes are left out: they load again when the
        // online switch flips.
        ++m_reload;
        identityMayHaveChanged();
    }
}

void MacArtistDetailModel::clickSong(int song)
{
    // One click: that song alone.
    m_songs.click(song, Qt::NoModifier);
}

void MacArtistDetailModel::doubleClickSong(int song)
{
    m_songs.play(song);
}

void MacArtistDetailModel::openAlbum(int album)
{
    if (album < 0 || album >= m_artist.albums.size() || !m_services.openAlbum)
        return;
    // A copy, because opening an album may make the window call reset(), which replaces m_artist
    // while the callback still holds its reference.
    const MacAlbum chosen = m_artist.albums[album];
    m_services.openAlbum(chosen);
}

QVariantMap MacArtistDetailModel::albumTile(int album) const
{
    if (album < 0 || album >= m_albums.rowCount())
        return {};
    const QModelIndex index = m_albums.index(album);
    QVariantMap tile;
    const QHash<int, QByteArray> names = m_albums.roleNames();
    // Goes through the model's own role names, so a role added there appears in the map too. An
    // album out of range gives an empty map.
    for (auto name = names.cbegin(); name != names.cend(); ++name)
        tile.insert(QString::fromLatin1(name.value()), m_albums.data(index, name.key()));
    return tile;
}

bool MacArtistDetailModel::openAlbumMenu(int album)
{
    if (!m_albumMenu || album < 0 || album >= m_artist.albums.size())
        return false;
    m_albumMenu->open(m_artist.albums[album]);
    // The menu is filled for this album first, and its rows counted after; false means there is
    // nothing to show.
    return m_albumMenu->rowCount() > 0;
}

bool MacArtistDetailModel::openTrackMenu(int song)
{
    // The page may have no menus at all, and a row from the view may be out of range by now; both
    // answer false.
    if (!m_trackMenu || song < 0 || song >= m_artist.tracks.size())
        return false;
    m_trackMenu->open(m_artist.tracks[song], {});
    return m_trackMenu->rowCount() > 0;
}

} // namespace velmo
