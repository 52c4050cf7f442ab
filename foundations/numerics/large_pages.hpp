// Work arrays of a quarter megabyte or more kept on large pages: the system then maps each 2 MiB
// of an array at one fault, and the first touch of a fresh transform grid or search map costs a
// fault or two instead of hundreds.
#pragma once

#include <cstddef>
#include <new>

#include "foundations/numerics/unset_allocator.hpp"

namespace foundations {

/// The size of one large page of the system.
inline constexpr std::size_t large_page_bytes = std::size_t{1} << 21;

/// The smallest request kept on large pages: an eighth of a page. On a virtual machine a fresh
/// small page (4 KiB) costs about 15 us to fault in and a large page about 150 us, as much as ten
/// small ones; an array of an eighth of a large page spans 64 small ones. From here on the arrays
/// are few (kova's search map and values, its search tables and G grid, the expansion's
/// registrations; zu's transform grids), and rounding up to a whole large page at most multiplies
/// what one takes by eight. Smaller arrays stay on ordinary pages, shared with their neighbours.
inline constexpr std::size_t large_page_threshold = large_page_bytes / 8;

/// Storage for `bytes`: from large_page_threshold on, whole large pages aligned on their size and
/// offered to the system as large pages (where it has them); below that, ordinary storage.
/// Throws std::bad_alloc when nothing is left.
void* allocate_work_array(std::size_t bytes);
/// Gives back storage of allocate_work_array.
void release_work_array(void* storage) noexcept;

/// The allocator of large work arrays (transform grids) every element of which is written before
/// it is read: new elements are left unset, so fresh pages are first touched where, and on the
/// thread, the work writes them, and arrays of half a large page or more lie on large pages.
template <typename T>
struct LargePageAllocator : UnsetAllocator<T> {
    template <typename U>
    struct rebind {
        using other = LargePageAllocator<U>;
    };

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocate_work_array(count * sizeof(T)));
    }
    void deallocate(T* storage, std::size_t) noexcept { release_work_array(storage); }

    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace foundations
