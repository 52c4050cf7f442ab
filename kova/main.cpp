// kova: the rotation-function program.
#include <iostream>

#include "foundations/pages.hpp"
#include "foundations/parallel_loop.hpp"
#include "kova/driver.hpp"

int main() {
    foundations::outbuf();
    const foundations::ThreadCount threads = foundations::thread_count_from_environment("KOVA_THREADS");
    kova::State state(std::cout, kova::checked_thread_count(threads, std::cout));
    return kova::run_kova(state, std::cin);
}
