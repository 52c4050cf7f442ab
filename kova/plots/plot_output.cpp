// The sectioning of a plotted map.
#include "kova/plots/plot_output.hpp"

#include "kova/grids/search_region.hpp"

namespace kova {

namespace {

bool is_permutation_of_angles(int across, int down, int section) {
    const auto valid = [](int m) { return m >= 1 && m <= 3; };
    return valid(across) && valid(down) && valid(section) && across != down && across != section &&
           down != section;
}

}  // namespace

Sectioning plot_sectioning(State& state) {
    // With tftype 0 and a polar search type the default Sectioning {1, 2, 3} is returned, and the
    // record's choice is left untouched.
    if (state.tfuncn.tftype == 0 && state.angtyp.srchty == "P") return {};
    miscel& m = state.miscel;
    // A bad choice is zeroed and handed to cklmts(state, 3) to choose again. The check is then
    // repeated, so a second failure also falls back to the default {1, 2, 3}.
    if (!is_permutation_of_angles(m.across, m.down, m.sectax)) {
        m.across = 0;
        m.down = 0;
        m.sectax = 0;
        cklmts(state, 3);
    }
    // Only three distinct values, each in 1..3, pass: (2, 3, 1) does, while (1, 1, 3) or (0, 2, 3)
    // do not.
    if (!is_permutation_of_angles(m.across, m.down, m.sectax)) return {};
    return {m.across, m.down, m.sectax};
}

SectionGrid section_grid(const State& state, const Sectioning& axes) {
    SectionGrid grid;
    for (std::size_t m = 0; m < 3; ++m) {
        grid.start[m] = state.slimtz.slim[m][0];
        grid.end[m] = state.slimtz.slim[m][1];
        grid.step[m] = state.slimtz.slim[m][2];
    }
    grid.ngrid = state.slimtz.ngrid;
    grid.across = axes.across;
    grid.down = axes.down;
    grid.tfun = state.tfuncn.tftype > 0;
    grid.polar = state.angtyp.srchty == "P";
    grid.polar_convention = state.angtyp.polcon;
    return grid;
}

}  // namespace kova
