// Fuzz target of zu's coordinate-file reader (and the writer that follows it): a fuzzed file read
// into molecule 1 and written back.
//
// Input: one byte choosing the layout (PDB, WH, Diamond, user) and the coordinate type (OA, DA,
// DF); for the user layout the next line is the user format; the rest is the coordinate file.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/defined_ends.hpp"
#include "fuzz/kept_zu_work.hpp"
#include "fuzz/null_stream.hpp"
#include "fuzz/scratch_folder.hpp"
#include "zu/driver.hpp"
#include "zu/state/state.hpp"

const std::vector<std::string> fuzz::scratch_data_files{};
const std::vector<std::string> fuzz::scratch_output_files = {"zu.prt", "out.xyz"};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return -1;
    std::string_view text = fuzz::as_text(data + 1, size - 1);
    static const char* const layouts[] = {"PDB", "WH", "DIA", "USE"};
    static const char* const types[] = {"OA", "DA", "DF"};
    const int layout = data[0] % 4;
    const int type = (data[0] / 4) % 3;
    std::string format_line = std::string("COOR FO ") + layouts[layout];
    if (layout == 3) {
        const auto end = text.find('\n');
        const std::string_view user = text.substr(0, std::min<std::size_t>(end, 60));
        if (user.find_first_of("\r") != std::string_view::npos) return -1;
        format_line += " " + std::string(user);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    const fuzz::InScratchFolder scratch("model.xyz", text);
    std::istringstream commands("CELL 40 50 60 90 100 90\nMODE 45 50 55 90 95 90\n" + format_line + "\nCOOR TY " +
                                types[type] + "\nCOOR IN model.xyz\nCOOR OU out.xyz\nCOOR AD 7\nCOOR RO 10 20 30\n");
    fuzz::NullStream terminal;
    zu::State state(terminal, 1);
    fuzz::kept_zu_work().lend(state);
    // The reader's defined ends.
    fuzz::run_to_defined_end([&] {
        zu::initss(state);
        zu::read_commands(state, commands);
    });
    fuzz::kept_zu_work().take_back(state);
    return 0;
}
