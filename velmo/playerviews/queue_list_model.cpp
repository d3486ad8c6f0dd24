/*
 * Shows the player's queue to item views as rows while holding just the ids of those rows; all
 * other row data is read from the player when a view asks. Signals from the player drive the
 * updates: a new queue is compared with the known ids and reported as row changes, a new current
 * track refreshes two roles, a new queue title changes the source text. User actions go the other
 * way: they call the player and leave the rows alone until its signal comes back. So m_ids is what
 * views have been told, and can briefly differ from the player's queue.
 */
#include "velmo/playerviews/queue_list_model.h"

#include "velmo/browse/artwork_keys.h"
#include "velmo/browse/library_page_rules.h"
#include "velmo/browse/removal_confirmation.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/player_view_rules.h"

namespace velmo {

namespace {

// Nothing drops duplicates here, so an id can occur more than once and rows are told apart by
// position alone.
QStringList idsOf(const QList<MacTrack> &queue)
{
    QStringList ids;
    ids.reserve(queue.size());
    for (const MacTrack &track : queue)
        ids.append(track.libraryID);
    return ids;
}

std::optional<QString> currentIDOf(const DesktopPlayer &player)
{
    if (const std::optional<MacTrack> &track = player.currentTrack())
        return track->libraryID;
    return std::nullopt;
}

QString sourceTextOf(const DesktopPlayer &player)
{
    if (const std::optional<QString> &title = player.queueTitle())
        return QStringLiteral("Playing from ") + *title;
    return {};
}

} // namespace

QueueListModel::QueueListModel(
    DesktopPlayer &player, MacLibrary &library, RemovalConfirmation *removal, ArtworkKeys *artworkKeys, QObject *parent)
    : QAbstractListModel(parent),
      m_player(player),
      m_library(library),
      m_removal(removal),
      m_artworkKeys(artworkKeys),
      m_ids(idsOf(player.queue())),
      m_currentID(currentIDOf(player)),
      m_sourceText(sourceTextOf(player))
{
    // The starting state was read from the player in the initialisers, so the first signal is
    // compared with what views saw at first.
    connect(&player, &DesktopPlayer::queueChanged, this, &QueueListModel::queueDidChange);
    connect(&player, &DesktopPlayer::currentTrackChanged, this, &QueueListModel::currentTrackDidChange);
    connect(&player, &DesktopPlayer::queueTitleChanged, this, &QueueListModel::queueTitleDidChange);
}

int QueueListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant QueueListModel::data(const QModelIndex &index, int role) const
{
    const QList<MacTrack> &queue = m_player.queue();
    const qsizetype row = index.row();
    // The player's queue may already be the new one while m_ids still has the old size, also
    // halfway through applyIDs. The row must therefore fit both lists; otherwise the view gets an
    // empty value instead of a read past the end.
    if (!index.isValid() || row >= m_ids.size() || row >= queue.size())
        return {};
    const MacTrack &track = queue.at(row);
    switch (role) {
    case NumberRole:
        return QString::number(PlayerViewRules::queueRowNumber(row));
    case TitleRole:
        return track.effectiveDescriptor().title;
    case ArtistRole:
        return track.effectiveDescriptor().artist;
    case DurationRole:
        return LibraryPageRules::durationText(track.descriptor.durationSeconds);
    case CurrentRole:
        // Decided by id and not by position, so a track queued twice gets the same answer in both
        // its rows.
        return PlayerViewRules::queueRowIsCurrent(m_currentID, track.libraryID);
    case RemovableRole:
        return PlayerViewRules::queueRowRemovable(m_currentID, track.libraryID);
    case LibraryIDRole:
        return track.libraryID;
    case ArtworkKeyRole:
        return m_artworkKeys ? m_artworkKeys->key(track.artworkData) : QString();
    case ArtworkSeedRole:
        return track.artworkSeed();
    case MonogramSourceRole:
        return track.effectiveDescriptor().album;
    default:
        return {};
    }
}

QHash<int, QByteArray> QueueListModel::roleNames() const
{
    return {{NumberRole, "number"}, {TitleRole, "title"}, {ArtistRole, "artist"}, {DurationRole, "duration"},
        {CurrentRole, "current"}, {RemovableRole, "removable"}, {LibraryIDRole, "libraryID"},
        {ArtworkKeyRole, "artworkKey"}, {ArtworkSeedRole, "artworkSeed"}, {MonogramSourceRole, "monogramSource"}};
}

void QueueListModel::play(int row)
{
    // A copy, so that the track and list passed below stay intact should the player change its own
    // queue while loading.
    const QList<MacTrack> queue = m_player.queue();
    if (row < 0 || row >= queue.size())
        return;
    // A row chosen in a view is a fresh play.
    m_player.loadTrack(queue.at(row), queue, true, 0);
}

void QueueListModel::move(int from, int to)
{
    const qsizetype size = m_player.queue().size();
    if (from < 0 || from >= size || to < 0 || to >= size || from == to)
        return;
    // The rows are not touched here. They move when the player reports its new queue and applyMove
    // recognises the change.
    m_player.moveInQueue({from}, PlayerViewRules::queueMoveDestination(from, to));
}

bool QueueListModel::openMenu(int row)
{
    const QList<MacTrack> &queue = m_player.queue();
    if (row < 0 || row >= queue.size()) {
        // A row out of range also forgets the previous menu, so that neither menu item can act on
        // an old row.
        m_menuRow = -1;
        m_menuTrack.reset();
        return false;
    }
    m_menuRow = row;
    // The track is copied, so removing it from the library still means the track the menu opened
    // on, even if the queue changes meanwhile.
    m_menuTrack = queue.at(row);
    return PlayerViewRules::queueRowRemovable(m_currentID, m_menuTrack->libraryID);
}

void QueueListModel::removeMenuRowFromQueue()
{
    if (m_menuRow >= 0)
        m_player.removeFromQueue({m_menuRow});
}

void QueueListModel::removeMenuRowFromLibrary()
{
    if (m_menuTrack && m_removal)
        m_removal->confirmRemoveTrackFromLibrary(*m_menuTrack, m_library, m_player);
}

void QueueListModel::queueDidChange()
{
    // Taken first because applyIDs overwrites m_ids. A move or an exchange of equal size announces
    // no new count.
    const qsizetype before = m_ids.size();
    applyIDs(idsOf(m_player.queue()));
    if (m_ids.size() != before)
        Q_EMIT countChanged();
}

void QueueListModel::currentTrackDidChange()
{
    const std::optional<QString> id = currentIDOf(m_player);
    if (id == m_currentID)
        return;
    // Must be set before the refresh, since data() answers both of these roles from m_currentID.
    m_currentID = id;
    refreshAllRows({CurrentRole, RemovableRole});
}

void QueueListModel::queueTitleDidChange()
{
    const QString text = sourceTextOf(m_player);
    if (text == m_sourceText)
        return;
    m_sourceText = text;
    Q_EMIT sourceTextChanged();
}

// Strips the common start and end, then looks for one simple edit that explains the stretch
// between. Old A B C D and new A C D give start 1 and tail 2, so oldEnd is 2, newEnd is 1, and
// only row 1 is removed.
void QueueListModel::applyIDs(const QStringList &ids)
{
    const qsizetype oldSize = m_ids.size();
    const qsizetype newSize = ids.size();
    qsizetype start = 0;
    while (start < oldSize && start < newSize && m_ids.at(start) == ids.at(start))
        ++start;
    // The tail may not reach into the common start, or a row would be counted twice. Old A A and
    // new A give start 1 and tail 0, so one row goes.
    qsizetype tail = 0;
    while (
        tail < oldSize - start && tail < newSize - start && m_ids.at(oldSize - 1 - tail) == ids.at(newSize - 1 - tail))
        ++tail;
    const qsizetype oldEnd = oldSize - tail;
    const qsizetype newEnd = newSize - tail;
    // The helpers exclude each other by size: a move needs equal sizes, removals a shorter list,
    // insertions a longer one. Each returns false before it has changed a row, so the next attempt
    // starts from untouched rows.
    const bool applied = (start == oldEnd && start == newEnd) || applyMove(ids, start, oldEnd)
        || applyRemovals(ids, start, oldEnd, newEnd) || applyInsertions(ids, start, oldEnd, newEnd);
    if (!applied) {
        // Anything else: the changed stretch goes and its successor comes.
        if (oldEnd > start) {
            beginRemoveRows({}, int(start), int(oldEnd - 1));
            m_ids.remove(start, oldEnd - start);
            endRemoveRows();
        }
        if (newEnd > start) {
            beginInsertRows({}, int(start), int(newEnd - 1));
            // Empty ids hold the places so that rowCount is right when views react; the assignment
            // below puts in the real ones.
            m_ids.insert(start, newEnd - start, QString());
            endInsertRows();
        }
    }
    m_ids = ids;
    // Records may have changed with the library, and numbers with positions.
    refreshAllRows();
}

// One row taken from one end of the changed stretch to its other end.
bool QueueListModel::applyMove(const QStringList &ids, qsizetype start, qsizetype oldEnd)
{
    // Equal sizes mean that the old and new stretches end at the same index, so oldEnd serves for
    // both. A single differing row is a replacement, not a move.
    const qsizetype length = oldEnd - start;
    if (length < 2 || ids.size() != m_ids.size())
        return false;
    // First row to the end, as in A B C to B C A: the other rows must each have moved up by one.
    if (ids.at(oldEnd - 1) == m_ids.at(start)) {
        bool rest = true;
        for (qsizetype i = start; rest && i < oldEnd - 1; ++i)
            rest = ids.at(i) == m_ids.at(i + 1);
        if (rest) {
            // Qt wants the row before which the moved one lands, counted before the move, while
            // QList::move wants its final index. For A B C that is 3 here and 2 in the next line.
            beginMoveRows({}, int(start), int(start), {}, int(oldEnd));
            m_ids.move(start, oldEnd - 1);
            endMoveRows();
            return true;
        }
    }
    // Last row to the front, as in A B C to C A B. Moving upwards, Qt's destination and the final
    // index are the same.
    if (ids.at(start) == m_ids.at(oldEnd - 1)) {
        bool rest = true;
        for (qsizetype i = start + 1; rest && i < oldEnd; ++i)
            rest = ids.at(i) == m_ids.at(i - 1);
        if (rest) {
            beginMoveRows({}, int(oldEnd - 1), int(oldEnd - 1), {}, int(start));
            m_ids.move(oldEnd - 1, start);
            endMoveRows();
            return true;
        }
    }
    return false;
}

// The new stretch is the old one less some rows.
bool QueueListModel::applyRemovals(const QStringList &ids, qsizetype start, qsizetype oldEnd, qsizetype newEnd)
{
    if (newEnd >= oldEnd)
        return false;
    // Walks the old stretch and keeps each row that matches the next one expected. Old A B C D E
    // and new B D leave 0, 2 and 4 in `removed`. If an expected row is never found, next stops
    // short of newEnd and this is no plain removal.
    QList<qsizetype> removed;
    qsizetype next = start;
    for (qsizetype i = start; i < oldEnd; ++i) {
        if (next < newEnd && m_ids.at(i) == ids.at(next))
            ++next;
        else
            removed.append(i);
    }
    if (next != newEnd)
        return false;
    // Back to front, one run at a time, so that earlier rows keep their place.
    for (qsizetype k = removed.size() - 1; k >= 0;) {
        // Neighbouring indexes are reported together: 1, 2 and 5 become row 5 first, then rows 1
        // to 2.
        qsizetype first = k;
        while (first > 0 && removed.at(first - 1) == removed.at(first) - 1)
            --first;
        const qsizetype from = removed.at(first);
        const qsizetype to = removed.at(k);
        beginRemoveRows({}, int(from), int(to));
        m_ids.remove(from, to - from + 1);
        endRemoveRows();
        k = first - 1;
    }
    return true;
}

// The new stretch is the old one with rows added.
bool QueueListModel::applyInsertions(const QStringList &ids, qsizetype start, qsizetype oldEnd, qsizetype newEnd)
{
    if (newEnd <= oldEnd)
        return false;
    // The mirror of applyRemovals, with indexes that count in the new list. Old A B and new X A Y
    // B Z give 0, 2 and 4. Going front to back, everything before a run already matches the new
    // list, so its index is right at the moment of insertion.
    QList<qsizetype> added;
    qsizetype old = start;
    for (qsizetype i = start; i < newEnd; ++i) {
        if (old < oldEnd && ids.at(i) == m_ids.at(old))
            ++old;
        else
            added.append(i);
    }
    if (old != oldEnd)
        return false;
    // Front to back in the new numbering.
    for (qsizetype k = 0; k < added.size();) {
        qsizetype last = k;
        while (last + 1 < added.size() && added.at(last + 1) == added.at(last) + 1)
            ++last;
        const qsizetype from = added.at(k);
        const qsizetype to = added.at(last);
        beginInsertRows({}, int(from), int(to));
        m_ids.insert(from, to - from + 1, QString());
        for (qsizetype i = from; i <= to; ++i)
            m_ids[i] = ids.at(i);
        endInsertRows();
        k = last + 1;
    }
    return true;
}

void QueueListModel::refreshAllRows(const QList<int> &roles)
{
    // An empty list has no last row to name. An empty `roles` tells views that every role may have
    // changed.
    if (!m_ids.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_ids.size() - 1)), roles);
}

} // namespace velmo
