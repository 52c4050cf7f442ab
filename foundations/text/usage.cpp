// The command-line arguments of the programs.
#include "foundations/text/usage.hpp"

#include <ostream>
#include <string_view>

namespace foundations {

std::optional<int> find_usage_exit_status(int argc, const char* const* argv, std::string_view usage,
                                          std::ostream& out, std::ostream& error) {
    // With argc 0 or 1 there is no argument, so nothing is written and the program runs.
    if (argc <= 1) return std::nullopt;
    const std::string_view first = argv[1];
    // A help word followed by more arguments falls through to the refusal: argc 3 with "--help"
    // first returns 2.
    if (argc == 2 && (first == "-h" || first == "--help")) {
        out << usage;
        out.flush();
        return usage_asked_status;
    }
    error << usage;
    error.flush();
    return usage_refused_status;
}

}  // namespace foundations
