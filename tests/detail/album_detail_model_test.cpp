// The album page's model over a real library of generated MP3s and the real
// player on the offline output: row marks by dataChanged only, the state
// across new album values, the companion made anew per mode and track from
// the registry, the menus and their seams.
#include "tests/browse/menu_world.h"
#include "tests/support/temp_home.h"
#include "velmo/detail/album_track_list_model.h"
#include "velmo/detail/mac_album_detail_model.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// A companion's model that only remembers what it was made for.
class StandInCompanion : public QObject {
public:
    StandInCompanion(MacAlbumCompanionMode mode, const MacAlbumCompanionSubject &subject)
        : mode(mode), trackID(subject.track.libraryID), albumKey(subject.album.key)
    { }
    MacAlbumCompanionMode mode;
    QString trackID;
    QString albumKey;
};

// An artwork chooser that notes the albums it was asked to choose for.
class RecordingChooser : public AlbumArtworkChooser {
public:
    bool canChooseFile() const override { return true; }
    void chooseArtworkFile(const MacAlbum &album) override { chosenFor << album.key; }
    void applyChosenArtwork(const QByteArray &, const MacAlbum &) override { }
    QStringList chosenFor;
};

QStringList entryIDs(const ContextMenuModel &menu)
{
    QStringList ids;
    for (const ContextMenuEntry &entry : menu.entries())
        ids << (entry.kind == ContextMenuEntry::Kind::separator ? QStringLiteral("|") : entry.id);
    return ids;
}

} // namespace

class AlbumDetailModelTest : public test::TempHomeTest {
protected:
    std::unique_ptr<test::MenuWorld> world;
    MacAlbumCompanionRegistry registry;
    QList<QPointer<StandInCompanion>> made;
    QSet<QString> selection;
    QList<QList<MacTrack>> sent;
    RecordingChooser chooser;

    void SetUp() override
    {
        world = std::make_unique<test::MenuWorld>(home.path());
        ASSERT_TRUE(world->import(test::writeAlbum(home.filePath("music/five"), "Five", "Ava Lune",
            {"One", "Two", "Three"}, "2019", test::makeImage(200, 200))));
        ASSERT_TRUE(
            world->import(test::writeAlbum(home.filePath("music/other"), "Other", "Rio", {"Elsewhere"}, "2001")));
        for (const MacAlbumCompanionMode mode : {MacAlbumCompanionMode::lyrics, MacAlbumCompanionMode::details}) {
            registry.registerCompanion(
                mode, title(mode), QUrl("qrc:/stand-in.qml"), [this, mode](const MacAlbumCompanionSubject &subject) {
                    auto model = std::make_unique<StandInCompanion>(mode, subject);
                    made << model.get();
                    return model;
                });
        }
    }

    MacAlbum albumNamed(const QString &title) const
    {
        for (const MacAlbum &album : world->library.albums()) {
            if (album.title == title)
                return album;
        }
        return {};
    }

    std::unique_ptr<MacAlbumDetailModel> page(const QString &title = "Five")
    {
        MacAlbumDetailServices services;
        services.library = &world->library;
        services.player = &world->player;
        services.selectedIDs = [this] { return selection; };
        services.setSelectedIDs = [this](QSet<QString> ids) { selection = std::move(ids); };
        services.send = [this](const QList<MacTrack> &tracks) { sent << tracks; };
        services.menus = &world->services;
        services.companions = &registry;
        services.artworkChooser = &chooser;
        return std::make_unique<MacAlbumDetailModel>(std::move(services), albumNamed(title), "Albums");
    }

    StandInCompanion *companion(const MacAlbumDetailModel &page)
    {
        return static_cast<StandInCompanion *>(page.companionModel());
    }

    QString id(int row) { return albumNamed("Five").tracks[row].libraryID; }
};

// The playing indicator, pause, hearts and the highlight change only the rows
// concerned; a new value of the album changes the edited row alone.
TEST_F(AlbumDetailModelTest, RowMarksChangeOnlyTheRowsConcerned)
{
    auto model = page();
    AlbumTrackListModel &rows = *model->tracks();
    ASSERT_EQ(rows.count(), 3);
    const auto role = [&](int row, int role) { return rows.data(rows.index(row), role); };
    EXPECT_EQ(role(0, AlbumTrackListModel::numberRole), "1");
    EXPECT_TRUE(role(0, AlbumTrackListModel::inspectedRole).toBool());
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
    const auto changedRows = [&] {
        QList<int> changed;
        for (const QList<QVariant> &change : std::as_const(changes)) {
            const int first = change[0].toModelIndex().row();
            for (int row = first; row <= change[1].toModelIndex().row(); ++row)
                changed << row;
        }
        changes.clear();
        return changed;
    };

    world->library.toggleFavorite(albumNamed("Five").tracks[1]);
    EXPECT_EQ(changedRows(), QList<int> {1});
    EXPECT_TRUE(role(1, AlbumTrackListModel::favoriteRole).toBool());

    world->player.play(albumNamed("Five").tracks[2], albumNamed("Five").tracks, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([this] { return world->player.isPlaying(); }, 10000));
    EXPECT_EQ(role(2, AlbumTrackListModel::indicatorRole), "speaker.wave.2.fill");
    EXPECT_EQ(role(2, AlbumTrackListModel::numberRole), "3");
    // Row 2 for its indicator and, followed by the player, the highlight.
    QList<int> afterPlay = changedRows();
    std::sort(afterPlay.begin(), afterPlay.end());
    afterPlay.erase(std::unique(afterPlay.begin(), afterPlay.end()), afterPlay.end());
    EXPECT_EQ(afterPlay, (QList<int> {0, 2}));
    EXPECT_TRUE(role(2, AlbumTrackListModel::inspectedRole).toBool());

    world->player.togglePlayPause();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !world->player.isPlaying(); }, 10000));
    EXPECT_EQ(role(2, AlbumTrackListModel::indicatorRole), "pause.fill");
    EXPECT_EQ(changedRows(), QList<int> {2});

    const MacTrack elsewhere = albumNamed("Other").tracks[0];
    world->player.play(elsewhere, {elsewhere}, std::nullopt);
    EXPECT_EQ(role(2, AlbumTrackListModel::indicatorRole), "");
    EXPECT_EQ(role(2, AlbumTrackListModel::numberRole), "3");

    // An edit of the first title: a new album value, the first row alone.
    changes.clear();
    MacAlbum edited = albumNamed("Five");
    edited.tracks[0].metadataOverride
        = MacTrack::MetadataOverride {"Uno", "Ava Lune", "Five", std::nullopt, std::nullopt};
    model->setAlbum(edited);
    EXPECT_EQ(changedRows(), QList<int> {0});
    EXPECT_EQ(role(0, AlbumTrackListModel::titleRole), "Uno");
    EXPECT_EQ(resets.size(), 0);
}

// The companion is made anew, with a fresh model, whenever the mode or the
// inspected track changes, and only then; its old model goes; a mode
// without a companion has no segment and shows nothing.
TEST_F(AlbumDetailModelTest, TheCompanionIsMadeAnewPerModeAndTrack)
{
    auto model = page();
    EXPECT_EQ(model->modes(), (QStringList {"lyrics", "details"}));
    EXPECT_EQ(model->modeTitles(), (QStringList {"Lyrics", "Details"}));
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(model->companionKey(), "lyrics|" + id(0));
    EXPECT_EQ(companion(*model)->trackID, id(0));
    EXPECT_EQ(companion(*model)->albumKey, albumNamed("Five").key);

    // Clicking row 3 moves the panel there and selects that track alone.
    model->clickRow(2);
    EXPECT_EQ(selection, QSet<QString> {id(2)});
    EXPECT_EQ(model->companionKey(), "lyrics|" + id(2));
    ASSERT_EQ(made.size(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(made[0].isNull());
    EXPECT_EQ(companion(*model), made[1].data());

    // Neither the player moving on, nor a favourite, nor a new album value,
    // nor a selection from elsewhere makes a new one.
    world->player.play(albumNamed("Five").tracks[0], albumNamed("Five").tracks, std::nullopt);
    world->library.toggleFavorite(albumNamed("Five").tracks[2]);
    model->setAlbum(albumNamed("Five"));
    selection = {id(1)};
    model->selectionDidChange();
    EXPECT_EQ(model->inspectedLibraryID(), id(2));
    EXPECT_EQ(made.size(), 2);

    model->setCompanionModeText("details");
    EXPECT_EQ(model->companionKey(), "details|" + id(2));
    model->setCompanionModeText("Lyrics");
    EXPECT_EQ(model->companionModeText(), "details");
    model->setCompanionModeText("lyrics");
    ASSERT_EQ(made.size(), 4);
    EXPECT_EQ(made[3]->mode, MacAlbumCompanionMode::lyrics);

    // Hidden: no companion; shown again: a fresh one in the same mode.
    model->toggleCompanion();
    EXPECT_FALSE(model->showsCompanion());
    EXPECT_EQ(model->companionModel(), nullptr);
    EXPECT_EQ(model->inspectorToggleTooltip(), "Show Lyrics (Ctrl+Alt+I)");
    model->toggleCompanion();
    EXPECT_EQ(model->companionKey(), "lyrics|" + id(2));
    EXPECT_EQ(made.size(), 5);
    EXPECT_EQ(model->inspectorToggleTooltip(), "Hide Lyrics, Details and About (Ctrl+Alt+I)");

    // About has no companion here: no segment, nothing shown.
    model->setCompanionMode(MacAlbumCompanionMode::about);
    EXPECT_EQ(model->companionModel(), nullptr);
    EXPECT_TRUE(model->companionComponent().isEmpty());
    EXPECT_EQ(made.size(), 5);

    // Leaving the album page: everything as a new page starts.
    model->reset();
    EXPECT_EQ(model->tracks()->count(), 0);
    EXPECT_FALSE(model->showsCompanion());
    model->setAlbum(albumNamed("Five"));
    EXPECT_EQ(model->companionKey(), "lyrics|" + id(1));
}

// Double click: that track plays with the album as the queue, untitled.
// Play starts at the first track; nothing happens for an empty album.
TEST_F(AlbumDetailModelTest, PlayingFromThePage)
{
    auto model = page();
    model->doubleClickRow(1);
    ASSERT_TRUE(world->player.currentTrack());
    EXPECT_EQ(world->player.currentTrack()->libraryID, id(1));
    EXPECT_EQ(world->player.queue().size(), 3);
    EXPECT_EQ(world->player.queueTitle(), std::nullopt);
    EXPECT_EQ(model->inspectedLibraryID(), id(1));

    model->play();
    EXPECT_EQ(world->player.currentTrack()->libraryID, id(0));
    model->reset();
    model->play();
    model->shuffle();
    EXPECT_EQ(world->player.currentTrack()->libraryID, id(0));
}

// The more-actions menu hides each entry whose target is not there, and no
// two dividers meet; each entry reaches its own target.
TEST_F(AlbumDetailModelTest, TheMoreActionsMenuShowsWhatCanRun)
{
    const MacAlbum five = albumNamed("Five");
    const auto noop = [] {};
    ContextMenuActions none;
    ContextMenuActions all;
    QList<QList<MacTrack>> grouped;
    QStringList found;
    all.openAlbumGrouping = [&](const QList<MacTrack> &tracks) { grouped << tracks; };
    all.findAlbumArtwork = [&](const MacAlbum &album) { found << album.key; };
    all.openAppleMusicArtist = [](const QString &, const std::optional<QString> &, const std::optional<QString> &) {};
    ContextMenuActions searchOnly;
    searchOnly.findAlbumArtwork = all.findAlbumArtwork;

    struct Case {
        const char *name;
        const ContextMenuActions &later;
        MacAlbumDetailModel::Actions page;
        QStringList ids;
    };
    const QList<Case> cases {
        {"nothing but the page's own", none, {noop, {}, noop}, {"send", "|", "remove"}},
        {"every target there", all, {noop, noop, noop},
            {"appleMusicArtist", "send", "groupAlbumTracks", "|", "findArtwork", "chooseImageFile", "|", "remove"}},
        {"the search alone", searchOnly, {noop, {}, noop}, {"send", "|", "findArtwork", "|", "remove"}},
        {"no send, no removal", none, {{}, noop, {}}, {"chooseImageFile"}},
    };
    for (const Case &c : cases) {
        PageActionsMenuModel menu;
        menu.show(MacAlbumDetailModel::moreActionEntries(five, c.later, c.page));
        EXPECT_EQ(entryIDs(menu), c.ids) << c.name;
    }

    // Through the page: grouping and search run the album menu's seams with
    // this album; the file entry asks the chooser; send hands the album.
    world->services.actions = all;
    auto model = page();
    ASSERT_TRUE(model->openMoreActions());
    PageActionsMenuModel &menu = *model->moreActions();
    menu.trigger(int(entryIDs(menu).indexOf("groupAlbumTracks")));
    menu.trigger(int(entryIDs(menu).indexOf("findArtwork")));
    menu.trigger(int(entryIDs(menu).indexOf("chooseImageFile")));
    menu.trigger(int(entryIDs(menu).indexOf("send")));
    ASSERT_EQ(grouped.size(), 1);
    EXPECT_EQ(grouped[0], five.tracks);
    EXPECT_EQ(found, QStringList {five.key});
    EXPECT_EQ(chooser.chosenFor, QStringList {five.key});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], five.tracks);
    EXPECT_EQ(menu.entry("send")->symbol, "iphone.and.arrow.forward");
    EXPECT_TRUE(menu.entry("remove")->destructive);
}

// The rows' menu acts on the one track whatever the window selects; the
// artwork's album menu has no open action and sends the album.
TEST_F(AlbumDetailModelTest, RowAndArtworkMenusActOnThisPage)
{
    QList<QList<MacTrack>> grouped;
    world->services.actions.openAlbumGrouping = [&](const QList<MacTrack> &tracks) { grouped << tracks; };
    auto model = page();
    selection = {id(0), id(1), id(2)};
    model->selectionDidChange();
    ASSERT_TRUE(model->openTrackMenu(1));
    TrackMenuModel &rowMenu = *model->trackMenu();
    rowMenu.trigger(int(entryIDs(rowMenu).indexOf("groupAlbumTracks")));
    ASSERT_EQ(grouped.size(), 1);
    ASSERT_EQ(grouped[0].size(), 1);
    EXPECT_EQ(grouped[0][0].libraryID, id(1));
    rowMenu.trigger(int(entryIDs(rowMenu).indexOf("send")));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].size(), 1);

    ASSERT_TRUE(model->openAlbumMenu());
    AlbumMenuModel &albumMenu = *model->albumMenu();
    EXPECT_EQ(albumMenu.entry("showAlbum"), nullptr);
    ASSERT_NE(albumMenu.entry("send"), nullptr);
    albumMenu.trigger(int(entryIDs(albumMenu).indexOf("send")));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1], albumNamed("Five").tracks);
}
