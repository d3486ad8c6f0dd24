#pragma once

#include <QString>

namespace velmo {

// Whether a file still has to be fetched from a cloud drive before it can be
// read. Every file here lives on a local or mounted file system, so every
// file counts as downloaded and nothing ever waits; the callers keep the
// checks so that their flow stays the same where a platform has cloud files.
class CloudFiles {
public:
    // How long an import or a transfer waits for a download.
    static constexpr double kDownloadTimeoutSeconds = 180;

    CloudFiles() = delete;

    static bool isUndownloadedCloudItem(const QString &path);
    // True when the file is available locally within the timeout.
    static bool waitForCloudDownload(const QString &path, double timeoutSeconds);
};

} // namespace velmo
