/*
 * Fills the About companion of one album and keeps its notes up to date. The constructor gathers
 * the artist's summary, the other albums, the radio button and the menu, then starts the first
 * notes load. Later changes of the online or notes switch go through taskIDMayHaveChanged(), which
 * starts a new load when the task identity differs. loadNotes() delivers through setNotes(), which
 * refreshes the header's artwork and signals the view.
 */
#include "velmo/detail/about_artist_companion_model.h"

#include "platform/online_features.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/browse/context_menu_actions.h"
#include "velmo/browse/library_page_rules.h"
#include "velmo/detail/mac_artist_notes_state.h"
#include "velmo/library/mac_library.h"

#include <QPointer>
#include <QTimer>

namespace velmo {

MacAlbumArtistCompanionModel::MacAlbumArtistCompanionModel(
    MacAlbum album, AboutCompanionServices services, OpenAlbum openAlbum, QObject *parent)
    : QObject(parent),
      m_album(std::move(album)),
      m_services(services),
      m_openAlbum(std::move(openAlbum)),
      m_setting(*services.defaults),
      m_otherAlbums(services.artworkCache),
      m_keys(services.artworkCache ? std::make_unique<ArtworkKeys>(*services.artworkCache) : nullptr)
{
    std::optional<MacArtistSummary> summary
        = m_services.library ? m_services.library->artistSummary(m_album.artist) : std::nullopt;
    // Without a library, or with an artist it has no summary for, this album stands as the
    // artist's only one; the list of others is then empty.
    m_summary = summary ? std::move(*summary) : MacArtistSummary {m_album.artist, m_album.tracks, {m_album}};
    QList<MacAlbum> others;
    for (const MacAlbum &each : std::as_const(m_summary.albums)) {
        if (each.key != m_album.key)
            others << each;
    }
    m_otherAlbums.setAlbums(std::move(others));
    if (m_services.radio)
        m_radio = std::make_unique<ArtistRadioButton>(
            m_album.artist, *m_services.radio, *m_services.online, m_services.navigation);
    if (m_services.menus) {
        m_albumMenu = std::make_unique<AlbumMenuModel>(*m_services.menus);
        m_albumMenu->setOpenAlbum([this](const MacAlbum &other) {
            if (m_openAlbum)
                m_openAlbum(other);
        });
    }
    refreshHeader();
    connect(m_services.online, &OnlineFeatures::enabledChanged, this, [this] {
        // Sent even if no load follows, because notesText() reads both switches directly.
        Q_EMIT notesChanged();
        taskIDMayHaveChanged();
    });
    connect(&m_setting, &ArtistNotesSetting::enabledChanged, this, [this] {
        Q_EMIT notesChanged();
        taskIDMayHaveChanged();
    });
    // Comes last: m_taskID is still empty, so a load starts at once, and it may reach
    // refreshHeader(), which needs the summary and m_keys.
    taskIDMayHaveChanged();
}

MacAlbumArtistCompanionModel::~MacAlbumArtistCompanionModel() = default;

QString MacAlbumArtistCompanionModel::countsText() const
{
    return LibraryPageRules::artistCountsText(m_summary);
}

NotesTaskID MacAlbumArtistCompanionModel::notesTaskID() const
{
    return {m_album.artist, m_services.online->enabled(), m_setting.enabled()};
}

void MacAlbumArtistCompanionModel::taskIDMayHaveChanged()
{
    if (!m_services.notes)
        return;
    const NotesTaskID id = notesTaskID();
    if (m_taskID == id)
        return;
    // Stored before the load, which runs up to its first wait inside this call and may emit
    // notesChanged().
    m_taskID = id;
    // The raised number makes earlier loads stale: if load 1 is waiting when load 2 starts, load 1
    // resumes, finds 1 != 2 and drops its result. The coroutine runs on after its task handle is
    // gone.
    QCoro::Task<> work = loadNotes(++m_generation, id);
    Q_UNUSED(work);
}

QCoro::Task<> MacAlbumArtistCompanionModel::loadNotes(quint64 generation, NotesTaskID id)
{
    if (!id.enabled || !ArtistNotesService::canLookUp(id.artist)) {
        // Also ends the loading state that a superseded load left behind.
        setNotes(std::nullopt, false);
        co_return;
    }
    // Set directly rather than through setNotes(), so m_info and the header artwork stay as they
    // were until the result arrives.
    m_loading = true;
    Q_EMIT notesChanged();
    QPointer<MacAlbumArtistCompanionModel> self(this);
    QCoro::Task<std::optional<ArtistInfo>> loading = loadArtistNotes(*m_services.notes, id.artist, id.online);
    std::optional<ArtistInfo> info = co_await loading;
    // The model may have been destroyed during the wait, so self is tested before m_generation, a
    // member, is read.
    if (!self || generation != m_generation)
        co_return;
    setNotes(std::move(info), false);
}

void MacAlbumArtistCompanionModel::setNotes(std::optional<ArtistInfo> info, bool loading)
{
    if (info == m_info && loading == m_loading)
        return;
    m_info = std::move(info);
    m_loading = loading;
    // Before the signal, since headerArtworkKey is announced by notesChanged() as well.
    refreshHeader();
    Q_EMIT notesChanged();
}

void MacAlbumArtistCompanionModel::refreshHeader()
{
    if (!m_keys)
        return;
    // The artist's own picture comes before the album covers; empty image data counts as no
    // picture.
    if (m_info && m_info->imageData && !m_info->imageData->isEmpty())
        m_headerArtworkKey = m_keys->key(m_info->imageData);
    else
        m_headerArtworkKey = m_keys->key(albumArtworks(m_summary.albums));
}

QString MacAlbumArtistCompanionModel::notesKind() const
{
    // Tested first, because m_info may still hold the previous load's result.
    if (m_loading)
        return QStringLiteral("loading");
    if (m_info && m_info->bio && !m_info->bio->isEmpty())
        return QStringLiteral("biography");
    return m_setting.enabled() ? QStringLiteral("empty") : QStringLiteral("disabled");
}

QString MacAlbumArtistCompanionModel::notesText() const
{
    if (m_loading)
        return QStringLiteral("Loading artist notes…");
    if (m_info && m_info->bio && !m_info->bio->isEmpty())
        return *m_info->bio;
    if (!m_setting.enabled())
        return QStringLiteral("Artist Notes are turned off in Settings.");
    return m_services.online->enabled()
        ? QStringLiteral("No factual artist biography is available.")
        : QStringLiteral("Online Features are off and no cached artist note is available.");
}

QString MacAlbumArtistCompanionModel::fromWikipediaText() const
{
    return kFromWikipediaText;
}

void MacAlbumArtistCompanionModel::turnOnNotes()
{
    // The new load starts from the enabledChanged connection made in the constructor.
    m_setting.setEnabled(true);
}

void MacAlbumArtistCompanionModel::openAlbum(const QString &albumKey)
{
    const MacAlbum *album = m_otherAlbums.album(albumKey);
    // The key may belong to no tile. The timer's function below copies the album and the callback,
    // so it does not depend on this model's members while it runs.
    if (!album || !m_openAlbum)
        return;
    // After the click: opening the album replaces this companion and its view.
    QTimer::singleShot(0, this, [open = m_openAlbum, chosen = *album] { open(chosen); });
}

bool MacAlbumArtistCompanionModel::openAlbumMenu(const QString &albumKey)
{
    const MacAlbum *album = m_otherAlbums.album(albumKey);
    if (!m_albumMenu || !album)
        return false;
    m_albumMenu->open(*album);
    // False for a menu without rows too, so the caller can tell that there is nothing to show.
    return m_albumMenu->rowCount() > 0;
}

} // namespace velmo
