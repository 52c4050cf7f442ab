// The locked or interpolated map from an ordinary rotation function stored on the fixed grid.
#include "kova/rotation/locked_interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <stdexcept>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/search_map.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "kova/grids/search_region.hpp"
#include "kova/grids/trilinear_interpolation.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;
using foundations::raise_fatal;
using foundations::split_lines;

namespace {

/// The rotation builder of the user's grid: its angle type and convention, checked once.
enum class GridAngles { euler_zyz, euler_zxz, polar_xzk, polar_xyk };

// Turns the angle type and convention into a builder once, so an unknown name ends the run before
// any grid point is computed. Only E with ZYZ or ZXZ, and P with XZK or XYK, are accepted.
GridAngles check_grid_angles(const angtyp& types) {
    static const Format unknown("(/, ' ORFLRF> *Fatal* Unknown ', a, a, /, ' PROGRAM ABORT')");
    if (types.srchty == "E") {
        if (types.eulcon == "ZYZ") return GridAngles::euler_zyz;
        if (types.eulcon == "ZXZ") return GridAngles::euler_zxz;
        raise_fatal(FatalKind::terminate, split_lines(unknown.render({"Euler angle type ", types.eulcon})));
    }
    if (types.srchty == "P") {
        if (types.polcon == "XZK") return GridAngles::polar_xzk;
        if (types.polcon == "XYK") return GridAngles::polar_xyk;
        raise_fatal(FatalKind::terminate, split_lines(unknown.render({"Polar angle type ", types.polcon})));
    }
    raise_fatal(FatalKind::terminate, split_lines(unknown.render({"search angle ", types.srchty})));
}

// Dispatches the three angles to the builder chosen by check_grid_angles. The angles are passed in
// grid order.
Matrix3 rotation_of(GridAngles kind, std::array<real, 3> a) {
    Matrix3 r{};
    switch (kind) {
        case GridAngles::euler_zyz:
            foundations::euler1(a[0], a[1], a[2], r);
            break;
        case GridAngles::euler_zxz:
            foundations::euler2(a[0], a[1], a[2], r);
            break;
        case GridAngles::polar_xzk:
            foundations::polar1(a[0], a[1], a[2], r);
            break;
        case GridAngles::polar_xyk:
            foundations::polar2(a[0], a[1], a[2], r);
            break;
    }
    return r;
}

// Returns the product formed by matmpy, so callers can nest products in one expression.
Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    foundations::matmpy(a, b, c);
    return c;
}

// Uses the 1-based at() accessor. Element (i,j) of the result is element (j,i) of a.
Matrix3 transposed(const Matrix3& a) {
    Matrix3 t{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) foundations::at(t, i, j) = foundations::at(a, j, i);
    return t;
}

}  // namespace

void orfsto(State& state, std::vector<real>& copy) {
    // The map area must already hold the ordinary map on the fixed grid. Its size is checked after
    // allocation because the reads below cover every stored point.
    kova::allocate_map(state.memory, stored_points);
    auto& map = state.memory.rfmap;
    if (map.size() < static_cast<std::size_t>(stored_points)) {
        throw std::logic_error("orfsto: the map area is smaller than the fixed grid");
    }
    real largest = -foundations::marker_bound;  // below every value not marked skipped
    for (std::size_t p = 0; p < static_cast<std::size_t>(stored_points); ++p)
        largest = std::max(largest, map[p]);
    // The negated test also rejects a NaN maximum. A positive maximum is needed because the scale
    // divides by it.
    if (!(largest > 0)) {
        static const Format not_positive(
            "(' ORFSTO> *Fatal* Rotation function maximum is not greater than 0', /, ' Program Abort')");
        raise_fatal(FatalKind::terminate, split_lines(not_positive.render()));
    }
    real scale = 1.0f;
    static const Format scale_terminal(
        "(' ORFSTO> ', 'Scale factor applied to rotation ', 'function values ', e12.4)");
    // For a fast or cross function the maximum is scaled to 1000. For example, a maximum of 250
    // gives a scale of 4.
    if (state.cntrol.ifast || state.cntrol.icros) {
        scale = 1000.0f / largest;
        scale_terminal.write(state.terminal, {scale});
    }
    copy.assign(static_cast<std::size_t>(stored_points), 0.0f);
    double sum = 0;
    double squares = 0;
    std::int64_t count = 0;
    // Start below and above every value a computed point can hold.
    real high = foundations::skipped_by_cutoff;
    real low = foundations::not_computed;
    for (std::size_t p = 0; p < static_cast<std::size_t>(stored_points); ++p) {
        real v = map[p];
        // Skipped points are copied with their marker unchanged and left out of the statistics.
        if (!foundations::is_skipped(v)) {
            // Far below a tiny maximum, a value is kept short of the skipped marker.
            v = std::max(v * scale, -foundations::largest_map_value);
            sum += v;
            squares += static_cast<double>(v) * v;
            count += 1;
            high = std::max(high, v);
            low = std::min(low, v);
        }
        copy[p] = v;
    }
    // This is the population standard deviation. Clamping at 0 absorbs rounding that could make
    // the variance slightly negative. With no counted points, both results are 0.
    const double average = count > 0 ? sum / static_cast<double>(count) : 0.0;
    const double spread =
        count > 0 ? std::sqrt(std::max(squares / static_cast<double>(count) - average * average, 0.0)) : 0.0;
    static const Format statistics_terminal(
        "(' ORFSTO> ', 'Rotation function maximum ', f8.2, ', minimum ', f8.2, /, ' ORFSTO> ', 'Rotation ', "
        "'function average ', f8.2, ', standard ', 'deviation ', f8.2)");
    statistics_terminal.write(state.terminal,
                              {high, low, static_cast<real>(average), static_cast<real>(spread)});
    static const Format statistics_print(
        "(/, 10x, 'Statistics of the ordinary rotation ', 'function', /, 15x, 'Rotation function maximum ', "
        "f8.2, /, 15x, '                  minimum ', f8.2, /, 15x, '                  average ', f8.2, /, 15x, "
        "'                  S.  D.  ', f8.2)");
    statistics_print.write(state.print, {high, low, static_cast<real>(average), static_cast<real>(spread)});
    static const Format scale_print(
        "(/, 15x, 'Scale factor applied to rotation ', 'function values ', e12.4)");
    scale_print.write(state.print, {scale});

    // RCUTLO becomes the mean less one standard deviation. For example, a mean of 100 and an SD of
    // 30 give 70. orflrf marks any point whose operator values fall below it as skipped.
    state.slimtz.rcutlo = static_cast<real>(average - spread);
    static const Format cutoff_terminal(
        "(' ORFSTO> ', 'Rotation function value cut-off ', '(RCUTLO) ', f8.2)");
    static const Format cutoff_print("(/, 10x, 'Rotation function value cut-off ', '(RCUTLO) ', f8.2)");
    cutoff_terminal.write(state.terminal, {state.slimtz.rcutlo});
    cutoff_print.write(state.print, {state.slimtz.rcutlo});
    // Every slot is reset to the not-computed marker. The loop in orflrf fills only points that
    // still hold this marker.
    std::fill(map.begin(), map.end(), foundations::not_computed);
}

std::optional<real> interpolate_stored_map(const std::vector<real>& copy, const Matrix3& m) {
    real t1 = -1000.0f;
    real t2 = 0;
    real t3 = 0;
    Matrix3 r = m;
    // euler1 receives the matrix with t1 preset to −1000. Afterwards t1, t2 and t3 are used as m's
    // ZYZ angles.
    foundations::euler1(t1, t2, t3, r);
    // Truncation gives the 0-based cell, returned as a 1-based index with the fraction inside the
    // cell. For t = 10 and step 2.8125: q = 3, index = 4 and fraction = (10 − 8.4375)/2.8125 ≈
    // 0.556.
    const auto base = [](real t, real step, int& index) {
        const int q = static_cast<int>(t / step);
        index = q + 1;
        return (t - static_cast<real>(q) * step) / step;
    };
    int i0 = 0;
    int j0 = 0;
    int k0 = 0;
    const std::array<real, 3> f{base(t1, stored_step_1_3, i0), base(t2, stored_step_2, j0),
                                base(t3, stored_step_1_3, k0)};
    if (static_cast<std::int64_t>(copy.size()) < stored_points) {
        throw std::logic_error("interpolation outside the stored rotation-function map");
    }
    const foundations::ConstMapView stored(copy, {stored_edge, stored_sections, stored_edge});
    CellCorners corners{};
    // The eight corners are listed in the order in which CellCorners is filled and handed to
    // inter8.
    static constexpr std::array<std::array<int, 3>, 8> offsets{
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}};
    for (std::size_t c = 0; c < 8; ++c) {
        int i = i0 + offsets[c][0];
        int j = j0 + offsets[c][1];
        int k = k0 + offsets[c][2];
        // theta 360 is theta 0; theta2 stays at 180.
        if (i == stored_edge + 1) i = 1;
        if (k == stored_edge + 1) k = 1;
        if (j == stored_sections + 1) j = stored_sections;
        if (i < 1 || i > stored_edge || j < 1 || j > stored_sections || k < 1 || k > stored_edge) {
            throw std::logic_error("interpolation outside the stored rotation-function map");
        }
        const real v = stored(i, j, k);
        // A skipped corner makes the whole interpolation empty, so marker values never enter the
        // average.
        if (foundations::is_skipped(v)) return std::nullopt;
        corners[c] = v;
    }
    // Trilinear interpolation of the eight corners uses the fractions along theta1, theta2 and
    // theta3.
    return inter8(f, corners);
}

void orflrf(State& state) {
    cklmts(state, 1);
    std::vector<real> copy;
    // orfsto must read the fixed-grid map out of rfmap before rfmap is reallocated below for the
    // user's grid.
    orfsto(state, copy);
    // Checked before the parallel loop, so a fatal for an unknown name is raised once and not
    // inside a worker.
    const GridAngles kind = check_grid_angles(state.angtyp);

    const bool cross = state.cntrol.icros != 0;
    // A cross function uses every operator, while a self function starts from the second.
    const int first_operator = cross ? 1 : 2;
    const loksym& local = state.loksym;
    const slimtz& limits = state.slimtz;
    const auto& n = limits.ngrid;
    kova::allocate_map(state.memory, foundations::MapLayout{n}.points());
    auto& map = state.memory.rfmap;
    const foundations::MapView grid_map(map, n);
    const std::int64_t total = grid_map.layout().points();
    if (total > static_cast<std::int64_t>(map.size()))
        throw std::logic_error("orflrf: the grid exceeds the map area");
    const real rcutlo = limits.rcutlo;

    const auto value_at = [&](const Matrix3& r) -> real {
        // With fewer than two operators, the point is the stored map interpolated at r itself.
        if (local.nloc < 2) return interpolate_stored_map(copy, r).value_or(foundations::skipped_by_cutoff);
        const Matrix3 r_transposed = transposed(r);
        double sum = 0;
        int counted = 0;
        for (int op = first_operator; op <= local.nloc; ++op) {
            const Matrix3& l = local.locrot.at(static_cast<std::size_t>(op - 1));
            Matrix3 m{};
            if (cross) {
                m = product(l, r);
            } else {
                // Self function: m = r·l·rᵀ. Operators that cksymm flags against the space group
                // at rcuthi are skipped without counting.
                m = product(product(r, l), r_transposed);
                if (foundations::cksymm(m, state.spgcym, limits.rcuthi)) continue;
            }
            const std::optional<real> v = interpolate_stored_map(copy, m);
            // One missing or low value makes the whole point skipped. For example, with operators
            // 2 and 3 giving 80 and 90 and an RCUTLO of 70, the point becomes 85.
            if (!v || *v < rcutlo) return foundations::skipped_by_cutoff;
            sum += *v;
            counted += 1;
        }
        // When cksymm excluded every operator, nothing was averaged and the point is marked
        // skipped.
        return counted == 0 ? foundations::skipped_by_cutoff : static_cast<real>(sum / counted);
    };

    // Points are visited with i outermost and k innermost; each writes its own map slot.
    const auto body = [&](std::int64_t first, std::int64_t last, int) {
        for (std::int64_t t = first; t < last; ++t) {
            // The flat t is decomposed with k fastest. For n = (10, 20, 30) and t = 605: k = 6, j
            // = 20 % 20 + 1 = 1 and i = 2.
            const int k = static_cast<int>(t % n[2]) + 1;
            const int j = static_cast<int>((t / n[2]) % n[1]) + 1;
            const int i = static_cast<int>(t / (static_cast<std::int64_t>(n[2]) * n[1])) + 1;
            real& point = grid_map(i, j, k);
            // Points that already hold a value are left unchanged.
            if (!foundations::is_not_computed(point)) continue;
            // Each angle is start + (index−1)·step, taken from slim[m][0] and slim[m][2].
            const std::array<real, 3> angles{
                limits.slim[0][0] + static_cast<real>(i - 1) * limits.slim[0][2],
                limits.slim[1][0] + static_cast<real>(j - 1) * limits.slim[1][2],
                limits.slim[2][0] + static_cast<real>(k - 1) * limits.slim[2][2]};
            point = value_at(rotation_of(kind, angles));
        }
    };
    const std::int64_t interval =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(total) / 10.0 + 0.5));
    static const Format progress("(' ORFLRF> ', 'Completed ', f5.1, '% of the search.')");
    const auto done = [&](std::int64_t first, std::int64_t last) {
        // visited counts points 1-based, so a line is written each time the count passes a
        // multiple of the interval.
        for (std::int64_t visited = first + 1; visited <= last; ++visited) {
            if (visited % interval == 0) {
                progress.write(state.terminal,
                               {static_cast<real>(visited) * 100.0f / static_cast<real>(total)});
            }
        }
    };
    // Each worker runs body over its own range, and done receives the completed ranges for the
    // progress lines.
    foundations::parallel_for(total, foundations::ParallelLoop{std::max(1, state.threads), 256}, body, done);
}

}  // namespace kova
