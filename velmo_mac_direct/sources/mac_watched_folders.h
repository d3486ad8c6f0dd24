#pragma once

#include "platform/date.h"

#include <qcoro/qcorotask.h>

namespace velmo {

class MacLibrary;

// The watched folders, rescanned into the library. Until they exist there is
// no folder to scan: no scan runs.
class MacWatchedFolders {
public:
    virtual ~MacWatchedFolders() = default;

    virtual bool scanning() const { return false; }
    // Scans when the last automatic scan is at least `minimumInterval` [s] old.
    virtual QCoro::Task<> scanIfDue(MacLibrary &library, Date now, double minimumInterval)
    {
        Q_UNUSED(library);
        Q_UNUSED(now);
        Q_UNUSED(minimumInterval);
        co_return;
    }
};

} // namespace velmo
