#pragma once

#include "platform/heap_tuning.h"

#include <QList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace velmo {

// Calls `work(begin, end)` over [0, count) in slices of `sliceSize` on `pool`
// and the calling thread, and returns when all are done. A short range runs on
// the calling thread. Each slice must touch only its own part of the output.
template<typename Work>
void forEachSlice(qsizetype count, qsizetype sliceSize, Work &&work, QThreadPool *pool = QThreadPool::globalInstance())
{
    if (count <= sliceSize) {
        work(qsizetype(0), count);
        return;
    }
    std::vector<std::pair<qsizetype, qsizetype>> slices;
    for (qsizetype begin = 0; begin < count; begin += sliceSize)
        slices.emplace_back(begin, std::min(begin + sliceSize, count));
    QtConcurrent::blockingMap(
        pool, slices, [&work](const std::pair<qsizetype, qsizetype> &slice) { work(slice.first, slice.second); });
}

// Writes zeros over fresh memory on several threads. Here the first touch of
// fresh memory costs far more than anything later done with it, and threads
// pay it side by side.
inline void touchInParallel(void *data, size_t size, QThreadPool *pool = QThreadPool::globalInstance())
{
    constexpr size_t kChunk = 2u << 20;
    auto *const bytes = static_cast<char *>(data);
    forEachSlice(
        qsizetype((size + kChunk - 1) / kChunk), 1,
        [&](qsizetype from, qsizetype to) {
            for (qsizetype chunk = from; chunk < to; ++chunk) {
                const size_t offset = size_t(chunk) * kChunk;
                std::memset(bytes + offset, 0, std::min(kChunk, size - offset));
            }
        },
        pool);
}

// `count` default values, in memory touched first on several threads.
template<typename T> QList<T> freshList(qsizetype count, QThreadPool *pool = QThreadPool::globalInstance())
{
    QList<T> list;
    list.reserve(count);
    // The reserved room is raw memory until the values are made in it.
    adviseHugePages(list.constData(), size_t(count) * sizeof(T));
    touchInParallel(list.data(), size_t(count) * sizeof(T), pool);
    list.resize(count);
    return list;
}

} // namespace velmo
