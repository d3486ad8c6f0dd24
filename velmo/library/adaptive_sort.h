#pragma once

#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <vector>

namespace velmo::AdaptiveSort {

// A stable merge sort of positions that takes the runs already in order as
// they are: one comparison per element for a sorted list, a few for a nearly
// sorted one. `less` must tell any two positions apart (break ties by
// position to keep the sort stable).

// Where the ascending runs of `items` begin, plus its end; nothing once
// there are more than `limit` runs.
template<typename Less>
std::optional<std::vector<size_t>> runBounds(const std::vector<qsizetype> &items, Less less, size_t limit)
{
    std::vector<size_t> bounds {0};
    for (size_t k = 1; k < items.size(); ++k) {
        if (!less(items[k - 1], items[k])) {
            if (bounds.size() == limit)
                return std::nullopt;
            bounds.push_back(k);
        }
    }
    bounds.push_back(items.size());
    return bounds;
}

// Merges neighbouring runs until one is left.
template<typename Less> void mergeRuns(std::vector<qsizetype> &items, std::vector<size_t> bounds, Less less)
{
    std::vector<qsizetype> buffer;
    while (bounds.size() > 2) {
        std::vector<size_t> merged {0};
        for (size_t r = 0; r + 2 < bounds.size(); r += 2) {
            const auto first = items.begin() + qsizetype(bounds[r]);
            const auto middle = items.begin() + qsizetype(bounds[r + 1]);
            const auto last = items.begin() + qsizetype(bounds[r + 2]);
            if (less(*middle, *(middle - 1))) {
                buffer.assign(first, last);
                const auto split = buffer.begin() + (middle - first);
                std::merge(buffer.begin(), split, split, buffer.end(), first, less);
            }
            merged.push_back(bounds[r + 2]);
        }
        if (merged.back() != items.size())
            merged.push_back(items.size());
        bounds = std::move(merged);
    }
}

template<typename Less> void sort(std::vector<qsizetype> &items, Less less)
{
    mergeRuns(items, *runBounds(items, less, items.size() + 1), less);
}

} // namespace velmo::AdaptiveSort
