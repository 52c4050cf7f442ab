// Fuzz target of zu's translation-function map-file reader: a fuzzed map file read back by
// mapinp, its stored command lines replayed through the map-file entry of the interpreter, and
// the map read reported as a PEAK run reports it.
//
// Input: the map file.
#include <cstdint>
#include <string_view>

#include "fuzz/defined_ends.hpp"
#include "fuzz/kept_zu_work.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "zu/driver.hpp"
#include "zu/maps/map_file.hpp"
#include "zu/maps/map_report.hpp"
#include "zu/state/state.hpp"
#include "zu/crystal/symmetry.hpp"

const std::vector<std::string> fuzz::scratch_data_files{};
const std::vector<std::string> fuzz::scratch_output_files = {"zu.prt"};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    // The stored command lines may name files; none may lead outside the working folder.
    if (!fuzz::stays_in_working_folder(text)) return -1;
    const fuzz::InScratchFolder scratch("fuzz.map", text);
    fuzz::NullStream terminal;
    zu::State state(terminal, 1);
    fuzz::kept_zu_work().lend(state);
    zu::initss(state);
    state.angtip.mapfil = zu::fixed_text("fuzz.map", zu::file_name_length);
    state.cntrol.peak_map = 1;
    // The reader's defined ends, and those of the commands it replays.
    fuzz::run_to_defined_end([&] {
        zu::spgsym(state);
        if (const auto contents = zu::mapinp(state)) zu::output(state, contents->function, contents->result);
    });
    fuzz::kept_zu_work().take_back(state);
    return 0;
}
