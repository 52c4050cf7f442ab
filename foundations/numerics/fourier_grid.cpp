// The three-dimensional complex and Hermitian-to-real grid transforms, each three passes of the
// one-dimensional transforms over every line of the grid, and the choice of grid sizes.
#include "foundations/numerics/fourier_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "foundations/numerics/parallel_loop.hpp"

namespace foundations {

namespace {

using Index = std::ptrdiff_t;

// Throws std::invalid_argument when any size is below 1 or the storage holds fewer than `reals`
// values; larger storage is accepted.
void check_grid(std::span<real> grid, const fft3do& sizes, Index reals) {
    if (sizes.nx < 1 || sizes.ny < 1 || sizes.nz < 1)
        throw std::invalid_argument("three-dimensional transform: grid sizes must be positive");
    if (static_cast<Index>(grid.size()) < reals)
        throw std::invalid_argument("three-dimensional transform: the grid storage is too small");
}

// Divides out every factor 2, 3 and 5 and checks that nothing else is left: 60 gives true, 14
// gives false. Its only caller here passes n >= 2.
bool has_only_factors_2_3_5(int n) {
    for (int f : {2, 3, 5})
        while (n % f == 0) n /= f;
    return n == 1;
}

/// (i mod n) in 0..n-1.
int wrapped(int i, int n) {
    // The second modulo makes negative indices wrap as well: wrapped(-1, 8) = ((-1 % 8) + 8) % 8 =
    // 7.
    return ((i % n) + n) % n;
}

std::int64_t point_count(const fft3do& grid) {
    // Multiplies in 64 bits, so large grids do not overflow int before they are compared with the
    // limits.
    return static_cast<std::int64_t>(grid.nx) * grid.ny * grid.nz;
}

fft3do grid_for(const std::array<int, 3>& index, int factor) {
    // The axis sizes come from grid_axis_points, and the three indices are stored as given,
    // without taking their absolute value.
    return {grid_axis_points(index[0], factor),
            grid_axis_points(index[1], factor),
            grid_axis_points(index[2], factor),
            index[0],
            index[1],
            index[2]};
}

}  // namespace

GridFftPlan::GridFftPlan(const fft3do& grid)
    : grid_(grid), x_(grid.nx), half_x_(grid.nx / 2), y_(grid.ny), z_(grid.nz) {}

void fft3di(std::span<real> grid, const fft3do& sizes) {
    fft3di(grid, GridFftPlan(sizes));
}

void fft3di(std::span<real> grid, const GridFftPlan& plan) {
    fft3di(grid, plan, TransformScope{});
}

void fft3di(std::span<real> grid, const GridFftPlan& plan, const TransformScope& scope) {
    const fft3do& g = plan.grid();
    // Each complex point takes two reals, re then im, so a row of nx = 8 points takes 16 reals
    // and, with ny = 6, a plane takes 96.
    const Index row = 2 * static_cast<Index>(g.nx);
    const Index plane = row * g.ny;
    const Index total = plane * g.nz;
    check_grid(grid, g, total);
    real* x = grid.data();
    // Real and imaginary parts are interleaved, so the imaginary pointer is the real one shifted
    // by one value.
    real* y = x + 1;
    const ParallelLoop planes{scope.threads, 1};
    // A pass whose lines may be split when one is transformed alone keeps the single call of the
    // whole grid: calls of its own for parts of the lines could leave a different line alone.
    if (plan.x_plan().split_first() != nullptr) {
        // The pass along x runs first, either over the whole grid in one call or plane by plane in
        // parallel.
        cmplft(x, y, plan.x_plan(), {total, 2, total, total, row});
    } else {
        parallel_for(g.nz, planes, [&](std::int64_t first, std::int64_t last, int) {
            for (Index z = first; z < last; ++z) cmplft(x + z * plane, y + z * plane, plan.x_plan(), {plane, 2, plane, plane, row});
        });
    }
    // The columns h the caller reads: 0..hmax and the negative ones at the far end, or all.
    const bool within = scope.within_maxima && 2 * static_cast<Index>(g.hmax) + 1 < g.nx && g.hmax >= 0;
    const Index low_columns = within ? g.hmax + 1 : g.nx;
    const Index high_columns = within ? g.hmax : 0;
    const auto columns = [&](real* start, Index step, Index extent, const FftPlan& axis) {
        cmplft(start, start + 1, axis, {extent, step, extent, 2 * low_columns, 2});
        if (high_columns > 0) {
            // The high columns start 2 * (nx - high_columns) reals in, 22 in the example above,
            // and the extent is reduced by the same amount so that the call stays inside the grid.
            real* high = start + 2 * (g.nx - high_columns);
            cmplft(high, high + 1, axis, {extent - 2 * (g.nx - high_columns), step, extent, 2 * high_columns, 2});
        }
    };
    if (plan.y_plan().split_first() != nullptr) {
        // With a split plan the whole grid is transformed in one call, and the column and row
        // restrictions are not applied.
        cmplft(x, y, plan.y_plan(), {total, row, plane, row, 2});
    } else {
        parallel_for(g.nz, planes, [&](std::int64_t first, std::int64_t last, int) {
            for (Index z = first; z < last; ++z) columns(x + z * plane, row, plane, plan.y_plan());
        });
    }
    // Rows are restricted by the same test along y, using kmax and ny.
    const bool rows_within = scope.within_maxima && 2 * static_cast<Index>(g.kmax) + 1 < g.ny && g.kmax >= 0;
    if (plan.z_plan().split_first() != nullptr) {
        cmplft(x, y, plan.z_plan(), {total, plane, total, plane, 2});
    } else {
        // The rows k the caller reads, as the columns.
        std::vector<Index> rows;
        for (Index k = 0; k < g.ny; ++k)
            if (!rows_within || k <= g.kmax || k >= g.ny - g.kmax) rows.push_back(k);
        parallel_for(static_cast<std::int64_t>(rows.size()), ParallelLoop{scope.threads, 4},
                     [&](std::int64_t first, std::int64_t last, int) {
                         for (std::int64_t r = first; r < last; ++r) {
                             const Index at = rows[static_cast<std::size_t>(r)] * row;
                             // The row's offset is subtracted from the extent so that the column
                             // pass along z, stepping one plane at a time, ends at the end of the
                             // grid.
                             columns(x + at, plane, total - at, plan.z_plan());
                         }
                     });
    }
}

void fft3dd(std::span<real> grid, const fft3do& sizes) {
    fft3dd(grid, GridFftPlan(sizes));
}

void fft3dd(std::span<real> grid, const GridFftPlan& plan) {
    fft3dd(grid, plan, TransformScope{});
}

namespace {

/// The columns and rows of a Hermitian-half grid that hold the terms h <= hmax, |k| <= kmax:
/// the columns h = 0..nx/2-1 as far as hmax, and the rows |k| <= kmax counted from both ends, each
/// once even when the two ends meet.
struct HermitianTerms {
    Index width = 0;  ///< reals of a row that hold the columns
    int last_low_row = 0;
    int first_high_row = 0;

    // With nx = 16, hmax = 10 is cut to 7, so the width is the whole row of 16 reals, and hmax = 3
    // gives 8. With ny = 6 and kmax = 4, the rows are 0..4 and then 5, so no row is counted twice.
    // With kmax = 0, only row 0 is held.
    explicit HermitianTerms(const fft3do& g)
        : width(2 * static_cast<Index>(std::min(g.hmax, g.nx / 2 - 1) + 1)),
          last_low_row(std::min(g.kmax, g.ny - 1)),
          first_high_row(std::max(g.ny - g.kmax, last_low_row + 1)) {}

    bool holds_row(int row) const { return row <= last_low_row || row >= first_high_row; }
};

void check_hermitian_grid(std::span<real> grid, const fft3do& g) {
    // A Hermitian-half grid holds nx / 2 complex columns in each row of nx reals, so it needs nx *
    // ny * nz reals in all.
    check_grid(grid, g, static_cast<Index>(g.nx) * g.ny * g.nz);
    if (g.nx % 2 != 0) throw std::invalid_argument("fft3dd: nx must be even");
    if (g.hmax < 0 || g.kmax < 0) throw std::invalid_argument("fft3dd: largest indices must not be negative");
}

}  // namespace

void clear_hermitian_terms(std::span<real> grid, const fft3do& sizes, int threads) {
    check_hermitian_grid(grid, sizes);
    const HermitianTerms terms(sizes);
    parallel_for(sizes.nz, ParallelLoop{threads, 1}, [&](std::int64_t first, std::int64_t last, int) {
        // Zeroes the first `width` reals of every held row in each plane; the rows of plane z
        // start at (z * ny + row) * nx.
        for (Index z = first; z < last; ++z)
            for (int row = 0; row < sizes.ny; ++row)
                if (terms.holds_row(row))
                    std::fill_n(grid.begin() + (z * sizes.ny + row) * sizes.nx, terms.width, 0.0f);
    });
}

void fft3dd(std::span<real> grid, const GridFftPlan& plan, const TransformScope& scope) {
    const fft3do& g = plan.grid();
    const Index plane = static_cast<Index>(g.nx) * g.ny;
    const Index total = plane * g.nz;
    check_hermitian_grid(grid, g);
    const HermitianTerms terms(g);
    const Index width = terms.width;
    real* x = grid.data();
    // Both counts are clamped, so planes past scope.planes get only the pass along z, and rows
    // past scope.rows get no pass along x.
    const int planes = std::clamp(scope.planes, 0, g.nz);
    const Index rows = std::clamp(scope.rows, 0, g.ny);

    // Each row's columns along z, each plane's columns along y and each plane's rows along x in
    // a call of their own, as the whole transform makes them.
    std::vector<int> z_rows;
    for (int row = 0; row < g.ny; ++row)
        if (terms.holds_row(row)) z_rows.push_back(row);
    parallel_for(static_cast<std::int64_t>(z_rows.size()), ParallelLoop{scope.threads, 4},
                 [&](std::int64_t first, std::int64_t last, int) {
                     for (std::int64_t r = first; r < last; ++r) {
                         real* start = x + static_cast<Index>(z_rows[static_cast<std::size_t>(r)]) * g.nx;
                         // The pass along z covers the held rows only, each over the width of its
                         // columns, with steps of one plane.
                         cmplft(start, start + 1, plan.z_plan(), {total, plane, total, width, 2});
                     }
                 });
    parallel_for(planes, ParallelLoop{scope.threads, 1}, [&](std::int64_t first, std::int64_t last, int) {
        for (Index z = first; z < last; ++z) {
            real* start = x + z * plane;
            if (scope.zero_beyond_maxima) {
                // The columns of the other rows that the pass along y reads, and the columns
                // beyond the last of the rows the pass along x reads.
                for (int row = 0; row < g.ny; ++row) {
                    real* line = start + static_cast<Index>(row) * g.nx;
                    // Rows that are not held are zeroed within the width because the pass along y
                    // reads them, and the first `rows` rows are zeroed past the width because the
                    // pass along x reads them.
                    if (!terms.holds_row(row)) std::fill_n(line, width, 0.0f);
                    if (row < rows) std::fill_n(line + width, g.nx - width, 0.0f);
                }
            }
            cmplft(start, start + 1, plan.y_plan(), {plane, g.nx, plane, width, 2});
            // The pass along x (hermft) runs only on the first `rows` rows of the plane, and only
            // when there is at least one.
            if (rows > 0) hermft(start, start + 1, plan.half_x_plan(), {rows * g.nx, 2, plane, rows * g.nx, g.nx});
        }
    });
}

std::array<std::array<real, 3>, 3> whole_grid_limits(const std::array<int, 3>& ngrid) {
    std::array<std::array<real, 3>, 3> limits{};
    for (std::size_t m = 0; m < 3; ++m) {
        const auto n = static_cast<real>(ngrid[m]);
        // Gives the start, end and step of each axis in fractions of the cell: n = 4 gives 0, 0.75
        // and 0.25.
        limits[m] = {0.0f, (n - 1.0f) / n, 1.0f / n};
    }
    return limits;
}

std::size_t complex_grid_offset(const fft3do& grid, int h, int k, int l) {
    // Wraps all three indices: on an 8 x 8 x 8 grid, (-1, 0, 0) is point 7, which is real offset
    // 14.
    const std::size_t point =
        static_cast<std::size_t>(wrapped(h, grid.nx)) +
        static_cast<std::size_t>(grid.nx) *
            (static_cast<std::size_t>(wrapped(k, grid.ny)) +
             static_cast<std::size_t>(grid.ny) * static_cast<std::size_t>(wrapped(l, grid.nz)));
    return 2 * point;
}

std::size_t hermitian_grid_offset(const fft3do& grid, int h, int k, int l) {
    // Only k and l are wrapped; h is used as given, so it must already lie in 0..nx/2-1.
    return static_cast<std::size_t>(grid.nx) *
               (static_cast<std::size_t>(wrapped(k, grid.ny)) +
                static_cast<std::size_t>(grid.ny) * static_cast<std::size_t>(wrapped(l, grid.nz))) +
           2 * static_cast<std::size_t>(h);
}

void store_hermitian_coefficient(std::span<real> grid, const fft3do& sizes, std::array<int, 3> hkl, real re,
                                 real im) {
    // A negative h is stored as its Friedel mate (-h, -k, -l), with the conjugate value (the
    // imaginary part negated).
    if (hkl[0] < 0) {
        for (int& i : hkl) i = -i;
        im = -im;
    }
    const auto [h, k, l] = hkl;
    const std::size_t at = hermitian_grid_offset(sizes, h, k, l);
    grid[at] = re;
    grid[at + 1] = im;
    if (h != 0) return;
    // On the plane h = 0, the mate (0, -k, -l) is also stored, as the conjugate. When it falls on
    // the same place, for example at k = l = 0, the imaginary part is set to 0.
    const std::size_t mate = hermitian_grid_offset(sizes, 0, -k, -l);
    grid[mate] = re;
    grid[mate + 1] = mate == at ? 0.0f : -im;
}

int grid_axis_points(int index, int factor) {
    index = std::abs(index);
    // Takes the largest of index * factor / 10, 2 and 2 * index + 1, makes it even, then adds 2
    // until it has only the factors 2, 3 and 5. Index 7 with factor 30 gives 21, then 22, then 24.
    int n = std::max({index * factor / 10, 2, 2 * index + 1});
    if (n % 2 != 0) ++n;
    while (!has_only_factors_2_3_5(n)) n += 2;
    return n;
}

std::optional<fft3do> choose_coefficient_map_grid(const std::array<int, 3>& largest_index) {
    // Tries factors 30, 25 and 21 in turn and returns the first grid below real_grid_limit, or
    // nothing when none fits.
    for (int factor : {30, 25, 21}) {
        const fft3do grid = grid_for(largest_index, factor);
        if (point_count(grid) < real_grid_limit) return grid;
    }
    return std::nullopt;
}

std::optional<ModelDensityGrid> choose_model_density_grid(const std::array<int, 3>& largest_index,
                                                          int laue_code, bool gltf, real dmin) {
    std::array<int, 3> index{std::abs(largest_index[0]), std::abs(largest_index[1]),
                             std::abs(largest_index[2])};
    // Laue codes 5, 6 and 8 to 10 make the first two indices equal, and codes 11 to 14 make all
    // three equal, before the sizes are chosen.
    if (laue_code == 5 || laue_code == 6 || (laue_code >= 8 && laue_code <= 10)) {
        index[0] = index[1] = std::max(index[0], index[1]);
    } else if (laue_code >= 11 && laue_code <= 14) {
        index[0] = index[1] = index[2] = std::max({index[0], index[1], index[2]});
    }
    // With dmin = 2, binc = 0.5 * exp(2.1) + 2, about 6.08; it is capped at 1000.
    real binc = std::min(0.5f * std::exp(dmin + 0.1f) + 2.0f, 1000.0f);
    int factor = gltf ? 40 : 30;
    for (;;) {
        const fft3do grid = grid_for(index, factor);
        if (point_count(grid) < complex_grid_limit) return ModelDensityGrid{grid, binc};
        // Steps down 40, 30, 25, 21. Each step below 30 adds 10 to binc, and no grid is returned
        // once factor 21 does not fit.
        switch (factor) {
            case 40:
                factor = 30;
                break;
            case 30:
                factor = 25;
                binc += 10.0f;
                break;
            case 25:
                factor = 21;
                binc += 10.0f;
                break;
            default:
                return std::nullopt;
        }
    }
}

}  // namespace foundations
