// The browser's lists: the library in pages, the catalogue by search.
#include "velmo/applemusic/mac_apple_music_player.h"

#include <QPointer>

namespace velmo {

namespace {

AppleMusic::ItemType itemType(MacAppleMusicSection section)
{
    switch (section) {
    case MacAppleMusicSection::artists:
        return AppleMusic::ItemType::artists;
    case MacAppleMusicSection::albums:
        return AppleMusic::ItemType::albums;
    case MacAppleMusicSection::songs:
        return AppleMusic::ItemType::songs;
    case MacAppleMusicSection::playlists:
        break;
    }
    // Playlists leave the switch to end here, so the function returns a value on every path.
    return AppleMusic::ItemType::playlists;
}

// Counts the items as the service sent them, before duplicates are dropped; paging relies on this
// raw number for the offset and for whether more may follow.
qsizetype pageCount(MacAppleMusicSection section, const AppleMusic::Items &page)
{
    switch (section) {
    case MacAppleMusicSection::artists:
        return page.artists.size();
    case MacAppleMusicSection::albums:
        return page.albums.size();
    case MacAppleMusicSection::songs:
        return page.songs.size();
    case MacAppleMusicSection::playlists:
        break;
    }
    return page.playlists.size();
}

// `list` and the items of `page` it does not hold yet; equal items inside
// the page are all kept.
template<typename Item> QList<Item> appending(QList<Item> list, const QList<Item> &page)
{
    // Items are compared by ID alone, and one already held keeps its old content and place: [a, b]
    // with page [b, c] → [a, b, c].
    QSet<QString> held;
    held.reserve(list.size());
    for (const Item &item : std::as_const(list))
        held.insert(item.id.rawValue);
    for (const Item &item : page) {
        if (!held.contains(item.id.rawValue))
            list << item;
    }
    return list;
}

} // namespace

quint64 MacAppleMusicPlayer::startWork()
{
    setWorking(true);
    // `searchCatalog` compares this number after its wait to see whether other work has started
    // since; a library load ignores it.
    return ++m_workStarts;
}

void MacAppleMusicPlayer::replaceLibraryList(Section section, const AppleMusic::Items &page)
{
    switch (section) {
    case Section::artists:
        setLibraryArtists(page.artists);
        break;
    case Section::albums:
        setLibraryAlbums(page.albums);
        break;
    case Section::songs:
        setLibrarySongs(page.songs);
        break;
    case Section::playlists:
        setLibraryPlaylists(page.playlists);
        break;
    }
}

void MacAppleMusicPlayer::appendToLibraryList(Section section, const AppleMusic::Items &page)
{
    switch (section) {
    case Section::artists:
        setLibraryArtists(appending(m_libraryArtists, page.artists));
        break;
    case Section::albums:
        setLibraryAlbums(appending(m_libraryAlbums, page.albums));
        break;
    case Section::songs:
        setLibrarySongs(appending(m_librarySongs, page.songs));
        break;
    case Section::playlists:
        setLibraryPlaylists(appending(m_libraryPlaylists, page.playlists));
        break;
    }
}

QCoro::Task<> MacAppleMusicPlayer::loadLibrarySection(Section section)
{
    if (!m_service || m_access != Access::ready)
        co_return;
    // A section counts as loaded even when its first page was empty, so this does not ask again;
    // `refreshLibrarySection` removes the mark to get past it.
    if (m_loadedSections.contains(section)) {
        setMessage(std::nullopt);
        co_return;
    }
    startWork();
    // The player may be destroyed during the wait while this coroutine lives on, so `self` must be
    // tested before any member is touched again.
    const QPointer<MacAppleMusicPlayer> self(this);
    QCoro::Task<Result<AppleMusic::Items>> asking
        = m_service->libraryItems(itemType(section), kPageSize, 0, m_closing.token());
    const Result<AppleMusic::Items> page = co_await asking;
    if (!self)
        co_return;
    // The section stays unmarked and its list untouched, so a later call asks for the first page
    // again.
    if (!page) {
        setMessage(AppleMusic::libraryUnavailableMessage());
        setWorking(false);
        co_return;
    }
    replaceLibraryList(section, *page);
    const int count = int(pageCount(section, *page));
    setLibraryOffset(section, count);
    // A full page only hints at more: with exactly 30 items the section is marked, the next page
    // comes back empty and `loadMore` then removes the mark.
    if (count >= kPageSize)
        insertSectionWithMore(section);
    else
        removeSectionWithMore(section);
    insertLoadedSection(section);
    setMessage(std::nullopt);
    setWorking(false);
}

QCoro::Task<> MacAppleMusicPlayer::loadMore(Section section)
{
    if (!m_service || m_access != Access::ready || !m_loadedSections.contains(section)
        || !m_sectionsWithMore.contains(section) || m_loadingMoreSections.contains(section))
        co_return;
    // Marked before the wait, so a second call meanwhile returns at the check above. Each way out
    // with the player still alive must remove the mark, or the section could never load another
    // page.
    insertLoadingMoreSection(section);
    // Offset and refresh count are taken before the wait, as a refresh may change both while the
    // answer is on its way.
    const int offset = m_libraryOffsets.value(section, 0);
    const quint64 refreshes = m_sectionRefreshes.value(section);
    const QPointer<MacAppleMusicPlayer> self(this);
    QCoro::Task<Result<AppleMusic::Items>> asking
        = m_service->libraryItems(itemType(section), kPageSize, offset, m_closing.token());
    const Result<AppleMusic::Items> page = co_await asking;
    if (!self)
        co_return;
    // Asked before a refresh: its offset no longer follows the first page.
    if (m_sectionRefreshes.value(section) != refreshes) {
        removeLoadingMoreSection(section);
        co_return;
    }
    // Offset and more-mark stay as they were, so the same page can be asked for again.
    if (!page) {
        setMessage(kLoadMoreFailedText);
        removeLoadingMoreSection(section);
        co_return;
    }
    const int count = int(pageCount(section, *page));
    appendToLibraryList(section, *page);
    if (count < kPageSize)
        removeSectionWithMore(section);
    // Moves by what the service sent, not by what was added: offset 30 and a page of 12 with 2
    // duplicates → 42, while the list grows by 10.
    setLibraryOffset(section, offset + count);
    removeLoadingMoreSection(section);
}

QCoro::Task<> MacAppleMusicPlayer::refreshLibrarySection(Section section)
{
    // Raised before the new load starts, so a next page still under way finds a different count
    // and is dropped. The marks go first too, since `loadLibrarySection` returns early for a
    // loaded section. If access is not ready, the section stays forgotten and nothing is asked.
    m_sectionRefreshes[section] += 1;
    removeLoadedSection(section);
    removeLibraryOffset(section);
    removeSectionWithMore(section);
    QCoro::Task<> loading = loadLibrarySection(section);
    co_await loading;
}

QCoro::Task<> MacAppleMusicPlayer::searchCatalog(QString term, CancellationToken cancel)
{
    const QString trimmed = term.trimmed();
    // A blank term leaves the earlier results and message in place.
    if (trimmed.isEmpty() || !m_service || m_access != Access::ready)
        co_return;
    const quint64 work = startWork();
    const QPointer<MacAppleMusicPlayer> self(this);
    const QSet<AppleMusic::ItemType> types {AppleMusic::ItemType::songs, AppleMusic::ItemType::albums,
        AppleMusic::ItemType::artists, AppleMusic::ItemType::playlists};
    QCoro::Task<Result<AppleMusic::Items>> asking = m_service->searchCatalog(trimmed, types, kPageSize, cancel);
    const Result<AppleMusic::Items> found = co_await asking;
    if (!self)
        co_return;
    if (cancel.isCancelled()) {
        // If this search was number 4 and a later one made the count 5, the flag now belongs to
        // number 5 and stays set.
        if (m_workStarts == work)
            setWorking(false);
        co_return;
    }
    if (found) {
        setCatalogSongs(found->songs);
        setCatalogAlbums(found->albums);
        setCatalogArtists(found->artists);
        setCatalogPlaylists(found->playlists);
        setMessage(std::nullopt);
    } else {
        // Unlike a failed library load, a failed search empties its lists, so results of an
        // earlier term do not stand under the new one.
        setCatalogSongs({});
        setCatalogAlbums({});
        setCatalogArtists({});
        setCatalogPlaylists({});
        setMessage(kSearchFailedText);
    }
    setWorking(false);
}

} // namespace velmo
