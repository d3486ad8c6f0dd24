/*
 * Builds a playback engine on a real audio output, waits for its clock to pass one second, then
 * floods it with seeks and volume changes; startPlaying must succeed before dragSliders, which
 * dereferences the engine.
 */
#include "tests/playback/sink_rig.h"

#include "tests/support/audio_fixtures.h"

#include <QTest>

#include <gtest/gtest.h>

namespace velmo::test {

void SinkRig::startPlaying()
{
    output = std::make_unique<SinkAudioOutput>();
    engine = std::make_unique<AudioEngine>(*output);
    engine->onOutputRecoveryFailed = [this] { ++recoveryFailures; };
    path = makeMedia(QStringLiteral("sine-20s.flac"), sineInput(20 * 44100) + QStringList {"-c:a", "flac"});
    ASSERT_TRUE(engine->load(path, true, engine->beginLoad(), 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine->currentTime() > 1.0; }, 10000));
}

double SinkRig::dragSliders()
{
    double lastSeek = 0;
    for (int i = 0; i < 1000; ++i) {
        // Climbs from 2.00 to 6.99 s twice, so the value returned is 6.99.
        lastSeek = 2.0 + 0.01 * (i % 500);
        engine->seek(lastSeek);
        engine->setVolume(i % 2 ? 0.5f : 1.0f);
        QCoreApplication::processEvents();
    }
    engine->setVolume(1.0f);
    return lastSeek;
}

void SinkRig::reset()
{
    engine.reset();
    output.reset();
}

} // namespace velmo::test
