/*
 * Turns the player's artist, album, song and playlist lists into what the page shows. Player
 * signals and changes of query or source run rebuildLists(), which picks library or catalogue
 * lists, keeps them as typed values and copies them into row models; opening and playing then use
 * the typed lists by index. appear() must come first for anything to load or search by itself;
 * before it, setters only change state and signal. Library lists are filtered here by the query,
 * while catalogue lists arrive already searched. Work runs in coroutines that can outlast the
 * page, so page state is read before they suspend, or after checking that the page still exists.
 */
#include "velmo/applemusic/mac_apple_music_view.h"

#include "velmo/applemusic/apple_music_artwork_sources.h"
#include "velmo/applemusic/mac_apple_music_artist_detail_model.h"
#include "velmo/applemusic/mac_apple_music_browser_lists.h"
#include "velmo/applemusic/mac_apple_music_collection_detail_model.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/applemusic/mac_apple_music_player_bar_model.h"
#include "velmo/design/symbol_table.h"

namespace velmo {

namespace {

using Access = MacAppleMusicPlayer::Access;

// The pickers send a position in this array, while sourceIndex() reports the enum's integer value.
// The two agree only while this order matches the enum's: library is 0 and catalog is 1 in both.
constexpr std::array kSources {MacAppleMusicSource::library, MacAppleMusicSource::catalog};
// Same rule as for the sources: the order must follow the enum, since sectionIndex() returns the
// enum's value and chooseSection() indexes this array. Songs, for example, is 2 in both.
constexpr std::array kSections {MacAppleMusicSection::artists, MacAppleMusicSection::albums,
    MacAppleMusicSection::songs, MacAppleMusicSection::playlists};

// The three keys common to every kind of row. The keys must be spelled as in the role lists handed
// to the row models in the constructor.
QVariantMap itemRow(const QString &id, const QString &title, const std::optional<AppleMusic::Artwork> &artwork)
{
    return {{QStringLiteral("itemID"), id}, {QStringLiteral("title"), title},
        {QStringLiteral("artworkTemplate"), AppleMusicArtworkSources::urlTemplate(artwork)}};
}

// Serves albums and playlists alike: the overloads of displayTitle and displaySubtitle are chosen
// by the item type. Artists have no subtitle role and are built directly in rebuildLists().
template<typename Item> QList<QVariantMap> collectionRows(const QList<Item> &items)
{
    QList<QVariantMap> rows;
    rows.reserve(items.size());
    for (const Item &item : items) {
        QVariantMap row = itemRow(item.id.rawValue, displayTitle(item), item.artwork);
        row.insert(QStringLiteral("subtitle"), displaySubtitle(item));
        rows << row;
    }
    return rows;
}

} // namespace

MacAppleMusicView::MacAppleMusicView(MacAppleMusicPlayer &model, std::function<void()> back, QString query,
    Source source, Options options, QObject *parent)
    : QObject(parent),
      m_model(model),
      m_back(std::move(back)),
      m_query(std::move(query)),
      m_source(source),
      m_clock(std::move(options.clock)),
      m_portraits(options.portraits),
      m_artistRows({"itemID", "title", "artworkTemplate"}),
      m_albumRows({"itemID", "title", "subtitle", "artworkTemplate"}),
      m_songRows({"itemID", "title", "subtitle", "duration", "statusSymbol", "statusAccented", "artworkTemplate"}),
      m_playlistRows({"itemID", "title", "subtitle", "artworkTemplate"})
{
    // These three decide content() and the connect screen's texts, so they are passed on without
    // touching the lists.
    for (const auto signal : {&MacAppleMusicPlayer::accessChanged, &MacAppleMusicPlayer::isWorkingChanged,
             &MacAppleMusicPlayer::messageChanged}) {
        connect(&model, signal, this, &MacAppleMusicView::contentChanged);
    }
    // Both sources are watched whichever one is shown. A change in the hidden source costs a
    // rebuild with an unchanged result, but no connection has to be switched in setSource().
    for (const auto signal : {&MacAppleMusicPlayer::libraryArtistsChanged, &MacAppleMusicPlayer::libraryAlbumsChanged,
             &MacAppleMusicPlayer::librarySongsChanged, &MacAppleMusicPlayer::libraryPlaylistsChanged,
             &MacAppleMusicPlayer::catalogArtistsChanged, &MacAppleMusicPlayer::catalogAlbumsChanged,
             &MacAppleMusicPlayer::catalogSongsChanged, &MacAppleMusicPlayer::catalogPlaylistsChanged}) {
        connect(&model, signal, this, &MacAppleMusicView::rebuildLists);
    }
    // Only showsLoadingMore() depends on this, and it is notified through listsChanged, so no rows
    // are rebuilt.
    connect(&model, &MacAppleMusicPlayer::loadingMoreSectionsChanged, this, &MacAppleMusicView::listsChanged);
    // A change of song or of play state alters only the status symbols, so the song rows are
    // remade without filtering the lists again.
    connect(&model, &MacAppleMusicPlayer::currentSongIDChanged, this, &MacAppleMusicView::updateSongRows);
    connect(&model, &MacAppleMusicPlayer::isPlayingChanged, this, &MacAppleMusicView::updateSongRows);
    // The player may already hold lists from an earlier page; without this call they would stay
    // hidden until its next signal.
    rebuildLists();
}

MacAppleMusicView::~MacAppleMusicView()
{
    leave();
}

// Final for this page: m_left is never reset, so a later appear() does nothing. The destructor
// calls it again, which only repeats the cancellations. Section loads already started carry no
// token from here and run on.
void MacAppleMusicView::leave()
{
    m_left = true;
    m_appeared = false;
    m_leaving.cancel();
    if (m_search)
        m_search->cancel();
}

QStringList MacAppleMusicView::sourceLabels() const
{
    QStringList labels;
    for (const Source source : kSources)
        labels << rawValue(source);
    return labels;
}

QStringList MacAppleMusicView::sectionLabels() const
{
    QStringList labels;
    for (const Section section : kSections)
        labels << rawValue(section);
    return labels;
}

// Library rows follow the new query at once through the filter; only the catalogue search waits.
// The rebuild matters for the catalogue too, because listsChanged refreshes the empty texts, which
// depend on the query.
void MacAppleMusicView::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    rebuildLists();
    if (m_appeared)
        restartSearch();
}

void MacAppleMusicView::setSource(Source source)
{
    if (m_source == source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    // workingText() depends on the source as well, and it is notified through contentChanged.
    Q_EMIT contentChanged();
    rebuildLists();
    if (!m_appeared)
        return;
    if (source == Source::library)
        startLoadingSelectedSection();
    // Needed for the library too: it cancels a catalogue search still waiting or running, and the
    // new search() then returns at once.
    restartSearch();
}

void MacAppleMusicView::setSection(Section section)
{
    if (m_section == section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
    // The lists themselves are the same, but visibleCount(), the empty texts and
    // showsLoadingMore() answer for the selected section.
    Q_EMIT listsChanged();
    if (m_appeared)
        startLoadingSelectedSection();
}

// Tells the creator first. If it answers by calling setSource() with the same value, the call
// below finds nothing changed and returns, so the search is restarted once. An index outside the
// array is ignored.
void MacAppleMusicView::chooseSource(int index)
{
    if (index < 0 || index >= int(kSources.size()))
        return;
    Q_EMIT sourceChosen(kSources[index]);
    setSource(kSources[index]);
}

void MacAppleMusicView::chooseSection(int index)
{
    if (index >= 0 && index < int(kSections.size()))
        setSection(kSections[index]);
}

// The order is the priority: missing access hides everything else, then work in progress, then a
// message. With access ready, a message left over while work runs therefore shows as "working",
// and as "unavailable" once the work ends.
QString MacAppleMusicView::content() const
{
    if (m_model.access() != Access::ready)
        return QStringLiteral("connect");
    if (m_model.isWorking())
        return QStringLiteral("working");
    if (m_model.message())
        return QStringLiteral("unavailable");
    return QStringLiteral("section");
}

QString MacAppleMusicView::workingText() const
{
    return m_source == Source::catalog ? QStringLiteral("Searching Apple Music…")
                                       : QStringLiteral("Loading your Apple Music library…");
}

QString MacAppleMusicView::messageText() const
{
    return m_model.message().value_or(QString());
}

int MacAppleMusicView::visibleCount() const
{
    switch (m_section) {
    case Section::artists:
        return int(m_visibleArtists.size());
    case Section::albums:
        return int(m_visibleAlbums.size());
    case Section::songs:
        return int(m_visibleSongs.size());
    case Section::playlists:
        break;
    }
    return int(m_visiblePlaylists.size());
}

QString MacAppleMusicView::emptyTitle() const
{
    return emptyState(m_source, m_section, m_query).title;
}

QString MacAppleMusicView::emptyDescription() const
{
    return emptyState(m_source, m_section, m_query).description;
}

QString MacAppleMusicView::emptySymbol() const
{
    return emptyState(m_source, m_section, m_query).symbol;
}

// Paging exists for the library only; catalogue results never show the loading row.
bool MacAppleMusicView::showsLoadingMore() const
{
    return m_source == Source::library && m_model.loadingMoreSections().contains(m_section);
}

QString MacAppleMusicView::connectTitle() const
{
    return m_model.access() == Access::unavailable ? QStringLiteral("Apple Music playback unavailable")
                                                   : QStringLiteral("Connect Apple Music");
}

// A message from the player, when there is one, takes the place of the standard explanation.
QString MacAppleMusicView::connectExplanation() const
{
    return m_model.message().value_or(
        QStringLiteral("Apple handles authorization. Velmo never receives your Apple Account password."));
}

QString MacAppleMusicView::connectButton() const
{
    return m_model.access() == Access::unavailable ? QStringLiteral("Check again")
                                                   : QStringLiteral("Connect Apple Music");
}

bool MacAppleMusicView::connectProminent() const
{
    return m_model.access() != Access::unavailable;
}

// With access unavailable the button only checks again, so it stays enabled during other work.
// Asking for permission has to wait until the player is idle, and connectAppleMusic() tests the
// same condition.
bool MacAppleMusicView::connectEnabled() const
{
    return m_model.access() == Access::unavailable || !m_model.isWorking();
}

// The button's action follows the access state: a new check when unavailable, the permission
// request when it was not given yet, nothing when ready. The task objects can be dropped because a
// QCoro task starts at once and runs on without its handle.
void MacAppleMusicView::connectAppleMusic()
{
    switch (m_model.access()) {
    case Access::ready:
        return;
    case Access::unavailable: {
        QCoro::Task<> checking = m_model.refreshAccess();
        Q_UNUSED(checking);
        return;
    }
    case Access::needsPermission:
        break;
    }
    if (m_model.isWorking())
        return;
    QCoro::Task<> asking = m_model.requestAccess();
    Q_UNUSED(asking);
}

// The prefix keeps kinds apart: an album and a playlist that share the ID 7 give "album-7" and
// "playlist-7". openDetail() relies on this to tell whether the item changed.
QString MacAppleMusicView::detailIdentity() const
{
    if (!m_detail)
        return {};
    if (const auto *artist = std::get_if<AppleMusic::Artist>(&*m_detail))
        return QStringLiteral("artist-") + artist->id.rawValue;
    if (const auto *album = std::get_if<AppleMusic::Album>(&*m_detail))
        return QStringLiteral("album-") + album->id.rawValue;
    return QStringLiteral("playlist-") + std::get<AppleMusic::Playlist>(*m_detail).id.rawValue;
}

QString MacAppleMusicView::detailKind() const
{
    if (!m_detail)
        return {};
    return std::holds_alternative<AppleMusic::Artist>(*m_detail) ? QStringLiteral("artist")
                                                                 : QStringLiteral("collection");
}

// Works once per page; repeated calls, and calls after leave(), do nothing.
void MacAppleMusicView::appear()
{
    if (m_appeared || m_left)
        return;
    m_appeared = true;
    // The search first: a blank query clears the message at once, before
    // the access check answers.
    restartSearch();
    QCoro::Task<> appearing = appearance();
    Q_UNUSED(appearing);
}

QCoro::Task<> MacAppleMusicView::appearance()
{
    // The token and the guarded pointer are taken before the first suspension, since the page may
    // be destroyed while the access check runs.
    const CancellationToken leaving = m_leaving.token();
    const QPointer<MacAppleMusicView> self(this);
    QCoro::Task<> checking = m_model.refreshAccess();
    co_await checking;
    // The pointer covers a destroyed page and the token a page that was left but still exists. No
    // member may be used before this test.
    if (!self || leaving.isCancelled())
        co_return;
    QCoro::Task<> loading = loadSelectedSection();
    co_await loading;
}

void MacAppleMusicView::back()
{
    if (m_back)
        m_back();
}

void MacAppleMusicView::refresh()
{
    if (m_source != Source::library)
        return;
    QCoro::Task<> refreshing = m_model.refreshLibrarySection(m_section);
    Q_UNUSED(refreshing);
}

// Reads the source, access and section before it suspends and uses no member afterwards, so it may
// finish after the page is gone. Without ready access it does nothing, which is why appearance()
// checks access first.
QCoro::Task<> MacAppleMusicView::loadSelectedSection()
{
    if (m_source != Source::library || m_model.access() != Access::ready)
        co_return;
    QCoro::Task<> loading = m_model.loadLibrarySection(m_section);
    co_await loading;
}

void MacAppleMusicView::startLoadingSelectedSection()
{
    // Runs on when the page goes.
    QCoro::Task<> loading = loadSelectedSection();
    Q_UNUSED(loading);
}

// At most one search stays live: the old token is cancelled before a new source replaces it.
// search() gets copies of the query, source and token, so later changes of the page do not reach a
// search already started.
void MacAppleMusicView::restartSearch()
{
    if (m_search)
        m_search->cancel();
    m_search = std::make_unique<CancellationSource>();
    QCoro::Task<> searching = search(m_query, m_source, m_search->token());
    Q_UNUSED(searching);
}

QCoro::Task<> MacAppleMusicView::search(QString query, Source source, CancellationToken cancel)
{
    if (source == Source::library)
        co_return;
    const QString trimmed = query.trimmed();
    // Bound before the wait so that the steps after it reach the player without going through the
    // page.
    MacAppleMusicPlayer &model = m_model;
    // A query of only spaces counts as blank. The old results and message go at once, with no
    // delay and no request.
    if (trimmed.isEmpty()) {
        model.setCatalogSongs({});
        model.setCatalogAlbums({});
        model.setCatalogArtists({});
        model.setCatalogPlaylists({});
        model.setMessage(std::nullopt);
        co_return;
    }
    PlayerClock &clock = m_clock ? *m_clock : model.clock();
    // Each change restarts this wait. Typing "a", "ab" and "abc" at 0.0, 0.2 and 0.4 s cancels the
    // first two waits and sends one request, for "abc", at 0.8 s.
    QCoro::Task<bool> waiting = clock.wait(kSearchDelay, cancel);
    co_await waiting;
    // The page may be gone: only the token and the player are used from here.
    if (cancel.isCancelled())
        co_return;
    QCoro::Task<> searching = model.searchCatalog(trimmed, cancel);
    co_await searching;
}

// The index and count refer to the visible list, which for the library is the filtered one, so a
// narrow filter reaches its end sooner.
void MacAppleMusicView::loadMoreIfNeeded(int index, int count)
{
    if (m_source != Source::library || !isNearListEnd(index, count))
        return;
    // The section shown when the task runs, which is now.
    QCoro::Task<> loading = m_model.loadMore(m_section);
    Q_UNUSED(loading);
}

// The index is checked against the current list because the list may have shrunk since the cell
// was drawn. Songs have no detail page; they are played through playSong().
void MacAppleMusicView::openItem(int index)
{
    switch (m_section) {
    case Section::artists:
        if (index >= 0 && index < m_visibleArtists.size())
            openDetail(m_visibleArtists.at(index));
        return;
    case Section::albums:
        if (index >= 0 && index < m_visibleAlbums.size())
            openDetail(m_visibleAlbums.at(index));
        return;
    case Section::playlists:
        if (index >= 0 && index < m_visiblePlaylists.size())
            openDetail(m_visiblePlaylists.at(index));
        return;
    case Section::songs:
        return;
    }
}

void MacAppleMusicView::openDetail(DetailItem item)
{
    const QString before = detailIdentity();
    m_detail = std::move(item);
    // Choosing the item that is already open keeps its page and sends no signal. After
    // closeDetail() the identity before is empty, so opening the same item again builds a new
    // page.
    if (detailIdentity() == before && m_detailPage)
        return;
    // Deleted later, not here, because the interface may still be using the old page until it has
    // handled detailChanged.
    if (m_detailPage)
        m_detailPage->deleteLater();
    if (const auto *artist = std::get_if<AppleMusic::Artist>(&*m_detail)) {
        auto *page = new MacAppleMusicArtistDetailModel(*artist, m_model, nullptr, this);
        page->setPortraits(m_portraits);
        connect(page, &MacAppleMusicArtistDetailModel::closeRequested, this, &MacAppleMusicView::closeDetail);
        m_detailPage = page;
    } else {
        AppleMusic::Collection collection = std::holds_alternative<AppleMusic::Album>(*m_detail)
            ? AppleMusic::Collection(std::get<AppleMusic::Album>(*m_detail))
            : AppleMusic::Collection(std::get<AppleMusic::Playlist>(*m_detail));
        auto *page = new MacAppleMusicCollectionDetailModel(
            std::move(collection), m_model, MacAppleMusicCollectionDetailModel::systemRandom(), this);
        connect(page, &MacAppleMusicCollectionDetailModel::closeRequested, this, &MacAppleMusicView::closeDetail);
        m_detailPage = page;
    }
    Q_EMIT detailChanged();
}

void MacAppleMusicView::closeDetail()
{
    if (!m_detail)
        return;
    // The page stays until the next one replaces it: the sheet going may
    // still read it, and may be the caller.
    m_detail.reset();
    Q_EMIT detailChanged();
}

// Hands over the whole visible list with the start index, so what follows is the filtered order on
// screen, not the full library.
void MacAppleMusicView::playSong(int index)
{
    if (index < 0 || index >= m_visibleSongs.size())
        return;
    QCoro::Task<> playing = m_model.play(m_visibleSongs, index, std::nullopt);
    Q_UNUSED(playing);
}

// Typed lists, then rows, then listsChanged: whoever reacts to the signal finds counts and rows
// that agree, and a row's index means the same item in both.
void MacAppleMusicView::rebuildLists()
{
    const bool library = m_source == Source::library;
    m_visibleArtists = library ? filtered(m_model.libraryArtists(), m_query) : m_model.catalogArtists();
    m_visibleAlbums = library ? filtered(m_model.libraryAlbums(), m_query) : m_model.catalogAlbums();
    m_visibleSongs = library ? filtered(m_model.librarySongs(), m_query) : m_model.catalogSongs();
    m_visiblePlaylists = library ? filtered(m_model.libraryPlaylists(), m_query) : m_model.catalogPlaylists();

    QList<QVariantMap> artists;
    artists.reserve(m_visibleArtists.size());
    for (const AppleMusic::Artist &artist : std::as_const(m_visibleArtists))
        artists << itemRow(artist.id.rawValue, displayTitle(artist), artist.artwork);
    m_artistRows.setRows(std::move(artists));
    m_albumRows.setRows(collectionRows(m_visibleAlbums));
    m_playlistRows.setRows(collectionRows(m_visiblePlaylists));
    updateSongRows();
    Q_EMIT listsChanged();
}

// Remakes all song rows from m_visibleSongs and sends no listsChanged, as the count stays the
// same.
void MacAppleMusicView::updateSongRows()
{
    QList<QVariantMap> rows;
    rows.reserve(m_visibleSongs.size());
    const std::optional<AppleMusic::ItemID> &current = m_model.currentSongID();
    for (const AppleMusic::Song &song : std::as_const(m_visibleSongs)) {
        const bool isCurrent = current && *current == song.id;
        QVariantMap row = itemRow(song.id.rawValue, displayTitle(song), song.artwork);
        row.insert(QStringLiteral("subtitle"), songSubtitle(song));
        row.insert(QStringLiteral("duration"),
            song.duration ? MacAppleMusicPlayerBarModel::formatPlaybackTime(*song.duration) : QString());
        // With songs 1, 2 and 3 and song 2 current but paused, the symbols are play, pause and
        // play, and only song 2 is accented. With no current song every row gets the play symbol.
        row.insert(QStringLiteral("statusSymbol"),
            !isCurrent                ? symbolName("play.fill")
                : m_model.isPlaying() ? symbolName("speaker.wave.2.fill")
                                      : symbolName("pause.circle"));
        row.insert(QStringLiteral("statusAccented"), isCurrent);
        rows << row;
    }
    m_songRows.setRows(std::move(rows));
}

} // namespace velmo
