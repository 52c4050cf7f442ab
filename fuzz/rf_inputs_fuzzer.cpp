// Fuzz target of zu's readers of rotation-function results given as text (FUNC RFPE and RFPC):
// a fuzzed peak file (its header setting the angle conventions, then the orientation lines) or a
// fuzzed file of refined models (ATOM and HETATM records, models closed by TER, an END, a REMARK
// or the end of the file), as the input's first byte says.
//
// Input: one byte choosing the reader (even: peak file; odd: refined models), then the file.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/defined_ends.hpp"
#include "fuzz/kept_zu_work.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/driver.hpp"
#include "zu/searches/rotation_search.hpp"
#include "zu/state/state.hpp"

const std::vector<std::string> fuzz::scratch_data_files{};
const std::vector<std::string> fuzz::scratch_output_files{};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return -1;
    const bool models = (data[0] & 1) != 0;
    const std::string_view text = fuzz::as_text(data + 1, size - 1);
    const fuzz::InScratchFolder scratch;
    fuzz::NullStream terminal;
    zu::State state(terminal, 1);
    fuzz::kept_zu_work().lend(state);
    zu::initss(state);
    std::istringstream file{std::string(text)};
    // The readers' defined ends.
    fuzz::run_to_defined_end([&] {
        if (models) {
            state.corman.crdfmt = "PDB";
            zu::gtomdm(state, 1);
            std::size_t atoms = 0;
            zu::read_refined_models(state, file, [&atoms](zu::RefinedModel& model) { atoms += model.atoms.size(); });
        } else {
            zu::read_peak_file(state, file);
        }
    });
    fuzz::kept_zu_work().take_back(state);
    return 0;
}
