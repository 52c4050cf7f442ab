// zu: the translation-function program.
#include <iostream>

#include "foundations/pages.hpp"
#include "zu/driver.hpp"

int main() {
    foundations::outbuf();
    zu::State state(std::cout);
    return zu::run_zu(state, std::cin);
}
