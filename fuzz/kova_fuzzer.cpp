// Fuzz target of kova's command interpreter and the run it selects: a fuzzed command stream run
// in process as main runs standard input, in a scratch folder holding a small reflection file
// (fobs.hkl) and a small map file (small.map).
//
// Input: the command lines.
#include <cstdint>
#include <istream>

#include "fuzz/kept_kova_work.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "kova/driver.hpp"
#include "kova/records/state.hpp"

namespace {

fuzz::KeptKovaWork& kept() {
    static fuzz::KeptKovaWork work;
    return work;
}

}  // namespace

const std::vector<std::string> fuzz::scratch_data_files = {"fobs.hkl", "small.map"};
const std::vector<std::string> fuzz::scratch_output_files = {"kova.prt"};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::run_command_stream(data, size, [](std::istream& input) {
        fuzz::NullStream terminal;
        kova::State state(terminal, 1);
        kept().lend(state);
        (void)kova::run_kova(state, input);
        kept().take_back(state);
    });
}
