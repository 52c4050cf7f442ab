// kova: the rotation-function program.
#include <iostream>

#include "foundations/pages.hpp"
#include "kova/driver.hpp"

int main() {
    foundations::outbuf();
    kova::State state(std::cout);
    return kova::run_kova(state, std::cin);
}
