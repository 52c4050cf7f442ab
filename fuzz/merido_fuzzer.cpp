// Fuzz target of merido's command interpreter: a fuzzed command stream run in process as main
// runs standard input (not a terminal), in a scratch folder holding a small command file
// (angles.com) for the @@ command. A fatal end is caught as main catches it.
//
// Input: the command lines.
#include <cstdint>
#include <istream>

#include "foundations/text/fatal.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "merido/driver.hpp"
#include "merido/state.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch_folder({"angles.com"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::run_command_stream(data, size, [](std::istream& input) {
        fuzz::NullStream output;
        fuzz::NullStream error;
        merido::State state(merido::Console{input, output, error, false});
        try {
            (void)merido::run_merido(state);
        } catch (const foundations::FatalError&) {
            // The calculator's fatal end, as main ends it.
        }
    });
}
