// Large blocks written once and kept (rows and texts of long lists): on huge
// pages where the system has them, as a fault per 4 KB page of fresh memory
// costs more than filling a list of 100,000 rows. Freed with std::free.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace vel {

constexpr size_t kHugeBlock = 2 * 1024 * 1024;

// At least bytes, rounded up to whole huge pages; *rounded gets the size. Throws std::bad_alloc.
inline void* AllocateHugeBlock(size_t bytes, size_t* rounded = nullptr)
{
    const size_t size = ((bytes == 0 ? 1 : bytes) + kHugeBlock - 1) / kHugeBlock * kHugeBlock;
    void* p = std::aligned_alloc(kHugeBlock, size);
    if (!p) throw std::bad_alloc();
    madvise(p, size, MADV_HUGEPAGE);
    if (rounded) *rounded = size;
    return p;
}

} // namespace vel
