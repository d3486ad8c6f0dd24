#include "tests/support/artwork_motion_views.h"

#include "tests/support/main_window_fixture.h"
#include "velmo/app/artwork_motion_more_items.h"
#include "velmo/artworkmotion/artwork_motion_menu.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"
#include "velmo/artworkmotion/artwork_motion_prompt_editor.h"
#include "velmo/artworkmotion/artwork_motion_store.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/now_playing_view_model.h"

#include <QDir>

namespace velmo::test {

namespace {

const QUrl kSheet(QStringLiteral("qrc:/qt/qml/Velmo/ArtworkMotion/ArtworkMotionPromptSheet.qml"));

// The store in the temporary home, and a preparation whose plans fail at
// once, as an unsuitable cover's do.
struct MotionServices {
    ArtworkMotionStore *store = nullptr;
    ArtworkMotionPreparation *preparation = nullptr;
    ArtworkMotionMenu *menu = nullptr;
    ArtworkMotionMoreItems *moreItems = nullptr;
};

MotionServices motionServices()
{
    MotionServices made;
    made.store = new ArtworkMotionStore(QDir::homePath() + QStringLiteral("/artwork-motion.json"));
    made.preparation = new ArtworkMotionPreparation(
        *made.store, [](QByteArray, QString, CancellationToken) -> QCoro::Task<ArtworkMotionPlanOutcome> {
            co_return ArtworkMotionPlanFailure(ArtworkMotionPlanIssue::unsuitable);
        });
    made.menu = new ArtworkMotionMenu(*made.store, *made.preparation, nullptr);
    made.moreItems = new ArtworkMotionMoreItems(*made.menu);
    return made;
}

// The fixture over the services, playing the first album; they go with it,
// after its view-models.
MainWindowFixture *playingFixture(ViewServices &services, QObject &owner, const MotionServices &motion)
{
    MainWindowFixtureOptions options;
    options.artworkCache = &services.artworkCache;
    options.moreItems = motion.moreItems;
    options.makeArtworkMotionEditor = [motion](const QByteArray &artwork, QObject *parent) -> QObject * {
        return new ArtworkMotionPromptEditor(*motion.store, *motion.preparation, artwork, parent);
    };
    options.artworkMotionEditorSheet = kSheet;
    auto *fixture = new MainWindowFixture(services.library, services.defaults, options, &owner);
    for (QObject *object : std::initializer_list<QObject *> {motion.menu, motion.preparation, motion.store})
        object->setParent(fixture);
    QObject::connect(fixture, &QObject::destroyed, [items = motion.moreItems] { delete items; });
    if (!services.library.albums().isEmpty()) {
        const MacAlbum album = services.library.albums().first();
        DesktopPlayer &player = fixture->player();
        player.play(album.tracks.first(), album.tracks, album.title);
        if (player.isPlaying())
            player.togglePlayPause();
    }
    return fixture;
}

std::optional<ArtworkData> playingCover(MainWindowFixture &fixture)
{
    const std::optional<MacTrack> current = fixture.player().currentTrack();
    return current ? current->artworkData : std::nullopt;
}

} // namespace

ViewEntry nowPlayingMotionMenu(const char *name)
{
    return {QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/velmo/tests/artworkmotion/MotionMenuSample.qml")),
        false, {1120, 760}, [](ViewServices &services, QObject &owner) {
            const MotionServices motion = motionServices();
            MainWindowFixture *fixture = playingFixture(services, owner, motion);
            if (const std::optional<ArtworkData> cover = playingCover(*fixture)) {
                const QString key = cover->sha256();
                ArtworkMotionLayer layer;
                layer.polygon = {{0.3, 0.3}, {0.7, 0.3}, {0.5, 0.7}};
                layer.translationY = 0.04;
                const Result<void> saved
                    = motion.store->save({{2, ArtworkMotionEffect::objects, {}, {}, QList<ArtworkMotionLayer> {layer}},
                                             true, std::nullopt, 1},
                        key);
                Q_UNUSED(saved);
                motion.preparation->prepare(key, cover->bytes(), std::nullopt, false);
            }
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->nowPlaying())}};
        }};
}

ViewEntry artworkMotionDescribe(const char *name)
{
    return {QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/NowPlayingWindow.qml")), true, {},
        [](ViewServices &services, QObject &owner) {
            const MotionServices motion = motionServices();
            MainWindowFixture *fixture = playingFixture(services, owner, motion);
            if (const std::optional<ArtworkData> cover = playingCover(*fixture)) {
                // The description last asked for shows in the sheet.
                motion.preparation->prepare(
                    cover->sha256(), cover->bytes(), QStringLiteral("Make the fist strike downward"), false);
                fixture->nowPlaying().customizeArtworkMotion(cover->bytes());
            }
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->nowPlaying())}};
        }};
}

} // namespace velmo::test
