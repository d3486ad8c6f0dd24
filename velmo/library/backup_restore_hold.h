#pragma once

#include <QString>

namespace velmo {

// Whether the running services may write the files a library backup carries:
// not while a backup is restored over them, nor after a restore until the
// application starts again and loads what was restored.
enum class BackupRestoreHold { none, restoring, restored };

// The status line of a change refused under the hold; empty for none.
QString backupRestoreHoldText(BackupRestoreHold hold);

} // namespace velmo
