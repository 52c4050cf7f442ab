// Fuzz target of zu's calculated structure-factor file reader: a fuzzed file read as the terms of
// a T molecule (matched with the reflection list) or of the R molecule (paired with the symmetry
// copies), in P21 at 20 to 4 Angstrom.
//
// Input: one byte choosing the role (bit 0: R, else T) and whether the next line is the reading
// format (bit 1); the rest is the file.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/defined_ends.hpp"
#include "fuzz/kept_zu_work.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "zu/driver.hpp"
#include "zu/structure_factors/generated_reflections.hpp"
#include "zu/state/state.hpp"
#include "zu/structure_factors/structure_factors.hpp"
#include "zu/crystal/symmetry.hpp"

const std::vector<std::string> fuzz::scratch_data_files{};
const std::vector<std::string> fuzz::scratch_output_files = {"zu.prt"};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return -1;
    const bool r_molecule = (data[0] & 1) != 0;
    std::string_view text = fuzz::as_text(data + 1, size - 1);
    std::string format_words;
    if ((data[0] & 2) != 0) {
        const auto end = text.find('\n');
        const std::string_view format = text.substr(0, std::min<std::size_t>(end, 40));
        if (format.find_first_of("\r!") != std::string_view::npos) return -1;
        format_words = " " + std::string(format);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    const fuzz::InScratchFolder scratch("model.fc", text);
    std::istringstream commands(std::string("CELL 30 35 40 90 100 90\nSYMM 4\nRESO 20 4\nCOOR FC model.fc") +
                                format_words + "\nCOOR FL " + (r_molecule ? "R" : "T") + "\n");
    fuzz::NullStream terminal;
    zu::State state(terminal, 1);
    fuzz::kept_zu_work().lend(state);
    // The reader's defined ends (unopenable, unreadable, no reflection, a missing pair).
    fuzz::run_to_defined_end([&] {
        zu::initss(state);
        zu::read_commands(state, commands);
        zu::spgsym(state);
        zu::refgen(state);
        zu::sfcalc(state, r_molecule ? 0 : 1, r_molecule ? 1 : 0);
    });
    fuzz::kept_zu_work().take_back(state);
    return 0;
}
