#pragma once
// An allocator for the store's few big arrays (the attempts of a lab's year are tens of
// megabytes): a block of two megabytes or more is asked for in the system's large pages, so
// that filling it costs one page fault per two megabytes instead of one per four kilobytes, on
// the one thread that fills the store.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/mman.h>

namespace journal {

inline constexpr size_t kLargePage = 2 * 1024 * 1024;

template <class T> struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <class U> LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kLargePage)
            return std::allocator<T>().allocate(n);
        const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        void* block = std::aligned_alloc(kLargePage, rounded);
        if (!block)
            throw std::bad_alloc();
        // Only advice: where the system keeps no large pages the block is as any other.
        ::madvise(block, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n) {
        if (n * sizeof(T) < kLargePage)
            std::allocator<T>().deallocate(block, n);
        else
            std::free(block);
    }
    template <class U> bool operator==(const LargePageAllocator<U>&) const { return true; }
};

} // namespace journal
