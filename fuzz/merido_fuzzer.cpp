// Fuzz target of merido's command interpreter: a fuzzed command stream run in process as main
// runs standard input (not a terminal), in a scratch folder holding a small command file
// (angles.com) for the @@ command. A fatal end is caught as main catches it.
//
// Input: the command lines.
#include <cstdint>
#include <istream>

#include "fuzz/defined_ends.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "merido/driver.hpp"
#include "merido/state.hpp"

const std::vector<std::string> fuzz::scratch_data_files = {"angles.com"};
const std::vector<std::string> fuzz::scratch_output_files{};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::run_command_stream(data, size, [](std::istream& input) {
        fuzz::NullStream output;
        fuzz::NullStream error;
        merido::State state(merido::Console{input, output, error, false});
        // The calculator's fatal end, as main ends it.
        fuzz::run_to_defined_end([&] {
            (void)merido::run_merido(state);
        });
    });
}
