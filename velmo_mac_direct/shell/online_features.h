#pragma once

namespace velmo {

// The switch that turns every online feature off, as far as the player reads
// it. Until the switch exists nothing goes online.
class OnlineFeatures {
public:
    virtual ~OnlineFeatures() = default;

    virtual bool enabled() const { return false; }
};

} // namespace velmo
