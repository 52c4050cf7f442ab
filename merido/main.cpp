// merido: the angle calculator.
#include <iostream>

#include "foundations/fatal.hpp"
#include "merido/console.hpp"
#include "merido/driver.hpp"

int main() {
    merido::State state(
        merido::Console{std::cin, std::cout, std::cerr, merido::standard_input_is_terminal()});
    try {
        return merido::run_merido(state);
    } catch (const foundations::FatalError& error) {
        // The calculator has no termination routine: the message, then the end of the run.
        for (const auto& line : error.lines()) std::cout << line << '\n';
        std::cout.flush();
        return 1;
    }
}
