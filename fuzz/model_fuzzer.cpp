// Fuzz target of kova's atomic-model reader: a fuzzed PDB file read, typed, grouped and written.
//
// Input: the model file. Two residue ranges (A/1 to A/50 and ?/1?? to B/20) group it, and the
// model is written back at a fixed orientation, so that every routine of the model meets it.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/defined_ends.hpp"
#include "fuzz/scratch_folder.hpp"
#include "kova/model/atomic_model.hpp"

const std::vector<std::string> fuzz::scratch_data_files{};
const std::vector<std::string> fuzz::scratch_output_files{};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::InScratchFolder scratch("model.pdb", fuzz::as_text(data, size));
    kova::atmdat model;
    kova::pcrefi refinement;
    refinement.nrange[0] = 1;
    refinement.grange[0][0] = {"A/1   ", "A/50  "};
    refinement.nrange[1] = 1;
    refinement.grange[1][0] = {"?/1?? ", "B/20  "};
    refinement.angov = {10, 20, 30};
    std::ostringstream terminal, print, written;
    // The reader's defined ends (too many atoms).
    fuzz::run_to_defined_end([&] {
        kova::atminp(model, "model.pdb", "Fuzz", terminal, print);
        kova::atmfff(model, terminal, print);
        kova::gtgrup(refinement, model, terminal, print);
        kova::atmout(model, refinement, kova::angtyp{}, written);
    });
    return 0;
}
