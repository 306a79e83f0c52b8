#pragma once

#include <cstddef>
#include <new>
#include <sys/mman.h>

namespace scrivlet::util {

// Allocates whole pages from the system and gives them back as they are freed, whatever the C
// library keeps. For a large buffer a worker thread holds for a moment: the C library keeps the
// top of a thread's own heap once it has grown there, for as long as the process runs.
template <typename T> struct PageAllocator {
    using value_type = T;

    PageAllocator() = default;
    template <typename U> PageAllocator(const PageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        void* pages = ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(pages);
    }
    void deallocate(T* pointer, std::size_t count) noexcept { ::munmap(pointer, count * sizeof(T)); }

    template <typename U> bool operator==(const PageAllocator<U>&) const noexcept { return true; }
};

} // namespace scrivlet::util
