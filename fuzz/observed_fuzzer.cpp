// Fuzz target of zu's readers of reflection files: the observed reflections (read twice through
// their run-time format, reduced, sorted, shelled, then the large terms and the P1 expansion) and
// the difference coefficients attached to such a list.
//
// Input: one byte choosing the reader (bit 0: difference coefficients), the phase column and the
// hand (bits 1, 2) and the space group (the rest); then one line, the run-time format; the rest is
// the file.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/defined_ends.hpp"
#include "fuzz/kept_zu_work.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "zu/driver.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/data/reflection_expansion.hpp"
#include "zu/state/state.hpp"
#include "zu/crystal/symmetry.hpp"

const std::vector<std::string> fuzz::scratch_data_files = {"fobs.hkl"};
const std::vector<std::string> fuzz::scratch_output_files = {"zu.prt"};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return -1;
    const bool difference = (data[0] & 1) != 0;
    const bool phased = (data[0] & 2) != 0;
    const bool hand = (data[0] & 4) != 0;
    static const char* const groups[] = {"1", "4", "19", "96", "146", "152", "199", "214"};
    const char* group = groups[(data[0] >> 3) % 8];
    std::string_view text = fuzz::as_text(data + 1, size - 1);
    const auto end = text.find('\n');
    const std::string format(text.substr(0, std::min<std::size_t>(end, 38)));
    if (format.find_first_of("\r\n") != std::string::npos) return -1;
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    const fuzz::InScratchFolder scratch(difference ? "diff.dat" : "input.hkl", text);
    const int number = std::stoi(group);
    const std::string cell = number >= 143 && number < 195 ? "CELL 40 40 60 90 90 120" : "CELL 40 50 60";
    std::string commands = cell + "\nSYMM " + group + "\nRESO 30 4\nFREJ 1 0.5\n";
    if (difference) {
        // A list read from the data file of the scratch folder, then the fuzzed coefficients.
        commands += "FOBS fobs.hkl\nFUNC DIFF diff.dat " + format + "\n";
    } else {
        commands += "FOBS input.hkl\nFORM " + format + "\n";
        if (phased) commands += "FUNC EOEC\n";
        if (hand) commands += "FUNC HAND T\n";
    }
    std::istringstream input(commands);
    fuzz::NullStream terminal;
    zu::State state(terminal, 1);
    fuzz::kept_zu_work().lend(state);
    // The readers' defined ends.
    fuzz::run_to_defined_end([&] {
        zu::initss(state);
        zu::read_commands(state, input);
        zu::spgsym(state);
        zu::fobsin(state);
        if (difference) {
            zu::difinp(state);
        } else {
            zu::gtlarg(state);
            zu::expand(state);
        }
    });
    fuzz::kept_zu_work().take_back(state);
    return 0;
}
