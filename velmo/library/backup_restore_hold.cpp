/*
 * Maps each hold state to the sentence shown to the user.
 */
#include "velmo/library/backup_restore_hold.h"

namespace velmo {

QString backupRestoreHoldText(BackupRestoreHold hold)
{
    switch (hold) {
    case BackupRestoreHold::none:
        return {};
    case BackupRestoreHold::restoring:
        return QStringLiteral("Wait until the backup restore has finished.");
    case BackupRestoreHold::restored:
        return QStringLiteral("Quit and reopen Velmo to load the restored backup.");
    }
    // Reached only by a value outside the enumeration, which then reads like no hold.
    return {};
}

} // namespace velmo
