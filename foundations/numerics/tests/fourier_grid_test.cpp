// Tests of the three-dimensional transforms against naive sums over small grids, and of the grid
// choice. Expected grid sizes were worked out independently with a short Python script applying
// the rules as stated (index*F/10, at least 2 and 2*index + 1, even, factors 2, 3, 5 only).
#include "foundations/numerics/fourier_grid.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace foundations {
namespace {

using Complex = std::complex<double>;
constexpr double two_pi = 6.283185307179586476925286766559;

Complex phase(double turns) {
    return {std::cos(two_pi * turns), -std::sin(two_pi * turns)};
}

TEST(Fft3di, MatchesTheNaiveSum) {
    struct Case {
        int nx, ny, nz;
    };
    for (const Case c : {Case{4, 6, 5}, Case{6, 10, 12}, Case{3, 5, 7}, Case{8, 1, 2}, Case{1, 9, 1}}) {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz));
        const fft3do sizes{c.nx, c.ny, c.nz, 0, 0, 0};
        std::mt19937 generator(7);
        std::uniform_real_distribution<real> value(-1.0f, 1.0f);
        std::vector<real> grid(2 * static_cast<std::size_t>(c.nx) * c.ny * c.nz);
        for (real& v : grid) v = value(generator);
        const std::vector<real> before = grid;
        double norm = 0;
        for (real v : before) norm += double(v) * v;
        fft3di(grid, sizes);
        const double allowed = 4.0e-7 * (1.0 + std::log2(double(c.nx) * c.ny * c.nz)) * std::sqrt(norm);
        for (int l = 0; l < c.nz; ++l)
            for (int k = 0; k < c.ny; ++k)
                for (int h = 0; h < c.nx; ++h) {
                    Complex sum = 0;
                    for (int z = 0; z < c.nz; ++z)
                        for (int y = 0; y < c.ny; ++y)
                            for (int x = 0; x < c.nx; ++x) {
                                const std::size_t p = complex_grid_offset(sizes, x, y, z);
                                sum +=
                                    Complex(before[p], before[p + 1]) *
                                    phase(double(h * x) / c.nx + double(k * y) / c.ny + double(l * z) / c.nz);
                            }
                    const std::size_t p = complex_grid_offset(sizes, h, k, l);
                    EXPECT_LE(std::abs(Complex(grid[p], grid[p + 1]) - sum), allowed)
                        << h << " " << k << " " << l;
                }
    }
}

TEST(Fft3di, ReachesNegativeIndicesAtTheFarEnd) {
    const fft3do sizes{6, 4, 10, 0, 0, 0};
    EXPECT_EQ(complex_grid_offset(sizes, 0, 0, 0), 0u);
    EXPECT_EQ(complex_grid_offset(sizes, 1, 2, 3), 2u * (1 + 6 * (2 + 4 * 3)));
    EXPECT_EQ(complex_grid_offset(sizes, -1, -2, -3), 2u * (5 + 6 * (2 + 4 * 7)));
}

TEST(Fft3di, RejectsGridsItCannotHold) {
    std::vector<real> grid(2 * 4 * 4 * 4 - 1);
    EXPECT_THROW(fft3di(grid, fft3do{4, 4, 4, 0, 0, 0}), std::invalid_argument);
    EXPECT_THROW(fft3di(grid, fft3do{0, 4, 4, 0, 0, 0}), std::invalid_argument);
}

/// A Hermitian-half grid with its list of independent coefficients (h > 0, or h = 0 with its mate).
struct Synthesis {
    fft3do sizes;
    std::vector<real> grid;
    struct Term {
        int h, k, l;
        Complex f;
    };
    std::vector<Term> terms;  // every stored term, mates of h = 0 included

    explicit Synthesis(const fft3do& s)
        : sizes(s), grid(static_cast<std::size_t>(s.nx) * s.ny * s.nz, 0.0f) {}

    void store(int h, int k, int l, Complex f) {
        const std::size_t p = hermitian_grid_offset(sizes, h, k, l);
        grid[p] = static_cast<real>(f.real());
        grid[p + 1] = static_cast<real>(f.imag());
        terms.push_back({h, k, l, f});
    }
    /// The map at (x, y, z) by the naive sum over the full sphere.
    double naive(int x, int y, int z) const {
        double sum = 0;
        for (const Term& t : terms) {
            const Complex v = t.f * phase(double(t.h * x) / sizes.nx + double(t.k * y) / sizes.ny +
                                          double(t.l * z) / sizes.nz);
            sum += t.h == 0 ? v.real() : 2.0 * v.real();  // h > 0 terms stand for their Friedel mates too
        }
        return sum;
    }
    double at(int x, int y, int z) const {
        return grid[static_cast<std::size_t>(x) + static_cast<std::size_t>(sizes.nx) * (y + sizes.ny * z)];
    }
};

/// Random coefficients for |h| <= hmax, |k| <= kmax, |l| <= lmax, unique half stored.
Synthesis random_synthesis(const fft3do& sizes, unsigned seed) {
    Synthesis s(sizes);
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int h = 0; h <= sizes.hmax; ++h)
        for (int k = -sizes.kmax; k <= sizes.kmax; ++k)
            for (int l = -sizes.lmax; l <= sizes.lmax; ++l) {
                if (h == 0 && (k < 0 || (k == 0 && l < 0))) continue;  // stored as the mate below
                Complex f(static_cast<real>(value(generator)), static_cast<real>(value(generator)));
                if (h == 0 && k == 0 && l == 0) f = f.real();
                s.store(h, k, l, f);
                if (h == 0 && (k != 0 || l != 0)) s.store(0, -k, -l, std::conj(f));
            }
    return s;
}

void check_map(const Synthesis& s) {
    double norm = 0;
    for (const auto& t : s.terms) norm += std::norm(t.f);
    const auto& g = s.sizes;
    const double allowed =
        8.0e-7 * (1.0 + std::log2(double(g.nx) * g.ny * g.nz)) * std::sqrt(2 * norm) + 1e-6;
    for (int z = 0; z < g.nz; ++z)
        for (int y = 0; y < g.ny; ++y)
            for (int x = 0; x < g.nx; ++x)
                EXPECT_NEAR(s.at(x, y, z), s.naive(x, y, z), allowed) << x << " " << y << " " << z;
}

TEST(Fft3dd, MatchesTheNaiveSumOverTheFullSphere) {
    // Grids of the choosers' kind and odd axes; largest indices well inside, at the edge and (for
    // kmax) reaching the middle of the axis, where the two ends of the row range meet.
    for (const fft3do sizes :
         {fft3do{12, 10, 8, 3, 2, 2}, fft3do{10, 6, 6, 4, 2, 2}, fft3do{8, 9, 5, 2, 4, 2},
          fft3do{16, 12, 10, 7, 5, 4}, fft3do{2, 4, 6, 0, 1, 2}, fft3do{6, 8, 8, 2, 3, 3}}) {
        SCOPED_TRACE(std::to_string(sizes.nx) + "x" + std::to_string(sizes.ny) + "x" +
                     std::to_string(sizes.nz));
        Synthesis s = random_synthesis(sizes, 31u);
        fft3dd(s.grid, sizes);
        check_map(s);
    }
}

TEST(Fft3dd, LargestIndicesBeyondTheGridAreClampedNotTransformedTwice) {
    // Regression: with kmax = ny/2 the rows from both ends overlapped and the middle row was
    // transformed twice; with hmax = nx/2 the passes ran into the next row.
    fft3do stored{8, 6, 4, 3, 2, 1};
    Synthesis s = random_synthesis(stored, 5u);
    for (int h = 1; h <= 3; ++h)  // the row k = 3, which is also k = -3 on this grid
        for (int l = -1; l <= 1; ++l) s.store(h, 3, l, Complex(0.25 * h, 0.5 - 0.125 * l));
    fft3do claimed = stored;
    claimed.hmax = 4;
    claimed.kmax = 3;
    fft3dd(s.grid, claimed);
    check_map(s);
}

TEST(Fft3dd, HandValues) {
    const fft3do sizes{10, 6, 4, 2, 2, 2};
    Synthesis origin(sizes);
    origin.store(0, 0, 0, 2.5);
    fft3dd(origin.grid, sizes);
    for (real v : origin.grid) EXPECT_NEAR(v, 2.5f, 1e-6f);  // F(0,0,0) = c: c everywhere

    Synthesis cosine(sizes);
    cosine.store(1, 0, 0, 1.0);
    fft3dd(cosine.grid, sizes);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_NEAR(cosine.at(x, y, z), 2.0 * std::cos(two_pi * x / 10), 1e-6);

    // an h = 0 term with its mate: a real cosine wave along y and z
    Synthesis wave(sizes);
    wave.store(0, 1, 1, Complex(0.0, 1.0));
    wave.store(0, -1, -1, Complex(0.0, -1.0));
    EXPECT_EQ(hermitian_grid_offset(sizes, 0, -1, -1), static_cast<std::size_t>(10 * (5 + 6 * 3)));
    fft3dd(wave.grid, sizes);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_NEAR(wave.at(x, y, z), 2.0 * std::sin(two_pi * (y / 6.0 + z / 4.0)), 1e-6);
}

TEST(Fft3dd, RejectsGridsItCannotTransform) {
    std::vector<real> grid(9 * 4 * 4);
    EXPECT_THROW(fft3dd(grid, fft3do{9, 4, 4, 1, 1, 1}), std::invalid_argument);   // odd nx
    EXPECT_THROW(fft3dd(grid, fft3do{10, 4, 4, 1, 1, 1}), std::invalid_argument);  // too small
    EXPECT_THROW(fft3dd(grid, fft3do{4, 4, 4, -1, 1, 1}), std::invalid_argument);
}

std::uint32_t bits(real v) { return std::bit_cast<std::uint32_t>(v); }

TEST(TransformScope, WhatACallerReadsIsTheWholeTransformsBitForBitOnAnyNumberOfThreads) {
    // fft3di: the terms |h| <= hmax, |k| <= kmax (every l), or all of them; axes long enough for a
    // line transformed alone to be split in two (256 points and more) among them, and maxima that
    // leave nothing out.
    for (const fft3do sizes : {fft3do{12, 10, 8, 3, 2, 2}, fft3do{9, 15, 10, 4, 7, 3}, fft3do{8, 6, 270, 2, 1, 0},
                               fft3do{270, 5, 3, 80, 1, 1}, fft3do{6, 270, 4, 1, 60, 1}}) {
        SCOPED_TRACE(std::to_string(sizes.nx) + "x" + std::to_string(sizes.ny) + "x" + std::to_string(sizes.nz));
        std::mt19937 generator(11);
        std::uniform_real_distribution<real> value(-1.0f, 1.0f);
        std::vector<real> before(2 * static_cast<std::size_t>(sizes.nx) * sizes.ny * sizes.nz);
        for (real& v : before) v = value(generator);
        std::vector<real> whole = before;
        fft3di(whole, sizes);
        const GridFftPlan plan(sizes);
        for (const bool within : {false, true})
            for (const int threads : {1, 3}) {
                std::vector<real> part = before;
                TransformScope scope;
                scope.within_maxima = within;
                scope.threads = threads;
                fft3di(part, plan, scope);
                for (int l = 0; l < sizes.nz; ++l)
                    for (int k = -sizes.ny / 2; k < sizes.ny - sizes.ny / 2; ++k)
                        for (int h = -sizes.nx / 2; h < sizes.nx - sizes.nx / 2; ++h) {
                            if (within && (std::abs(h) > sizes.hmax || std::abs(k) > sizes.kmax)) continue;
                            const std::size_t p = complex_grid_offset(sizes, h, k, l);
                            ASSERT_EQ(bits(part[p]), bits(whole[p])) << within << " " << threads << ": " << h << " " << k << " " << l;
                            ASSERT_EQ(bits(part[p + 1]), bits(whole[p + 1]))
                                << within << " " << threads << ": " << h << " " << k << " " << l;
                        }
            }
    }
    // fft3dd: the planes z < planes and, on them, the rows y < rows; the terms beyond the largest
    // indices zero in the grid or taken as zero, the grid holding other values there (only the
    // terms within them are cleared).
    struct MapCase {
        fft3do sizes;
        int planes, rows;
    };
    for (const MapCase c : {MapCase{{16, 12, 10, 7, 5, 4}, 6, 7}, MapCase{{16, 12, 10, 7, 5, 4}, 10, 12},
                            MapCase{{10, 8, 270, 3, 2, 80}, 136, 3}, MapCase{{8, 9, 5, 2, 4, 2}, 1, 1}}) {
        const fft3do& sizes = c.sizes;
        SCOPED_TRACE(std::to_string(sizes.nx) + "x" + std::to_string(sizes.ny) + "x" + std::to_string(sizes.nz));
        const Synthesis s = random_synthesis(sizes, 17u);
        std::vector<real> whole = s.grid;
        fft3dd(whole, sizes);
        const GridFftPlan plan(sizes);
        for (const int threads : {1, 3})
        for (const bool zero_beyond : {false, true}) {
            // Beyond the largest indices, values the transform must take as zero.
            std::vector<real> part = s.grid;
            if (zero_beyond) {
                std::vector<real> terms(part.size(), 5.0f);
                clear_hermitian_terms(terms, sizes, threads);
                for (std::size_t i = 0; i < part.size(); ++i) part[i] += terms[i] * static_cast<real>(i % 7 + 1);
            }
            TransformScope scope;
            scope.planes = c.planes;
            scope.rows = c.rows;
            scope.threads = threads;
            scope.zero_beyond_maxima = zero_beyond;
            fft3dd(part, plan, scope);
            for (int z = 0; z < c.planes; ++z)
                for (int y = 0; y < c.rows; ++y)
                    for (int x = 0; x < sizes.nx; ++x) {
                        const std::size_t p = static_cast<std::size_t>(x) + static_cast<std::size_t>(sizes.nx) * (y + sizes.ny * static_cast<std::size_t>(z));
                        ASSERT_EQ(bits(part[p]), bits(whole[p])) << threads << " " << zero_beyond << ": " << x << " " << y << " " << z;
                    }
        }
    }
}

TEST(HermitianCoefficient, TurnedIndicesMatesAndTheOriginTerm) {
    const fft3do grid{8, 6, 4, 3, 2, 1};
    std::vector<real> words(8 * 6 * 4, 0.0f);
    auto value = [&](int h, int k, int l) {
        const std::size_t at = hermitian_grid_offset(grid, h, k, l);
        return Complex(words[at], words[at + 1]);
    };
    // h < 0: stored at (-h, -k, -l) as the conjugate.
    store_hermitian_coefficient(words, grid, {-2, 1, 1}, 3.0f, 4.0f);
    EXPECT_EQ(value(2, -1, -1), Complex(3, -4));
    // h = 0: the mate (0, -k, -l) takes the conjugate too.
    store_hermitian_coefficient(words, grid, {0, 2, -1}, 1.0f, -2.0f);
    EXPECT_EQ(value(0, 2, -1), Complex(1, -2));
    EXPECT_EQ(value(0, -2, 1), Complex(1, 2));
    // Stored, not added.
    store_hermitian_coefficient(words, grid, {2, -1, -1}, 5.0f, 6.0f);
    EXPECT_EQ(value(2, -1, -1), Complex(5, 6));
    // F(0, 0, 0) keeps its real part only.
    store_hermitian_coefficient(words, grid, {0, 0, 0}, 7.0f, 8.0f);
    EXPECT_EQ(value(0, 0, 0), Complex(7, 0));
}

TEST(GridChoice, AxisPoints) {
    struct Case {
        int index, factor, points;
    };
    const Case cases[] = {
        {10, 30, 30},  // 300/10, already even with factors 2, 3, 5
        {7, 30, 24},   // 21, raised to 22, then 24 (22 has the factor 11)
        {0, 30, 2},    // at least 2
        {17, 30, 54},
        {64, 30, 192},
        {50, 25, 128},
        {10, 21, 24},
        {20, 21, 48},
        // 2*index + 1 at least: the reduced factors would give exactly twice the index
        {1, 25, 4},   // not 2
        {1, 21, 4},   // not 2
        {3, 21, 8},   // not 6
        {6, 21, 16},  // not 12
        {8, 21, 18},  // not 16
        {9, 21, 20},  // not 18
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid_axis_points(c.index, c.factor), c.points) << c.index << " " << c.factor;
    for (int index = 0; index <= 300; ++index)
        for (int factor : {21, 25, 30, 40}) {
            const int n = grid_axis_points(index, factor);
            EXPECT_GE(n, 2 * index + 2);
            EXPECT_EQ(n % 2, 0);
        }
}

TEST(GridChoice, CoefficientMap) {
    struct Case {
        std::array<int, 3> index;
        bool fits;
        fft3do grid;
    };
    const Case cases[] = {
        {{10, 7, 0}, true, {30, 24, 2, 10, 7, 0}},
        {{250, 250, 100}, true, {750, 750, 300, 250, 250, 100}},  // factor 30
        {{210, 210, 210}, true, {540, 540, 540, 210, 210, 210}},  // factor 25: 640^3 at 30 is too many
        {{250, 250, 250}, true, {540, 540, 540, 250, 250, 250}},  // factor 21
        {{300, 300, 300}, false, {}},
    };
    for (const Case& c : cases) {
        const auto grid = choose_coefficient_map_grid(c.index);
        ASSERT_EQ(grid.has_value(), c.fits) << c.index[0];
        if (!grid) continue;
        EXPECT_EQ(grid->nx, c.grid.nx);
        EXPECT_EQ(grid->ny, c.grid.ny);
        EXPECT_EQ(grid->nz, c.grid.nz);
        EXPECT_EQ(grid->hmax, c.grid.hmax);
        EXPECT_EQ(grid->kmax, c.grid.kmax);
        EXPECT_EQ(grid->lmax, c.grid.lmax);
    }
}

TEST(GridChoice, ModelDensity) {
    const real binc3 = 0.5f * std::exp(3.1f) + 2.0f;  // 13.099 for dmin = 3
    struct Case {
        std::array<int, 3> index;
        int laue;
        bool gltf;
        bool fits;
        fft3do grid;
        real binc;
    };
    const Case cases[] = {
        {{20, 30, 40}, 7, false, true, {60, 90, 120, 20, 30, 40}, binc3},  // code 7: axes apart
        {{20, 30, 40}, 6, false, true, {90, 90, 120, 30, 30, 40}, binc3},  // x and y share
        {{20, 30, 40}, 10, false, true, {90, 90, 120, 30, 30, 40}, binc3},
        {{20, 30, 40}, 12, false, true, {120, 120, 120, 40, 40, 40}, binc3},               // all three share
        {{20, 30, 40}, 3, true, true, {80, 120, 160, 20, 30, 40}, binc3},                  // factor 40
        {{160, 160, 160}, 3, true, true, {480, 480, 480, 160, 160, 160}, binc3},           // 40 to 30, B kept
        {{170, 170, 170}, 3, false, true, {432, 432, 432, 170, 170, 170}, binc3 + 10.0f},  // 25
        {{230, 230, 230}, 1, false, true, {486, 486, 486, 230, 230, 230}, binc3 + 20.0f},  // 21
        {{240, 240, 240}, 3, false, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("laue " + std::to_string(c.laue) + " index " + std::to_string(c.index[0]));
        const auto chosen = choose_model_density_grid(c.index, c.laue, c.gltf, 3.0f);
        ASSERT_EQ(chosen.has_value(), c.fits);
        if (!chosen) continue;
        EXPECT_EQ(chosen->grid.nx, c.grid.nx);
        EXPECT_EQ(chosen->grid.ny, c.grid.ny);
        EXPECT_EQ(chosen->grid.nz, c.grid.nz);
        EXPECT_EQ(chosen->grid.hmax, c.grid.hmax);
        EXPECT_EQ(chosen->grid.kmax, c.grid.kmax);
        EXPECT_EQ(chosen->grid.lmax, c.grid.lmax);
        EXPECT_FLOAT_EQ(chosen->binc, c.binc);
    }
    EXPECT_NEAR(choose_model_density_grid({5, 5, 5}, 1, false, 2.0f)->binc, 6.0831f, 1e-3f);
    EXPECT_EQ(choose_model_density_grid({5, 5, 5}, 1, false, 1000.0f)->binc, 1000.0f);  // at most 1000
}

}  // namespace
}  // namespace foundations
