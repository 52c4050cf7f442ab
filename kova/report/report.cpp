// The report stage of a search-function map.
#include "kova/report/report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/numerics/search_map.hpp"
#include "foundations/plots/contour_levels.hpp"
#include "foundations/crystal/redundant_orientations.hpp"
#include "kova/grids/reported_map.hpp"
#include "kova/report/cross_solutions.hpp"
#include "kova/model/locked_translation_task.hpp"
#include "kova/model/p1pc_refinement.hpp"
#include "kova/report/peak_search.hpp"
#include "kova/plots/contour_plot.hpp"
#include "kova/plots/map_file.hpp"
#include "kova/plots/one_dimensional_plot.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

bool is_blank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

/// The background threshold of an rfmap value of this run; none (every value is background) when
/// the map is neither a real-space, a self nor a cross map.
real background_threshold(const State& state) {
    // The order of the tests decides the case. A real-space map takes this threshold even when
    // iself or icros is also set, and a self map takes the next one even when icros is set.
    if (state.miscel.rsrfty > 0) return 900.0f;
    if (state.cntrol.iself) return 300.0f;
    if (state.cntrol.icros) return 600.0f;
    // With an infinite threshold, `!(value > threshold)` holds for every finite value. Every point
    // then enters the background totals and is floored.
    return std::numeric_limits<real>::infinity();
}

/// A self map keeps its scale unless its maximum exceeds the target by more than 10.
bool is_self_map(const State& state) {
    // ifast only keeps a map from the self treatment when there is no local symmetry (nloc at most
    // 1). With nloc above 1, ifast has no effect here.
    const bool fast_without_local_symmetry = state.cntrol.ifast && state.loksym.nloc <= 1;
    return state.cntrol.iself && state.miscel.rsrfty == 0 && state.tfuncn.tftype <= 0 &&
           !fast_without_local_symmetry;
}

/// Sums of the values that enter the statistics.
struct Totals {
    // The sums are kept in double and the count in 64 bits, because a map can have many points and
    // its values are single-precision reals.
    double sum = 0;
    double squares = 0;
    std::int64_t count = 0;
    void add(double v) {
        sum += v;
        squares += v * v;
        ++count;
    }
};

}  // namespace

void output(State& state) {
    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    const real target = rescaled_maximum;
    const bool translation_map = state.tfuncn.tftype > 0;

    // Symmetry reduction runs before the statistics pass, so the extremes, the rescaling and the
    // totals are all taken on the reduced map.
    if (state.cntrol.isymr) {
        foundations::SearchGrid grid;
        grid.srchty = state.angtyp.srchty;
        grid.eulcon = state.angtyp.eulcon;
        grid.polcon = state.angtyp.polcon;
        for (std::size_t m = 0; m < 3; ++m) {
            grid.start[m] = state.slimtz.slim[m][0];
            grid.step[m] = state.slimtz.slim[m][2];
        }
        grid.ngrid = state.slimtz.ngrid;
        foundations::symred(reported_map(state), grid, state.miscel.aorth, state.miscel.bdeorth, state.spgcym,
                            state.loksym.nloc, state.tfuncn.tftype, state.terminal);
    }

    const std::span<real> map = reported_map(state);
    // The count is clamped at zero, so a layout that yields a negative product leaves both loops
    // empty instead of indexing the span.
    const std::int64_t points =
        std::max<std::int64_t>(foundations::MapLayout{state.slimtz.ngrid}.points(), 0);
    std::int64_t counted = 0;
    real low = 0, high = 0;
    for (std::int64_t p = 0; p < points; ++p) {
        const real v = map[static_cast<std::size_t>(p)];
        // Skipped markers are left out only for rotation maps. In a translation map every point
        // counts, whatever its value.
        if (!translation_map && foundations::is_skipped(v)) continue;
        // The first counted value seeds both low and high, so no sentinel extreme is needed.
        low = counted == 0 ? v : std::min(low, v);
        high = counted == 0 ? v : std::max(high, v);
        ++counted;
    }
    if (counted == 0) {
        foundations::raise_fatal(FatalKind::terminate,
                                 {"", " OUTPUT> *Fatal* No map points available for calculation.",
                                  " OUTPUT> Your RCUTLO value may be too high.", " PROGRAM ABORT"});
    }
    if (low == 0 && high == 0) {
        // Nothing to scale and no peak to find: a map of zeros, self or cross, is a calculation that
        // produced nothing.
        foundations::raise_fatal(
            FatalKind::terminate,
            {"", " OUTPUT> *Fatal* All values of the search function are zero.", " PROGRAM ABORT"});
    }

    // plotss.scale takes the default factor here. It is overwritten once a branch below has chosen
    // the rescaling.
    Rescaling rescaling;
    state.plotss.scale = rescaling.factor;
    if (state.cntrol.imapin) {
        static const Format from_file("(5x, 'Search function map values are read from file ', a, //)");
        from_file.write(print, {state.lunits.mapfil});
    }
    static const Format statistics("(5x, 'Statistics of the ', a, ' Map -- ', //)");
    statistics.write(print, {translation_map ? "Specialized Translation Function" : "Rotation Function"});
    // This line is printed only when some points were skipped. For example, 950 counted out of
    // 1000 prints 95.0%.
    if (counted < points) {
        static const Format contributed(
            "(10x, 'Out of the ', i10, ' search grid points,', i10, ' or ', f5.1, "
            "'%, contributed to the calculation', /)");
        contributed.write(
            print, {static_cast<long long>(points), static_cast<long long>(counted),
                    static_cast<real>(100.0 * static_cast<double>(counted) / static_cast<double>(points))});
    }

    // A self map keeps its values unless they exceed the target, or unless its maximum lies at or
    // below the floor of the background values, where the flooring would level its top away.
    const bool self_map = is_self_map(state);
    // There are four outcomes. The first branch shifts and scales. A non-self map that is scalable
    // is multiplied only. A self map more than 10 above the target is multiplied. Any other self
    // map keeps its values and the default rescaling.
    if ((!self_map && !is_scalable_by_factor(target, high)) || (self_map && high <= background_floor)) {
        rescaling = rescaling_to(target, low, high);
        // A negative maximum picks the first warning, and any other maximum reaching this branch
        // picks the second.
        if (high < 0) {
            static const Format negative(
                "(' OUTPUT> *Warning* Maximum value of the search function is less than zero')");
            negative.write(state.terminal);
        } else {
            static const Format zero("(' OUTPUT> *Warning* Maximum value of the search function is zero')");
            zero.write(state.terminal);
        }
        static const Format shifted_terminal(
            "(' OUTPUT> The map is shifted and scaled to run from ', f6.1, ' to ', f6.1)");
        // A map with low below high is shifted to start at 0. A flat map (low equal to high, e.g.
        // both 5) has both ends reported at the target.
        const real shifted_low = low < high ? 0.0f : target;
        shifted_terminal.write(state.terminal, {shifted_low, target});
        static const Format shifted(
            "(10x, 'The maximum of the search function is ', e12.5, ', its minimum ', e12.5, /, 10x, "
            "'A constant of ', e12.5, ' will be added to all grid points and the sums multiplied by ', e12.5, "
            "/, 10x, 'to make the minimum ', f6.1, ' and the maximum ', f6.1, /)");
        shifted.write(print, {high, low, rescaling.offset, rescaling.factor, shifted_low, target});
        // The extremes are replaced by the values the map will have after rescaling, so the
        // summary and miscel hold the rescaled figures.
        high = target;
        low = shifted_low;
    } else if (!self_map) {
        rescaling = rescaling_to(target, low, high);
        static const Format rescaled(
            "(10x, 'The maximum of the search function is ', e12.5, /, 10x, 'A constant of ', e12.5, "
            "' will be multiplied ', 'to all grid points to make the maximum ', f6.1, /)");
        rescaled.write(print, {high, rescaling.factor, target});
        // Multiplying the extremes by the same factor as every point keeps them consistent with
        // the map rewritten below.
        high *= rescaling.factor;
        low *= rescaling.factor;
    } else if (high > target + 10.0f) {
        static const Format above(
            "(' OUTPUT> *Warning* ', 'Maximum value of the self ', 'rotation function is > 1000 ', f10.2)");
        above.write(state.terminal, {high});
        static const Format rescaled(
            "(10x, 'The maximum of the self rotation function is ', f10.2, /, 10x, 'It will be re-scaled to ', "
            "f6.1, /)");
        rescaled.write(print, {high, target});
        rescaling = rescaling_to(target, low, high);
        high *= rescaling.factor;
        low *= rescaling.factor;
    }
    state.plotss.scale = rescaling.factor;

    Totals all, background;
    // A translation map uses its own threshold, whatever iself, icros or rsrfty say.
    const real threshold = translation_map ? 800.0f : background_threshold(state);
    for (std::int64_t p = 0; p < points; ++p) {
        real& value = map[static_cast<std::size_t>(p)];
        // Skipped points get the post-report marker and stay out of both totals, so later stages
        // can still tell them apart.
        if (!translation_map && foundations::is_skipped(value)) {
            value = skipped_after_report;
            continue;
        }
        // The rescaling is applied in place, so the map file, the peak search and the plots all
        // see rescaled values.
        value = rescaling.applied_to(value);
        all.add(value);
        // The test is a negated comparison, so a value that does not compare greater, NaN
        // included, counts as background.
        if (!(value > threshold)) {
            background.add(value);
            // The floor is applied after the value enters the totals, so the statistics use the
            // unfloored background values.
            value = std::max(value, background_floor);
        }
    }
    // Background statistics are used only with more than 5 background points. With, say, 3
    // background points the mean and deviation come from all counted points.
    const Totals& used = background.count > 5 ? background : all;
    const double average = used.sum / static_cast<double>(used.count);
    // The variance is computed as E[v²] − mean². Rounding can make it slightly negative, hence the
    // clamp before the square root.
    const double variance = used.squares / static_cast<double>(used.count) - average * average;
    const auto mean = static_cast<real>(average);
    const auto deviation = static_cast<real>(std::sqrt(std::max(variance, 0.0)));
    static const Format summary(
        "(10x, 'The maximum of the map is ', f10.2, /, 10x, 'The minimum of the map is ', f10.2, /, 10x, "
        "'The average of the map is ', f10.2, /, 10x, 'The s. d.   of the Map is ', f10.2)");
    summary.write(print, {high, low, mean, deviation});
    miscel& stats = state.miscel;
    stats.mapmax = high;
    stats.mapmin = low;
    stats.mapavg = mean;
    stats.mapsd = deviation;

    // A map file is written only when the map was not read from one and a file name was given.
    if (!state.cntrol.imapin && !is_blank(state.lunits.mapfil)) {
        // Said once the file is written: a map too wide for it, or a file that failed, is not.
        if (mapout(state)) {
            static const Format written("(/, 5x, 'The search function values are written to ', 'file : ', a)");
            written.write(print, {state.lunits.mapfil});
        } else {
            static const Format not_written(
                "(/, 5x, 'The search function values are not written to ', 'file : ', a, /, 5x, "
                "'(see the MAPOUT warning on the terminal)')");
            not_written.write(print, {foundations::trimmed_name(state.lunits.mapfil)});
        }
    }

    // The peak search runs after rescaling and flooring, using the statistics just computed, so
    // its cut is in rescaled units.
    pksear(state, mean, deviation);

    if (!is_blank(state.plotss.psfil)) {
        const auto& n = state.slimtz.ngrid;
        // This counts the axes with a single grid point. Two or more such axes leave at most one
        // varying axis, which goes to plot2d; otherwise the map is contoured.
        const int single = (n[0] == 1) + (n[1] == 1) + (n[2] == 1);
        if (single >= 2) {
            plot2d(state);
        } else {
            contur(state);
        }
    }
    if (state.cntrol.ixcor) xscorr(state);
    // When ip1pc is set, the run ends after p1popc and pcgltf is never reached.
    if (state.cntrol.ip1pc) return p1popc(state);
    if (state.cntrol.igltf) pcgltf(state);
}

}  // namespace kova
