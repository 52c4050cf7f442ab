#include "foundations/numerics/freed_memory.hpp"

// Any header of the C library says which library it is.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif

namespace foundations {

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
    // The allocator's own default hands a heap's free top back beyond 128 KB and serves blocks
    // from 128 KB up by fresh mappings, raising that bound only as it sees them freed: with many
    // threads, each orientation's work arrays were then given back and faulted in again. Fixing
    // both bounds keeps them; the largest blocks (the look-up cube) are still mapped and unmapped.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // The library keeps up to 40 MB of the stacks of ended threads for new ones. At the default
    // size (the stack limit, usually 8 MB) it keeps five: every parallel loop of 8 threads then
    // mapped, guarded and unmapped stacks again, about a millisecond a loop on a virtual machine.
    // A search's threads need tens of kilobytes.
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        if (pthread_attr_setstacksize(&attributes, thread_stack_bytes) == 0) {
            pthread_setattr_default_np(&attributes);
        }
        pthread_attr_destroy(&attributes);
    }
#endif
}

}  // namespace foundations
