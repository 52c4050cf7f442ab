// The contouring defaults set at start-up.
#include "kova/plots/contour_defaults.hpp"

namespace kova {

void inicnt(contor& levels, plotss& plots) {
    levels.nlset = 0;
    levels.nlev.fill(0);
    levels.lstyle.fill(1);
    levels.sect1 = 0;
    levels.sect2 = 0;
    plots.psfil = std::string(plot_file_length, ' ');
}

}  // namespace kova
