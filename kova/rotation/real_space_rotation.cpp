// The real-space rotation function (realrf, rsrf02).
#include "kova/rotation/real_space_rotation.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/search_map.hpp"
#include "foundations/numerics/rotation.hpp"
#include "kova/records/data_settings.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"
#include "kova/records/reflection_files.hpp"
#include "kova/grids/search_region.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

// The constant 2π, for degree conversions and the centre-shift phases.
constexpr double two_pi = 6.283185307179586;
/// The G grid: step 0.1 in index units, 10 grid steps per box step, 51 points per axis.
constexpr real g_grid_step = 0.1f;
/// Entries of the table of crystal A's terms at most (beyond it the cube is read directly).
constexpr std::int64_t maximum_table_entries = std::int64_t{1} << 24;

// Renders the fatal message, splits it into lines and ends the run. It never returns to its
// caller.
[[noreturn]] void raise_realrf(const Format& format, std::initializer_list<foundations::FormatValue> values) {
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(format.render(values)));
}

/// The rotation of angles in the search type and convention, with REALRF's fatals.
Matrix3 search_angle_rotation(const angtyp& types, Triple angles) {
    // Unlike check_grid_angles, the names are checked again on each call, and an unknown one
    // raises REALRF's fatal.
    static const Format unknown("(/, ' REALRF> *Fatal* Unknown ', a, a, /, ' PROGRAM ABORT')");
    Matrix3 r{};
    if (types.srchty == "E") {
        if (types.eulcon == "ZYZ") {
            foundations::euler1(angles[0], angles[1], angles[2], r);
        } else if (types.eulcon == "ZXZ") {
            foundations::euler2(angles[0], angles[1], angles[2], r);
        } else {
            raise_realrf(unknown, {"Euler angle type ", types.eulcon});
        }
    } else if (types.srchty == "P") {
        if (types.polcon == "XZK") {
            foundations::polar1(angles[0], angles[1], angles[2], r);
        } else if (types.polcon == "XYK") {
            foundations::polar2(angles[0], angles[1], angles[2], r);
        } else {
            raise_realrf(unknown, {"Polar angle type ", types.polcon});
        }
    } else {
        raise_realrf(unknown, {"search angle ", types.srchty});
    }
    return r;
}

}  // namespace

int phased_reach(const State& state) {
    // |h| = |a . s| <= a / dmin for every index of the data, whatever the symmetry did to it.
    const real dmin = state.acryst.dmin;
    const auto& cell = state.celdim.cell[0];
    // A non-positive or NaN dmin gives the cap of 250.
    if (!(dmin > 0)) return 250;
    const real longest = std::max({cell[0], cell[1], cell[2]});
    // For a longest edge of 100 and a dmin of 2.5, the reach is 40 + 1 = 41.
    return std::min(250, static_cast<int>(longest / dmin) + 1);
}

PhasedTerms::PhasedTerms(const State& state, int reach) : state_(state) {
    reach_ = std::clamp(reach, 0, 250);
    // The reach is shrunk until the cube fits the table limit, so it is never above 127.
    while (reach_ > 0 && std::int64_t{2 * reach_ + 1} * (2 * reach_ + 1) * (2 * reach_ + 1) > maximum_table_entries)
        --reach_;
    side_ = 2 * reach_ + 1;
    // h varies fastest in the cube, and terms that ckchkl reports as zero stay 0.
    values_.assign(static_cast<std::size_t>(side_) * side_ * side_, {0.0f, 0.0f});
    for (int l = -reach_; l <= reach_; ++l) {
        for (int k = -reach_; k <= reach_; ++k) {
            for (int h = -reach_; h <= reach_; ++h) {
                const foundations::CubeTerm t = foundations::ckchkl(state.xxpand, {h, k, l});
                if (t.value == 0) continue;
                // Phases arrive in degrees and are converted to radians for cos and sin.
                const double phi = double{t.phase} * (two_pi / 360.0);
                values_[static_cast<std::size_t>((h + reach_) + side_ * ((k + reach_) + side_ * (l + reach_)))] =
                    {static_cast<float>(t.value * std::cos(phi)), static_cast<float>(t.value * std::sin(phi))};
            }
        }
    }
    // Only reflections present in nbig, bhkl and bphase alike are used.
    const int count = std::min({state.bcryst.nbig, static_cast<int>(state.memory.bhkl.size()),
                                static_cast<int>(state.memory.bphase.size())});
    b_phases_.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (int n = 0; n < count; ++n) {
        const auto e = static_cast<std::size_t>(n);
        b_phases_[e] = std::polar(1.0, double{state.memory.bphase[e]} * (two_pi / 360.0));
        // b_reach is the largest |index| over B's reflections. It sizes the per-axis shift tables
        // in rsrf02.
        for (const int index : state.memory.bhkl[e]) b_reach_ = std::max(b_reach_, std::abs(index));
    }
}

/// The product of two complex numbers written out (std::complex's operator* guards against
/// infinities at a cost per call).
std::complex<double> times(const std::complex<double>& a, const std::complex<double>& b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

/// exp(-2 pi i j x) for j = -reach..reach (entry j + reach).
std::vector<std::complex<double>> shift_factors(int reach, double x) {
    std::vector<std::complex<double>> factors(static_cast<std::size_t>(2 * reach + 1));
    for (int j = -reach; j <= reach; ++j) factors[static_cast<std::size_t>(j + reach)] = std::polar(1.0, -two_pi * j * x);
    return factors;
}

std::complex<float> PhasedTerms::at(int h, int k, int l) const {
    // Inside the cube the term is read from the table. Outside it, the term is computed exactly as
    // the constructor does.
    if (std::abs(h) <= reach_ && std::abs(k) <= reach_ && std::abs(l) <= reach_) {
        return values_[static_cast<std::size_t>((h + reach_) + side_ * ((k + reach_) + side_ * (l + reach_)))];
    }
    const foundations::CubeTerm t = foundations::ckchkl(state_.xxpand, {h, k, l});
    if (t.value == 0) return {0.0f, 0.0f};
    const double phi = double{t.phase} * (two_pi / 360.0);
    return {static_cast<float>(t.value * std::cos(phi)), static_cast<float>(t.value * std::sin(phi))};
}

real rsrf02(const State& state, const PhasedTerms& a_terms, const Matrix3& k, const Triple& ca, const Triple& cb) {
    const geegee& g = state.geegee;
    const std::array<int, 3>& boxs = state.slimtz.boxs;
    // Integer halving gives the box offsets −half to half along each axis.
    const std::array<int, 3> half{boxs[0] / 2, boxs[1] / 2, boxs[2] / 2};
    const int points = 10 * MAXBOX + 1;
    // With no full G grid (gtggrd not run), the function returns 0 rather than reading ggrid.
    if (g.ggrid.size() != static_cast<std::size_t>(points) * points * points) return 0.0f;

    // The centre shift exp(-2 pi i (c + e) . cA) = exp(-2 pi i c . cA) x the product over the
    // axes of exp(-2 pi i e_m cA_m): one factor per box offset, once per call.
    std::array<std::array<std::complex<float>, MAXBOX>, 3> axis_factor{};
    for (std::size_t m = 0; m < 3; ++m) {
        for (int e = -half[m]; e <= half[m]; ++e) {
            const double angle = -two_pi * e * double{ca[m]};
            axis_factor[m][static_cast<std::size_t>(e + half[m])] = {static_cast<float>(std::cos(angle)),
                                                                     static_cast<float>(std::sin(angle))};
        }
    }
    struct Offset {
        std::array<int, 3> e;
        int grid;
        std::ptrdiff_t table;  ///< the offset in the table of crystal A's terms
        float shift_re, shift_im;
    };
    std::array<Offset, MAXBOX * MAXBOX * MAXBOX> box{};
    int offsets = 0;
    for (int e1 = -half[0]; e1 <= half[0]; ++e1) {
        for (int e2 = -half[1]; e2 <= half[1]; ++e2) {
            for (int e3 = -half[2]; e3 <= half[2]; ++e3) {
                Offset& o = box[static_cast<std::size_t>(offsets++)];
                o.e = {e1, e2, e3};
                // One box step is 10 G-grid steps, so offset e lies 10·(e1 + points·e2 +
                // points²·e3) entries away. For example, e = (1,0,0) gives 10.
                o.grid = 10 * (e1 + points * e2 + points * points * e3);
                const int side = a_terms.side();
                // This is the same offset in A's term cube, with stride side. It is added to the
                // slot of the centre c.
                o.table = e1 + static_cast<std::ptrdiff_t>(side) * (e2 + static_cast<std::ptrdiff_t>(side) * e3);
                const std::complex<float> shift = axis_factor[0][static_cast<std::size_t>(e1 + half[0])] *
                                                  axis_factor[1][static_cast<std::size_t>(e2 + half[1])] *
                                                  axis_factor[2][static_cast<std::size_t>(e3 + half[2])];
                o.shift_re = shift.real();
                o.shift_im = shift.imag();
            }
        }
    }

    const auto& hkl = state.memory.bhkl;
    const auto& intensity = state.memory.bint;
    const int count = std::min(state.bcryst.nbig, a_terms.b_count());
    // The centre shifts factorise per index: exp(-2 pi i c . cA) and exp(-2 pi i hB . cB) from
    // one table per axis, once per call.
    const int a_reach = a_terms.reach();
    const int b_reach = a_terms.b_reach();
    std::array<std::vector<std::complex<double>>, 3> a_shift, b_shift;
    for (std::size_t m = 0; m < 3; ++m) {
        a_shift[m] = shift_factors(a_reach, double{ca[m]});
        b_shift[m] = shift_factors(b_reach, double{cb[m]});
    }
    const real* grid = g.ggrid.data();
    double value = 0;
    for (int n = 0; n < count; ++n) {
        const auto& hb = hkl[static_cast<std::size_t>(n)];
        std::array<int, 3> c{};
        std::array<int, 3> nearest{};
        for (std::size_t i = 0; i < 3; ++i) {
            // The rotated index is row i of k, stored row-major, applied to hB.
            const real rotated = static_cast<real>(hb[0]) * k[3 * i] + static_cast<real>(hb[1]) * k[3 * i + 1] +
                                 static_cast<real>(hb[2]) * k[3 * i + 2];
            // c is the integer nearest to −rotated, and d = c + rotated is the remainder. For
            // rotated = 2.3: c = −2 and d = 0.3.
            c[i] = static_cast<int>(std::lround(-rotated));
            const real d = static_cast<real>(c[i]) + rotated;
            // Adding 1.5 before truncating rounds to the nearest 1-based grid point. With gorig =
            // −2.5 and d = 0.3: 28 + 1.5 = 29.5, giving 29, which lies at 0.3.
            nearest[i] = static_cast<int>((d - g.gorig[i]) / g_grid_step + 1.5f);
        }
        // base + o.grid addresses G at d + e.
        const int base = (nearest[0] - 1) + points * (nearest[1] - 1) + points * points * (nearest[2] - 1);
        // The complex products written out: std::complex's operator* guards against infinities.
        float sum_re = 0.0f, sum_im = 0.0f;
        const auto add = [&](const Offset& o, float fa_re, float fa_im) {
            const float g_value = grid[base + o.grid];
            const float t_re = g_value * fa_re, t_im = g_value * fa_im;
            sum_re += t_re * o.shift_re - t_im * o.shift_im;
            sum_im += t_re * o.shift_im + t_im * o.shift_re;
        };
        const int reach = a_terms.reach();
        // When the whole box around c lies inside the cube, terms are read by a fixed offset from
        // c's slot. Otherwise each term goes through at().
        const bool inside = std::abs(c[0]) + half[0] <= reach && std::abs(c[1]) + half[1] <= reach &&
                            std::abs(c[2]) + half[2] <= reach;
        if (inside) {
            // parts() holds real and imaginary parts interleaved, hence the factor 2 on every slot
            // and offset.
            const float* centre = a_terms.parts() + 2 * a_terms.slot(c[0], c[1], c[2]);
            for (int m = 0; m < offsets; ++m) {
                const Offset& o = box[static_cast<std::size_t>(m)];
                add(o, centre[2 * o.table], centre[2 * o.table + 1]);
            }
        } else {
            for (int m = 0; m < offsets; ++m) {
                const Offset& o = box[static_cast<std::size_t>(m)];
                const std::complex<float> fa = a_terms.at(c[0] + o.e[0], c[1] + o.e[1], c[2] + o.e[2]);
                add(o, fa.real(), fa.imag());
            }
        }
        const std::complex<float> sum{sum_re, sum_im};
        std::complex<double> c_factor;
        // The tables cover |c| up to the cube's reach. Beyond it, the phase is computed directly.
        if (std::abs(c[0]) <= a_reach && std::abs(c[1]) <= a_reach && std::abs(c[2]) <= a_reach) {
            c_factor = times(times(a_shift[0][static_cast<std::size_t>(c[0] + a_reach)],
                                   a_shift[1][static_cast<std::size_t>(c[1] + a_reach)]),
                             a_shift[2][static_cast<std::size_t>(c[2] + a_reach)]);
        } else {
            c_factor = std::polar(1.0, -two_pi * (c[0] * double{ca[0]} + c[1] * double{ca[1]} + c[2] * double{ca[2]}));
        }
        const std::complex<double> shifted = times(std::complex<double>(sum.real(), sum.imag()), c_factor);
        // Terms whose shifted sum has a modulus of 0.1 or less (squared norm ≤ 0.01) are left out.
        if (std::norm(shifted) <= 0.01) continue;
        // |F| cos(psi + phiB - 360 hB . cB) = Re((C + iS) exp(i phiB) exp(-2 pi i hB . cB)).
        const std::complex<double> b_factor =
            times(times(a_terms.b_phase(n), b_shift[0][static_cast<std::size_t>(hb[0] + b_reach)]),
                  times(b_shift[1][static_cast<std::size_t>(hb[1] + b_reach)],
                        b_shift[2][static_cast<std::size_t>(hb[2] + b_reach)]));
        // Each remaining term is weighted by B's intensity for reflection n.
        value += double{intensity[static_cast<std::size_t>(n)]} * times(shifted, b_factor).real();
    }
    return static_cast<real>(value);
}

void realrf(State& state) {
    miscel& misc = state.miscel;
    const int kind = misc.rsrfty;
    // Only search types 1 to 3 run. Any other value returns with the map untouched.
    if (kind < 1 || kind > 3) return;
    static const Format no_file(
        "(/, ' REALRF> *Fatal* No reflection file has been specified for Crystal ', a, /, ' PROGRAM ABORT')");
    const std::string missing = find_missing_crystal(state);
    if (!missing.empty()) raise_realrf(no_file, {missing});

    // The kernel and both centres start from rsrfv[0], [1] and [2]. The search then replaces one
    // of them per point.
    const Matrix3 k0 = kernel_matrix(misc.bdeorth, search_angle_rotation(state.angtyp, misc.rsrfv[0]), misc.aorth);
    const Triple ca0 = misc.rsrfv[1];
    const Triple cb0 = misc.rsrfv[2];
    cklmts(state, 1);

    const foundations::GridSizes n = state.slimtz.ngrid;
    const std::int64_t total = foundations::MapLayout{n}.points();
    kova::allocate_map(state.memory, total);
    // An empty grid, or one larger than the map area, returns without computing.
    if (total < 1 || total > static_cast<std::int64_t>(state.memory.rfmap.size())) return;
    // The term cube is built once and only read by the workers.
    const PhasedTerms a_terms(state, phased_reach(state));
    const auto& slim = state.slimtz.slim;
    const Triple& base = misc.rsrfv[static_cast<std::size_t>(kind - 1)];
    const foundations::MapView map(state.memory.rfmap, n);
    const State& view = state;
    // Points in the order of the loops i (outermost), j, k; values to their grid points.
    const auto body = [&](std::int64_t first, std::int64_t last, int) {
        for (std::int64_t q = first; q < last; ++q) {
            const int i = static_cast<int>(q / (std::int64_t{n[1]} * n[2])) + 1;
            const int j = static_cast<int>((q / n[2]) % n[1]) + 1;
            const int kk = static_cast<int>(q % n[2]) + 1;
            const std::array<int, 3> index{i, j, kk};
            Triple x{};
            for (std::size_t m = 0; m < 3; ++m)
                x[m] = slim[m][0] + static_cast<real>(index[m] - 1) * slim[m][2] + base[m];
            Matrix3 k = k0;
            Triple ca = ca0, cb = cb0;
            // Kind 1 searches the angles, kind 2 crystal A's centre and kind 3 crystal B's centre.
            if (kind == 1) {
                k = kernel_matrix(view.miscel.bdeorth, search_angle_rotation(view.angtyp, x), view.miscel.aorth);
            } else if (kind == 2) {
                ca = x;
            } else {
                cb = x;
            }
            map(i, j, kk) = rsrf02(view, a_terms, k, ca, cb);
        }
    };
    // As in orflrf, the interval is about a tenth of the points and at least 1.
    const std::int64_t interval = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(total) / 10.0 + 0.5));
    static const Format progress("(' REALRF> ', 'Completed ', f5.1, '% of the search.')");
    const auto done = [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t q = first; q < last; ++q) {
            if ((q + 1) % interval == 0) {
                progress.write(state.terminal, {static_cast<real>(q + 1) * 100.0f / static_cast<real>(total)});
            }
        }
    };
    foundations::parallel_for(total, {std::max(state.threads, 1), 16}, body, done);
}

}  // namespace kova
