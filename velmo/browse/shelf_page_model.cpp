/*
 * Connects the shelf's motion to what the view shows and to the actions on the focused album.
 * Pointer, key and frame calls go to the motion object, then motionDidChange compares its state
 * with what was last announced, updates the cover rows and their placement, and emits the signals
 * that are due. Albums and motion keys share one order, so an index from the motion addresses the
 * album list directly. A drag runs as press, move and release, with timed samples kept in between
 * to estimate the release velocity. The player's signals separately update which cover counts as
 * current.
 */
#include "velmo/browse/shelf_page_model.h"

#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/desktop_player.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>

namespace velmo {

namespace {

// How many albums the Recently Added grid shows.
constexpr qsizetype kRecentlyAddedCount = 8;

// The roles whose values depend on position and stage. A placement role added to data must be
// listed here too, or views keep its old value while the shelf moves.
const QList<int> kPlacementRoles {ShelfCoversModel::hiddenRole, ShelfCoversModel::brightnessRole,
    ShelfCoversModel::opacityRole, ShelfCoversModel::offsetRole, ShelfCoversModel::stackRole,
    ShelfCoversModel::transformRole};

} // namespace

// MARK: - Covers

ShelfCoversModel::ShelfCoversModel(MacArtworkImageCache *cache, QObject *parent)
    : KeyedRowsModel<ShelfCoverRow>(parent), m_keys(cache ? std::make_unique<ArtworkKeys>(*cache) : nullptr)
{ }

void ShelfCoversModel::setCovers(QList<ShelfCoverRow> rows)
{
    replaceRows(std::move(rows));
}

void ShelfCoversModel::announce(const QList<int> &roles)
{
    // An empty model has no valid first or last index to report, so the signal is skipped.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
}

void ShelfCoversModel::setPlacement(double position, const ShelfStage &stage)
{
    // motionDidChange calls this even when nothing moved; the comparison keeps a resting shelf
    // from signalling the view.
    if (position == m_position && stage == m_stage)
        return;
    m_position = position;
    m_stage = stage;
    announce(kPlacementRoles);
}

void ShelfCoversModel::setCurrentAlbum(const QString &albumKey, bool playing)
{
    if (albumKey == m_currentAlbumKey && playing == m_playing)
        return;
    m_currentAlbumKey = albumKey;
    m_playing = playing;
    announce({motionAllowedRole, playingRole});
}

ShelfCoverPlacement ShelfCoversModel::placement(int row) const
{
    // Placement uses the row's shelf index, not its model row: with the centre at 10, row 0 is
    // shelf index 6.
    return ShelfGeometry::cover(m_rows.at(row).index, m_position, m_stage);
}

QVariant ShelfCoversModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ShelfCoverRow &row = m_rows[index.row()];
    // The empty check keeps an album with an empty key from counting as current while there is no
    // current track.
    const bool current = !m_currentAlbumKey.isEmpty() && row.album.key == m_currentAlbumKey;
    switch (role) {
    case indexRole:
        return row.index;
    case keyRole:
        return row.album.key;
    case titleRole:
        return row.album.title;
    case artworkKeyRole:
        return m_keys ? m_keys->key(row.album.artworkData()) : QString();
    case motionAllowedRole:
        return current;
    case playingRole:
        return current && m_playing;
    default:
        break;
    }
    // Computed after the first switch, so requests for titles, keys and playback state skip the
    // geometry.
    const ShelfCoverPlacement cover = placement(index.row());
    switch (role) {
    case hiddenRole:
        return cover.hidden;
    case brightnessRole:
        return cover.brightness;
    case opacityRole:
        return cover.opacity;
    case offsetRole:
        return cover.offsetX;
    case stackRole:
        return cover.z;
    case transformRole:
        return cover.transform;
    default:
        return {};
    }
}

QHash<int, QByteArray> ShelfCoversModel::roleNames() const
{
    return {{indexRole, "albumIndex"}, {keyRole, "albumKey"}, {titleRole, "title"}, {artworkKeyRole, "artworkKey"},
        {motionAllowedRole, "motionAllowed"}, {playingRole, "playing"}, {hiddenRole, "hidden"},
        {brightnessRole, "brightness"}, {opacityRole, "coverOpacity"}, {offsetRole, "offsetX"},
        {stackRole, "stackOrder"}, {transformRole, "coverTransform"}};
}

// MARK: - Page

ShelfPageModel::ShelfPageModel(
    MacLibrary &library, DesktopPlayer &player, MacArtworkImageCache *cache, Actions actions, QObject *parent)
    : QObject(parent),
      m_library(library),
      m_player(player),
      m_actions(std::move(actions)),
      m_covers(cache),
      m_recent(cache)
{
    // The lambda shares ownership of the timer, so it outlives the constructor and copies of the
    // clock count from the same start. Nanoseconds are divided by 1e9 to give the seconds that the
    // motion expects.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] { return double(timer->nsecsElapsed()) / 1e9; };
    connect(&player, &DesktopPlayer::currentTrackChanged, this, &ShelfPageModel::refreshCurrentAlbum);
    connect(&player, &DesktopPlayer::isPlayingChanged, this, &ShelfPageModel::refreshCurrentAlbum);
    // The signals report later changes only, so a track that is already current has to be read
    // once here.
    refreshCurrentAlbum();
}

ShelfPageModel::~ShelfPageModel() = default;

// The clock is called without a check by press, move, release and advanceGlide, so it must hold a
// callable. Replacing it during a drag would mix times from two clocks in the samples.
void ShelfPageModel::setClock(std::function<double()> clock)
{
    m_clock = std::move(clock);
}

void ShelfPageModel::setAlbums(QList<MacAlbum> albums)
{
    // The size and shared-data tests come first because they are cheap next to comparing albums.
    // The m_hasList test lets a first list through even when it is empty and so equals the initial
    // one.
    if (albums.size() == m_albums.size() && (albums.isSharedWith(m_albums) || albums == m_albums) && m_hasList)
        return;
    QStringList keys;
    keys.reserve(albums.size());
    for (const MacAlbum &album : std::as_const(albums))
        keys << album.key;
    // Must be worked out before the move below replaces the old list.
    const bool countChanged = albums.size() != m_albums.size();
    m_albums = std::move(albums);
    // The first list starts a fresh motion at position 0. Later lists go through albumKeysChanged,
    // which keeps the focus on an album that is still there; with unchanged keys the motion is
    // left alone, so a running glide or drag goes on.
    if (!m_hasList)
        m_motion = ShelfMotion(std::move(keys));
    else if (keys != m_motion.albumKeys())
        m_motion.albumKeysChanged(std::move(keys));
    m_hasList = true;
    m_recent.setAlbums(m_albums.mid(0, kRecentlyAddedCount));
    if (countChanged)
        Q_EMIT albumsChanged();
    // The covers' albums and the focused album's texts are read again even
    // when the keys stayed.
    motionDidChange(true);
}

void ShelfPageModel::setArtworkScale(double scale)
{
    if (scale == m_artworkScale)
        return;
    m_artworkScale = scale;
    // The scale feeds into the stage geometry, so the stage is worked out again from the last
    // known size.
    setStageSize(m_width, m_height);
}

void ShelfPageModel::setStageSize(double width, double height)
{
    m_width = width;
    m_height = height;
    const ShelfStage stage = ShelfGeometry::stage(width, height, m_artworkScale);
    if (stage == m_stage)
        return;
    m_stage = stage;
    // The covers get the new stage before stageChanged goes out, so handlers of that signal find
    // both in step.
    m_covers.setPlacement(m_motion.position(), m_stage);
    Q_EMIT stageChanged();
}

double ShelfPageModel::stageHeight(double visibleHeight)
{
    return ShelfGeometry::stageHeight(visibleHeight);
}

double ShelfPageModel::fittedStageHeight(double visibleHeight, double heightBelowAndAbove)
{
    return ShelfGeometry::fittedStageHeight(visibleHeight, heightBelowAndAbove);
}

// Has to follow each change to m_motion, since the motion itself emits nothing. Each shown value
// is stored before its signal, so a handler that leads back here does not announce the same change
// again.
void ShelfPageModel::motionDidChange(bool listChanged)
{
    const QList<int> indices = m_motion.visibleIndices();
    // Rows are rebuilt when the set of visible covers changes, not on each movement. With 16
    // albums, going from 5.2 to 5.4 keeps the centre at 5 and the indices at 1 to 9, so only the
    // placement is updated.
    if (listChanged || indices != m_shownIndices) {
        m_shownIndices = indices;
        QList<ShelfCoverRow> rows;
        rows.reserve(indices.size());
        for (const int index : indices)
            rows << ShelfCoverRow {index, m_albums.at(index)};
        m_covers.setCovers(std::move(rows));
    }
    m_covers.setPlacement(m_motion.position(), m_stage);
    if (m_motion.position() != m_shownPosition) {
        m_shownPosition = m_motion.position();
        Q_EMIT positionChanged();
    }
    if (m_motion.isGliding() != m_shownGliding) {
        m_shownGliding = m_motion.isGliding();
        Q_EMIT glidingChanged();
    }
    const std::optional<QString> focus = m_motion.focusedAlbum();
    if (listChanged || focus != m_shownFocus || m_motion.focusedIndex() != m_shownFocusedIndex) {
        m_shownFocus = focus;
        m_shownFocusedIndex = m_motion.focusedIndex();
        Q_EMIT focusChanged();
    }
}

void ShelfPageModel::refreshCurrentAlbum()
{
    const std::optional<MacTrack> &track = m_player.currentTrack();
    m_covers.setCurrentAlbum(track ? AlbumDerivation::albumKey(*track) : QString(), m_player.isPlaying());
}

const MacAlbum *ShelfPageModel::focused() const
{
    // The pointer leads into m_albums and must not be kept past a change of that list.
    return m_albums.isEmpty() ? nullptr : &m_albums.at(m_motion.focusedIndex());
}

QString ShelfPageModel::counterText() const
{
    // The total is the shelf size, not the album count: focus index 2 among 40 albums reads "3 of
    // 16".
    return QStringLiteral("%1 of %2").arg(m_motion.focusedIndex() + 1).arg(m_motion.shelfSize());
}

bool ShelfPageModel::canStepBack() const
{
    return m_motion.focusedIndex() != 0;
}

bool ShelfPageModel::canStepForward() const
{
    return m_motion.focusedIndex() < m_motion.shelfSize() - 1;
}

QString ShelfPageModel::focusedTitle() const
{
    const MacAlbum *album = focused();
    return album ? album->title : QString();
}

QString ShelfPageModel::focusedDetail() const
{
    const MacAlbum *album = focused();
    if (!album)
        return {};
    const qint64 year = album->year();
    // A year below 1 counts as unknown and leaves the artist alone.
    return year >= 1 ? album->artist + QStringLiteral(" \u00b7 ") + QString::number(year) : album->artist;
}

void ShelfPageModel::appear()
{
    m_motion.appear();
    motionDidChange();
}

void ShelfPageModel::disappear()
{
    m_motion.disappear();
    // Forgetting the press makes a late move or release of the same drag do nothing.
    m_pressedAt.reset();
    motionDidChange();
}

void ShelfPageModel::step(int delta)
{
    m_motion.stepShelf(delta);
    motionDidChange();
}

void ShelfPageModel::press(QPointF at)
{
    m_pressedAt = at;
    m_samples = {{m_clock(), at}};
    // A zero translation moves nothing, but it stops a running glide and fixes the anchor from
    // which later moves are measured.
    m_motion.dragChanged(0, m_stage.firstOffset);
    motionDidChange();
}

void ShelfPageModel::move(QPointF at)
{
    if (!m_pressedAt)
        return;
    const double now = m_clock();
    m_samples << Sample {now, at};
    // Drops samples older than the velocity window but keeps two, the least that gives a velocity.
    // After samples at 0, 0.05 and 0.12 s, one at 0.16 s leaves the last two.
    while (m_samples.size() > 2 && now - m_samples.first().time > kVelocityWindow)
        m_samples.removeFirst();
    m_motion.dragChanged(at.x() - m_pressedAt->x(), m_stage.firstOffset);
    motionDidChange();
}

void ShelfPageModel::release(QPointF at)
{
    if (!m_pressedAt)
        return;
    const QPointF start = *m_pressedAt;
    m_pressedAt.reset();
    const double now = m_clock();
    // The release counts as a sample as well: if the pointer rested before it, the elapsed time
    // lowers the velocity and so weakens the fling.
    m_samples << Sample {now, at};
    while (m_samples.size() > 2 && now - m_samples.first().time > kVelocityWindow)
        m_samples.removeFirst();
    const double span = m_samples.last().time - m_samples.first().time;
    // Samples with equal times would divide by zero, so they count as no velocity.
    const QPointF velocity = span > 0 ? (m_samples.last().at - m_samples.first().at) / span : QPointF();
    m_samples.clear();
    // The predicted end lies half a second ahead at the release velocity: 400 points per second
    // puts it 200 points past the pointer.
    const std::optional<int> open
        = m_motion.dragEnded(start, at, at + velocity * kPredictionSeconds, at - start, m_width, m_stage.firstOffset);
    motionDidChange();
    // An index comes back for a click on the centred cover; clicks on other covers and longer
    // drags start a glide instead.
    if (open && m_actions.openAlbum)
        m_actions.openAlbum(m_albums.at(*open));
}

void ShelfPageModel::advanceGlide()
{
    m_motion.advanceGlide(m_clock());
    motionDidChange();
}

void ShelfPageModel::playFocused()
{
    const MacAlbum *album = focused();
    // The whole album goes along as the list to play from, starting at its first track.
    if (album && !album->tracks.isEmpty())
        m_player.play(album->tracks.first(), album->tracks, std::nullopt);
}

void ShelfPageModel::viewFocused()
{
    if (const MacAlbum *album = focused(); album && m_actions.openAlbum)
        m_actions.openAlbum(*album);
}

void ShelfPageModel::sendFocused()
{
    if (const MacAlbum *album = focused(); album && m_actions.send)
        m_actions.send(album->tracks);
}

void ShelfPageModel::shuffle()
{
    const QList<MacTrack> tracks = m_library.tracks();
    if (!tracks.isEmpty())
        m_player.shufflePlay(tracks);
}

void ShelfPageModel::addMusic()
{
    if (m_actions.importMusic)
        m_actions.importMusic();
}

void ShelfPageModel::openAlbum(const QString &albumKey)
{
    // The key is looked up among the Recently Added albums, so one outside that group opens
    // nothing.
    if (const MacAlbum *album = m_recent.album(albumKey); album && m_actions.openAlbum)
        m_actions.openAlbum(*album);
}

} // namespace velmo
