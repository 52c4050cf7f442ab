// Fuzz target of the reflection readers of crystals A, B and C: a fuzzed reflection file read
// through a fuzzed record format by fobsin (crystal A or B), bobsin or cobsin, with the fast
// function's large-term selection and normalisation when asked.
//
// Input: one byte of choices (bits 0-1: the reader; 2: phased; 3: fast; 4: normalised; 5: origin
// removed; 6: high resolution 2.5 A instead of 3.5 A), then the format text up to the first
// newline (or H for a file of intensities), then the file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundations/crystal/cell.hpp"
#include "kova/records/reflection_files.hpp"
#include "foundations/reflections/resolution_shells.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "fuzz/defined_ends.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"

namespace {

using namespace foundations;
using namespace kova;

/// Cells and symmetry of the three crystals (orthorhombic, P212121), set up once.
struct Crystals {
    celdim cells;
    spgcym symmetry;
};

Crystals make_crystals() {
    Crystals crystals;
    fuzz::NullStream out;
    auto table = std::make_unique<symspg>();
    inispg(*table);
    for (int crystal = 1; crystal <= 3; ++crystal) {
        crystals.cells.cell[static_cast<std::size_t>(crystal - 1)] = {60, 70, 80, 90, 90, 90};
        gtcell(crystal, crystals.cells, out, "FUZZ");
        symnam("P212121", crystal, crystals.symmetry);
        spgsym(crystal, *table, crystals.symmetry, out, out);
    }
    return crystals;
}

const Crystals& crystals() {
    static const Crystals instance = make_crystals();
    return instance;
}

}  // namespace

const std::vector<std::string> fuzz::scratch_data_files{};
const std::vector<std::string> fuzz::scratch_output_files{};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned choices = data[0];
    const std::string_view rest = fuzz::as_text(data + 1, size - 1);
    const std::size_t end_of_format = rest.find('\n');
    const std::string_view format = rest.substr(0, end_of_format);
    const std::string_view file =
        end_of_format == std::string_view::npos ? std::string_view() : rest.substr(end_of_format + 1);
    const fuzz::InScratchFolder scratch("fuzz.hkl", file);

    // The work record is large: kept from input to input, as every reading starts its lists anew.
    static memory work;
    acryst a;
    bcryst b;
    ccryst c;
    dshell shells;
    a.file = b.file = c.file = text_field("fuzz.hkl");
    a.format = b.format = c.format = text_field(format);
    a.dmin = (choices & 64) ? 2.5f : 3.5f;
    b.power = c.power = 2.0f;
    b.sigcut = c.sigcut = 1.0f;
    b.fmin = c.fmin = 1.0f;
    LargeTermSettings settings;
    settings.phased = (choices & 4) != 0;
    settings.fast = (choices & 8) != 0;
    settings.norm = (choices & 16) != 0;
    settings.orig = (choices & 32) != 0;
    celdim cells = crystals().cells;
    const spgcym& symmetry = crystals().symmetry;
    fuzz::NullStream print;
    fuzz::NullStream terminal;
    // The readers' defined ends: a file that does not read, no reflection, too many.
    fuzz::run_to_defined_end([&] {
        gtdgrd(shells, a.dmax, a.dmin);
        switch (choices & 3) {
            case 0:
            case 1:
                fobsin((choices & 3) + 1, a, b, shells, work, cells, symmetry, settings, "FUZZ", print, terminal);
                break;
            case 2:
                bobsin(a, b, work, shells, cells, symmetry, settings, "FUZZ", print, terminal);
                break;
            default:
                cobsin(a, c, work, shells, cells, symmetry, settings, "FUZZ", print, terminal);
                break;
        }
    });
    return 0;
}
