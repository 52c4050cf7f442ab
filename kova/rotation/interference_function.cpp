// The interference function G of the spherical integration volume: its table, grid and box,
// with their listings.
#include "kova/rotation/interference_function.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <vector>

#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"

namespace kova {

namespace {

using foundations::Format;
using foundations::FormatValue;

// The constant 2π to double precision, used to form x = 2πR|H| from the radius R.
constexpr double two_pi = 6.283185307179586;

// The int is cast with no check, so a negative value wraps to a very large size_t.
std::size_t at_index(int i) {
    return static_cast<std::size_t>(i);
}

/// G of a vector with H squared h2, 1 below the given x threshold.
real g_of(double h2, double two_pi_r, double threshold) {
    // x = 2πR|H|. For example, with R = 20 and h2 = 0.0025, |H| = 0.05 and x = 2π·20·0.05 ≈ 6.283.
    const double x = two_pi_r * std::sqrt(h2);
    // Below the threshold G is taken as its limit 1. This keeps x = 0 out of the 0/0 in
    // interference_function. With a threshold of 0, x = 0 is not below it, so gtgfun sets that
    // entry itself.
    return static_cast<real>(x < threshold ? 1.0 : interference_function(x));
}

}  // namespace

std::size_t ggrid_offset(int j1, int j2, int j3) {
    // h varies fastest. Indices (1,1,1) give 0, (2,1,1) give 1 and (1,2,1) give ggrid_points.
    return static_cast<std::size_t>((j1 - 1) + ggrid_points * (j2 - 1) + ggrid_plane * (j3 - 1));
}

double h_squared(const std::array<double, 6>& rmet, double x, double y, double z) {
    // The cross-term factors of 2 are held inside rmet. For the vector (1,0,0) the result is just
    // rmet[0].
    return x * x * rmet[0] + y * y * rmet[1] + z * z * rmet[2] + y * z * rmet[3] + x * z * rmet[4] +
           x * y * rmet[5];
}

std::array<double, 6> crystal_a_metric(const State& state) {
    std::array<double, 6> rmet{};
    // Row 0 of celdim.rmet is crystal A. It is copied element by element so the float metric is
    // widened to double.
    for (std::size_t i = 0; i < 6; ++i) rmet[i] = state.celdim.rmet[0][i];
    return rmet;
}

double interference_function(double x) {
    // Undefined at x = 0, where the limit is 1. For x = π: 3(0 + π)/π³ = 3/π² ≈ 0.304.
    return 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

real& ggrid_at(geegee& g, int j1, int j2, int j3) {
    // The writable and read-only overloads share ggrid_offset, and both go through the
    // bounds-checked at().
    return g.ggrid.at(ggrid_offset(j1, j2, j3));
}
real ggrid_at(const geegee& g, int j1, int j2, int j3) {
    return g.ggrid.at(ggrid_offset(j1, j2, j3));
}

real& gbox_at(geegee& g, int j1, int j2, int j3) {
    // gbox is nested as l outermost and h innermost, and each index is shifted to 0-based.
    return g.gbox.at(at_index(j3 - 1)).at(at_index(j2 - 1)).at(at_index(j1 - 1));
}
real gbox_at(const geegee& g, int j1, int j2, int j3) {
    return g.gbox.at(at_index(j3 - 1)).at(at_index(j2 - 1)).at(at_index(j1 - 1));
}

void gtgfun(State& state) {
    geegee& g = state.geegee;
    const double radius = state.slimtz.radius;
    // The step is chosen so the last entry (j = 400, H² = 399·gstep) reaches H² = (2/R)², that is
    // |H|R = 2. This is the 2.0 listed as the maximum below. With R = 20, gstep = 0.01/399 ≈
    // 2.506e-5.
    g.gstep = static_cast<real>((2.0 / radius) * (2.0 / radius) / 399.0);
    // Entry 0 is H = 0, where G is 1 by its limit. It is set here because g_of with threshold 0
    // would divide 0 by 0.
    g.gtab[0] = 1.0f;
    for (int j = 2; j <= gtab_entries; ++j) {
        // Entry j−1 holds G at H² = (j−1)·gstep.
        g.gtab[at_index(j - 1)] = g_of(static_cast<double>(j - 1) * g.gstep, two_pi * radius, 0.0);
    }
    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    static const Format heading("(//, 5x, 'The G function values are obtained by table ', 'look-up', /)");
    static const Format sampling(
        "(10x, 'The G function is sampled on a grid of ', e12.4, ' in H**2,  for a total of ', i4, "
        "' grid points', /)");
    static const Format reach(
        "(10x, 'This, coupled with a search radius of ', f5.1, ' Angstroms, produces a maximum value "
        "of H*radius of ', f5.2, //)");
    static const Format first("(10x, 'The first', i5, ' G function table values ', 'follow', //)");
    static const Format values("(10x, 10f8.4)");
    heading.write(print);
    sampling.write(print, {g.gstep, gtab_entries});
    reach.write(print, {state.slimtz.radius, 2.0f});
    first.write(print, {100});
    // Only the first 100 of the 400 entries are listed.
    std::vector<FormatValue> listed(g.gtab.begin(), g.gtab.begin() + 100);
    values.write(print, listed);
}

void gtggrd(State& state) {
    geegee& g = state.geegee;
    const std::array<int, 3>& boxs = state.slimtz.boxs;
    // The whole cube is allocated and zeroed whatever the box sizes. Points beyond 10·boxs+1 along
    // an axis keep 0.
    g.ggrid.assign(static_cast<std::size_t>(ggrid_plane) * ggrid_points, 0.0f);
    // The origin is set at minus half the box so the grid is centred on 0. With boxs = 5, the 51
    // points run from −2.5 to 2.5 in steps of 0.1.
    for (std::size_t i = 0; i < 3; ++i) g.gorig[i] = -(static_cast<real>(boxs[i]) * 0.5f);
    const std::array<double, 6> rmet = crystal_a_metric(state);
    const double two_pi_r = two_pi * static_cast<double>(state.slimtz.radius);
    // There are ten grid steps per box unit, plus one so that both ends are included.
    for (int j3 = 1; j3 <= 10 * boxs[2] + 1; ++j3) {
        const real z = g.gorig[2] + static_cast<real>(j3 - 1) * ggrid_step;
        for (int j2 = 1; j2 <= 10 * boxs[1] + 1; ++j2) {
            const real y = g.gorig[1] + static_cast<real>(j2 - 1) * ggrid_step;
            for (int j1 = 1; j1 <= 10 * boxs[0] + 1; ++j1) {
                const real x = g.gorig[0] + static_cast<real>(j1 - 1) * ggrid_step;
                ggrid_at(g, j1, j2, j3) = g_of(h_squared(rmet, x, y, z), two_pi_r, 0.001);
            }
        }
    }
    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    static const Format heading("(/, 5x, 'Calculation of the G Function Values ', //)");
    static const Format sampling(
        "(10x, 'The G function values are sampled on a grid of ', f5.2, ' in h, k, and l within the "
        "interpolation box', //, 10x, 'The radius of ', 'integration is ', f8.2, ' Angstroms.')");
    static const Format dump(
        "(//, 10x, 'Dumping of a Box around the Central Section ', '(l = ', i2, ' with k across and h "
        "down)', /)");
    static const Format columns("(13x, 15(i5, 2x))");
    static const Format row("(10x, i3, 15f7.3)");
    heading.write(print);
    sampling.write(print, {ggrid_step, state.slimtz.radius});
    // Index 5·boxs+1 is where l = 0. For boxs = 5 that is index 26: −2.5 + 25·0.1 = 0.
    const int central = 5 * boxs[2] + 1;
    dump.write(print, {central});
    // The listed window spans 15 indices, from 5b−6 to 5b+8, clipped to the grid. This matches the
    // 15 columns of the formats. For b = 5 it runs from 19 to 33.
    const int k_first = std::max(5 * boxs[1] - 6, 1);
    const int k_last = std::min(10 * boxs[1] + 1, 5 * boxs[1] + 8);
    const int h_first = std::max(5 * boxs[0] - 6, 1);
    const int h_last = std::min(10 * boxs[0] + 1, 5 * boxs[0] + 8);
    std::vector<FormatValue> line;
    for (int j2 = k_first; j2 <= k_last; ++j2) line.emplace_back(j2);
    columns.write(print, line);
    for (int j1 = h_first; j1 <= h_last; ++j1) {
        line.clear();
        line.emplace_back(j1);
        for (int j2 = k_first; j2 <= k_last; ++j2) line.emplace_back(ggrid_at(g, j1, j2, central));
        row.write(print, line);
    }
}

void filbox(State& state) {
    geegee& g = state.geegee;
    const std::array<int, 3>& boxs = state.slimtz.boxs;
    const std::array<double, 6> rmet = crystal_a_metric(state);
    const double two_pi_r = two_pi * static_cast<double>(state.slimtz.radius);
    for (int j3 = 1; j3 <= boxs[2]; ++j3) {
        for (int j2 = 1; j2 <= boxs[1]; ++j2) {
            for (int j1 = 1; j1 <= boxs[0]; ++j1) {
                // With integer halving, an odd b gives offsets −b/2 to b/2, so b = 5 gives −2 to
                // 2. An even b = 4 gives −2 to 1.
                const double h2 =
                    h_squared(rmet, j1 - boxs[0] / 2 - 1, j2 - boxs[1] / 2 - 1, j3 - boxs[2] / 2 - 1);
                // This threshold of 0.01 is coarser than the 0.001 used for the grid.
                gbox_at(g, j1, j2, j3) = g_of(h2, two_pi_r, 0.01);
            }
        }
    }
    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    static const Format heading(
        "(//, 5x, 'The G function Values in the Integration Box ', '(Radius= ', f7.2, ') --', // 12x, "
        "'L sections, with H across')");
    static const Format section("(/, 15x, 'Section L = ', i2, /)");
    static const Format row("(15x, 15f10.5)");
    heading.write(print, {state.slimtz.radius});
    std::vector<FormatValue> line;
    // One section is printed per l, with a row per k and h across that row.
    for (int j3 = 1; j3 <= boxs[2]; ++j3) {
        section.write(print, {j3});
        for (int j2 = 1; j2 <= boxs[1]; ++j2) {
            line.clear();
            for (int j1 = 1; j1 <= boxs[0]; ++j1) line.emplace_back(gbox_at(g, j1, j2, j3));
            row.write(print, line);
        }
    }
}

}  // namespace kova
