// The album and track menus over a real library in a temporary home: their
// entries in each state, and what choosing one does to the library, the
// playlists, the player and the file manager.
#include "platform/bookmark.h"
#include "tests/browse/menu_world.h"
#include "tests/support/fake_settings_portal.h"
#include "tests/support/temp_home.h"
#include "velmo/artists/artist_link_matching.h"
#include "velmo/browse/album_menu_model.h"
#include "velmo/browse/track_menu_model.h"
#include "velmo/library/album_derivation.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

using namespace velmo;

namespace {

// One line per entry: "—" for a separator, "text [symbol]" for an item,
// with its submenu, its state and its role.
QStringList describe(const ContextMenuModel &menu)
{
    // The suffixes are added in a fixed order: symbol, submenu titles, disabled, destructive.
    // Expected lists must follow it, as in "Remove Album from Library [trash] (destructive)".
    QStringList lines;
    for (const ContextMenuEntry &entry : menu.entries()) {
        if (entry.kind == ContextMenuEntry::Kind::separator) {
            lines << QStringLiteral("—");
            continue;
        }
        QString line = entry.text;
        // The track menu's entries carry no symbol, so their lines are bare text such as "Play
        // Next", with no empty brackets.
        if (!entry.symbol.isEmpty())
            line += " [" + entry.symbol + "]";
        if (entry.kind == ContextMenuEntry::Kind::submenu)
            line += " > " + entry.submenuTitles.join(", ");
        if (!entry.enabled)
            line += " (disabled)";
        if (entry.destructive)
            line += " (destructive)";
        lines << line;
    }
    return lines;
}

// Triggers the first entry with this id by its row. A missing id is recorded as a failure but does
// not stop the test, so later checks on what the action did still run and may fail as well.
void run(ContextMenuModel &menu, const QString &id)
{
    const auto &entries = menu.entries();
    for (int row = 0; row < entries.size(); ++row) {
        if (entries[row].id == id && entries[row].kind != ContextMenuEntry::Kind::separator) {
            // Nothing reads the entries after the trigger, so the action is free to change the
            // menu or what lies behind it.
            menu.trigger(row);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << id.toStdString();
}

// The index is the zero-based position within the submenu, not a row of the menu. As with run(), a
// missing id is a failure that lets the test go on.
void runSubmenu(ContextMenuModel &menu, const QString &id, int index)
{
    const auto &entries = menu.entries();
    for (int row = 0; row < entries.size(); ++row)
        if (entries[row].id == id)
            return menu.triggerSubmenu(row, index);
    ADD_FAILURE() << "no submenu " << id.toStdString();
}

// A file that cannot be opened, broken JSON and JSON that is not an array all give an empty list,
// so a comparison with a filled list fails instead of crashing. An element that is not a string
// becomes an empty string.
QStringList jsonStrings(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList strings;
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array())
        strings << value.toString();
    return strings;
}

// Keeps the order of the tracks given; a caller that does not care about order has to sort both
// sides itself.
QStringList ids(const QList<MacTrack> &tracks)
{
    QStringList ids;
    for (const MacTrack &track : tracks)
        ids << track.libraryID;
    return ids;
}

QStringList titles(const QList<MacTrack> &tracks)
{
    QStringList titles;
    for (const MacTrack &track : tracks)
        titles << track.descriptor.title;
    return titles;
}

// Every later subsystem's action set, each noting its call.
ContextMenuActions recordingActions(QStringList &calls)
{
    ContextMenuActions actions;
    // Each action holds a reference to the caller's list, and copies of the actions end up inside
    // the menu. The list must therefore be declared before the menu, so that it outlives it.
    actions.showTrackDetails = [&calls](const MacTrack &t) { calls << "details " + t.descriptor.title; };
    actions.editLibraryInfo = [&calls](const MacTrack &t) { calls << "info " + t.descriptor.title; };
    // The titles are joined in the order received, so one string shows both which tracks were
    // handed over and how they were sorted.
    actions.openAlbumGrouping
        = [&calls](const QList<MacTrack> &tracks) { calls << "group " + titles(tracks).join(','); };
    actions.findAlbumArtwork = [&calls](const MacAlbum &a) { calls << "artwork " + a.title; };
    actions.composeShare = [&calls](const MacNowPlayingShareCardData &card) { calls << "share " + card.quality; };
    // An absent album or song is written as "-". An album menu thus notes "apple Ava Lune|Night
    // Drive|-", and a track menu "apple Ava Lune|Alpha|A1".
    actions.openAppleMusicArtist
        = [&calls](const QString &artist, const std::optional<QString> &album, const std::optional<QString> &song) {
              calls << "apple " + artist + "|" + album.value_or("-") + "|" + song.value_or("-");
          };
    return actions;
}

// org.freedesktop.FileManager1 on a bus of the test's own: notes ShowItems.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One inner list per call, so a test can tell two calls with one URI from one call with two.
    QList<QStringList> shown;

public Q_SLOTS:
    // D-Bus finds this slot by its name and argument types, a string list and a string, so both
    // are part of the interface and cannot be changed freely, even though the second argument is
    // not used.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

// Takes what QDesktopServices opens for file URLs.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // The handler is registered for the whole process and calls the slot by the name given here,
    // so renaming open() would break it without a compile error.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Undone with the object, so that file URLs opened by later tests do not go to a catcher that
    // no longer exists.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// Menus are written as strings here: "|" is a separator and any other character is an action whose
// id is that character.
TEST(ContextMenuModelTest, SeparatorsNeverMeetNorEndTheMenu)
{
    const auto build = [](const QString &shape) {
        QList<ContextMenuEntry> entries;
        for (const QChar c : shape) {
            // Every entry starts as a separator and becomes an action by a change of kind and id.
            // Those two fields are what the reverse step below reads.
            ContextMenuEntry entry = ContextMenuEntry::separator();
            if (c != '|') {
                entry.kind = ContextMenuEntry::Kind::action;
                entry.id = c;
            }
            entries << entry;
        }
        return entries;
    };
    // The reverse of build, so that results can be compared, and printed on failure, as short
    // strings.
    const auto shape = [](const QList<ContextMenuEntry> &entries) {
        QString text;
        for (const ContextMenuEntry &entry : entries)
            text += entry.kind == ContextMenuEntry::Kind::separator ? QStringLiteral("|") : entry.id;
        return text;
    };
    // A run of separators shrinks to one, and those at either end go: in "a|||b|c" the three
    // become one and the single one stays, while "|a|" keeps just "a". A menu of nothing but
    // separators ends up empty.
    const std::pair<const char *, const char *> cases[] {
        {"a|b", "a|b"}, {"a||b", "a|b"}, {"a|||b|c", "a|b|c"}, {"|a|", "a"}, {"||", ""}, {"", ""}, {"ab|", "ab"}};
    for (const auto &[given, expected] : cases)
        EXPECT_EQ(shape(ContextMenuModel::tidied(build(QString::fromUtf8(given)))), QString::fromUtf8(expected))
            << given;
}

TEST(ContextMenuModelTest, TheAppleMusicLinkLeadsNowhereForUnknownNames)
{
    // The flag says whether the link leads somewhere, the opposite of being a placeholder. Case,
    // accents and repeated spaces make no difference, and blank names count as placeholders. The
    // whole name has to match: "Unknown Pleasures" starts like one and is still a real name.
    const std::pair<const char *, bool> cases[] {{"Ava Lune", true}, {"", false}, {"Unknown", false},
        {"UNKNOWN ARTIST", false}, {"Various Artists", false}, {"Várious Ártists", false}, {"N/A", false},
        {"Unknown Pleasures", true}, {"Various   ARTISTS", false}, {"  ", false}};
    for (const auto &[name, enabled] : cases)
        EXPECT_EQ(!ArtistLinkMatching::isPlaceholderName(QString::fromUtf8(name)), enabled) << name;
}

TEST(ShareCardTest, AnAlbumsCardNamesItsYearCountAndOrigin)
{
    // A year of zero or below is left out together with its dot, while year 1 is shown. The
    // singular is for a count of exactly one, so an empty album reads "0 songs".
    const struct {
        qint64 year;
        qsizetype count;
        const char *quality;
    } cases[] {{1999, 3, "1999 · 3 songs · Local album"}, {0, 1, "1 song · Local album"},
        {1, 0, "1 · 0 songs · Local album"}, {-4, 2, "2 songs · Local album"}};
    for (const auto &c : cases)
        EXPECT_EQ(MacNowPlayingShareCardData::albumQuality(c.year, c.count), QString::fromUtf8(c.quality)) << c.year;
}

class AlbumMenuTest : public test::TempHomeTest {
protected:
    // The temporary home belongs to the base class and so exists before these members are built
    // from it.
    test::MenuWorld world {home.path()};
    QString music = home.filePath(QStringLiteral("Music"));

    // Returns a copy, which does not follow later changes to the library; the tests ask again
    // after each step. An unknown title records a failure and yields an empty album.
    MacAlbum album(const QString &title)
    {
        for (const MacAlbum &album : world.library.albums())
            if (album.title == title)
                return album;
        ADD_FAILURE() << "no album " << title.toStdString();
        return {};
    }
    QString storage(const QString &name) const { return QDir(world.library.store().directoryPath()).filePath(name); }
};

// The menu's table, read anew at each opening: pin and favourite labels, the
// playlists, the caller's actions, the later subsystems' and the file
// manager's items.
TEST_F(AlbumMenuTest, EntriesFollowTheStateWhenTheMenuOpens)
{
    // The size is checked again at the end of this test, where the share card has to carry this
    // same cover.
    const QByteArray cover = test::makeImage(96, 96, "PNG", 3);
    ASSERT_TRUE(world.import(test::writeAlbum(
        music + "/Night", "Night Drive", "Ava Lune", {"One", "Two", "Three"}, QStringLiteral("1999"), cover)));
    // These services come without the later subsystems' actions, and no open or send callback is
    // set, so the items that need them are absent from the first list.
    AlbumMenuModel menu(world.services);
    menu.open(album("Night Drive"));
    EXPECT_EQ(describe(menu),
        (QStringList {"Pin Album [pin]", "—", "Play Night Drive [play.fill]", "Shuffle Night Drive [shuffle]",
            "Play Next [text.line.first.and.arrowtriangle.forward]", "Add to Up Next [text.badge.plus]", "—",
            "Favorite Album [star]", "Show in File Manager [folder]", "—",
            "Remove Album from Library [trash] (destructive)"}));

    // Pinned, a favourite, two playlists, the caller's actions and every
    // later subsystem's.
    world.library.togglePin(album("Night Drive"));
    world.library.toggleFavorite(album("Night Drive"));
    world.playlists.createPlaylist("Road");
    // The markup in the name has to come out unchanged in the submenu's titles.
    world.playlists.createPlaylist("<b>Late</b>");
    QStringList calls;
    // A copy, so the recording actions stay out of the world's own services, which the menu above
    // and the card menu below rely on.
    ContextMenuServices full = world.services;
    full.actions = recordingActions(calls);
    AlbumMenuModel fullMenu(full);
    // Both callbacks belong to the menu rather than to the services, and are set before open()
    // because that is when the entries are decided.
    fullMenu.setOpenAlbum([&](const MacAlbum &a) { calls << "open " + a.title; });
    fullMenu.setSend([&](const QList<MacTrack> &tracks) { calls << "send " + titles(tracks).join(','); });
    fullMenu.open(album("Night Drive"));
    EXPECT_EQ(describe(fullMenu),
        (QStringList {"Unpin Album [pin.slash]", "—", "View Artist in Apple Music [music.mic]",
            "Show Album in Library [rectangle.stack]", "Add to Playlist [text.badge.plus] > <b>Late</b>, Road",
            "Play Night Drive [play.fill]", "Shuffle Night Drive [shuffle]",
            "Play Next [text.line.first.and.arrowtriangle.forward]", "Add to Up Next [text.badge.plus]", "—",
            "Remove Album from Favorites [star.slash]", "Group Album Tracks… [rectangle.stack.badge.plus]",
            "Find Album Artwork… [photo.badge.magnifyingglass]", "Share Album… [square.and.arrow.up]",
            "Show in File Manager [folder]", "Send to Velmo for iPhone [iphone.and.arrow.forward]", "—",
            "Remove Album from Library [trash] (destructive)"}));
    // The ids run in the same order as the expected calls below, all from one opening of the menu.
    for (const char *id : {"appleMusicArtist", "showAlbum", "groupAlbumTracks", "findArtwork", "share", "send"})
        run(fullMenu, QString::fromUtf8(id));
    EXPECT_EQ(calls,
        (QStringList {"apple Ava Lune|Night Drive|-", "open Night Drive", "group One,Two,Three", "artwork Night Drive",
            "share 1999 · 3 songs · Local album", "send One,Two,Three"}));

    // The share card itself.
    ContextMenuActions cardOnly;
    // Left empty until the action is called, so the assertion below tells "never composed" from a
    // card with blank fields and guards the reads that follow.
    std::optional<MacNowPlayingShareCardData> card;
    cardOnly.composeShare = [&](const MacNowPlayingShareCardData &c) { card = c; };
    ContextMenuServices withCard = world.services;
    withCard.actions = cardOnly;
    AlbumMenuModel cardMenu(withCard);
    cardMenu.open(album("Night Drive"));
    run(cardMenu, "share");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Night Drive");
    EXPECT_EQ(card->artist, "Ava Lune");
    // An album's card is not about a playing track, so it has neither position nor length.
    EXPECT_EQ(card->elapsed, 0);
    EXPECT_EQ(card->duration, 0);
    EXPECT_EQ(card->kind, MacNowPlayingShareCardData::Kind::album);
    EXPECT_EQ(card->accent, (AppearanceColor {QColor(0xff, 0x6b, 0x3d), QColor(0xff, 0x80, 0x5a)}));
    ASSERT_TRUE(card->artwork);
    EXPECT_EQ(card->artwork->size(), QSize(96, 96));

    // The files gone: no file manager item.
    for (const MacTrack &track : album("Night Drive").tracks)
        ASSERT_TRUE(QFile::remove(*Bookmark::resolve(track.bookmark)));
    // Opened again because the entries were decided at the last opening, when the files were still
    // there.
    menu.open(album("Night Drive"));
    EXPECT_FALSE(menu.entry("showInFileManager"));
    // Deleting the files did not take the album out of the library, so it can still be removed
    // from there.
    EXPECT_TRUE(menu.entry("remove"));
}

// Pins, favourites and playlists change the files of the library folder;
// play and queue items reach the player.
TEST_F(AlbumMenuTest, ChoosingAnEntryChangesTheRealLibrary)
{
    ASSERT_TRUE(world.import(test::writeAlbum(music + "/A", "Alpha", "Ava Lune", {"A1", "A2", "A3", "A4", "A5"})));
    ASSERT_TRUE(world.import(test::writeAlbum(music + "/B", "Beta", "Bo Reyes", {"B1", "B2"})));
    AlbumMenuModel menu(world.services);

    // Pins: the newest first, in the file and in the library's pinned albums.
    menu.open(album("Alpha"));
    run(menu, "pin");
    menu.open(album("Beta"));
    run(menu, "pin");
    // Alpha was pinned first and Beta second, so Beta leads. The file is read without any waiting,
    // so the pin has to be on disk by the time the entry's action returns.
    EXPECT_EQ(
        jsonStrings(storage(MacLibrary::kPinnedAlbumsFileName)), (QStringList {album("Beta").key, album("Alpha").key}));
    ASSERT_EQ(world.library.pinnedAlbums().size(), 2);
    EXPECT_EQ(world.library.pinnedAlbums().first().title, "Beta");
    menu.open(album("Beta"));
    EXPECT_EQ(menu.entry("pin")->text, "Unpin Album");

    // Favourites: every track id written; the next menu offers the removal.
    menu.open(album("Alpha"));
    run(menu, "favorite");
    // Favourites may still be on their way to the disk when the action returns; reading the file
    // before this wait could show the old state.
    world.library.waitForFileWrites();
    QStringList favorites = jsonStrings(storage(MacLibrary::kFavoritesFileName));
    QStringList expected = ids(album("Alpha").tracks);
    // The order of ids in the file is not part of the check, so both lists are sorted before they
    // are compared.
    favorites.sort();
    expected.sort();
    EXPECT_EQ(favorites, expected);
    menu.open(album("Alpha"));
    EXPECT_EQ(menu.entry("favorite")->text, "Remove Album from Favorites");
    EXPECT_EQ(menu.entry("favorite")->symbol, "star.slash");

    // A playlist holding two of the five gets the other three, in album order.
    const QList<MacTrack> alpha = album("Alpha").tracks;
    // Indexes 3 and 1 are A4 and A2, deliberately out of album order. The result then shows that
    // existing tracks keep their places and that the missing A1, A3 and A5 are appended in album
    // order.
    const Playlist road
        = world.playlists.createPlaylist("Road", {Track::fromMacTrack(alpha[3]), Track::fromMacTrack(alpha[1])});
    menu.open(album("Alpha"));
    runSubmenu(menu, "addToPlaylist", 0);
    // Adding must extend the existing playlist, not make a second one; the id is compared below
    // for the same reason.
    ASSERT_EQ(world.playlists.userPlaylists().size(), 1);
    QStringList inPlaylist;
    for (const Track &track : world.playlists.userPlaylists().first().tracks)
        inPlaylist << track.title;
    EXPECT_EQ(inPlaylist, (QStringList {"A4", "A2", "A1", "A3", "A5"}));
    EXPECT_EQ(world.playlists.userPlaylists().first().id, road.id);

    // Play: the album from its first track, under its title; the queue items.
    run(menu, "play");
    ASSERT_TRUE(world.player.currentTrack());
    EXPECT_EQ(world.player.currentTrack()->descriptor.title, "A1");
    // The queue includes the track being played, not just those after it.
    EXPECT_EQ(titles(world.player.queue()), (QStringList {"A1", "A2", "A3", "A4", "A5"}));
    EXPECT_EQ(world.player.queueTitle(), std::optional<QString>("Alpha"));
    menu.open(album("Beta"));
    run(menu, "playNext");
    // A1 is playing and stays in front; both Beta tracks go right behind it in album order, ahead
    // of the rest of Alpha.
    EXPECT_EQ(titles(world.player.queue()), (QStringList {"A1", "B1", "B2", "A2", "A3", "A4", "A5"}));
}

// The first file that still exists goes to the file manager as an encoded
// URI; without a file manager its folder opens; without files the item goes.
TEST_F(AlbumMenuTest, ShowInFileManagerRevealsTheFirstFileThatExists)
{
    // The space and the accents are there for the encoding check: a space has to become %20 and
    // "é" the two bytes %C3%A9.
    const QStringList files
        = test::writeAlbum(music + "/Café Nights", "Café", "Ava Lune", {"First Song", "Été Song", "Last Song"});
    ASSERT_TRUE(world.import(files));
    // With the first file gone, the second has to be the one shown.
    ASSERT_TRUE(QFile::remove(files[0]));

    // A bus of its own keeps the test away from any file manager running in the user's session.
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection service = bus.connect(QStringLiteral("velmo-fake-file-manager"));
    FakeFileManager manager;
    // The object is registered before the service name, so whoever sees the name can already reach
    // the object behind it.
    ASSERT_TRUE(service.registerObject(FileRevealer::kPath, &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(FileRevealer::kService));
    // A second connection for the caller's side, so the request travels over the bus as it would
    // between two processes.
    QDBusConnection client = bus.connect(QStringLiteral("velmo-file-revealer"));
    FileRevealer revealer(client);
    UrlCatcher catcher;
    ContextMenuServices services = world.services;
    // The menu's services hold a plain pointer, so the revealer is declared before the menu and
    // outlives it.
    services.revealer = &revealer;
    AlbumMenuModel menu(services);

    menu.open(album("Café"));
    run(menu, "showInFileManager");
    // The call arrives through the event loop. This wait keeps the loop running, for up to five
    // seconds, so that the fake's slot can be called.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 5000));
    const QString encoded = QUrl::fromLocalFile(files[1]).toString(QUrl::FullyEncoded);
    EXPECT_TRUE(encoded.contains("%20") && encoded.contains("%C3%A9")) << encoded.toStdString();
    EXPECT_EQ(manager.shown, (QList<QStringList> {{encoded}}));
    EXPECT_TRUE(catcher.opened.isEmpty());

    // No file manager on the bus: the folder opens.
    service.unregisterService(FileRevealer::kService);
    // The menu is not opened again, so a missing file manager has to be noticed when the item is
    // chosen, not when the menu opens.
    run(menu, "showInFileManager");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.opened.isEmpty(); }, 5000));
    EXPECT_EQ(catcher.opened, (QList<QUrl> {QUrl::fromLocalFile(music + "/Café Nights")}));
    // Still the one call from before: the second choice went to the folder alone.
    EXPECT_EQ(manager.shown.size(), 1);

    // Every file gone: the item is not offered.
    QFile::remove(files[1]);
    QFile::remove(files[2]);
    menu.open(album("Café"));
    EXPECT_FALSE(menu.entry("showInFileManager"));
    service.unregisterObject(FileRevealer::kPath);
    // Qt keeps named connections for the whole process, so both names are released here and can be
    // used afresh.
    QDBusConnection::disconnectFromBus(QStringLiteral("velmo-file-revealer"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velmo-fake-file-manager"));
}

// The same fixture under its own name, so the track tests form their own group; the album tests
// are not run a second time.
class TrackMenuTest : public AlbumMenuTest { };

TEST_F(TrackMenuTest, EntriesFollowTheStateWhenTheMenuOpens)
{
    ASSERT_TRUE(world.import(test::writeAlbum(music + "/A", "Alpha", "Ava Lune", {"A1", "A2"})));
    const MacTrack first = world.library.tracks().first();
    TrackMenuModel menu(world.services);
    // The second argument holds the ids of the selected tracks; here nothing is selected.
    menu.open(first, {});
    // Without playlists, the later subsystems' items or a send action, the
    // separators around the missing items close up.
    EXPECT_EQ(describe(menu),
        (QStringList {"Play", "Play Next", "Add to Up Next", "Favorite", "—", "Remove from Library (destructive)"}));

    world.library.toggleFavorite(first);
    world.playlists.createPlaylist("Road");
    // The "%1" has to reach the submenu as it is, not be taken for a place to fill in.
    world.playlists.createPlaylist("Mix %1");
    QStringList calls;
    ContextMenuServices full = world.services;
    full.actions = recordingActions(calls);
    TrackMenuModel fullMenu(full);
    // Sending from here hands over the one clicked track, where the album menu hands over a list.
    fullMenu.setSend([&](const MacTrack &t) { calls << "send " + t.descriptor.title; });
    fullMenu.open(first, {});
    EXPECT_EQ(describe(fullMenu),
        (QStringList {"Play", "Play Next", "Add to Up Next", "Remove from Favorites", "Add to Playlist > Mix %1, Road",
            "—", "View Artist in Apple Music", "—", "Track Details…", "Edit Library Info…", "Group Album Tracks…",
            "Send to Velmo for iPhone", "—", "Remove from Library (destructive)"}));
    for (const char *id : {"appleMusicArtist", "trackDetails", "editLibraryInfo", "send"})
        run(fullMenu, QString::fromUtf8(id));
    EXPECT_EQ(calls, (QStringList {"apple Ava Lune|Alpha|A1", "details A1", "info A1", "send A1"}));
}

// Every item takes the clicked track; grouping takes the selection, in
// library order, only when the clicked track is in it.
TEST_F(TrackMenuTest, ChoosingAnEntryActsOnTheClickedTrack)
{
    ASSERT_TRUE(world.import(test::writeAlbum(music + "/A", "Alpha", "Ava Lune", {"A1", "A2", "A3", "A4"})));
    const QList<MacTrack> tracks = world.library.tracks();
    const MacTrack a3 = tracks[2];
    QStringList calls;
    ContextMenuServices services = world.services;
    services.actions = recordingActions(calls);
    TrackMenuModel menu(services);

    // The selection is given as A4, A3, A1 and an id the library does not have. The outcome "group
    // A1,A3,A4" shows that it is put in library order and that the unknown id is dropped.
    menu.open(a3, {tracks[3].libraryID, a3.libraryID, tracks[0].libraryID, "gone"});
    run(menu, "groupAlbumTracks");
    // A3 was clicked but is not among the selected A1 and A2, so the selection is ignored and A3
    // is grouped alone.
    menu.open(a3, {tracks[0].libraryID, tracks[1].libraryID});
    run(menu, "groupAlbumTracks");
    EXPECT_EQ(calls, (QStringList {"group A1,A3,A4", "group A3"}));
    EXPECT_EQ(titles(TrackMenuModel::tracksToGroup(a3, {"gone"}, tracks)), QStringList {"A3"});

    // Play: the whole library from the track; then the queue items.
    run(menu, "play");
    EXPECT_EQ(world.player.currentTrack()->descriptor.title, "A3");
    // The queue is not turned to begin with A3: the tracks before it stay in front, and A3 is
    // merely the current one. There is no title, unlike when an album is played.
    EXPECT_EQ(titles(world.player.queue()), (QStringList {"A1", "A2", "A3", "A4"}));
    EXPECT_EQ(world.player.queueTitle(), std::nullopt);
    menu.open(tracks[0], {});
    run(menu, "playNext");
    // A1 was already queued ahead of the current A3, so it is moved rather than doubled: it leaves
    // the front and comes back right after A3.
    EXPECT_EQ(titles(world.player.queue()), (QStringList {"A2", "A3", "A1", "A4"}));
    run(menu, "addToUpNext");
    // A1 is still in the queue, so adding it again neither repeats it nor moves it behind A4.
    EXPECT_EQ(titles(world.player.queue()), (QStringList {"A2", "A3", "A1", "A4"}));

    // Favourite and back; a playlist gets the track once.
    run(menu, "favorite");
    EXPECT_TRUE(world.library.favoriteIDs().contains(tracks[0].libraryID));
    // Opened again to get the new label; the second choice then takes the favourite away.
    menu.open(tracks[0], {});
    EXPECT_EQ(menu.entry("favorite")->text, "Remove from Favorites");
    run(menu, "favorite");
    EXPECT_TRUE(world.library.favoriteIDs().isEmpty());
    world.playlists.createPlaylist("Road");
    menu.open(tracks[0], {});
    runSubmenu(menu, "addToPlaylist", 0);
    // Chosen twice from the same open menu, so the repeat has to be caught when the track is
    // added, not when the entries are built.
    runSubmenu(menu, "addToPlaylist", 0);
    ASSERT_EQ(world.playlists.userPlaylists().first().tracks.size(), 1);
    EXPECT_EQ(world.playlists.userPlaylists().first().tracks.first().title, "A1");
}

// Before the first playlist, "Add to Playlist" opens the New Playlist sheet
// with the song or the album's songs waiting; afterwards it is the submenu.
TEST_F(TrackMenuTest, WithoutAPlaylistAddToPlaylistOpensTheNewPlaylistSheet)
{
    ASSERT_TRUE(world.import(test::writeAlbum(music + "/A", "Alpha", "Ava Lune", {"A1", "A2"})));
    QStringList calls;
    ContextMenuServices services = world.services;
    // Without this action and without playlists the entry is missing altogether, as in the plain
    // menu of the test above, because recordingActions() leaves it unset.
    services.actions.newPlaylistWith
        = [&calls](const QList<MacTrack> &tracks) { calls << "new " + titles(tracks).join(','); };
    TrackMenuModel tracks(services);
    tracks.open(world.library.tracks()[1], {});
    // Points into the menu's current entries, so it is used before the next open() and looked up
    // afresh afterwards.
    const ContextMenuEntry *add = tracks.entry("addToPlaylist");
    ASSERT_TRUE(add);
    EXPECT_EQ(add->kind, ContextMenuEntry::Kind::action);
    EXPECT_EQ(add->text, "Add to Playlist");
    run(tracks, "addToPlaylist");
    AlbumMenuModel albums(services);
    albums.open(world.library.albums().first());
    run(albums, "addToPlaylist");
    // The track menu passes just its clicked song, the album menu all of its songs in album order.
    EXPECT_EQ(calls, (QStringList {"new A2", "new A1,A2"}));

    world.playlists.createPlaylist("Road");
    tracks.open(world.library.tracks()[1], {});
    ASSERT_TRUE(tracks.entry("addToPlaylist"));
    // The action for a new playlist is still set, so the existence of a playlist is what turns the
    // entry into a submenu.
    EXPECT_EQ(tracks.entry("addToPlaylist")->kind, ContextMenuEntry::Kind::submenu);
}

#include "context_menu_test.moc"
