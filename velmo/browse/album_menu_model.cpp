/*
 * Builds the context menu of one album as a list of entries, each with a closure that runs when it
 * is chosen. Labels, symbols and the presence of entries are settled while the menu is built, from
 * the library's state and from which services were supplied; the work itself waits for the choice.
 * An optional service that is not there leaves its entry out, so the menu's length varies, but the
 * order is fixed.
 */
#include "velmo/browse/album_menu_model.h"

#include "platform/bookmark.h"
#include "velmo/artists/artist_link_matching.h"
#include "velmo/browse/file_revealer.h"
#include "velmo/browse/removal_confirmation.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/playback/desktop_player.h"

namespace velmo {

namespace {

// Shortens the calls below to the static factory of ContextMenuEntry.
constexpr auto action = &ContextMenuEntry::action;

// The first of the album's files that can be reached now; one reading of
// the mount table for them all.
std::optional<QString> firstResolvedFile(const MacAlbum &album)
{
    const Bookmark::Resolver resolver;
    // Stops at the first track whose bookmark resolves, so later tracks are not tried. Nothing
    // comes back for an empty album or when no file can be reached.
    for (const MacTrack &track : album.tracks)
        if (Result<QString> path = resolver.resolve(track.bookmark))
            return *path;
    return std::nullopt;
}

} // namespace

AlbumMenuModel::AlbumMenuModel(const ContextMenuServices &services, QObject *parent)
    : ContextMenuModel(parent), m_services(services)
{ }

void AlbumMenuModel::open(const MacAlbum &album)
{
    setEntries(build(album));
}

// Finds the album by a walk over the library's albums and tells the caller whether it is there.
bool AlbumMenuModel::openAlbumKey(const QString &albumKey)
{
    for (const MacAlbum &album : m_services.library->albums()) {
        if (album.key == albumKey) {
            open(album);
            return true;
        }
    }
    // Clears the menu for an unknown key, so that the entries of the album opened before do not
    // remain.
    setEntries({});
    return false;
}

QList<ContextMenuEntry> AlbumMenuModel::build(const MacAlbum &album) const
{
    const ContextMenuServices &s = m_services;
    // The library and player are required, unlike the optional services below. The closures keep
    // references to them, so both must outlive the entries.
    MacLibrary &library = *s.library;
    DesktopPlayer &player = *s.player;
    const ContextMenuActions &later = s.actions;
    QList<ContextMenuEntry> entries;

    const bool pinned = library.pinnedAlbumKeys().contains(album.key);
    // The closures hold their own copy of the album, so they do not depend on the library's list
    // staying as it is while the menu is open. The wording is fixed now, but togglePin acts on the
    // state at the time of the choice.
    entries << action(QStringLiteral("pin"), pinned ? QStringLiteral("Unpin Album") : QStringLiteral("Pin Album"),
        pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"), [&library, album] { library.togglePin(album); });
    entries << ContextMenuEntry::separator();

    // An action that was not supplied is an empty function; testing it here keeps the closure from
    // calling nothing.
    if (later.openAppleMusicArtist) {
        ContextMenuEntry link
            = action(QStringLiteral("appleMusicArtist"), kAppleMusicArtistLinkText, kAppleMusicArtistLinkSymbol,
                [open = later.openAppleMusicArtist, album] { open(album.artist, album.title, std::nullopt); });
        // For a placeholder artist name the entry stays visible but disabled, since there is no
        // real artist to look up.
        link.enabled = !ArtistLinkMatching::isPlaceholderName(album.artist);
        entries << link;
    }
    if (m_openAlbum)
        entries << action(QStringLiteral("showAlbum"), QStringLiteral("Show Album in Library"),
            QStringLiteral("rectangle.stack"), [open = m_openAlbum, album] { open(album); });
    // Can yield no entry, in which case nothing is added.
    if (auto add
        = addToPlaylistEntry(s.playlistLibrary, album.tracks, QStringLiteral("text.badge.plus"), later.newPlaylistWith))
        entries << *add;
    entries << action(
        QStringLiteral("play"), QStringLiteral("Play ") + album.title, QStringLiteral("play.fill"), [&player, album] {
            // first() needs a non-empty list, so choosing Play for an album without tracks does
            // nothing. The whole track list goes along as the context of the first track.
            if (!album.tracks.isEmpty())
                player.play(album.tracks.first(), album.tracks, album.title);
        });
    entries << action(QStringLiteral("shuffle"), QStringLiteral("Shuffle ") + album.title, QStringLiteral("shuffle"),
        [&player, album] { player.shufflePlay(album.tracks); });
    entries << action(QStringLiteral("playNext"), QStringLiteral("Play Next"),
        QStringLiteral("text.line.first.and.arrowtriangle.forward"),
        [&player, album] { player.playNext(album.tracks); });
    entries << action(QStringLiteral("addToUpNext"), QStringLiteral("Add to Up Next"),
        QStringLiteral("text.badge.plus"), [&player, album] { player.addToQueue(album.tracks); });
    entries << ContextMenuEntry::separator();

    // Read once for both the label and the symbol, so the two agree.
    const bool favorite = library.isFavorite(album);
    entries << action(QStringLiteral("favorite"),
        favorite ? QStringLiteral("Remove Album from Favorites") : QStringLiteral("Favorite Album"),
        favorite ? QStringLiteral("star.slash") : QStringLiteral("star"),
        [&library, album] { library.toggleFavorite(album); });
    if (later.openAlbumGrouping)
        entries << action(QStringLiteral("groupAlbumTracks"), QStringLiteral("Group Album Tracks\u2026"),
            QStringLiteral("rectangle.stack.badge.plus"), [open = later.openAlbumGrouping, album] {
                // The grouping is opened only with at least one track.
                if (!album.tracks.isEmpty())
                    open(album.tracks);
            });
    if (later.findAlbumArtwork)
        entries << action(QStringLiteral("findArtwork"), QStringLiteral("Find Album Artwork\u2026"),
            QStringLiteral("photo.badge.magnifyingglass"), [find = later.findAlbumArtwork, album] { find(album); });
    if (later.composeShare)
        entries << action(QStringLiteral("share"), QStringLiteral("Share Album\u2026"),
            QStringLiteral("square.and.arrow.up"), [compose = later.composeShare, accent = s.accent, album] {
                // The accent is asked for when the entry is chosen, so a colour changed since the
                // menu was built is picked up; without an accent function a default colour is
                // used.
                compose(MacNowPlayingShareCardData::album(album, accent ? accent() : AppearanceColor()));
            });
    if (s.revealer) {
        // The file is resolved while the menu is built, because the entry is offered only if one
        // can be reached. The closure keeps that path and does not resolve it again.
        if (const std::optional<QString> file = firstResolvedFile(album))
            entries << action(QStringLiteral("showInFileManager"), QStringLiteral("Show in File Manager"),
                QStringLiteral("folder"), [revealer = s.revealer, path = *file] { revealer->reveal(path); });
    }
    if (m_send)
        entries << action(QStringLiteral("send"), QStringLiteral("Send to Velmo for iPhone"),
            QStringLiteral("iphone.and.arrow.forward"), [send = m_send, album] { send(album.tracks); });
    entries << ContextMenuEntry::separator();

    ContextMenuEntry remove = action(QStringLiteral("remove"), QStringLiteral("Remove Album from Library"),
        QStringLiteral("trash"), [removal = s.removal, &library, &player, album] {
            // The removal goes through the confirmation; without that service the entry is still
            // listed, but choosing it does nothing.
            if (removal)
                removal->confirmRemoveAlbumFromLibrary(album, library, player);
        });
    remove.destructive = true;
    entries << remove;
    return entries;
}

} // namespace velmo
