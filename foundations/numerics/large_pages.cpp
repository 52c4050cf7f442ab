// Storage of large work arrays on whole, aligned large pages.
#include "foundations/numerics/large_pages.hpp"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace foundations {

void* allocate_work_array(std::size_t bytes) {
    if (bytes < large_page_threshold) {
        if (void* storage = std::malloc(bytes == 0 ? 1 : bytes)) return storage;
        throw std::bad_alloc();
    }
    // Whole pages: a part-filled last page is still mapped at one fault.
    if (bytes > static_cast<std::size_t>(-1) - large_page_bytes) throw std::bad_alloc();
    const std::size_t whole = (bytes + large_page_bytes - 1) / large_page_bytes * large_page_bytes;
    void* storage = std::aligned_alloc(large_page_bytes, whole);
    if (storage == nullptr) throw std::bad_alloc();
#if defined(__linux__)
    // Only advice: where the system keeps no large pages the storage is mapped page by page.
    madvise(storage, whole, MADV_HUGEPAGE);
#endif
    return storage;
}

void release_work_array(void* storage) noexcept { std::free(storage); }

}  // namespace foundations
