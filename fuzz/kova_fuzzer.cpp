// Fuzz target of kova's command interpreter and the run it selects: a fuzzed command stream run
// in process as main runs standard input, in a scratch folder holding a small reflection file
// (fobs.hkl) and a small map file (small.map).
//
// Input: the command lines.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "kova/driver.hpp"
#include "kova/state.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch_folder({"fobs.hkl", "small.map"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::as_text(data, size));
    if (!fuzz::stays_in_working_folder(text)) return -1;
    const fuzz::InScratchFolder scratch;
    std::istringstream input(text);
    fuzz::NullStream terminal;
    {
        kova::State state(terminal);
        (void)kova::run_kova(state, input);
    }
    return 0;
}
