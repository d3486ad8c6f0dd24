#include "platform/heap_tuning.h"

#include <malloc.h>

namespace velmo {

void keepFreedMemoryForReuse()
{
    // Blocks below 256 MiB come from the heap, and up to 512 MiB of free heap
    // stays mapped; anything larger still goes straight back to the kernel.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

} // namespace velmo
