#pragma once

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

namespace velmo {

class ToolWindowController;

// The open windows of one track, by kind and the track's libraryID: one
// window per kind and track. Opening again reuses the open window; closing it
// removes its entry, and only the registry keeps a controller while its
// window is open. Main thread only.
class TrackWindowRegistry {
public:
    // The kinds of per-track windows.
    enum class Kind { details, libraryInfo };
    // How an open window comes back: shown again, then brought to the front;
    // or only brought to the front (nothing without a window).
    enum class Reuse { showAgain, raiseOnly };

    static TrackWindowRegistry &shared();

    // The open controller, else nullptr.
    ToolWindowController *find(Kind kind, const QString &libraryID) const;
    // The open window of that track and kind brought back, else a new one
    // made by `make`, registered and shown. Nothing when `make` makes none
    // or its window did not open.
    ToolWindowController *show(
        Kind kind, const QString &libraryID, Reuse reuse, const std::function<ToolWindowController *()> &make);
    int count(Kind kind) const;

private:
    using Key = QPair<int, QString>;
    QHash<Key, QPointer<ToolWindowController>> m_open;
};

} // namespace velmo
