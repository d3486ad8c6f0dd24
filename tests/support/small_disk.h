#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <sys/resource.h>

// Skips a test whose small disk could not be mounted; fails it instead where
// the run says mounting must work (scripts/test.sh as root).
#define VELMO_SKIP_WITHOUT_SMALL_DISK(disk)                                                                            \
    do {                                                                                                               \
        if (!(disk).active()) {                                                                                        \
            if (qEnvironmentVariableIsSet("VELMO_REQUIRE_MOUNT"))                                                      \
                FAIL() << "a small disk could not be mounted";                                                         \
            GTEST_SKIP() << "no right to mount a small disk here";                                                     \
        }                                                                                                              \
    } while (false)

namespace velmo::test {

// A private tmpfs of a given size mounted over a new folder while the object
// lives: a disk that really fills up. Mounting takes the right to mount
// (root); `active()` tells whether it is there, which a test should check
// (and skip without).
class ScopedSmallDisk {
public:
    explicit ScopedSmallDisk(qint64 bytes);
    ~ScopedSmallDisk();
    ScopedSmallDisk(const ScopedSmallDisk &) = delete;
    ScopedSmallDisk &operator=(const ScopedSmallDisk &) = delete;

    bool active() const { return m_active; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // Takes every byte still free with a file of its own; `release()`
    // removes it again.
    void fill();
    void release();
    qint64 freeBytes() const;

private:
    QTemporaryDir m_folder;
    bool m_active = false;
};

// Every write of this process past `bytes` into a file fails (EFBIG) while the
// object lives, as on a disk with no room left: a failure injected beneath the
// code that writes, without any mount.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(qint64 bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

private:
    struct rlimit m_previous { };
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace velmo::test
