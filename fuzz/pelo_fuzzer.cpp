// Fuzz target of kova's PELO map-file reader: a fuzzed file placed on a small search grid.
//
// Input: the PELO map file. The grid (0..40 in steps of 5 on each angle, 9 x 9 x 9 points) is
// fixed, so that records land inside it, beside it and far outside it.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/defined_ends.hpp"
#include "fuzz/scratch_folder.hpp"
#include "kova/translation/pelo_import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    std::istringstream input{std::string(text)};
    kova::ImportGrid grid;
    grid.start = {0, 0, 0};
    grid.step = {5, 5, 5};
    grid.ngrid = {9, 9, 9};
    std::vector<kova::real> map(9 * 9 * 9, 0.0f);
    std::vector<char> placed(map.size(), 0);
    // The reader's defined ends.
    fuzz::run_to_defined_end([&] {
        kova::read_pelo_records(input, "FUZZ.PEL", grid, map, placed);
    });
    return 0;
}
