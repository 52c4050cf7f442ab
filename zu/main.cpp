// zu: the translation-function program.
#include <iostream>

#include "foundations/pages.hpp"
#include "foundations/parallel_loop.hpp"
#include "zu/driver.hpp"

int main() {
    foundations::outbuf();
    const foundations::ThreadCount threads = foundations::thread_count_from_environment("ZU_THREADS");
    zu::State state(std::cout, zu::checked_thread_count(threads, std::cout));
    return zu::run_zu(state, std::cin);
}
