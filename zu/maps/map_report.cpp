// zu's map report.
#include "zu/maps/map_report.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "foundations/plots/contour_levels.hpp"
#include "foundations/text/format.hpp"
#include "zu/plots/contour_plot.hpp"
#include "zu/plots/one_dimensional_plot.hpp"
#include "zu/maps/map_file.hpp"
#include "zu/state/map_functions.hpp"
#include "zu/state/print_file.hpp"
#include "zu/maps/translation_peaks.hpp"
#include "zu/structure_factors/translation_scores.hpp"

namespace zu {

using foundations::Format;

namespace {

// Narrows the double-precision sums and extremes to real for the Format writes and the slimtz
// fields.
real as_real(double value) { return static_cast<real>(value); }

}  // namespace

bool output(State& state, int f, std::span<const real> result) {
    slimtz& limits = state.slimtz;
    const std::string name(function_names.substr(static_cast<std::size_t>(4 * (f - 1)), 4));
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format heading("(5x,'The search results for FUNCTION ',a,'  -- ',//)");
    heading.write(print, {name});

    const bool grid_map = f <= 4;
    // The point count is formed in long long so that the product of the three grid sizes cannot
    // overflow int.
    const long long total = static_cast<long long>(limits.ngrid[0]) * limits.ngrid[1] * limits.ngrid[2];
    double maximum = -1.0e10, minimum = 1.0e10, sum = 0.0, sum_squares = 0.0;
    long long contributed = 0, packing = 0;
    // One pass gathers the extremes and the running sums from which the mean and deviation are
    // taken; a result shorter than the grid ends the pass at its last value.
    for (long long p = 0; p < total; ++p) {
        const auto at = static_cast<std::size_t>(grid_map ? 4 * p + (f - 1) : p);
        if (at >= result.size()) break;
        const double value = result[at];
        // Grid-function points at or below the cut-off level leave the statistics; those also
        // below the packing level are counted as packing, and the rest become the cut-off count
        // later.
        if (grid_map && value <= cut_off_rejection_below) {
            if (value < packing_rejection_below) ++packing;
            continue;
        }
        maximum = std::max(maximum, value);
        minimum = std::min(minimum, value);
        sum += value;
        sum_squares += value * value;
        ++contributed;
    }

    double scale = 1.0;
    if (!grid_map) {
        // A Fourier map whose maximum is not positive cannot be scaled to 100; the negated test
        // also catches a maximum left at its -1.0e10 start.
        if (!(maximum > 0.0)) {
            static const Format warning(
                "(' OUTPUT> *Warning* ','The maximum value for ','function ',a,' is less than 0')");
            warning.write(state.terminal, {name});
            return false;
        }
        // The scale makes the maximum read 100: a maximum of 25 gives a scale of 4.
        scale = 100.0 / maximum;
    } else if (contributed == 0) {
        static const Format warning("(' OUTPUT> *Warning* ','No grid point available for ','function ',a)");
        warning.write(state.terminal, {name});
        static const Format none("(10x,'No grid points are left for this calculation.')");
        none.write(print);
        return false;
    }
    const double mean = sum / static_cast<double>(contributed);
    // The one-pass variance E[v²] − mean² can come out slightly negative from rounding, so it is
    // held at zero.
    const double variance = std::max(sum_squares / static_cast<double>(contributed) - mean * mean, 0.0);
    double deviation = std::sqrt(variance);
    double shown_mean = mean;
    // Only the Fourier statistics are scaled; a grid function keeps scale 1, which is also the
    // map_scale stored for it.
    if (!grid_map) {
        maximum *= scale;
        minimum *= scale;
        shown_mean *= scale;
        deviation *= scale;
        static const Format grid_line(
            "(10x,'Number of grid points along cell edges in ','the Fourier transform ',3i4,/)");
        grid_line.write(print, {limits.ngrid[0], limits.ngrid[1], limits.ngrid[2]});
    }
    static const Format statistics(
        "(10x,'The maximum of the function is ',f8.2,/,10x,'The minimum of the function is ',f8.2,/,10x,"
        "'The average of the function is ',f8.2,/,10x,'The s. d.   of the function is ',f8.2)");
    statistics.write(print, {as_real(maximum), as_real(minimum), as_real(shown_mean), as_real(deviation)});
    if (grid_map) {
        // Every grid point that neither contributed nor was packed counts as removed by the
        // cut-off.
        const long long cut = total - contributed - packing;
        // total is nonzero here, since at least one point contributed.
        const auto percent = [total](long long n) { return as_real(100.0 * static_cast<double>(n) / total); };
        static const Format used(
            "(/,10x,i8,' out of the ',i8,' grid points, or ',f6.2,'%, contributed to the calculations')");
        used.write(print, {contributed, total, percent(contributed)});
        static const Format removed(
            "(10x,i8,' out of the ',i8,' grid points, or ',f6.2,'%, are removed by packing considerations',/,10x,i8,"
            "' out of the ',i8,' grid points, or ',f6.2,'%, are removed by the RCUToff criteria.')");
        removed.write(print, {packing, total, percent(packing), cut, total, percent(cut)});
    }
    // The statistics go in the function's own slot, but map_scale is one field that each call
    // overwrites.
    const auto slot = static_cast<std::size_t>(f - 1);
    limits.map_max[slot] = as_real(maximum);
    limits.map_min[slot] = as_real(minimum);
    limits.map_mean[slot] = as_real(shown_mean);
    limits.map_sd[slot] = as_real(deviation);
    limits.map_scale = as_real(scale);
    // The peak search, then the map file (unless the map was read back) and the plots.
    ReportedMap map{f, {}, limits.ngrid, limits.map_scale};
    map.values.resize(static_cast<std::size_t>(total));
    for (long long p = 0; p < total; ++p) {
        const auto at = static_cast<std::size_t>(grid_map ? 4 * p + (f - 1) : p);
        map.values[static_cast<std::size_t>(p)] = at < result.size() ? result[at] : 0.0f;
    }
    // The peak search ranks against the mean and deviation just stored, which are scaled for a
    // Fourier map; the callback lets it get rf and ccf for a translation through gtccr2 on this
    // state.
    pksear(state, map, limits.map_mean[slot], limits.map_sd[slot], name,
           [&state](const Fractional& t, real& rf, real& ccf) { gtccr2(state, t, rf, ccf); });
    // The map file is skipped when cntrol.peak_map is set or the map-file name is all blanks.
    if (!state.cntrol.peak_map && state.angtip.mapfil.find_first_not_of(' ') != std::string::npos) {
        // Said once the file is written: a map too wide for it, or a file that failed, is not.
        if (mapout(state, f, result)) {
            static const Format written("(/,5x,'The function values are written to ','file : ',a)");
            written.write(print, {state.angtip.mapfil});
        } else {
            static const Format not_written(
                "(/,5x,'The function values are not written to ','file : ',a,/,5x,"
                "'(see the MAPOUT warning on the terminal)')");
            not_written.write(print, {foundations::trimmed_name(state.angtip.mapfil)});
        }
    }
    if (!foundations::trimmed_name(state.plotss.psfil).empty()) {
        const auto& n = limits.ngrid;
        // Counts the axes with a single grid point: a grid of 1 by 1 by 40 has two and gets the
        // one-dimensional plot, while 10 by 1 by 40 has one and gets contour pages.
        const int single = (n[0] == 1) + (n[1] == 1) + (n[2] == 1);
        if (single >= 2) {
            plot2d(state, result);
        } else {
            contur(state, f, result);
        }
    }
    return true;
}

}  // namespace zu
