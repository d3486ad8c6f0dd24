/*
 * Reports every file as already downloaded, so waiting succeeds at once.
 */
#include "velmo/library/cloud_files.h"

namespace velmo {

bool CloudFiles::isUndownloadedCloudItem(const QString &)
{
    return false;
}

bool CloudFiles::waitForCloudDownload(const QString &path, double)
{
    return !isUndownloadedCloudItem(path);
}

} // namespace velmo
