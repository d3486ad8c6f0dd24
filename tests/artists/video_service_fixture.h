#pragma once

#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/artists/mac_artist_video_service.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <memory>
#include <vector>

namespace velmo::test {

// A noisy image: too busy to compress below a few kilobytes.
inline QByteArray noisyImage(quint32 seed, const char *format = "JPEG", QSize size = QSize(160, 90))
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u + 1;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state >> 8);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// Lookups answered from a script, by the artist name asked for; a name
// without an answer is a miss. Shared with the fetcher, which the service
// owns, so that it outlives a service that goes mid-lookup.
struct FetchScript {
    QStringList asked;
    QHash<QString, MacArtistVideoFetching::Answer> answers;
    // While set, a lookup that has been asked waits.
    bool hold = false;

    void find(const QString &artist, const QString &videoID, const QByteArray &thumbnail)
    {
        answers.insert(artist, {MacArtistVideoFetchResult {artist, videoID, artist + " - Song", thumbnail}, false});
    }
};

class ScriptedVideoFetcher final : public MacArtistVideoFetching {
public:
    explicit ScriptedVideoFetcher(std::shared_ptr<FetchScript> script) : m_script(std::move(script)) { }

    QCoro::Task<Answer> fetchVideo(QString artist, NetworkCall) override
    {
        const std::shared_ptr<FetchScript> script = m_script;
        script->asked.append(artist);
        while (script->hold) {
            QCoro::Task<> pausing = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pausing;
        }
        co_return script->answers.value(artist);
    }

private:
    std::shared_ptr<FetchScript> m_script;
};

// A video service over a folder of the temporary home, with a clock the test
// moves: no pause is ever slept.
class VideoServiceFixture : public TempHomeTest {
protected:
    static constexpr double kDay = 86'400;

    MacArtistVideoService::Options options()
    {
        return {folder, [this] { return clock.now(); }, 30 * kDay, kDay, 0.3};
    }

    MacArtistVideoService &make(std::unique_ptr<MacArtistVideoFetching> fetcher)
    {
        service.reset();
        service = std::make_unique<MacArtistVideoService>(options(), std::move(fetcher), session);
        return *service;
    }
    MacArtistVideoService &make() { return make(std::make_unique<ScriptedVideoFetcher>(script)); }

    // Runs the worker to its end, each pause ended by moving the clock by its
    // length, which `waits` gets. False when it neither ends nor pauses.
    bool drain(std::vector<double> *waits = nullptr)
    {
        for (;;) {
            if (!QTest::qWaitFor([&] { return !service->isWorking() || clock.pendingTimers() > 0; }, 15000))
                return false;
            if (!service->isWorking())
                return true;
            const double seconds = clock.secondsToNextTimer().value_or(0);
            if (waits)
                waits->push_back(seconds);
            clock.advance(seconds);
        }
    }

    QString path(const QString &file) const { return folder + "/" + file; }

    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    ManualPlayerClock clock;
    NetworkSession session {online, clock};
    std::shared_ptr<FetchScript> script = std::make_shared<FetchScript>();
    QString folder = home.filePath("ArtistVideos");
    std::unique_ptr<MacArtistVideoService> service;
};

} // namespace velmo::test
