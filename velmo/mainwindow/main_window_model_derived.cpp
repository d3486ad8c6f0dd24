/*
 * Works out what the window shows from the library, the selection, the search text and the browse
 * destination, without changing any of them except through setActiveSearchText. Searches go
 * through one cache, derived(), which is rebuilt when the library's track revision moves on and
 * searched again when the needle changes. Filters hand round row numbers into the track or album
 * list and copy the items out at the end. The page, toolbar and sidebar decisions gather their
 * inputs here and leave the choice to free functions.
 */
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_model_parts.h"

#include "platform/text_folding.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/playback/desktop_player.h"

#include <numeric>

namespace velmo {

using namespace main_window;

// MARK: - Derived values

MainWindowModel::Derived &MainWindowModel::derived() const
{
    // The reference handed out points into m_derived, so it must not be kept across a change of
    // the library: the next call may replace the object behind it.
    MacLibrary &library = *m_services.library;
    // The revision number alone decides whether the cache still fits. With a cache made at
    // revision 7, calls at 7 reuse it and the first call at 8 replaces it.
    if (!m_derived || m_derived->tracksRevision != library.tracksRevision()) {
        std::shared_ptr<Derived> made;
        if (m_preparedDerived.isValid()) {
            // Waits for it, or makes it here when no thread has begun it.
            made = m_preparedDerived.result();
            // Let go once used, so that later revisions don't come back to it.
            m_preparedDerived = {};
        }
        // The library may have moved on while the prepared value was being made. If it was made at
        // revision 3 and the library is at 5, it isn't shown but serves as the previous one for a
        // new build.
        if (!made || made->tracksRevision != library.tracksRevision()) {
            // An older revision still lends the texts and keys that stayed.
            const Derived *previous = made ? made.get() : m_derived.get();
            // The object behind previous stays alive during the call: made and m_derived are
            // overwritten only after make has returned.
            made = Derived::make(
                library.tracksRevision(), library.tracks(), library.albums(), previous, Text::currentLocaleName());
        }
        m_derived = std::move(made);
    }
    Derived &cache = *m_derived;
    const QString needle = TrackSearchIndex::needle(m_search);
    // Compared in its prepared form, so a change of the search text that yields the same needle
    // costs no new search.
    if (needle != cache.needle) {
        cache.needle = needle;
        cache.trackRows = cache.index.matchingTracks(needle);
    }
    return cache;
}

// An empty selection stands for the whole library. That also holds when ids are selected but none
// of them belongs to a track any more.
QList<MacTrack> MainWindowModel::transferTracks() const
{
    QList<MacTrack> selected = selectedTracks();
    return selected.isEmpty() ? m_services.library->tracks() : selected;
}

// Asks for more than a non-empty selection: ids can outlive their tracks, and a selection of
// nothing but such ids counts as none.
bool MainWindowModel::hasSelectedTrack() const
{
    if (m_selectedTrackIDs.isEmpty())
        return false;
    // Asked twice for every click: looked up in the library's index, since a
    // walk over a large library each time would keep the click from its frame.
    const MacLibrary &library = *m_services.library;
    return std::any_of(m_selectedTrackIDs.cbegin(), m_selectedTrackIDs.cend(),
        [&library](const QString &id) { return !library.rowsOfTrack(id).isEmpty(); });
}

// Walks the library and not the set of ids, so the result has the library's order and leaves out
// ids without a track. With tracks a, b, c and the ids c, a, x selected it gives a, c.
QList<MacTrack> MainWindowModel::selectedTracks() const
{
    QList<MacTrack> selected;
    if (m_selectedTrackIDs.isEmpty())
        return selected;
    for (const MacTrack &track : m_services.library->tracks()) {
        if (m_selectedTrackIDs.contains(track.libraryID))
            selected.append(track);
    }
    return selected;
}

// Looks the album up afresh on each call, so an album that has left the library gives no value
// instead of an outdated copy.
std::optional<MacAlbum> MainWindowModel::selectedAlbum() const
{
    if (!m_browseDestination || m_browseDestination->kind != MacBrowseDestination::Kind::album)
        return std::nullopt;
    for (const MacAlbum &album : m_services.library->albums()) {
        if (album.key == m_browseDestination->id)
            return album;
    }
    return std::nullopt;
}

std::optional<MacArtistSummary> MainWindowModel::selectedArtist() const
{
    if (!m_browseDestination || m_browseDestination->kind != MacBrowseDestination::Kind::artist)
        return std::nullopt;
    // For an artist the destination's id is the name, as openArtist stores it.
    return m_services.library->artistSummary(m_browseDestination->id);
}

// Also empty when the open playlist has been deleted; commandActions and detailPage rely on that.
std::optional<Playlist> MainWindowModel::selectedPlaylist() const
{
    if (!m_browseDestination || m_browseDestination->kind != MacBrowseDestination::Kind::playlist)
        return std::nullopt;
    for (const Playlist &playlist : m_services.playlistLibrary->playlists()) {
        if (playlist.id == m_browseDestination->playlistID)
            return playlist;
    }
    return std::nullopt;
}

QList<MacTrack> MainWindowModel::selectedPlaylistTracks() const
{
    const std::optional<Playlist> playlist = selectedPlaylist();
    return playlist ? m_services.playlistLibrary->macTracks(playlist->tracks) : QList<MacTrack> {};
}

// Gives positions in the library's track list, not tracks. The reference points into a member or
// into the cache and holds until the library or the search changes.
const std::vector<qsizetype> &MainWindowModel::filteredTrackRows() const
{
    // Without search text every track: no need of the index.
    if (TrackSearchIndex::needle(m_search).isEmpty()) {
        const size_t count = size_t(m_services.library->tracks().size());
        // Comparing the counts is enough, because row i simply holds i: three tracks give 0, 1, 2
        // whichever tracks they are.
        if (m_allTrackRows.size() != count) {
            m_allTrackRows.resize(count);
            std::iota(m_allTrackRows.begin(), m_allTrackRows.end(), qsizetype(0));
        }
        return m_allTrackRows;
    }
    return derived().trackRows;
}

QList<MacTrack> MainWindowModel::filteredTracks() const
{
    const QList<MacTrack> &tracks = m_services.library->tracks();
    const std::vector<qsizetype> &rows = filteredTrackRows();
    // As many rows as tracks means that nothing was filtered out. The list is then returned as it
    // is, which for an implicitly shared QList copies no tracks. This counts on no row being
    // listed twice.
    if (rows.size() == size_t(tracks.size()))
        return tracks;
    QList<MacTrack> result;
    result.reserve(qsizetype(rows.size()));
    for (qsizetype row : rows)
        result.append(tracks[row]);
    return result;
}

QList<MacAlbum> MainWindowModel::filteredAlbums() const
{
    // Fetched first because derived() brings cache.needle up to date. The rows found below belong
    // to cache.albums and must be read from that list.
    const Derived &cache = derived();
    std::vector<qsizetype> rows = cache.index.matchingAlbums(cache.needle);
    // Sorting after the search means that only the matching rows are put in order, and that row
    // numbers are moved instead of albums.
    cache.ordering.sort(rows, m_albumSort);
    QList<MacAlbum> result;
    result.reserve(qsizetype(rows.size()));
    for (qsizetype row : rows)
        result.append(cache.albums[row]);
    return result;
}

QList<MacTrack> MainWindowModel::favoriteTracks() const
{
    const QList<MacTrack> &tracks = m_services.library->tracks();
    const QSet<QString> &favorites = m_services.library->favoriteIDs();
    QList<MacTrack> result;
    // Leaves before the search is run when there is nothing it could find.
    if (favorites.isEmpty())
        return result;
    // Goes through the filtered rows, so the favorites obey the search text as well.
    for (qsizetype row : filteredTrackRows()) {
        if (favorites.contains(tracks[row].libraryID))
            result.append(tracks[row]);
    }
    return result;
}

QList<Playlist> MainWindowModel::filteredPlaylists() const
{
    const QList<Playlist> &playlists = m_services.playlistLibrary->playlists();
    const QString needle = TrackSearchIndex::needle(m_search);
    if (needle.isEmpty())
        return playlists;
    // Text is composed and case-folded before the comparison, so that an é typed as one character
    // also finds one stored as e plus an accent.
    const auto holds
        = [&needle](const QString &text) { return TrackSearchIndex::contains(Text::nfc(text).toCaseFolded(), needle); };
    QList<Playlist> result;
    for (const Playlist &playlist : playlists) {
        bool found = holds(playlist.name) || holds(playlist.subtitle);
        // The tracks are looked at only when name and subtitle fail, and the loop stops at the
        // first hit.
        for (qsizetype i = 0; !found && i < playlist.tracks.size(); ++i)
            found = holds(playlist.tracks[i].title) || holds(playlist.tracks[i].artist);
        if (found)
            result.append(playlist);
    }
    return result;
}

QList<MacArtistSummary> MainWindowModel::artistList() const
{
    const QList<MacArtistSummary> &summaries = m_services.library->artistSummaries();
    if (TrackSearchIndex::needle(m_search).isEmpty())
        return summaries;
    Derived &cache = derived();
    // Composing the names is put off until a search needs them and then kept with the cache, so
    // further keystrokes reuse them until the tracks change.
    if (!cache.summaryNames) {
        std::vector<QString> composed;
        composed.reserve(size_t(summaries.size()));
        for (const MacArtistSummary &summary : summaries)
            composed.push_back(Text::nfc(summary.name));
        cache.summaryNames = std::move(composed);
    }
    // Gathers the album artists of the matching tracks, so an artist is listed when one of their
    // tracks matches, even if their own name doesn't contain the text. An artist with 40 matches
    // goes into the set once.
    QSet<QString> names;
    for (qsizetype row : cache.trackRows)
        names.insert(cache.index.albumArtist(row));
    QList<MacArtistSummary> result;
    for (qsizetype i = 0; i < summaries.size(); ++i) {
        // Position i in summaryNames belongs to summaries[i]. The composed name is compared
        // because QString equality would tell two spellings of one accent apart.
        if (names.contains((*cache.summaryNames)[size_t(i)]))
            result.append(summaries[i]);
    }
    return result;
}

// Uses the same condition as goBackFromAlbum, so the label names the place that going back leads
// to; change the two together.
QString MainWindowModel::albumBackLabel() const
{
    if (m_browseDestination && m_browseDestination->kind == MacBrowseDestination::Kind::album
        && m_browseDestination->artistOrigin)
        return *m_browseDestination->artistOrigin;
    return m_section == MacLibrarySection::shelf ? QStringLiteral("Shelf") : QStringLiteral("Albums");
}

QStringList MainWindowModel::trackSignatures() const
{
    return trackSignaturesOf(m_services.library->tracks());
}

QStringList MainWindowModel::librarySignatures() const
{
    return trackSignatures() + playlistSignatures();
}

QStringList MainWindowModel::playlistSignatures() const
{
    return playlistSignaturesOf(m_services.playlistLibrary->playlists());
}

// MARK: - Decisions

DetailPage MainWindowModel::detailPage() const
{
    DetailPageInputs inputs;
    if (m_browseDestination)
        inputs.destination = m_browseDestination->kind;
    inputs.section = m_section;
    inputs.libraryIsEmpty = m_services.library->tracks().isEmpty();
    // Passed along besides the kind, so that a destination whose item has gone can be told from
    // one that can still be shown.
    inputs.hasSelectedAlbum = selectedAlbum().has_value();
    inputs.hasSelectedArtist = selectedArtist().has_value();
    inputs.hasSelectedPlaylist = selectedPlaylist().has_value();
    return chooseDetailPage(inputs);
}

// Connections and librarian pages don't count against the header here; only an open album, artist
// or playlist and an empty library do.
bool MainWindowModel::showsControlsInPageHeader() const
{
    return !m_services.library->tracks().isEmpty() && !selectedAlbum() && !selectedArtist() && !selectedPlaylist();
}

// Takes over where the page header has no controls, so the two don't show them at once. An open
// artist shortcut leaves the window's toolbar empty.
QList<ToolbarControl> MainWindowModel::windowToolbarControls() const
{
    if (showsControlsInPageHeader() || m_artistShortcut)
        return {};
    return toolbarControls();
}

QList<ToolbarControl> MainWindowModel::toolbarControls() const
{
    ToolbarInputs inputs;
    inputs.appleMusicReady = m_services.appleMusic->access() == MacAppleMusicPlayer::Access::ready;
    inputs.hasBrowseDestination = m_browseDestination.has_value();
    inputs.section = m_section;
    inputs.searchScope = m_searchScope;
    inputs.filteredTracksEmpty = filteredTrackRows().empty();
    inputs.libraryIsEmpty = m_services.library->tracks().isEmpty();
    inputs.isImporting = m_services.library->isImporting();
    // Asks for tracks that exist instead of ids, so that ids left from removed songs don't count
    // as a selection.
    inputs.selectionIsEmpty = !hasSelectedTrack();
    // The qualifier is needed: inside the class the plain name finds this method and not the free
    // function.
    return velmo::toolbarControls(inputs);
}

QString MainWindowModel::artistShortcutReturnTitle() const
{
    return QStringLiteral("Back to ") + sectionTitle(m_section);
}

SongsPageTexts MainWindowModel::songsPageTexts() const
{
    // The section is optional; with none chosen the texts are those of songs.
    return velmo::songsPageTexts(m_section.value_or(MacLibrarySection::songs));
}

QString MainWindowModel::searchPrompt() const
{
    return velmo::searchPrompt(m_searchScope, m_appleMusicSource);
}

const QString &MainWindowModel::activeSearchText() const
{
    return m_searchScope == MacSearchScope::localLibrary ? m_search : m_appleMusicSearch;
}

// Picks the field by the same test as activeSearchText, so text is written where it is read from.
void MainWindowModel::setActiveSearchText(const QString &text)
{
    if (m_searchScope == MacSearchScope::localLibrary)
        setSearch(text);
    else
        setAppleMusicSearch(text);
}

QString MainWindowModel::searchSourceHelp() const
{
    return QStringLiteral("Search %1. Choose another source from this menu.").arg(rawValue(m_searchScope));
}

QList<SidebarSectionRow> MainWindowModel::sidebarSectionRows() const
{
    return velmo::sidebarSectionRows(m_section, m_browseDestination.has_value(), m_artistShortcut.has_value());
}

QList<SidebarCountRow> MainWindowModel::sidebarCountRows() const
{
    MacLibrary &library = *m_services.library;
    return velmo::sidebarCountRows({library.tracks().size(), library.albums().size(),
        m_services.playlistLibrary->playlists().size(), library.favoriteTracks().size()});
}

QList<SidebarDeviceRow> MainWindowModel::sidebarDeviceRows() const
{
    SidebarDeviceInputs inputs;
    inputs.outputDeviceName = m_services.player->audio().outputDeviceName();
    inputs.trackCount = m_services.library->tracks().size();
    inputs.receiverIsRunning = m_services.receiver->isRunning();
    // An absent destination compares unequal to a value, so no separate check is needed.
    inputs.showsConnections = m_browseDestination == MacBrowseDestination::connections();
    inputs.showingSettings = m_showingSettings;
    return velmo::sidebarDeviceRows(inputs);
}

} // namespace velmo
