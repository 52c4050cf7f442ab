// The contouring defaults set at start-up.
#include "kova/plots/contour_defaults.hpp"

namespace kova {

void inicnt(contor& levels, plotss& plots) {
    // The defaults are the records' own initial values; the levels of each set are left as they are.
    const contor defaults;
    levels.nlset = defaults.nlset;
    levels.nlev = defaults.nlev;
    levels.lstyle = defaults.lstyle;
    levels.sect1 = defaults.sect1;
    levels.sect2 = defaults.sect2;
    plots.psfil = plotss{}.psfil;
}

}  // namespace kova
