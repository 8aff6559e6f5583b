// A stable merge sort that stays inside the range whatever its comparison
// answers: callers' comparisons are not always a strict order (numbers by
// value beside words as text), and the standard sorts may then read past the
// ends of the range.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace vel {

template <class It, class Less> void TolerantSort(It first, It last, Less less)
{
    using T = typename std::iterator_traits<It>::value_type;
    const std::ptrdiff_t n = last - first;
    if (n < 2) return;
    std::vector<T> buf(first, last);
    std::vector<T> out(static_cast<size_t>(n));
    for (std::ptrdiff_t width = 1; width < n; width *= 2) {
        for (std::ptrdiff_t lo = 0; lo < n; lo += 2 * width) {
            const std::ptrdiff_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::ptrdiff_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // Take from the right only when it is strictly before: equal keys keep their order.
                if (less(buf[static_cast<size_t>(j)], buf[static_cast<size_t>(i)])) out[static_cast<size_t>(k++)] = std::move(buf[static_cast<size_t>(j++)]);
                else out[static_cast<size_t>(k++)] = std::move(buf[static_cast<size_t>(i++)]);
            }
            while (i < mid) out[static_cast<size_t>(k++)] = std::move(buf[static_cast<size_t>(i++)]);
            while (j < hi) out[static_cast<size_t>(k++)] = std::move(buf[static_cast<size_t>(j++)]);
        }
        buf.swap(out);
    }
    std::move(buf.begin(), buf.end(), first);
}

} // namespace vel
