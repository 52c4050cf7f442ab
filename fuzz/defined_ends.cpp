// The defined ends of an input's run.
#include "fuzz/defined_ends.hpp"

#include "foundations/text/fatal.hpp"

namespace fuzz {

void run_to_defined_end(const std::function<void()>& work) {
    try {
        work();
    } catch (const foundations::FatalError&) {
        // The package's fatal end, as a program's main ends it.
    }
}

}  // namespace fuzz
