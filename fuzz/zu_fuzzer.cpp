// Fuzz target of zu's command interpreter and the run it selects: a fuzzed command stream run in
// process as main runs standard input, in a scratch folder holding a small reflection file
// (fobs.hkl).
//
// Input: the command lines.
#include <cstdint>
#include <istream>

#include "fuzz/kept_zu_work.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "zu/driver.hpp"
#include "zu/state/state.hpp"

const std::vector<std::string> fuzz::scratch_data_files = {"fobs.hkl"};
const std::vector<std::string> fuzz::scratch_output_files = {"zu.prt"};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::run_command_stream(data, size, [](std::istream& input) {
        fuzz::NullStream terminal;
        zu::State state(terminal, 1);
        fuzz::kept_zu_work().lend(state);
        (void)zu::run_zu(state, input);
        fuzz::kept_zu_work().take_back(state);
    });
}
