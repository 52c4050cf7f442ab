#include "foundations/numerics/freed_memory.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

#include <thread>

namespace {

// Whether a sanitizer stands in for the C library's allocator (which then ignores its settings).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ALLOCATOR_REPLACED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ALLOCATOR_REPLACED 1
#endif

#if defined(__GLIBC__) && !defined(ALLOCATOR_REPLACED)

/// Page faults of the calling thread so far.
long thread_page_faults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/// Faults taken by the second of two rounds that each allocate `bytes` in one block, write every
/// byte and free it.
long faults_of_second_round(std::size_t bytes) {
    long faults = 0;
    for (int round = 0; round < 2; ++round) {
        const long before = thread_page_faults();
        auto* block = static_cast<char*>(std::malloc(bytes));
        if (block == nullptr) return -1;
        std::memset(block, round + 1, bytes);
        // The block is used, so that neither the write nor the allocation can be left out.
        volatile char kept = block[bytes - 1];
        static_cast<void>(kept);
        std::free(block);
        faults = thread_page_faults() - before;
    }
    return faults;
}

TEST(FreedMemory, AWorkArrayMadeAgainOnAThreadReusesThePagesItFreed) {
    foundations::keep_freed_memory_for_reuse();
    // Sizes of a search's per-orientation arrays: 1, 4 and 16 MB; each on a thread of its own, as
    // the workers of a search are (each thread has a heap of its own).
    for (const std::size_t megabytes : {1, 4, 16}) {
        long faults = -1;
        std::thread worker([&] { faults = faults_of_second_round(megabytes << 20); });
        worker.join();
        EXPECT_GE(faults, 0) << megabytes << " MB";
        // A fresh block would take one fault per page: 256 per megabyte.
        EXPECT_LT(faults, 16) << megabytes << " MB";
    }
}

TEST(FreedMemory, ThreadsStartWithStacksTheLibraryKeepsForTheNextOnes) {
    foundations::keep_freed_memory_for_reuse();
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_default_np(&attributes), 0);
    std::size_t stack = 0;
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(stack, foundations::thread_stack_bytes);
    // Still room for a deep frame: a megabyte of it, written through.
    std::size_t sum = 0;
    std::thread deep([&sum] {
        volatile char frame[1 << 20];
        for (std::size_t i = 0; i < sizeof frame; i += 4096) frame[i] = static_cast<char>(i >> 12);
        for (std::size_t i = 0; i < sizeof frame; i += 4096) sum += static_cast<unsigned char>(frame[i]);
    });
    deep.join();
    EXPECT_EQ(sum, 255u * 256u / 2u);
}
#endif

}  // namespace
