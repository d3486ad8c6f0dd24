#pragma once

#include <QUuid>

namespace velmo {

// The loudness analysis, as far as the player asks it. Without a measurement
// (and until the analysis exists) every track plays at 0 dB.
class LoudnessService {
public:
    virtual ~LoudnessService() = default;

    // The playback gain of a track, by its shared-model id [dB]: the stored
    // gain while normalisation is on, else 0.
    virtual float gain(const QUuid &trackID) const
    {
        Q_UNUSED(trackID);
        return 0;
    }
};

} // namespace velmo
