#pragma once

namespace velmo {

// What the main window asks of the player windows' state: the now-playing
// window's inspector on Up Next before the window opens.
class MacPlayerInspector {
public:
    virtual ~MacPlayerInspector() = default;

    // Up Next, for the next time the now-playing window shows; a window
    // without that state chooses nothing.
    virtual void showQueue() { }
};

} // namespace velmo
