#pragma once

#include "platform/audio/sink_audio_output.h"
#include "velmo/playback/audio_engine.h"

#include <memory>

namespace velmo::test {

// The engine over the real output of the sound server PULSE_SERVER names.
struct SinkRig {
    // Plays a 20 s sine from its start until a second has passed; fails the
    // test otherwise.
    void startPlaying();
    void reset();
    // A thousand seeks and volume changes, each in a turn of the event loop
    // of its own, as from dragged sliders; returns the last position sought.
    double dragSliders();

    std::unique_ptr<SinkAudioOutput> output;
    std::unique_ptr<AudioEngine> engine;
    QString path; // of the sine
    int recoveryFailures = 0;
};

} // namespace velmo::test
