// The model density: the radius by hand, the electron count, one atom's transform against its
// form and temperature factors, the wrap around the cell, the point on the radius and type 0.
#include "kova/model/model_density.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

#include "kova/model/atomic_model.hpp"

namespace kova {
namespace {

/// A one-atom model of type `type` and B `b`.
atmdat one_atom(int type, real b, real binc = 0) {
    atmdat model;
    model.natom = 1;
    model.binc = binc;
    model.xyzb = {{0, 0, 0, b}};
    model.itype = {type};
    model.aname = {{"C   ", "ALA ", "1   "}};
    model.chain = {'A'};
    model.icode = {' '};
    model.igroup = {0};
    return model;
}

foundations::celdim cell_b(real a, real b, real c) {
    foundations::celdim cells;
    cells.cell[1] = {a, b, c, 90, 90, 90};
    std::ostringstream print;
    foundations::gtcell(2, cells, print, "t");
    return cells;
}

struct Grid {
    foundations::fft3do dimensions;
    std::vector<real> values;
    Grid(int nx, int ny, int nz) : values(2 * static_cast<std::size_t>(nx) * ny * nz, 0.0f) {
        dimensions.nx = nx;
        dimensions.ny = ny;
        dimensions.nz = nz;
    }
    real at(int i, int j, int k) const {
        return values[2 * ((static_cast<std::size_t>(k) * dimensions.ny + j) * dimensions.nx + i)];
    }
};

TEST(ModelDensity, RadiusIsTheFirstTenthOfAStepWhereTheDensityFallsBelowOneFiveHundredth) {
    // By hand (python3, the five Gaussians of carbon as the formula reads, r = 0.3 k up to
    // k = 100): B 20 -> 2.7 A, 30 -> 3.0, 50 -> 3.6, 100 -> 4.5; 8000 never falls enough -> 30.
    // rho(0) for B 20: 1.5904789.
    const struct {
        double b, radius;
    } cases[] = {{20, 2.7}, {30, 3.0}, {50, 3.6}, {100, 4.5}, {8000, 30.0}};
    for (const auto& c : cases) EXPECT_NEAR(atom_density(1, c.b).rcut, c.radius, 1e-9) << c.b;
    EXPECT_NEAR(atom_density(1, 20).at(0), 1.5904789, 1e-6);
}

TEST(ModelDensity, GridSumIsTheElectronCountAndTheTransformIsTheFormFactor) {
    // A carbon at the origin of a 24 A cube on a 0.3 A grid: V/N times the grid sum is the
    // electron count, and the grid's transform at (h, k, l) is f(s) exp(-B s^2), s^2 = |h|^2/(4 a^2),
    // both to the 0.9 % of the electrons that the radius (1/500 of the centre density) cuts off.
    const atmdat model = one_atom(1, 15, 5);  // B 15 plus binc 5
    const foundations::celdim cells = cell_b(24, 24, 24);
    Grid grid(80, 80, 80);
    atmrho(model, 1, {0, 0, 0}, grid.dimensions, cells, grid.values);
    const double scale = 24.0 * 24 * 24 / (80.0 * 80 * 80);
    double sum = 0;
    for (std::size_t p = 0; p < grid.values.size(); p += 2) sum += grid.values[p];
    EXPECT_NEAR(sum * scale, form_factor(1, 0), 0.012 * form_factor(1, 0));
    EXPECT_LT(sum * scale, form_factor(1, 0));  // the tails beyond the radius are missing
    const int hkl[][3] = {{0, 0, 0}, {1, 0, 0}, {3, 2, 1}, {6, 0, 0}, {4, 4, 4}};
    for (const auto& h : hkl) {
        double f = 0;
        for (int k = 0; k < 80; ++k)
            for (int j = 0; j < 80; ++j)
                for (int i = 0; i < 80; ++i) {
                    const real rho = grid.at(i, j, k);
                    if (rho == 0) continue;
                    f += rho * std::cos(2 * std::numbers::pi * (h[0] * i + h[1] * j + h[2] * k) / 80.0);
                }
        const double s2 = (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / (4.0 * 24 * 24);
        const double expected = form_factor(1, s2) * std::exp(-20 * s2);
        EXPECT_NEAR(f * scale, expected, 0.012 * form_factor(1, 0)) << h[0] << h[1] << h[2];
    }
}

/// The transform at q = 2 sin(theta)/lambda of the density cut at its radius, by Simpson's rule
/// over the radius: the sum over the five Gaussians of A_j times the integral from 0 to rcut of
/// 4 pi r^2 exp(-e_j r^2) sin(2 pi q r) / (2 pi q r).
double cut_density_transform(const AtomDensity& d, double q) {
    constexpr int intervals = 4000;
    const double step = d.rcut / intervals;
    double sum = 0;
    for (int n = 0; n <= intervals; ++n) {
        const double r = n * step;
        const double x = 2 * std::numbers::pi * q * r;
        const double sinc = x == 0 ? 1.0 : std::sin(x) / x;
        const double weight = n == 0 || n == intervals ? 1 : (n % 2 == 1 ? 4 : 2);
        sum += weight * 4 * std::numbers::pi * r * r * d.at(r * r) * sinc;
    }
    return sum * step / 3;
}

TEST(ModelDensity, OneAtomsTransformIsItsCutDensitysTransformToOnePartInAThousand) {
    // The radius keeps the density down to 1/500 of its centre value: the electrons beyond it
    // (0.9 % of a carbon's with B 20) are left out by design, so the grid's transform is compared
    // with the transform of the density cut there, to 1e-3 of the electron count; against the form
    // and temperature factors it falls short by that cut (checked above to 1.2 %).
    const atmdat model = one_atom(1, 15, 5);  // B 15 plus binc 5
    const AtomDensity d = atom_density(1, 20);
    const foundations::celdim cells = cell_b(24, 24, 24);
    Grid grid(80, 80, 80);
    const std::array<double, 3> xf{0.4137, 0.5219, 0.4702};  // off the grid points
    atmrho(model, 1, {static_cast<real>(xf[0]), static_cast<real>(xf[1]), static_cast<real>(xf[2])},
           grid.dimensions, cells, grid.values);
    const double scale = 24.0 * 24 * 24 / (80.0 * 80 * 80);
    const double electrons = form_factor(1, 0);
    const double cut_electrons = cut_density_transform(d, 0);
    EXPECT_NEAR(1 - cut_electrons / electrons, 0.0091, 0.0002);
    const int hkl[][3] = {{0, 0, 0}, {1, 0, 0}, {3, 2, 1}, {6, 0, 0}, {4, 4, 4}, {9, 5, 2}};
    for (const auto& h : hkl) {
        double re = 0, im = 0;
        for (int k = 0; k < 80; ++k)
            for (int j = 0; j < 80; ++j)
                for (int i = 0; i < 80; ++i) {
                    const real rho = grid.at(i, j, k);
                    if (rho == 0) continue;
                    // The phase taken relative to the atom's own position.
                    const double phase = 2 * std::numbers::pi * (h[0] * (i / 80.0 - static_cast<real>(xf[0])) +
                                                                 h[1] * (j / 80.0 - static_cast<real>(xf[1])) +
                                                                 h[2] * (k / 80.0 - static_cast<real>(xf[2])));
                    re += rho * std::cos(phase);
                    im += rho * std::sin(phase);
                }
        const double q = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / 24.0;
        EXPECT_NEAR(re * scale, cut_density_transform(d, q), 1e-3 * electrons) << h[0] << h[1] << h[2];
        EXPECT_NEAR(im * scale, 0.0, 1e-3 * electrons) << h[0] << h[1] << h[2];
    }
}

TEST(ModelDensity, SlabsOfPlanesTogetherPlaceExactlyWhatTheWholeGridGets) {
    // An atom whose box wraps along z and is wider than one slab: the slabs of a parallel
    // placement, each adding only to its own planes, give the whole placement bit for bit.
    const atmdat model = one_atom(1, 40, 5);
    const foundations::celdim cells = cell_b(20, 22, 18);
    const Triple xf{0.3f, 0.6f, -0.03f};
    Grid whole(24, 26, 20);
    atmrho(model, 1, xf, whole.dimensions, cells, whole.values);
    const AtomDensity d = atom_density(1, 45);
    for (const int slabs : {1, 3, 7}) {
        Grid parts(24, 26, 20);
        for (int s = 0; s < slabs; ++s)
            add_atom_density(d, xf, parts.dimensions, cells, parts.values, {s * 20 / slabs, (s + 1) * 20 / slabs});
        EXPECT_EQ(parts.values, whole.values) << slabs;
    }
    EXPECT_GT(whole.at(7, 16, 19), 0.0f);  // wrapped below plane 0
}

TEST(ModelDensity, AtomsNearTheCellEdgeWrapAndTypeZeroAddsNothing) {
    const foundations::celdim cells = cell_b(30, 30, 30);
    Grid grid(100, 100, 100);
    atmrho(one_atom(1, 20), 1, {-0.02f, 0.5f, 0.5f}, grid.dimensions, cells, grid.values);
    EXPECT_GT(grid.at(98, 50, 50), grid.at(99, 50, 50));  // the centre lies on index 98
    EXPECT_GT(grid.at(99, 50, 50), 0);
    EXPECT_GT(grid.at(0, 50, 50), 0);
    EXPECT_GT(grid.at(5, 50, 50), 0);   // 2.1 A from the centre, inside the 2.7 A radius
    EXPECT_EQ(grid.at(10, 50, 50), 0);  // 3.6 A away
    EXPECT_FLOAT_EQ(grid.at(97, 50, 50), grid.at(99, 50, 50));

    Grid untouched(20, 20, 20);
    atmrho(one_atom(0, 20), 1, {0.5f, 0.5f, 0.5f}, untouched.dimensions, cells, untouched.values);
    for (real v : untouched.values) ASSERT_EQ(v, 0);
}

TEST(ModelDensity, PointExactlyOnTheRadiusReceivesDensity) {
    // 0.3 A spacing: the 2.7 A radius of carbon at B 20 ends on index 9.
    const foundations::celdim cells = cell_b(30, 30, 30);
    Grid grid(100, 100, 100);
    atmrho(one_atom(1, 20), 1, {0, 0, 0}, grid.dimensions, cells, grid.values);
    EXPECT_GT(grid.at(9, 0, 0), 0);
    EXPECT_GT(grid.at(91, 0, 0), 0);
    EXPECT_EQ(grid.at(10, 0, 0), 0);
    EXPECT_EQ(grid.at(90, 0, 0), 0);
    const double r = 2.7;
    EXPECT_NEAR(grid.at(0, 0, 9), atom_density(1, 20).at(r * r), 1e-6);
}

}  // namespace
}  // namespace kova
