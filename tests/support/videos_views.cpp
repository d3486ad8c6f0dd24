/*
 * Makes the two catalogue entries for the Videos screen, which differ in a single flag. When an
 * entry's function runs, it builds a VideosWorld owned by the given owner and hands the world's
 * model to the QML view.
 */
#include "tests/support/videos_views.h"

#include "platform/online_features.h"
#include "tests/support/videos_world.h"
#include "velmo/aihub/mac_videos_view_model.h"
#include "velmo/library/mac_library.h"

namespace velmo::test {

namespace {

const QUrl kVideosView(QStringLiteral("qrc:/qt/qml/Velmo/AIHub/MacVideosView.qml"));
const QSize kSize(1180, 900);

ViewEntry entry(const char *name, bool online)
{
    return {QString::fromLatin1(name), kVideosView, false, kSize, [online](ViewServices &services, QObject &owner) {
                const QStringList artists = services.library.artistNames();
                QList<MacArtistVideo> cached;
                // An empty library gives an empty cache.
                if (!artists.isEmpty())
                    cached.append(VideosWorld::video(artists.first(), 1));
                auto *world = new VideosWorld(services.library, services.defaults, cached, &owner);
                // The VideosWorld constructor turns online features on, so the flag is applied
                // after it.
                world->online().setEnabled(online);
                return QVariantMap {{QStringLiteral("model"), QVariant::fromValue(&world->view())}};
            }};
}

} // namespace

ViewEntry videos(const char *name)
{
    return entry(name, true);
}

ViewEntry videosOffline(const char *name)
{
    return entry(name, false);
}

} // namespace velmo::test
