/*
 * Frees nearly 64 MiB of small blocks and compares the process's resident memory before and after
 * releaseFreedMemory.
 */
#include "platform/heap_tuning.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

using namespace velmo;

namespace {

// Takes the second field of statm, which counts pages, times the page size; -1 if the file cannot
// be opened.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

TEST(HeapTuning, FreedMemoryIsKeptUntilReleased)
{
    keepFreedMemoryForReuse();
    constexpr size_t kBlock = 32 << 10;
    constexpr size_t kBlocks = 2048; // 64 MiB
    std::vector<void *> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::malloc(kBlock));
        // Written to, since untouched pages would not count as resident.
        std::memset(blocks.back(), 1, kBlock);
    }
    // One block stays in use at the end, as a live value would.
    for (size_t i = 0; i + 1 < kBlocks; ++i)
        std::free(blocks[i]);
    const qint64 kept = residentBytes();
    releaseFreedMemory();
    const qint64 released = residentBytes();
    std::free(blocks.back());
    ASSERT_GT(kept, 0);
    // A drop of just over half of what was freed is enough, which leaves room for memory the
    // allocator holds on to.
    EXPECT_GT(kept - released, qint64(32) << 20) << kept << " " << released;
}
