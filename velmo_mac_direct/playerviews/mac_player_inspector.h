#pragma once

namespace velmo {

// The pane the now-playing window's inspector shows. Until that window's
// state exists there is no pane to choose.
class MacPlayerInspector {
public:
    virtual ~MacPlayerInspector() = default;

    // Up Next, for the next time the now-playing window opens.
    virtual void showQueue() { }
};

} // namespace velmo
