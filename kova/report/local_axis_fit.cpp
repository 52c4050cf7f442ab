// Local-symmetry fit maps (locfit).
#include "kova/report/local_axis_fit.hpp"

#include <cmath>
#include <ostream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/rotation.hpp"
#include "kova/records/data_settings.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"

namespace kova {

using foundations::Format;
using foundations::FormatValue;

namespace {

using PolarRotation = void (*)(real&, real&, real&, Matrix3&);

// Only XZK and XYK are accepted; any other convention is reported on the terminal and ends the run
// through raise_fatal.
PolarRotation polar_rotation(const std::string& polcon) {
    if (polcon == "XZK") return foundations::polar1;
    if (polcon == "XYK") return foundations::polar2;
    static const Format unknown(
        "(/, ' LOCFIT> *Fatal* Unrecognized Polar angle convention : ', a, /, ' PROGRAM ABORT')");
    foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(unknown.render({polcon})));
}

// Writes the warning to the terminal and marks the task as having produced nothing; callers return
// right after it.
void nothing_to_show(State& state, const Format& why) {
    why.write(state.terminal);
    state.task_produced_nothing = true;
}

}  // namespace

std::vector<int> fit_map(const State& state, const Triple& centre, real step, int n) {
    const PolarRotation rotation = polar_rotation(state.angtyp.polcon);
    // The map is side × side, stored row by row: q = (i + n)·side + (j + n).
    const int side = 2 * n + 1;
    std::vector<int> map(static_cast<std::size_t>(side * side));
    const auto body = [&](std::int64_t first, std::int64_t last, int) {
        for (std::int64_t q = first; q < last; ++q) {
            // Decoding q: for n = 2 (side 5), q = 7 gives row i = 1 − 2 = −1 and column j = 2 − 2
            // = 0, that is phi0 − step and psi0.
            const int i = static_cast<int>(q / side) - n;
            const int j = static_cast<int>(q % side) - n;
            // Non-const because the rotation routine takes the angles by reference.
            real phi = centre[0] + static_cast<real>(i) * step;
            real psi = centre[1] + static_cast<real>(j) * step;
            real kappa = centre[2];
            Matrix3 r{};
            rotation(phi, psi, kappa, r);
            const real v = kernel_value(state, kernel_matrix(state.miscel.bdeorth, r, state.miscel.aorth));
            // Each q writes only its own element, so the chunks share no output. Values are
            // rounded half away from zero: 12.5 becomes 13.
            map[static_cast<std::size_t>(q)] = static_cast<int>(std::lround(v));
        }
    };
    // At least one thread is used even when state.threads is 0 or negative.
    foundations::parallel_for(static_cast<std::int64_t>(map.size()), {std::max(state.threads, 1), 8}, body);
    return map;
}

void locfit(State& state) {
    const loksym& local = state.loksym;
    miscel& settings = state.miscel;
    // The first operator is taken as the identity, so at least two are needed for any map; the
    // loop below starts at k = 2.
    if (local.nloc < 2) {
        static const Format none(
            "(' LOCFIT> *Warning* No local-symmetry operator besides the identity: no fit map to show')");
        return nothing_to_show(state, none);
    }
    if (!has_a_file(state)) {
        // Without data (AFIT gives none) every map point would be 0.
        static const Format no_file(
            "(/, ' LOCFIT> *Fatal* ', 'No reflection file has been specified for Crystal A', /, ' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(no_file.render()));
    }
    // The half range is rounded to a whole number of steps: lfrang 10 with lfstep 2 gives 5.5, so
    // n = 5; lfrang 1.4 with lfstep 1 gives n = 1 and no map.
    int n = static_cast<int>(settings.lfrang / settings.lfstep + 0.5f);
    if (n <= 1) {
        static const Format narrow(
            "(' LOCFIT> *Warning* The half range is under 1.5 steps: no fit map to show')");
        return nothing_to_show(state, narrow);
    }
    // Both branches write lfrang back as a whole number of steps: 10.5 with step 2 gives n = 5 and
    // lfrang 10. Above 21 points, n becomes 10.
    if (2 * n + 1 > maximum_fit_points) {
        static const Format too_many("(' LOCFIT> *Warning* Too many search points - reset to 21')");
        too_many.write(state.terminal);
        n = (maximum_fit_points - 1) / 2;
        settings.lfrang = static_cast<real>(n) * settings.lfstep;
    } else {
        settings.lfrang = static_cast<real>(n) * settings.lfstep;
    }
    // Called only for its check, before any page is printed; fit_map calls it again for each
    // operator.
    polar_rotation(state.angtyp.polcon);  // an unknown convention ends the run before any page
    const real step = settings.lfstep;
    const int side = 2 * n + 1;
    const std::string points = std::to_string(side);
    // Built on every call rather than kept static, since the number of columns depends on side.
    const Format columns("(//, 19x, " + points + "f5.2, //)");
    const Format row("(12x, f5.2, 2x, " + points + "i5)");
    static const Format working("(' LOCFIT> Working on local symmetry operator # ', i2)");
    static const Format operation("(//, 5x, 'Local Symmetry Operation # ', i2, ', with polar angles : ', 3f10.3)");
    static const Format limits(
        "(/, 10x, 'Search Limits in angle ', a, ' : ', 2f10.3, /, 10x, 'Search Limits in angle ', a, ' : ', "
        "2f10.3)");
    static const Format increment(
        "(/, 10x, 'Search Increment is ', f10.3, //, 10x, 'The following map has Psi across and Phi down the "
        "page')");
    std::ostream& print = state.print;
    for (int k = 2; k <= local.nloc; ++k) {
        const Triple& centre = local.locang[static_cast<std::size_t>(k - 1)];
        foundations::nupage(print, state.lunits.title);
        working.write(state.terminal, {k});
        operation.write(print, {k, centre[0], centre[1], centre[2]});
        limits.write(print, {"Phi", centre[0] - settings.lfrang, centre[0] + settings.lfrang, "Psi",
                             centre[1] - settings.lfrang, centre[1] + settings.lfrang});
        increment.write(print, {step});
        std::vector<FormatValue> heading;
        // Column headings are psi offsets from the operator's psi, not absolute angles.
        for (int j = -n; j <= n; ++j) heading.emplace_back(static_cast<real>(j) * step);
        columns.write(print, heading);
        const std::vector<int> map = fit_map(state, centre, step, n);
        for (int i = -n; i <= n; ++i) {
            std::vector<FormatValue> line{static_cast<real>(i) * step};
            // Row i reads the side elements starting at (i + n)·side, matching the order in which
            // fit_map stores them.
            for (int j = 0; j < side; ++j) line.emplace_back(map[static_cast<std::size_t>((i + n) * side + j)]);
            row.write(print, line);
        }
    }
}

}  // namespace kova
