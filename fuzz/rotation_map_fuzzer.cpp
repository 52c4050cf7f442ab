// Fuzz target of zu's reader of a rotation-function map file (FUNC RFMA): a fuzzed map file
// read by rfstat, its statistics listed and the orientations chosen, by cut-offs or by peaks as
// the input's first byte says.
//
// Input: one byte choosing the selection (even: cut-offs 0.8 .. 1.0; odd: the 10 highest peaks
// from 3 deviations up), then the map file.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/defined_ends.hpp"
#include "fuzz/kept_zu_work.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "zu/driver.hpp"
#include "zu/maps/rotation_map.hpp"
#include "zu/state/state.hpp"

const std::vector<std::string> fuzz::scratch_data_files{};
const std::vector<std::string> fuzz::scratch_output_files = {"zu.prt"};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return -1;
    const bool peaks = (data[0] & 1) != 0;
    const std::string_view text = fuzz::as_text(data + 1, size - 1);
    const fuzz::InScratchFolder scratch;
    fuzz::NullStream terminal;
    zu::State state(terminal, 1);
    fuzz::kept_zu_work().lend(state);
    zu::initss(state);
    if (peaks) {
        state.tfrftf.cutoff_low = 3.0f;
        state.tfrftf.cutoff_high = 1.0f;
        state.tfrftf.peak_count = 10;
    }
    std::istringstream map_unit{std::string(text)};
    // The reader's defined ends.
    fuzz::run_to_defined_end([&] {
        zu::rfstat(state, map_unit, "fuzz.map");
    });
    fuzz::kept_zu_work().take_back(state);
    return 0;
}
