/*
 * Holds the album page's state and turns clicks into calls on the player, the window's callbacks
 * and the menus. Changes to the album, selection, clicked row or playing track lead to
 * refreshInspected, which picks the inspected track; that leads to refreshCompanion, which
 * replaces the companion model only when its key changes. Both stop early when nothing changed, so
 * they can be called repeatedly. The library and player pointers are used unchecked and must be
 * set, while the other services may be absent.
 */
#include "velmo/detail/mac_album_detail_model.h"

#include "velmo/artists/artist_link_matching.h"
#include "velmo/browse/removal_confirmation.h"
#include "velmo/detail/album_page_rules.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/desktop_player.h"

#include <QQmlEngine>

namespace velmo {

MacAlbumDetailModel::MacAlbumDetailModel(
    MacAlbumDetailServices services, MacAlbum album, QString backLabel, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_backLabel(std::move(backLabel)),
      m_keys(m_services.artworkCache ? std::make_unique<ArtworkKeys>(*m_services.artworkCache) : nullptr)
{
    // Without menu services both menu models stay null, and openAlbumMenu and openTrackMenu return
    // false.
    if (m_services.menus) {
        m_albumMenu = std::make_unique<AlbumMenuModel>(*m_services.menus);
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
    // The playing track is one of the inputs for choosing the inspected track, so both are
    // refreshed. Pausing changes only the row's playing mark.
    connect(m_services.player, &DesktopPlayer::currentTrackChanged, this, [this] {
        refreshCurrent();
        refreshInspected();
    });
    connect(m_services.player, &DesktopPlayer::isPlayingChanged, this, &MacAlbumDetailModel::refreshCurrent);
    connect(m_services.library, &MacLibrary::favoriteIDsChanged, this,
        [this] { m_rows.setFavorites(m_services.library->favoriteIDs()); });
    // Runs last because it fills the rows and may build the companion, which needs the services
    // and members above.
    setAlbum(std::move(album));
}

MacAlbumDetailModel::~MacAlbumDetailModel() = default;

void MacAlbumDetailModel::setAlbum(MacAlbum album)
{
    // An equal album is skipped only when it has tracks. An empty one always passes, so the first
    // call from the constructor does its full set-up even for an empty album.
    if (album == m_album && !m_album.tracks.isEmpty())
        return;
    m_album = std::move(album);
    m_artworkKey = m_keys ? m_keys->key(m_album.artworkData()) : QString();
    m_rows.setAlbum(m_album);
    m_rows.setFavorites(m_services.library->favoriteIDs());
    refreshCurrent();
    Q_EMIT albumChanged();
    // Comes after m_album is replaced, as the inspected track is looked up in the new album and
    // handed to the companion together with it.
    refreshInspected();
}

void MacAlbumDetailModel::reset()
{
    // Cleared before setAlbum, whose refresh would otherwise still work with the row clicked on
    // the old page.
    m_inspectedTrackID.clear();
    setAlbum(MacAlbum());
    setCompanionMode(MacAlbumCompanionMode::lyrics);
    setCompanionVisible(true);
}

void MacAlbumDetailModel::setBackLabel(QString backLabel)
{
    if (backLabel == m_backLabel)
        return;
    m_backLabel = std::move(backLabel);
    Q_EMIT backLabelChanged();
}

void MacAlbumDetailModel::selectionDidChange()
{
    refreshInspected();
}

QString MacAlbumDetailModel::infoLine() const
{
    return AlbumPageRules::infoLine(m_album);
}

QString MacAlbumDetailModel::footerText() const
{
    return AlbumPageRules::footerText(m_album);
}

QString MacAlbumDetailModel::inspectorToggleTitle() const
{
    return AlbumPageRules::inspectorToggleTitle(m_companionVisible);
}

QString MacAlbumDetailModel::inspectorToggleTooltip() const
{
    return AlbumPageRules::inspectorToggleTooltip(m_companionVisible, m_companionMode);
}

void MacAlbumDetailModel::setCompanionMode(MacAlbumCompanionMode mode)
{
    if (mode == m_companionMode)
        return;
    m_companionMode = mode;
    Q_EMIT companionModeChanged();
    // The hidden panel's tooltip names the mode.
    Q_EMIT companionVisibleChanged();
    // The key contains the mode, so a shown panel gets a new model here; a hidden one keeps its
    // empty key and builds nothing.
    refreshCompanion();
}

void MacAlbumDetailModel::setCompanionModeText(const QString &text)
{
    if (const auto mode = albumCompanionModeFromText(text))
        setCompanionMode(*mode);
}

QStringList MacAlbumDetailModel::modes() const
{
    QStringList modes;
    if (m_services.companions) {
        // Same source and order as modeTitles, so an index means the same segment in both lists.
        for (const MacAlbumCompanionMode mode : m_services.companions->modes())
            modes << toText(mode);
    }
    return modes;
}

QStringList MacAlbumDetailModel::modeTitles() const
{
    QStringList titles;
    if (m_services.companions) {
        // The lookup needs no null check because modes() lists only modes that have a companion.
        for (const MacAlbumCompanionMode mode : m_services.companions->modes())
            titles << m_services.companions->companion(mode)->title;
    }
    return titles;
}

QString MacAlbumDetailModel::inspectedTitle() const
{
    return m_inspected ? AlbumDerivation::effectiveTitle(*m_inspected) : QString();
}

QString MacAlbumDetailModel::inspectedArtist() const
{
    if (!m_inspected)
        return {};
    return AlbumDerivation::effectiveArtist(*m_inspected);
}

QString MacAlbumDetailModel::currentTrackID() const
{
    const std::optional<MacTrack> &current = m_services.player->currentTrack();
    return current ? current->libraryID : QString();
}

void MacAlbumDetailModel::refreshCurrent()
{
    m_rows.setCurrent(currentTrackID(), m_services.player->isPlaying());
}

void MacAlbumDetailModel::refreshInspected()
{
    const QSet<QString> selected = m_services.selectedIDs ? m_services.selectedIDs() : QSet<QString>();
    std::optional<MacTrack> inspected
        = AlbumPageRules::inspectedTrack(m_album, m_inspectedTrackID, selected, currentTrackID());
    // Whole tracks are compared, not just IDs. A track that differs under the same library ID
    // still updates the title and artist, while refreshCompanion keeps the model because the key
    // is unchanged.
    if (inspected == m_inspected)
        return;
    m_inspected = std::move(inspected);
    m_rows.setInspected(inspectedLibraryID());
    Q_EMIT inspectedChanged();
    refreshCompanion();
}

void MacAlbumDetailModel::refreshCompanion()
{
    QString key;
    const MacAlbumCompanionRegistry::Companion *companion = nullptr;
    // A true answer also guarantees that m_inspected holds a track, which the lines below
    // dereference. Otherwise the key stays empty and any present companion is retired.
    if (showsCompanion()) {
        key = AlbumPageRules::companionKey(m_companionMode, m_inspected->libraryID);
        companion = m_services.companions ? m_services.companions->companion(m_companionMode) : nullptr;
    }
    if (key == m_companionKey)
        return;
    // The old model is kept alive past companionChanged, since the view's instance still uses it
    // until then. Moving it out also leaves the member null in case no new model is made.
    std::unique_ptr<QObject> retired = std::move(m_companionModel);
    m_companionKey = std::move(key);
    m_companionComponent = companion ? companion->component : QUrl();
    if (companion && companion->makeModel) {
        // The subject is a temporary holding copies of the album and track, so a factory must copy
        // what its model keeps.
        m_companionModel = companion->makeModel({m_album, *m_inspected, m_services.openAlbum});
        // The unique_ptr owns the model; this keeps the QML engine from ever deleting it too.
        if (m_companionModel)
            QQmlEngine::setObjectOwnership(m_companionModel.get(), QQmlEngine::CppOwnership);
    }
    Q_EMIT companionChanged();
    // After the view let go of its instance, which goes first.
    if (retired)
        retired.release()->deleteLater();
}

void MacAlbumDetailModel::setCompanionVisible(bool visible)
{
    if (visible == m_companionVisible)
        return;
    m_companionVisible = visible;
    Q_EMIT companionVisibleChanged();
    // showsCompanion depends on visibility as well as on the track, and its property listens to
    // this signal.
    Q_EMIT inspectedChanged();
    refreshCompanion();
}

void MacAlbumDetailModel::goBack()
{
    if (m_services.back)
        m_services.back();
}

void MacAlbumDetailModel::play()
{
    // An empty album has no first track to start with.
    if (m_album.tracks.isEmpty())
        return;
    const QList<MacTrack> tracks = m_album.tracks;
    m_services.player->play(tracks.first(), tracks, std::nullopt);
}

void MacAlbumDetailModel::shuffle()
{
    const QList<MacTrack> tracks = m_album.tracks;
    m_services.player->shufflePlay(tracks);
}

void MacAlbumDetailModel::toggleCompanion()
{
    setCompanionVisible(!m_companionVisible);
}

void MacAlbumDetailModel::closeCompanion()
{
    setCompanionVisible(false);
}

void MacAlbumDetailModel::clickRow(int row)
{
    const QString id = m_rows.libraryID(row);
    if (id.isEmpty())
        return;
    // Stored before the selection is replaced, because the window may call selectionDidChange from
    // within that call, and the refresh there must already see the new row.
    m_inspectedTrackID = id;
    // The window's handler reads the inspection again.
    if (m_services.setSelectedIDs)
        m_services.setSelectedIDs({id});
    // Covers a window that sets no handler or does not call back; if the handler already
    // refreshed, this finds nothing changed and returns.
    refreshInspected();
}

void MacAlbumDetailModel::doubleClickRow(int row)
{
    clickRow(row);
    // Tested after the click, whose window callback runs in between, so the range is that of the
    // album as it is now.
    if (row < 0 || row >= m_album.tracks.size())
        return;
    // Copies: playing may bring a new album value.
    const QList<MacTrack> tracks = m_album.tracks;
    m_services.player->play(tracks[row], tracks, std::nullopt);
}

// Entries appear only for seams that are set, but both separators are always added: with only
// remove set the list is separator, separator, remove. The entries made from `later` capture
// copies of the album or its tracks, so they act on the album the menu was opened for.
QList<ContextMenuEntry> MacAlbumDetailModel::moreActionEntries(
    const MacAlbum &album, const ContextMenuActions &later, const Actions &page)
{
    QList<ContextMenuEntry> entries;
    if (later.openAppleMusicArtist) {
        ContextMenuEntry link = ContextMenuEntry::action(QStringLiteral("appleMusicArtist"), kAppleMusicArtistLinkText,
            kAppleMusicArtistLinkSymbol,
            [open = later.openAppleMusicArtist, album] { open(album.artist, album.title, std::nullopt); });
        // A placeholder artist name leaves the link visible but disabled.
        link.enabled = !ArtistLinkMatching::isPlaceholderName(album.artist);
        entries << link;
    }
    if (page.send) {
        entries << ContextMenuEntry::action(QStringLiteral("send"), QStringLiteral("Send to iPhone"),
            QStringLiteral("iphone.and.arrow.forward"), page.send);
    }
    if (later.openAlbumGrouping) {
        entries << ContextMenuEntry::action(QStringLiteral("groupAlbumTracks"), QStringLiteral("Group Album Tracks…"),
            QString(), [open = later.openAlbumGrouping, tracks = album.tracks] {
                // With no tracks the entry is still listed, but choosing it does nothing.
                if (!tracks.isEmpty())
                    open(tracks);
            });
    }
    entries << ContextMenuEntry::separator();
    if (later.findAlbumArtwork) {
        entries << ContextMenuEntry::action(QStringLiteral("findArtwork"), QStringLiteral("Find Album Artwork…"),
            QStringLiteral("photo.badge.magnifyingglass"), [find = later.findAlbumArtwork, album] { find(album); });
    }
    if (page.chooseImageFile) {
        entries << ContextMenuEntry::action(QStringLiteral("chooseImageFile"), QStringLiteral("Choose Image File…"),
            QStringLiteral("folder"), page.chooseImageFile);
    }
    entries << ContextMenuEntry::separator();
    if (page.remove) {
        ContextMenuEntry remove = ContextMenuEntry::action(
            QStringLiteral("remove"), QStringLiteral("Remove Album from Library"), QString(), page.remove);
        remove.destructive = true;
        entries << remove;
    }
    return entries;
}

bool MacAlbumDetailModel::openMoreActions()
{
    // These actions capture the page, not the album, and read m_album when chosen. Each takes a
    // local copy first, so the value passed on stays intact if the call leads to setAlbum.
    Actions page;
    if (m_services.send) {
        page.send = [this] {
            const QList<MacTrack> tracks = m_album.tracks;
            m_services.send(tracks);
        };
    }
    // Asked on each opening, so the entry follows what the chooser can do at that moment.
    if (m_services.artworkChooser && m_services.artworkChooser->canChooseFile()) {
        page.chooseImageFile = [this] {
            const MacAlbum album = m_album;
            m_services.artworkChooser->chooseArtworkFile(album);
        };
    }
    if (m_services.menus && m_services.menus->removal) {
        page.remove = [this] {
            const MacAlbum album = m_album;
            m_services.menus->removal->confirmRemoveAlbumFromLibrary(album, *m_services.library, *m_services.player);
        };
    }
    // Stands in when there are no menu services; only the page's own actions can then add entries.
    const ContextMenuActions none;
    m_moreActions.show(moreActionEntries(m_album, m_services.menus ? m_services.menus->actions : none, page));
    return m_moreActions.rowCount() > 0;
}

bool MacAlbumDetailModel::openAlbumMenu()
{
    if (!m_albumMenu || m_album.tracks.isEmpty())
        return false;
    m_albumMenu->open(m_album);
    return m_albumMenu->rowCount() > 0;
}

bool MacAlbumDetailModel::openTrackMenu(int row)
{
    // With three tracks, rows 0 to 2 pass; -1 and 3 are refused before the list is indexed.
    if (!m_trackMenu || row < 0 || row >= m_album.tracks.size())
        return false;
    // The detail pages' menus act on the one track.
    m_trackMenu->open(m_album.tracks[row], {});
    return m_trackMenu->rowCount() > 0;
}

} // namespace velmo
