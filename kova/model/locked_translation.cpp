// The locked translation function: the structure factors of one orientation under each
// local-symmetry operator (ltfset), its value by direct summation (ltfsum, gltfun) and by transforms
// of each pair of operators (ltffft), the search box and the packing test of the copies (ltfpak).
#include "kova/model/locked_translation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "kova/model/model_density.hpp"
#include "kova/grids/search_angles.hpp"
#include "kova/grids/trilinear_interpolation.hpp"

namespace kova {

using foundations::Format;

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

Triple apply(const Matrix3& m, const Triple& x) {
    Triple y{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            y[static_cast<std::size_t>(i - 1)] += foundations::at(m, i, j) * x[static_cast<std::size_t>(j - 1)];
    return y;
}

Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    foundations::matmpy(a, b, c);
    return c;
}

/// The fractional part x - floor(x) in 0..1 (1 only where it rounds so) for |x| < 2^51, without
/// a library call or a branch so that the row loops vectorise: adding and taking off 1.5 * 2^52
/// rounds x to the nearest whole number exactly, the difference from it is exact, and one is added
/// where it is negative (one rounding, as in x - floor(x)).
double fractional_part(double x) {
    constexpr double rounder = 0x1.8p52;
    const double difference = x - ((x + rounder) - rounder);
    return difference + (difference < 0.0 ? 1.0 : 0.0);
}

/// A pair map read by trilinear interpolation along the rows of the search box: its values, the
/// grid's points per axis and the strides between neighbours along each axis.
struct PairMapRows {
    const real* values = nullptr;
    std::array<int, 3> n{};
    std::array<std::int64_t, 3> stride{};
};

// The row loops (add_chunk, mark_row) take twice the points per instruction with 256-bit
// vectors: where the compiler can, it builds them also for machines that have these and picks the
// build when the program loads. Contraction stays off in both, so the arithmetic and the map are
// the same; elsewhere there is the one build for the baseline.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(KOVA_NO_TARGET_CLONES)
#define ROW_LOOP_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ROW_LOOP_CLONES
#endif

/// Points of a row handled together by add_chunk.
constexpr std::size_t row_chunk = 64;

/// A thread's scratch for add_chunk, one array per quantity (structure of arrays), so that the
/// passes over the points vectorise.
struct RowCells {
    /// Per axis the indices of each point's lower and upper grid plane, its grid coordinate and its
    /// fraction; the eight corner values in CellCorners' order and the interpolated value.
    std::array<std::array<int, row_chunk>, 3> low, high;
    std::array<std::array<double, row_chunk>, 3> grid_coordinate;
    std::array<std::array<real, row_chunk>, 3> fraction;
    std::array<std::array<real, row_chunk>, 8> corners;
    std::array<real, row_chunk> interpolated;
};

/// Adds the pair map's value at u(i) = start + i along (fractional coordinates, |u| < 2^51) to
/// each point i of row[first..last) not excluded, last - first at most row_chunk; returns the
/// count of points added to. The arithmetic is that of one point at a time, in passes over the
/// points so that all but the one reading the corner values vectorise.
ROW_LOOP_CLONES std::int64_t add_chunk(const PairMapRows& map, const std::array<double, 3>& start,
                                       const std::array<double, 3>& along, int first, int last,
                                       RowCells& cells, real* row) {
    const auto count = static_cast<std::size_t>(last - first);
    for (std::size_t a = 0; a < 3; ++a) {
        const double grid_size = map.n[a];
        const double origin = start[a];
        const double step = along[a];
        std::array<double, row_chunk>& grid_coordinate = cells.grid_coordinate[a];
        for (std::size_t j = 0; j < count; ++j) {
            const double i = static_cast<double>(first + static_cast<int>(j));
            grid_coordinate[j] = fractional_part(origin + i * step) * grid_size;
        }
    }
    // Apart, so that no conversion to an integer sits behind the choice in fractional_part.
    for (std::size_t a = 0; a < 3; ++a) {
        const int size = map.n[a];
        const std::array<double, row_chunk>& grid_coordinate = cells.grid_coordinate[a];
        std::array<int, row_chunk>& low = cells.low[a];
        std::array<int, row_chunk>& high = cells.high[a];
        std::array<real, row_chunk>& fraction = cells.fraction[a];
        for (std::size_t j = 0; j < count; ++j) {
            // The grid coordinate lies in 0..n: truncation is the floor. A coordinate that rounds
            // to the cell edge (u = 1.0) indexes the first point: the index is taken modulo n.
            const double g = grid_coordinate[j];
            const int whole = static_cast<int>(g);
            fraction[j] = static_cast<real>(g - static_cast<double>(whole));
            const int lower = whole >= size ? whole - size : whole;
            low[j] = lower;
            high[j] = lower + 1 == size ? 0 : lower + 1;
        }
    }
    const real* values = map.values;
    const std::int64_t stride1 = map.stride[1];
    const std::int64_t stride2 = map.stride[2];
    for (std::size_t j = 0; j < count; ++j) {
        const std::int64_t x0 = cells.low[0][j], x1 = cells.high[0][j];
        const std::int64_t y0 = cells.low[1][j] * stride1, y1 = cells.high[1][j] * stride1;
        const std::int64_t z0 = cells.low[2][j] * stride2, z1 = cells.high[2][j] * stride2;
        cells.corners[0][j] = values[x0 + y0 + z0];
        cells.corners[1][j] = values[x1 + y0 + z0];
        cells.corners[2][j] = values[x0 + y1 + z0];
        cells.corners[3][j] = values[x0 + y0 + z1];
        cells.corners[4][j] = values[x1 + y1 + z0];
        cells.corners[5][j] = values[x1 + y0 + z1];
        cells.corners[6][j] = values[x0 + y1 + z1];
        cells.corners[7][j] = values[x1 + y1 + z1];
    }
    const auto& f = cells.fraction;
    const auto& c = cells.corners;
    for (std::size_t j = 0; j < count; ++j)
        cells.interpolated[j] = trilinear(f[0][j], f[1][j], f[2][j], c[0][j], c[1][j], c[2][j], c[3][j],
                                          c[4][j], c[5][j], c[6][j], c[7][j]);
    real* out = row + first;
    std::int64_t added = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const real value = cells.interpolated[j];
        const real before = out[j];
        const bool excluded = before < ltf_excluded_below;
        // An excluded point keeps its marker: adding zero leaves it as it is.
        out[j] = before + (excluded ? 0.0f : value);
        added += excluded ? 0 : 1;
    }
    return added;
}

/// add_chunk over row[first..last), a chunk at a time. A row reaching beyond 2^50 (a box far out
/// of any sensible range, or not a number) is read at the origin, which keeps every index inside
/// the grid.
std::int64_t add_row(const PairMapRows& map, std::array<double, 3> start, std::array<double, 3> along,
                     int first, int last, RowCells& cells, real* row) {
    constexpr double largest = 0x1p50;
    for (std::size_t a = 0; a < 3; ++a) {
        const double from = start[a] + first * along[a];
        const double to = start[a] + (last - 1) * along[a];
        if (!(std::fabs(from) < largest && std::fabs(to) < largest)) {
            start[a] = 0;
            along[a] = 0;
        }
    }
    std::int64_t added = 0;
    for (int begin = first; begin < last; begin += static_cast<int>(row_chunk))
        added += add_chunk(map, start, along, begin, std::min(last, begin + static_cast<int>(row_chunk)),
                           cells, row);
    return added;
}

/// The first pair's markers along one row of the box (y and z fixed): the points outside the
/// shell, then those inside whose copies clash. is_outside_shell's arithmetic, a row at a time
/// so that the shell test vectorises.
ROW_LOOP_CLONES void mark_row(const LockedSearch& search, real y, real z, real* row,
                              std::vector<Triple>& scratch) {
    const SearchBox& box = search.box;
    const double y2 = double{y} * y;
    const double z2 = double{z} * z;
    const double outer = double{search.rmax} * search.rmax;
    const double inner = double{search.rmin} * search.rmin;
    for (int i = 0; i < box.points[0]; ++i) {
        const real x = box.start[0] + static_cast<real>(i) * box.step[0];
        const double r2 = double{x} * x + y2 + z2;
        const bool outside = (r2 >= outer) | (r2 <= inner);
        const real before = row[i];
        row[i] = outside ? ltf_outside_shell : before;
    }
    if (!search.pack || search.packing == nullptr) return;
    for (int i = 0; i < box.points[0]; ++i) {
        if (row[i] < ltf_excluded_below) continue;
        const Triple t{box.start[0] + static_cast<real>(i) * box.step[0], y, z};
        if (ltfpak(*search.packing, t, 1, scratch).ncont != 0) row[i] = ltf_packing_clash;
    }
}

/// Whether t lies outside the shell rmin < |t| < rmax.
bool is_outside_shell(const Triple& t, real rmin, real rmax) {
    const double r2 = double{t[0]} * t[0] + double{t[1]} * t[1] + double{t[2]} * t[2];
    return r2 >= double{rmax} * rmax || r2 <= double{rmin} * rmin;
}

/// The progress lines of `total` counted visits at every multiple of `step` in (before, after].
void write_progress(const Format& line, std::ostream& terminal, std::int64_t before, std::int64_t after,
                    std::int64_t step, std::int64_t total) {
    for (std::int64_t e = (before / step + 1) * step; e <= after; e += step)
        line.write(terminal, {static_cast<real>(100.0 * static_cast<double>(e) / static_cast<double>(total))});
}

/// The direct sum's tables for one orientation, split into real and imaginary parts. In general:
/// G_m(k) at [m * terms + k], the turn of each phase factor for one step of the box along x, and
/// the constant sum_k I_k sum_m |G_m(k)|^2 (|A_m| does not depend on t). With two operators
/// (`pair`), one phase per term is cheaper: Z(k) = I_k G_1(k) conj(G_2(k)) with the phase
/// gradient of operator 1 less that of operator 2, and T = sum_k Re[Z(k) exp(i phase)].
struct DirectTables {
    bool pair = false;
    std::vector<double> g_re, g_im, step_re, step_im;
    std::vector<std::array<double, 3>> pair_gradient;
    double constant = 0;
};

DirectTables direct_tables(const LockedTranslationTerms& terms, double step_x) {
    DirectTables tables;
    const auto count = static_cast<std::size_t>(terms.terms);
    tables.pair = terms.operators == 2;
    const std::size_t size = tables.pair ? count : terms.g.size();
    tables.g_re.resize(size);
    tables.g_im.resize(size);
    tables.step_re.resize(size);
    tables.step_im.resize(size);
    if (tables.pair) tables.pair_gradient.resize(size);
    for (std::size_t e = 0; e < size; ++e) {
        double gradient_x = terms.phase_gradient[e][0];
        if (tables.pair) {
            const std::complex<double> z = terms.intensity[e] * std::complex<double>(terms.g[e]) *
                                           std::conj(std::complex<double>(terms.g[count + e]));
            tables.g_re[e] = z.real();
            tables.g_im[e] = z.imag();
            for (std::size_t a = 0; a < 3; ++a)
                tables.pair_gradient[e][a] = terms.phase_gradient[e][a] - terms.phase_gradient[count + e][a];
            gradient_x = tables.pair_gradient[e][0];
        } else {
            tables.g_re[e] = terms.g[e].real();
            tables.g_im[e] = terms.g[e].imag();
            tables.constant +=
                terms.intensity[e % count] * (tables.g_re[e] * tables.g_re[e] + tables.g_im[e] * tables.g_im[e]);
        }
        tables.step_re[e] = std::cos(gradient_x * step_x);
        tables.step_im[e] = std::sin(gradient_x * step_x);
    }
    return tables;
}

/// Per-thread state of the direct summation along one row: the phase factors (as the tables
/// order them), valid for point `at` of the row, and the sums over operators.
struct RowPhases {
    std::vector<double> re, im, sum_re, sum_im;
    int at = -2;
    void resize(const LockedTranslationTerms& terms) {
        re.resize(terms.g.size());
        im.resize(terms.g.size());
        sum_re.resize(static_cast<std::size_t>(terms.terms));
        sum_im.resize(static_cast<std::size_t>(terms.terms));
    }
};

/// T at point i of a row whose phases are in `phases`, turning them on from point i - 1 by one
/// step or computing them afresh.
double row_value(const LockedTranslationTerms& terms, const DirectTables& tables, const Triple& t, int i,
                 RowPhases& phases) {
    const auto count = static_cast<std::size_t>(terms.terms);
    const std::size_t size = tables.g_re.size();
    double* re = phases.re.data();
    double* im = phases.im.data();
    const double* gr = tables.g_re.data();
    const double* gi = tables.g_im.data();
    const double* sr = tables.step_re.data();
    const double* si = tables.step_im.data();
    const bool fresh = phases.at != i - 1;
    phases.at = i;
    if (fresh) {
        for (std::size_t e = 0; e < size; ++e) {
            const auto& w = tables.pair ? tables.pair_gradient[e] : terms.phase_gradient[e];
            const double phase = w[0] * t[0] + w[1] * t[1] + w[2] * t[2];
            re[e] = std::cos(phase);
            im[e] = std::sin(phase);
        }
    } else {
        for (std::size_t e = 0; e < size; ++e) {
            const double r = re[e] * sr[e] - im[e] * si[e];
            im[e] = re[e] * si[e] + im[e] * sr[e];
            re[e] = r;
        }
    }
    if (tables.pair) {
        double value = 0;
        for (std::size_t k = 0; k < size; ++k) value += gr[k] * re[k] - gi[k] * im[k];
        return value;
    }
    double* sum_re = phases.sum_re.data();
    double* sum_im = phases.sum_im.data();
    std::fill_n(sum_re, count, 0.0);
    std::fill_n(sum_im, count, 0.0);
    for (std::size_t first = 0; first < size; first += count) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t e = first + k;
            sum_re[k] += gr[e] * re[e] - gi[e] * im[e];
            sum_im[k] += gr[e] * im[e] + gi[e] * re[e];
        }
    }
    double value = 0;
    for (std::size_t k = 0; k < count; ++k)
        value += terms.intensity[k] * (sum_re[k] * sum_re[k] + sum_im[k] * sum_im[k]);
    return 0.5 * (value - tables.constant);
}

/// The marker of a point that the shell or the packing test excludes, or 0 when it is kept.
real excluded_marker(const LockedSearch& search, const Triple& t, std::vector<Triple>& scratch) {
    if (is_outside_shell(t, search.rmin, search.rmax)) return ltf_outside_shell;
    if (search.pack && search.packing != nullptr && ltfpak(*search.packing, t, 1, scratch).ncont != 0)
        return ltf_packing_clash;
    return 0;
}

/// The angles of rotation-function peak `ipk`.
Triple peak_angles(const State& state, int ipk, bool use_refined) {
    const svpeak& peaks = state.svpeak;
    const auto e = static_cast<std::size_t>(ipk - 1);
    if (use_refined && state.cntrol.ipkfi && ipk <= peaks.nfit) return peaks.pkang[e];
    return search_values(state.slimtz, foundations::pakind(peaks.ipeak[e], state.slimtz.ngrid));
}

}  // namespace

void ltfset(State& state, int ipk, bool use_refined, const foundations::GridFftPlan& plan,
            std::vector<real>& grid, LockedTranslationTerms& terms) {
    std::ostream& print = state.print;
    const Triple angles = peak_angles(state, ipk, use_refined);
    foundations::nupage(print, state.lunits.title);
    static const Format heading("(/, 5x, 'For rotation peak number ', i3, /)");
    heading.write(print, {ipk});
    static const Format calculating("(' LTFSET> Calculating P1 structure factors...')");
    calculating.write(state.terminal);

    const angtyp& types = state.angtyp;
    terms.rotation = search_rotation(types, angles);
    const bool eulerian = types.srchty == "E";
    static const Format angle_line(
        "(10x, a, ' angles ', 3f8.2, ' (Convention ', a, ')', //, 10x, 'The rotation matrix is ', /)");
    angle_line.write(print, {eulerian ? "Eulerian" : "Polar", angles[0], angles[1], angles[2],
                             eulerian ? types.eulcon : types.polcon});
    static const Format row("(15x, 3f10.4)");
    for (int i = 1; i <= 3; ++i)
        row.write(print, {foundations::at(terms.rotation, i, 1), foundations::at(terms.rotation, i, 2),
                          foundations::at(terms.rotation, i, 3)});

    const int n = std::max(state.loksym.nloc, 1);
    const int count = std::max(state.bcryst.nbig, 0);
    const auto nn = static_cast<std::size_t>(n);
    const auto cc = static_cast<std::size_t>(count);
    terms.operators = n;
    terms.terms = count;
    terms.g.assign(nn * cc, {});
    terms.phase_gradient.assign(nn * cc, {});
    terms.intensity.resize(cc);
    const memory& work = state.memory;
    for (std::size_t k = 0; k < cc; ++k) terms.intensity[k] = work.bint[k];

    const foundations::fft3do& sizes = plan.grid();
    const std::size_t points = static_cast<std::size_t>(sizes.nx) * sizes.ny * static_cast<std::size_t>(sizes.nz);
    grid.resize(std::max(grid.size(), 2 * points));
    // The operators side by side, each worker with a complex grid of its own (the caller's for
    // the first), as many as the work storage allows.
    const std::size_t grid_bytes = 2 * points * sizeof(real);
    const auto affordable = static_cast<int>(std::max<std::size_t>(1, max_density_grid_bytes / std::max<std::size_t>(grid_bytes, 1)));
    const int workers = std::max(1, std::min({state.threads, n, affordable}));
    std::vector<std::vector<real>> own_grids(static_cast<std::size_t>(workers - 1), std::vector<real>(2 * points));
    const Matrix3& d = state.miscel.bdeorth;
    const atmdat& model = state.atmdat;
    auto body = [&](std::int64_t first, std::int64_t last, int worker) {
        std::vector<real>& values = worker == 0 ? grid : own_grids[static_cast<std::size_t>(worker - 1)];
        for (auto m = static_cast<std::size_t>(first); m < static_cast<std::size_t>(last); ++m) {
            const Matrix3 dl = product(d, state.loksym.locrot[m]);
            const Matrix3 q = product(dl, terms.rotation);
            std::fill_n(values.begin(), 2 * points, 0.0f);
            for (int a = 1; a <= model.natom; ++a) {
                const auto& x = model.xyzb[static_cast<std::size_t>(a - 1)];
                atmrho(model, a, apply(q, {x[0], x[1], x[2]}), sizes, state.celdim, values);
            }
            foundations::fft3di(std::span<real>(values.data(), 2 * points), plan);
            for (std::size_t k = 0; k < cc; ++k) {
                // The transform's sign is e^(-2 pi i h.x): the structure factor is the conjugate.
                const auto at = static_cast<std::size_t>(work.chkl[k][0] - 1);
                const real s = work.aphase[k];
                terms.g[m * cc + k] = {s * values[at], -s * values[at + 1]};
                const Hkl& h = work.bhkl[k];
                auto& w = terms.phase_gradient[m * cc + k];
                for (int j = 1; j <= 3; ++j) {
                    double sum = 0;
                    for (int i = 1; i <= 3; ++i)
                        sum += h[static_cast<std::size_t>(i - 1)] * double{foundations::at(dl, i, j)};
                    w[static_cast<std::size_t>(j - 1)] = two_pi * sum;
                }
            }
        }
    };
    foundations::parallel_for(n, {workers, 1}, body);
}

double ltfsum(const LockedTranslationTerms& terms, const Triple& t) {
    RowPhases phases;
    phases.resize(terms);
    return row_value(terms, direct_tables(terms, 0), t, 0, phases);
}

Triple SearchBox::position(std::int64_t p) const {
    const std::int64_t i = p % points[0];
    const std::int64_t j = (p / points[0]) % points[1];
    const std::int64_t k = p / (std::int64_t{points[0]} * points[1]);
    return {start[0] + static_cast<real>(i) * step[0], start[1] + static_cast<real>(j) * step[1],
            start[2] + static_cast<real>(k) * step[2]};
}

SearchBox search_box(glpctf& settings) {
    SearchBox box;
    for (std::size_t a = 0; a < 3; ++a) {
        Triple& limits = settings.gslim[a];
        if (limits[2] < -900.0f) limits = {-settings.rmax, settings.rmax, 1.5f};
        limits[2] = std::fabs(limits[2]);
        if (limits[0] > limits[1]) std::swap(limits[0], limits[1]);
        int k = 1;
        if (limits[2] > 0.4f) {
            k = static_cast<int>((limits[1] - limits[0]) / limits[2] + 1.5f);
            limits[1] = limits[0] + static_cast<real>(k - 1) * limits[2];
        } else {
            limits[1] = limits[0];
        }
        settings.ngltf[a] = k;
        box.start[a] = limits[0];
        box.step[a] = limits[2];
        box.points[a] = k;
    }
    return box;
}

PackingTest packing_test(const State& state, const Matrix3& rotation) {
    PackingTest test;
    const atmdat& model = state.atmdat;
    test.copies = std::max(state.loksym.nloc, 1);
    test.atoms = model.nca;
    test.dcont = state.glpctf.dcont;
    test.novmax = state.glpctf.novmax;
    for (int m = 0; m < test.copies; ++m) test.local.push_back(state.loksym.locrot[static_cast<std::size_t>(m)]);
    for (const Matrix3& l : test.local) {
        const Matrix3 lr = product(l, rotation);
        for (int j = 0; j < test.atoms; ++j) test.turned.push_back(apply(lr, model.atwork[static_cast<std::size_t>(j)]));
    }
    Matrix3 orth{};
    foundations::matinv(state.miscel.bdeorth, orth);
    std::size_t u = 0;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b)
            for (int c = -1; c <= 1; ++c) {
                if (a == 0 && b == 0 && c == 0) continue;
                test.lattice[u++] = apply(orth, {static_cast<real>(a), static_cast<real>(b), static_cast<real>(c)});
            }
    return test;
}

PackingResult ltfpak(const PackingTest& test, const Triple& t, int mode, std::vector<Triple>& scratch) {
    PackingResult result;
    const auto atoms = static_cast<std::size_t>(test.atoms);
    const auto copies = static_cast<std::size_t>(test.copies);
    scratch.resize(atoms * copies);
    for (std::size_t m = 0; m < copies; ++m) {
        const Triple shift = apply(test.local[m], t);
        for (std::size_t j = 0; j < atoms; ++j)
            for (std::size_t c = 0; c < 3; ++c) scratch[m * atoms + j][c] = test.turned[m * atoms + j][c] + shift[c];
    }
    const double d = test.dcont;
    const double d2 = d * d;
    // A contact when every coordinate difference is at most dcont and then the distance too.
    auto touches = [d, d2](const Triple& a, const Triple& b, const Triple& offset) {
        const double dx = double{a[0]} + offset[0] - b[0];
        if (std::fabs(dx) > d) return false;
        const double dy = double{a[1]} + offset[1] - b[1];
        if (std::fabs(dy) > d) return false;
        const double dz = double{a[2]} + offset[2] - b[2];
        if (std::fabs(dz) > d) return false;
        return dx * dx + dy * dy + dz * dz <= d2;
    };
    const Triple none{};
    int between = 0;
    for (std::size_t m = 0; m + 1 < copies; ++m)
        for (std::size_t n = m + 1; n < copies; ++n)
            for (std::size_t i = 0; i < atoms; ++i)
                for (std::size_t j = 0; j < atoms; ++j) {
                    if (!touches(scratch[m * atoms + i], scratch[n * atoms + j], none)) continue;
                    ++between;
                    if (mode != 2 && between > test.novmax) {
                        result.ncont = 1;
                        return result;
                    }
                }
    if (mode == 1) return result;
    int lattice = 0;
    for (std::size_t m = 0; m + 1 < copies; ++m)
        for (std::size_t n = m + 1; n < copies; ++n)
            for (std::size_t i = 0; i < atoms; ++i)
                for (std::size_t j = 0; j < atoms; ++j)
                    for (const Triple& u : test.lattice) {
                        if (!touches(scratch[m * atoms + i], scratch[n * atoms + j], u)) continue;
                        ++lattice;
                        if (mode == 3 && lattice > test.novmax) {
                            result.ncont = 1;
                            return result;
                        }
                    }
    if (mode == 2) {
        result.ncont = between;
        result.lattice = lattice;
    }
    return result;
}

std::int64_t gltfun(const LockedTranslationTerms& terms, const LockedSearch& search, std::vector<real>& map,
                    std::ostream& terminal) {
    const SearchBox& box = search.box;
    const std::int64_t total = box.size();
    const std::int64_t rows = std::int64_t{box.points[1]} * box.points[2];
    const int width = box.points[0];
    const std::int64_t step = std::max<std::int64_t>(static_cast<std::int64_t>(static_cast<double>(total) / 10.0 + 0.5), 1);
    // One step along x turns each term's phase by the same factor.
    const DirectTables tables = direct_tables(terms, box.step[0]);
    const int threads = std::max(search.threads, 1);
    std::vector<RowPhases> phases(static_cast<std::size_t>(threads));
    std::vector<std::vector<Triple>> scratch(static_cast<std::size_t>(threads));
    for (auto& p : phases) p.resize(terms);
    std::vector<std::int64_t> evaluations(static_cast<std::size_t>(rows), 0);

    auto body = [&](std::int64_t first, std::int64_t last, int worker) {
        RowPhases& own = phases[static_cast<std::size_t>(worker)];
        for (std::int64_t r = first; r < last; ++r) {
            own.at = -2;
            for (int i = 0; i < width; ++i) {
                const std::int64_t p = r * width + i;
                real& value = map[static_cast<std::size_t>(p)];
                if (value < 1.0e15f) continue;
                const Triple t = box.position(p);
                const real marker = excluded_marker(search, t, scratch[static_cast<std::size_t>(worker)]);
                if (marker != 0) {
                    value = marker;
                    continue;
                }
                value = static_cast<real>(row_value(terms, tables, t, i, own));
                ++evaluations[static_cast<std::size_t>(r)];
            }
        }
    };
    static const Format progress("(' GLTFUN> ', 'Completed ', f5.1, '% of the search.')");
    auto done = [&](std::int64_t first, std::int64_t last) {
        write_progress(progress, terminal, first * width, last * width, step, total);
    };
    foundations::parallel_for(rows, {threads, 1}, body, done);
    std::int64_t count = 0;
    for (const std::int64_t e : evaluations) count += e;
    return count;
}

std::int64_t ltffft(const LockedTranslationTerms& terms, const LockedSearch& search,
                    const std::vector<std::array<int, 2>>& term_positions, const Matrix3& deorth,
                    const std::vector<Matrix3>& local, const foundations::GridFftPlan& plan,
                    std::vector<real>& grid, std::vector<real>& map, std::ostream& terminal) {
    const foundations::fft3do& sizes = plan.grid();
    const std::array<int, 3> n{sizes.nx, sizes.ny, sizes.nz};
    const std::size_t points = static_cast<std::size_t>(n[0]) * n[1] * static_cast<std::size_t>(n[2]);
    grid.resize(std::max(grid.size(), points));
    const SearchBox& box = search.box;
    const std::int64_t total_points = box.size();
    const int operators = terms.operators;
    const std::int64_t pairs = std::int64_t{operators} * (operators - 1) / 2;
    const std::int64_t total = pairs * total_points;
    const std::int64_t step = std::max<std::int64_t>(total / 10, 1);
    const auto cc = static_cast<std::size_t>(terms.terms);
    const int threads = std::max(search.threads, 1);
    std::vector<std::vector<Triple>> scratch(static_cast<std::size_t>(threads));
    std::vector<RowCells> row_cells(static_cast<std::size_t>(threads));
    std::fill_n(map.begin(), total_points, 0.0f);

    // Each pair map is made just before the summation reads it: the pairs and the points are
    // visited in the same order as with all maps made first.
    static const Format calculating("(' LTFFFT> Calculating FFTs for NCS pairs...')");
    calculating.write(terminal);
    static const Format progress("(' LTFFFT> ', 'Completed ', f5.1, '% of the search')");
    std::int64_t c = 0;
    std::int64_t interpolations = 0;
    for (int m = 0; m + 1 < operators; ++m) {
        for (int o = m + 1; o < operators; ++o, ++c) {
            std::fill_n(grid.begin(), points, 0.0f);
            for (std::size_t k = 0; k < cc; ++k) {
                const std::complex<double> gm(terms.g[static_cast<std::size_t>(m) * cc + k]);
                const std::complex<double> gn(terms.g[static_cast<std::size_t>(o) * cc + k]);
                const std::complex<double> z = terms.intensity[k] * gm * std::conj(gn);
                const auto at = static_cast<std::size_t>(term_positions[k][0] - 1);
                grid[at] = static_cast<real>(z.real());
                grid[at + 1] = static_cast<real>(z.imag());
                if (term_positions[k][1] > 0) {
                    const auto mate = static_cast<std::size_t>(term_positions[k][1] - 1);
                    grid[mate] = static_cast<real>(z.real());
                    // F(0, 0, 0) is its own mate: the real map takes its real part only.
                    grid[mate + 1] = mate == at ? 0.0f : static_cast<real>(-z.imag());
                }
            }
            foundations::fft3dd(std::span<real>(grid.data(), points), plan);
            static const Format beginning("(' LTFFFT> Beginning the NCS summation...')");
            if (c == 0) beginning.write(terminal);

            Matrix3 difference{};
            for (std::size_t e = 0; e < 9; ++e)
                difference[e] = local[static_cast<std::size_t>(o)][e] - local[static_cast<std::size_t>(m)][e];
            const Matrix3 p = product(deorth, difference);
            const bool first_pair = c == 0;
            const PairMapRows pair_map{grid.data(), n,
                                       {1, std::int64_t{n[0]}, std::int64_t{n[0]} * std::int64_t{n[1]}}};
            const std::array<double, 3> along_row{double{p[0]} * box.step[0], double{p[1]} * box.step[0],
                                                  double{p[2]} * box.step[0]};
            const int width = box.points[0];
            std::vector<std::int64_t> visited(static_cast<std::size_t>(threads), 0);
            auto body = [&](std::int64_t first, std::int64_t last, int worker) {
                RowCells& cells = row_cells[static_cast<std::size_t>(worker)];
                std::int64_t counted = 0;
                for (std::int64_t r = first; r < last; ++r) {
                    const int iy = static_cast<int>(r % box.points[1]);
                    const int iz = static_cast<int>(r / box.points[1]);
                    const real y = box.start[1] + static_cast<real>(iy) * box.step[1];
                    const real z = box.start[2] + static_cast<real>(iz) * box.step[2];
                    real* row = map.data() + r * width;
                    if (first_pair) mark_row(search, y, z, row, scratch[static_cast<std::size_t>(worker)]);
                    // Only the stretch from the first to the last point not excluded (the shell
                    // leaves out the ends of most rows).
                    int begin = 0;
                    int end = width;
                    while (begin < end && row[begin] < ltf_excluded_below) ++begin;
                    while (end > begin && row[end - 1] < ltf_excluded_below) --end;
                    if (begin == end) continue;
                    // P t at the start of the row; along the row it grows by `along_row`.
                    std::array<double, 3> row_start{};
                    for (std::size_t a = 0; a < 3; ++a)
                        row_start[a] = double{p[a]} * box.start[0] + double{p[a + 3]} * double{y} +
                                       double{p[a + 6]} * double{z};
                    counted += add_row(pair_map, row_start, along_row, begin, end, cells, row);
                }
                visited[static_cast<std::size_t>(worker)] += counted;
            };
            const std::int64_t before = c * total_points;
            auto done = [&](std::int64_t first, std::int64_t last) {
                write_progress(progress, terminal, before + first * width, before + last * width, step, total);
            };
            // Blocks of whole rows, a few per thread: each point costs little.
            const std::int64_t rows = total_points / width;
            const std::int64_t rows_per_block = std::max<std::int64_t>(1, rows / (8 * std::int64_t{threads}));
            foundations::parallel_for(rows, {threads, rows_per_block}, body, done);
            for (const std::int64_t v : visited) interpolations += v;
        }
    }
    return interpolations;
}

}  // namespace kova
