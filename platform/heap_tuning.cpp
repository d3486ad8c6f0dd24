#include "platform/heap_tuning.h"

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>

namespace velmo {

void keepFreedMemoryForReuse()
{
    // Blocks below 256 MiB come from the heap, and up to 512 MiB of free heap
    // stays mapped; anything larger still goes straight back to the kernel.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // Heaps are made usable 64 MiB at a time, not a page at a time: a large
    // library's load grows every thread's heap by tens of MiB, and each step
    // is a system call that, on a virtual machine, can cost as much as
    // filling the page. A thread's heap is at most 64 MiB, so it is made
    // usable whole, once. Only address space: pages cost memory when used.
    mallopt(M_TOP_PAD, 64 << 20);
}

void releaseFreedMemory()
{
    malloc_trim(0);
}

void adviseHugePages(const void *data, size_t size)
{
    // Only whole huge pages inside the block: the advice covers pages, and
    // the block's ends may share theirs with other allocations.
    constexpr uintptr_t kHugePage = 2u << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace velmo
