// Fuzz target of kova's map-file reader: a fuzzed map file read back by mapinp, its stored
// command lines passed through the command interpreter as a PEAK run does.
//
// Input: the map file.
#include <cstdint>
#include <string_view>

#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/search_map.hpp"
#include "fuzz/defined_ends.hpp"
#include "fuzz/kept_arrays.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "kova/driver.hpp"
#include "kova/plots/contour_defaults.hpp"
#include "kova/plots/map_file.hpp"
#include "kova/records/state.hpp"

namespace {

/// The rotation-function map (MAXGRD points), kept from input to input.
fuzz::KeptArray<foundations::real, foundations::LargePageAllocator<foundations::real>>& kept_map() {
    static fuzz::KeptArray<foundations::real, foundations::LargePageAllocator<foundations::real>> map;
    return map;
}

}  // namespace

const std::vector<std::string> fuzz::scratch_data_files{};
const std::vector<std::string> fuzz::scratch_output_files{};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    // The stored command lines may name files; none may lead outside the working folder.
    if (!fuzz::stays_in_working_folder(text)) return -1;
    const fuzz::InScratchFolder scratch("fuzz.map", text);
    fuzz::NullStream terminal;
    kova::State state(terminal, 1);
    kova::initss(state);
    kova::inicnt(state.contor, state.plotss);
    state.lunits.mapfil = kova::fixed_text("fuzz.map", 72);
    state.cntrol.imapin = 1;
    kept_map().lend(state.memory.rfmap);
    // The reader's defined ends, and those of the commands it replays.
    fuzz::run_to_defined_end([&] {
        kova::mapinp(state);
    });
    // The run wrote the map only at the points of its grid.
    kept_map().take_back(state.memory.rfmap, foundations::not_computed, 0,
                         foundations::MapLayout{state.slimtz.ngrid}.points());
    return 0;
}
