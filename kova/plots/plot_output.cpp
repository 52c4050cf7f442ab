// The plot file's fatal ends and the sectioning of a plotted map.
#include "kova/plots/plot_output.hpp"

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "kova/search_region.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

[[noreturn]] void plot_file_fatal(std::string_view routine, std::string_view action, const std::string& name) {
    static const Format message("(/, 1x, a6, '> *Fatal* ', 'Error ', a, ' PostScript file ', a, /, ' PROGRAM ABORT')");
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render(
                                                       {std::string(routine), std::string(action), name})));
}

bool is_permutation_of_angles(int across, int down, int section) {
    const auto valid = [](int m) { return m >= 1 && m <= 3; };
    return valid(across) && valid(down) && valid(section) && across != down && across != section &&
           down != section;
}

}  // namespace

void open_plot_file(foundations::PlotFile& file, const std::string& name, std::string_view routine) {
    if (name.empty() || !file.open(name)) plot_file_fatal(routine, "Opening", name);
}

void check_plot_file(const foundations::PlotFile& file, const std::string& name, std::string_view routine) {
    if (file.failed()) plot_file_fatal(routine, "Writing", name);
}

void close_plot_file(foundations::PlotFile& file, const std::string& name, std::string_view routine) {
    if (!file.close()) plot_file_fatal(routine, "Writing", name);
}

std::string trimmed_name(const std::string& field) {
    const auto first = field.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

Sectioning plot_sectioning(State& state) {
    if (state.tfuncn.tftype == 0 && state.angtyp.srchty == "P") return {};
    miscel& m = state.miscel;
    if (!is_permutation_of_angles(m.across, m.down, m.sectax)) {
        m.across = 0;
        m.down = 0;
        m.sectax = 0;
        cklmts(state, 3);
    }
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
