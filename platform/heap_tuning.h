#pragma once

#include <cstddef>

namespace velmo {

// Keeps freed memory in the process for reuse. A large library allocates and
// frees lists of tens of MiB on every change (tracks, albums, artists); by
// default glibc maps such blocks fresh and hands them back at once, and
// faulting them in again costs seconds on 100,000 tracks. Call once, first
// thing in main.
void keepFreedMemoryForReuse();

// Hands the freed memory of every heap back to the system: the pages that
// keepFreedMemoryForReuse keeps. Once start-up's passes over a large library
// are over, what they freed is not wanted again soon.
void releaseFreedMemory();

// Asks for huge pages under [data, data + size), before it is first written.
// Touching tens of MiB of fresh memory one small page at a time costs far
// more than filling it.
void adviseHugePages(const void *data, size_t size);

} // namespace velmo
