// The locked translation function (ltfset, ltfsum, ltffft) and the task around it (pcgltf,
// gltfun, gltfpk, gltfpc, ltfpak, ltfout).
#include "kova/locked_translation.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>

#include "foundations/crystal/cell.hpp"
#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/search_map.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "kova/atomic_model.hpp"
#include "kova/fourier_grids.hpp"
#include "kova/input_check.hpp"
#include "kova/model_density.hpp"
#include "kova/peak_search.hpp"
#include "kova/reflection_files.hpp"
#include "kova/report.hpp"
#include "kova/trilinear_interpolation.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

// Scale factor for turning h . x into phase gradients in radians.
constexpr double two_pi = 2.0 * std::numbers::pi;

// y = m x, with at reading the matrix 1-based by row i and column j.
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

// Drops trailing blanks only. An all-blank name becomes empty, which pcgltf takes as "no
// coordinate output".
std::string trimmed(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Compares the first name as 4-character text, so "CA" and "P" match only with their padding.
bool is_ca_or_p(const std::array<std::string, 3>& names) {
    const std::string name = foundations::fixed_text(names[0], 4);
    return name == "CA  " || name == "P   ";
}

/// Whether t lies outside the shell rmin < |t| < rmax.
bool is_outside_shell(const Triple& t, real rmin, real rmax) {
    // Squares are taken in double. A point exactly at rmin or rmax counts as outside.
    const double r2 = double{t[0]} * t[0] + double{t[1]} * t[1] + double{t[2]} * t[2];
    return r2 >= double{rmax} * rmax || r2 <= double{rmin} * rmin;
}

/// The progress lines of `total` counted visits at every multiple of `step` in (before, after].
void write_progress(const Format& line, std::ostream& terminal, std::int64_t before, std::int64_t after,
                    std::int64_t step, std::int64_t total) {
    // Starts at the first multiple of step above before, so a visit already reported is not
    // repeated. For example, with before 25, after 47 and step 10, lines are written for 30 and
    // 40.
    for (std::int64_t e = (before / step + 1) * step; e <= after; e += step)
        line.write(terminal, {static_cast<real>(100.0 * static_cast<double>(e) / static_cast<double>(total))});
}

/// The direct sum's tables for one orientation, split into real and imaginary parts. In general:
/// G_m(k) at [m * terms + k], the turn of each phase factor for one step of the box along x, and
/// the constant sum_k I_k sum_m |G_m(k)|^2 (|A_m| does not depend on t). With two operators
/// (`pair`), one phase per term is cheaper: Z(k) = I_k G_1(k) conj(G_2(k)) with the phase
/// gradient of operator 1 less that of operator 2, and T = sum_k Re[Z(k) exp(i phase)].
struct DirectTables {
    // True only for exactly two operators, when the single-phase form is used.
    bool pair = false;
    // Indexed like the phase tables: one entry per term for a pair, otherwise [m * terms + k].
    // step_re and step_im hold exp(i gradient_x * step_x).
    std::vector<double> g_re, g_im, step_re, step_im;
    // Per term, the phase gradient of operator 1 minus that of operator 2.
    std::vector<std::array<double, 3>> pair_gradient;
    // Subtracted in row_value to remove the m = n products from |sum_m A_m|^2.
    double constant = 0;
};

// step_x is the box step along x. ltfsum passes 0, which makes every step factor 1, and that
// factor is never used on a fresh point.
DirectTables direct_tables(const LockedTranslationTerms& terms, double step_x) {
    DirectTables tables;
    const auto count = static_cast<std::size_t>(terms.terms);
    tables.pair = terms.operators == 2;
    // Pair mode needs only one entry per term; otherwise there is one per operator and term, as in
    // terms.g.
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
            // e % count recovers the term index k from the [m * terms + k] layout, so each
            // operator's |G_m(k)|^2 is weighted by the same I_k.
            tables.constant +=
                terms.intensity[e % count] * (tables.g_re[e] * tables.g_re[e] + tables.g_im[e] * tables.g_im[e]);
        }
        // Moving one box step along x multiplies the phase factor by exp(i gradient_x step_x), so
        // a whole row can be stepped without new cosines.
        tables.step_re[e] = std::cos(gradient_x * step_x);
        tables.step_im[e] = std::sin(gradient_x * step_x);
    }
    return tables;
}

/// Per-thread state of the direct summation along one row: the phase factors (as the tables
/// order them), valid for point `at` of the row, and the sums over operators.
struct RowPhases {
    std::vector<double> re, im, sum_re, sum_im;
    // -2 and not -1: a row's point 0 checks for at == -1, so -2 forces that point to be computed
    // afresh.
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
    // Phases can be stepped only from the immediately preceding point of the row. Any skipped
    // point (already filled or excluded) breaks the chain and forces a fresh computation.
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
        // Complex multiplication by the one-step factor; r holds the new real part until im has
        // been updated from the old one.
        for (std::size_t e = 0; e < size; ++e) {
            const double r = re[e] * sr[e] - im[e] * si[e];
            im[e] = re[e] * si[e] + im[e] * sr[e];
            re[e] = r;
        }
    }
    // T = sum_k Re[Z(k) exp(i phase)], which is gr*re - gi*im.
    if (tables.pair) {
        double value = 0;
        for (std::size_t k = 0; k < size; ++k) value += gr[k] * re[k] - gi[k] * im[k];
        return value;
    }
    double* sum_re = phases.sum_re.data();
    double* sum_im = phases.sum_im.data();
    std::fill_n(sum_re, count, 0.0);
    std::fill_n(sum_im, count, 0.0);
    // For each term k, sums A_m = G_m(k) exp(i phase_m) over the operators, which are laid out in
    // blocks of count.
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
    // Removing the self terms leaves each cross term twice, hence the half. With two operators,
    // (|A1 + A2|^2 - |A1|^2 - |A2|^2) / 2 = Re(A1 conj A2), the same value the pair form gives.
    return 0.5 * (value - tables.constant);
}

/// The marker of a point that the shell or the packing test excludes, or 0 when it is kept.
real excluded_marker(const LockedSearch& search, const Triple& t, std::vector<Triple>& scratch) {
    // The shell test runs first, as it is cheap. The packing test runs only when packing is on and
    // a test is attached, in mode 1, which stops as soon as the contacts between copies exceed
    // novmax.
    if (is_outside_shell(t, search.rmin, search.rmax)) return ltf_outside_shell;
    if (search.pack && search.packing != nullptr && ltfpak(*search.packing, t, 1, scratch).ncont != 0)
        return ltf_packing_clash;
    return 0;
}

/// The angles of rotation-function peak `ipk`.
Triple peak_angles(const State& state, int ipk, bool use_refined) {
    const svpeak& peaks = state.svpeak;
    const auto e = static_cast<std::size_t>(ipk - 1);
    // Refined angles are used only when asked for, when fitting is on and when the peak lies
    // within the fitted ones. Otherwise the angles come from the peak's packed grid index.
    if (use_refined && state.cntrol.ipkfi && ipk <= peaks.nfit) return peaks.pkang[e];
    return search_values(state.slimtz, foundations::pakind(peaks.ipeak[e], state.slimtz.ngrid));
}

[[noreturn]] void raise_storage(const char* what) {
    foundations::raise_fatal(FatalKind::terminate, {std::string(" PCGLTF> *Fatal* ") + what,
                                                    " PCGLTF> Increase MAXGRD and re-compile program",
                                                    " Program Abort"});
}

}  // namespace

// Fills terms for one orientation. For each local operator m it builds the model's density in
// crystal B's frame after rotating by the peak's rotation and by locrot[m]. It transforms that
// density and reads off G_m at every large term, plus the phase gradient that a translation t
// adds. The terms are then used by ltfsum, gltfun and ltffft.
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

    // At least one operator is used even when nloc is below 1, and a negative nbig counts as no
    // terms.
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
    // Intensities are copied after pcgltf has scaled bint, so the terms carry the scaled values.
    for (std::size_t k = 0; k < cc; ++k) terms.intensity[k] = work.bint[k];

    const foundations::fft3do& sizes = plan.grid();
    const std::size_t points = static_cast<std::size_t>(sizes.nx) * sizes.ny * static_cast<std::size_t>(sizes.nz);
    // The grid only grows. It holds 2 * points reals for the transform and is reused across
    // orientations.
    grid.resize(std::max(grid.size(), 2 * points));
    const Matrix3& d = state.miscel.bdeorth;
    const atmdat& model = state.atmdat;
    for (std::size_t m = 0; m < nn; ++m) {
        // dl = bdeorth x locrot[m] turns a translation into crystal B's frame for operator m. q
        // adds the peak rotation, so each atom is rotated first and moved by the operator
        // afterwards.
        const Matrix3 dl = product(d, state.loksym.locrot[m]);
        const Matrix3 q = product(dl, terms.rotation);
        // Cleared for each operator so that no density from the previous one remains.
        std::fill_n(grid.begin(), 2 * points, 0.0f);
        for (int a = 1; a <= model.natom; ++a) {
            const auto& x = model.xyzb[static_cast<std::size_t>(a - 1)];
            atmrho(model, a, apply(q, {x[0], x[1], x[2]}), sizes, state.celdim, grid);
        }
        foundations::fft3di(std::span<real>(grid.data(), 2 * points), plan);
        for (std::size_t k = 0; k < cc; ++k) {
            // The transform's sign is e^(-2 pi i h.x): the structure factor is the conjugate.
            const auto at = static_cast<std::size_t>(work.chkl[k][0] - 1);
            const real s = work.aphase[k];
            terms.g[m * cc + k] = {s * grid[at], -s * grid[at + 1]};
            const Hkl& h = work.bhkl[k];
            auto& w = terms.phase_gradient[m * cc + k];
            // w_j = 2 pi sum_i h_i dl(i,j) is the gradient of h . (dl t), so the phase of operator
            // m at translation t is w . t.
            for (int j = 1; j <= 3; ++j) {
                double sum = 0;
                for (int i = 1; i <= 3; ++i) sum += h[static_cast<std::size_t>(i - 1)] * double{foundations::at(dl, i, j)};
                w[static_cast<std::size_t>(j - 1)] = two_pi * sum;
            }
        }
    }
}

// Evaluates one point with freshly computed phases: at starts at -2 and i is 0, so no step factor
// is used.
double ltfsum(const LockedTranslationTerms& terms, const Triple& t) {
    RowPhases phases;
    phases.resize(terms);
    return row_value(terms, direct_tables(terms, 0), t, 0, phases);
}

// p = i + points0 * (j + points1 * k), with x fastest. For example, with points {4, 3, 2}, p = 17
// gives i = 1, j = 1, k = 1.
Triple SearchBox::position(std::int64_t p) const {
    const std::int64_t i = p % points[0];
    const std::int64_t j = (p / points[0]) % points[1];
    const std::int64_t k = p / (std::int64_t{points[0]} * points[1]);
    return {start[0] + static_cast<real>(i) * step[0], start[1] + static_cast<real>(j) * step[1],
            start[2] + static_cast<real>(k) * step[2]};
}

// Rewrites gslim and ngltf in place so that the listings show the adjusted limits. A step below
// -900 means the axis is unset and defaults to -rmax..rmax by 1.5. A step of 0.4 or less collapses
// the axis to its start.
SearchBox search_box(glpctf& settings) {
    SearchBox box;
    for (std::size_t a = 0; a < 3; ++a) {
        Triple& limits = settings.gslim[a];
        if (limits[2] < -900.0f) limits = {-settings.rmax, settings.rmax, 1.5f};
        limits[2] = std::fabs(limits[2]);
        if (limits[0] > limits[1]) std::swap(limits[0], limits[1]);
        int k = 1;
        if (limits[2] > 0.4f) {
            // Adding 1.5 rounds the step count to the nearest whole number and adds the start
            // point. For example, -10..10 by 1.5 gives 20 / 1.5 + 1.5 = 14.83, so 14 points, and
            // the end becomes -10 + 13 * 1.5 = 9.5.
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

// Precomputes what ltfpak needs for one orientation. turned holds local_m x rotation x atom for
// each copy and kept atom, laid out [m * atoms + j]. lattice holds the 26 neighbouring cell
// translations in the orthogonal frame, taken through the inverse of bdeorth.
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

// Places the copies at translation t, each atom at turned + local_m t. Mode 1 counts contacts
// between distinct copies only, and gives ncont 1 as soon as they exceed novmax. Mode 3 does the
// same, then counts contacts between distinct copies shifted by a lattice vector with the same
// limit. Mode 2 counts both kinds fully and returns the counts.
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
    // Mode 1 returns here with ncont 0, meaning within the limit.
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
    // Only mode 2 reports counts; mode 3 without an overflow returns ncont 0.
    if (mode == 2) {
        result.ncont = between;
        result.lattice = lattice;
    }
    return result;
}

// Evaluates the direct sum over the box, one row along x per work item, stepping the phases from
// point to point. Entries below 1e15 are kept as they stand, so only points still holding a value
// at or above 1e15 are evaluated. Excluded points receive their marker. Returns the number of
// points actually evaluated.
std::int64_t gltfun(const LockedTranslationTerms& terms, const LockedSearch& search, std::vector<real>& map,
                    std::ostream& terminal) {
    const SearchBox& box = search.box;
    const std::int64_t total = box.size();
    const std::int64_t rows = std::int64_t{box.points[1]} * box.points[2];
    const int width = box.points[0];
    // The progress step is a tenth of the points, rounded and at least 1. For example, 1000 points
    // give lines at every 100.
    const std::int64_t step = std::max<std::int64_t>(static_cast<std::int64_t>(static_cast<double>(total) / 10.0 + 0.5), 1);
    // One step along x turns each term's phase by the same factor.
    const DirectTables tables = direct_tables(terms, box.step[0]);
    const int threads = std::max(search.threads, 1);
    // Each worker owns its own phases and packing scratch, so threads never write to shared state.
    std::vector<RowPhases> phases(static_cast<std::size_t>(threads));
    std::vector<std::vector<Triple>> scratch(static_cast<std::size_t>(threads));
    for (auto& p : phases) p.resize(terms);
    // One counter per row: each row is handled by a single worker, so the counters need no locking
    // and are summed afterwards.
    std::vector<std::int64_t> evaluations(static_cast<std::size_t>(rows), 0);

    auto body = [&](std::int64_t first, std::int64_t last, int worker) {
        RowPhases& own = phases[static_cast<std::size_t>(worker)];
        for (std::int64_t r = first; r < last; ++r) {
            // The previous row's phases belong to another y and z, so each row starts afresh.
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
        // Work items are rows, so they are converted to points before progress is reported.
        write_progress(progress, terminal, first * width, last * width, step, total);
    };
    foundations::parallel_for(rows, {threads, 1}, body, done);
    std::int64_t count = 0;
    for (const std::int64_t e : evaluations) count += e;
    return count;
}

// For each pair (m, o) of operators, it puts I_k G_m conj(G_o) at each term's grid position, and
// the conjugate at its mate. It transforms this into a real map, reads the map by trilinear
// interpolation at p t for every box point, and adds the result to that point. Points are excluded
// while the first pair is handled; later pairs skip them. Returns the number of interpolations.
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
    // n(n-1)/2 pairs; for example, 3 operators give 3 pairs.
    const std::int64_t pairs = std::int64_t{operators} * (operators - 1) / 2;
    const std::int64_t total = pairs * total_points;
    // Progress counts pair-points, so one pass over the box with one pair is 1/pairs of the total.
    const std::int64_t step = std::max<std::int64_t>(total / 10, 1);
    const auto cc = static_cast<std::size_t>(terms.terms);
    const int threads = std::max(search.threads, 1);
    std::vector<std::vector<Triple>> scratch(static_cast<std::size_t>(threads));
    // The map starts at zero because each pair adds to it; exclusion markers overwrite the zero
    // while the first pair is handled.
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
                // A mate position of 0 or below means the term has no mate to fill.
                if (term_positions[k][1] > 0) {
                    const auto mate = static_cast<std::size_t>(term_positions[k][1] - 1);
                    grid[mate] = static_cast<real>(z.real());
                    // F(0, 0, 0) is its own mate: the real map takes its real part only.
                    grid[mate + 1] = mate == at ? 0.0f : static_cast<real>(-z.imag());
                }
            }
            // The grid becomes a real map whose value at u gives the pair's contribution at a
            // fractional position u.
            foundations::fft3dd(std::span<real>(grid.data(), points), plan);
            static const Format beginning("(' LTFFFT> Beginning the NCS summation...')");
            if (c == 0) beginning.write(terminal);

            // The pair's map is read at deorth x (local_o - local_m) x t.
            Matrix3 difference{};
            for (std::size_t e = 0; e < 9; ++e)
                difference[e] = local[static_cast<std::size_t>(o)][e] - local[static_cast<std::size_t>(m)][e];
            const Matrix3 p = product(deorth, difference);
            const bool first_pair = c == 0;
            std::vector<std::int64_t> visited(static_cast<std::size_t>(threads), 0);
            auto body = [&](std::int64_t first, std::int64_t last, int worker) {
                std::int64_t counted = 0;
                // The box point of q, stepped along with it.
                std::array<int, 3> index{static_cast<int>(first % box.points[0]),
                                         static_cast<int>((first / box.points[0]) % box.points[1]),
                                         static_cast<int>(first / (std::int64_t{box.points[0]} * box.points[1]))};
                for (std::int64_t q = first; q < last; ++q) {
                    // x is advanced with carry into y and z. For example, with points {4, 3, 2},
                    // {3, 2, 0} becomes {0, 0, 1}.
                    if (q > first) {
                        for (std::size_t a = 0; a < 3; ++a) {
                            if (++index[a] < box.points[a]) break;
                            index[a] = 0;
                        }
                    }
                    real& value = map[static_cast<std::size_t>(q)];
                    if (value < ltf_excluded_below) continue;
                    const Triple t{box.start[0] + static_cast<real>(index[0]) * box.step[0],
                                   box.start[1] + static_cast<real>(index[1]) * box.step[1],
                                   box.start[2] + static_cast<real>(index[2]) * box.step[2]};
                    // Only the first pair tests exclusion. The markers it leaves are below
                    // ltf_excluded_below, so every later pair skips those points.
                    if (first_pair) {
                        const real marker = excluded_marker(search, t, scratch[static_cast<std::size_t>(worker)]);
                        if (marker != 0) {
                            value = marker;
                            continue;
                        }
                    }
                    std::array<std::size_t, 3> low{}, high{};
                    std::array<real, 3> fraction{};
                    for (std::size_t a = 0; a < 3; ++a) {
                        double u = 0;
                        for (std::size_t b = 0; b < 3; ++b) u += double{p[a + 3 * b]} * t[b];
                        u -= std::floor(u);
                        // Fractional coordinate u in [0, 1) is scaled to grid units. For example,
                        // u = 0.37 with 20 points gives g = 7.4: low 7, high 8, fraction 0.4. Low
                        // 19 takes high 0 by wrapping.
                        const double g = u * n[a];
                        const double whole = std::floor(g);
                        fraction[a] = static_cast<real>(g - whole);
                        // A coordinate that rounds to the cell edge (u = 1.0) indexes the first
                        // point: the index is taken modulo the grid.
                        const auto size = static_cast<std::size_t>(n[a]);
                        low[a] = static_cast<std::size_t>(whole);
                        if (low[a] >= size) low[a] -= size;
                        high[a] = low[a] + 1 == size ? 0 : low[a] + 1;
                    }
                    auto at = [&](std::size_t i, std::size_t j, std::size_t k) {
                        // Grid layout with x fastest: (k * ny + j) * nx + i.
                        return grid[(k * static_cast<std::size_t>(n[1]) + j) * static_cast<std::size_t>(n[0]) + i];
                    };
                    const CellCorners corners{at(low[0], low[1], low[2]),  at(high[0], low[1], low[2]),
                                              at(low[0], high[1], low[2]), at(low[0], low[1], high[2]),
                                              at(high[0], high[1], low[2]), at(high[0], low[1], high[2]),
                                              at(low[0], high[1], high[2]), at(high[0], high[1], high[2])};
                    // Added, not stored, because the map accumulates over all pairs.
                    value += inter8(fraction, corners);
                    ++counted;
                }
                visited[static_cast<std::size_t>(worker)] += counted;
            };
            const std::int64_t before = c * total_points;
            auto done = [&](std::int64_t first, std::int64_t last) {
                write_progress(progress, terminal, before + first, before + last, step, total);
            };
            // Blocks of whole rows, a few per thread: each point costs little.
            const std::int64_t rows_per_block =
                std::max<std::int64_t>(1, total_points / box.points[0] / (8 * std::int64_t{threads}));
            foundations::parallel_for(total_points, {threads, rows_per_block * box.points[0]}, body, done);
            for (const std::int64_t v : visited) interpolations += v;
        }
    }
    return interpolations;
}

// Finds up to max_ltf_peaks peaks in the rescaled map and stores them in ltfht, in descending
// order of height, with 1-based grid indices in ltfpk. A peak must reach cut and have no strictly
// higher neighbour among the up to 26 inside the box. It must also pass the mode-3 packing test
// when a test is attached.
void gltfpc(glpctf& settings, const LockedSearch& search, const std::vector<real>& map, real cut) {
    settings.nltfpk = 0;
    const SearchBox& box = search.box;
    const std::array<int, 3>& k = box.points;
    auto value = [&](int i, int j, int l) {
        return map[static_cast<std::size_t>(i + std::int64_t{k[0]} * (j + std::int64_t{k[1]} * l))];
    };
    std::vector<Triple> scratch;
    int& held = settings.nltfpk;
    for (int l = 0; l < k[2]; ++l)
        for (int j = 0; j < k[1]; ++j)
            for (int i = 0; i < k[0]; ++i) {
                const real v = value(i, j, l);
                // Written as a negation so that a NaN value is also rejected.
                if (!(v >= cut)) continue;
                // A full list takes only a peak above its lowest.
                if (held == max_ltf_peaks && !(v > settings.ltfht[max_ltf_peaks - 1])) continue;
                // Only a strictly higher neighbour rejects a point, so a plateau of equal values
                // can yield several peaks.
                bool highest = true;
                for (int dl = -1; dl <= 1 && highest; ++dl)
                    for (int dj = -1; dj <= 1 && highest; ++dj)
                        for (int di = -1; di <= 1 && highest; ++di) {
                            const int a = i + di, b = j + dj, c = l + dl;
                            if (a < 0 || b < 0 || c < 0 || a >= k[0] || b >= k[1] || c >= k[2]) continue;
                            if (value(a, b, c) > v) highest = false;
                        }
                if (!highest) continue;
                const std::int64_t p = i + std::int64_t{k[0]} * (j + std::int64_t{k[1]} * l);
                if (search.packing != nullptr && ltfpak(*search.packing, box.position(p), 3, scratch).ncont != 0)
                    continue;
                // The new peak goes after all equal heights, so among ties the one found first
                // stays ahead.
                int at = 0;
                while (at < held && !(settings.ltfht[static_cast<std::size_t>(at)] < v)) ++at;
                if (at >= max_ltf_peaks) continue;
                // When the list is full, the shift overwrites the last entry, dropping the lowest
                // peak.
                const int last = std::min(held, max_ltf_peaks - 1);
                for (int q = last; q > at; --q) {
                    settings.ltfht[static_cast<std::size_t>(q)] = settings.ltfht[static_cast<std::size_t>(q - 1)];
                    settings.ltfpk[static_cast<std::size_t>(q)] = settings.ltfpk[static_cast<std::size_t>(q - 1)];
                }
                settings.ltfht[static_cast<std::size_t>(at)] = v;
                settings.ltfpk[static_cast<std::size_t>(at)] = {i + 1, j + 1, l + 1};
                held = std::min(held + 1, max_ltf_peaks);
            }
}

// Counts the points that are outside the shell, excluded by packing or available, and lists those
// counts with statistics. It rescales the available values so that the maximum becomes
// rescaled_maximum in size, sets a cut-off, lets gltfpc pick the peaks and lists them. It must run
// before ltfout, which reads the peak list it leaves.
void gltfpk(State& state, const LockedSearch& search, std::vector<real>& map) {
    std::ostream& print = state.print;
    std::ostream& terminal = state.terminal;
    glpctf& settings = state.glpctf;
    settings.nltfpk = 0;
    const std::int64_t total = search.box.size();
    std::int64_t outside = 0, packing = 0, available = 0;
    double sum = 0, squares = 0;
    real low = 0, high = 0;
    for (std::int64_t p = 0; p < total; ++p) {
        const real v = map[static_cast<std::size_t>(p)];
        if (v < -1.0e15f) {
            ++outside;
        } else if (v < ltf_excluded_below) {
            ++packing;
        } else {
            // The first available value sets both extremes, so they never start from the initial
            // 0.
            low = available == 0 ? v : std::min(low, v);
            high = available == 0 ? v : std::max(high, v);
            sum += v;
            squares += double{v} * v;
            ++available;
        }
    }
    // Dividing by at least 1 keeps an empty box from dividing by zero.
    auto percent = [total](std::int64_t count) {
        return static_cast<real>(100.0 * static_cast<double>(count) / static_cast<double>(std::max<std::int64_t>(total, 1)));
    };
    static const Format points_line("(/, 10x, 'Total number of grid points ', i8, /)");
    static const Format outside_line(
        "(10x, 'Total number of grid points skipped for lying ', 'outside sphere', i8, ' (', f5.1, '%)', /)");
    static const Format packing_line(
        "(10x, 'Total number of grid points skipped due to    ', 'packing       ', i8, ' (', f5.1, '%)', /)");
    static const Format available_line(
        "(10x, 'Total number of grid points available for ', 'calculation       ', i8, ' (', f5.1, '%)', /)");
    points_line.write(print, {static_cast<long long>(total)});
    outside_line.write(print, {static_cast<long long>(outside), percent(outside)});
    packing_line.write(print, {static_cast<long long>(packing), percent(packing)});
    available_line.write(print, {static_cast<long long>(available), percent(available)});
    if (available == 0) {
        static const Format none("(' GLTFPK> *Warning* ', 'No grid points available')");
        none.write(terminal);
        return;
    }
    static const Format maximum_line(
        "(10x, 'The maximum value of the GLTF ', e14.5, /, 10x, 'This will be re-scaled to make it 1000', /)");
    maximum_line.write(print, {high});
    // Returned before the scale is formed, since it would divide by zero; the peak list stays
    // empty.
    if (high == 0) {
        // Nothing to scale by: the orientation has no peaks.
        static const Format zero("(' GLTFPK> *Warning* Maximum value of the locked TF is zero: no peaks')");
        zero.write(terminal);
        return;
    }
    if (high < 0) {
        static const Format negative("(' GLTFPK> *Warning* Maximum value of the locked TF is less than zero')");
        negative.write(terminal);
    }
    // |high| keeps the scale positive, so a negative maximum maps to minus rescaled_maximum.
    const double scale = rescaled_maximum / std::fabs(double{high});
    const double count = static_cast<double>(available);
    const double average = scale * sum / count;
    // Clamped at zero so that rounding cannot make the variance slightly negative before the
    // square root.
    const double deviation = std::sqrt(std::max(scale * scale * squares / count - average * average, 0.0));
    static const Format statistics(
        "(10x, 'The minimum of the GLTF is ', f8.2, /, 10x, 'The average of the GLTF is ', f8.2, /, 10x, "
        "'The s.  d.  of the GLTF is ', f8.2, /)");
    statistics.write(print, {static_cast<real>(scale * low), static_cast<real>(average), static_cast<real>(deviation)});
    // Only values above ltf_excluded_below are scaled, so the markers keep their values.
    for (real& v : map)
        if (v > ltf_excluded_below) v = static_cast<real>(v * scale);
    // For example, an average of 50 and a deviation of 40 give 170. An average plus three
    // deviations above 300 is held at 300.
    const auto cut = static_cast<real>(std::min(300.0, average + 3.0 * deviation));
    static const Format cut_line("(10x, 'Peak height cut-off ', f6.1, /)");
    cut_line.write(print, {cut});
    gltfpc(settings, search, map, cut);

    if (settings.nltfpk == 0) {
        static const Format none_terminal("(' GLTFPK> ', 'No peaks found in locked TF')");
        none_terminal.write(terminal);
        static const Format none("(10x, 'No peaks found in the locked TF')");
        none.write(print);
        return;
    }
    static const Format header(
        "(10x, 'Listing of the top ', i2, ' peaks', //, 12x, 'No.', '   I ', '   J ', '   K ', 3x, '    X   ', "
        "'    Y   ', '    Z   ', 3x, '  Height ', ' Ht/Sigma', ' Overlap', '  Cell', /)");
    header.write(print, {settings.nltfpk});
    static const Format count_line("(' GLTFPK> ', 'Number of peaks in the locked TF', i4)");
    count_line.write(terminal, {settings.nltfpk});
    static const Format peak_line("(13x, i2, 3i5, 3x, 3f8.2, 3x, f9.2, 3x, f6.2, i6, i8)");
    std::vector<Triple> scratch;
    for (int q = 0; q < settings.nltfpk; ++q) {
        const auto& index = settings.ltfpk[static_cast<std::size_t>(q)];
        const real height = settings.ltfht[static_cast<std::size_t>(q)];
        Triple t{};
        // Converts the stored 1-based index back to a translation.
        for (std::size_t a = 0; a < 3; ++a)
            t[a] = search.box.start[a] + static_cast<real>(index[a] - 1) * search.box.step[a];
        // A map of equal values has no spread: its heights are 0 standard deviations from the mean.
        const real sigmas = deviation > 0 ? static_cast<real>((height - average) / deviation) : 0.0f;
        PackingResult contacts;
        // Mode 2 counts both kinds of contact fully. Without a packing test, the listed counts are
        // those of a default PackingResult.
        if (search.packing != nullptr) contacts = ltfpak(*search.packing, t, 2, scratch);
        peak_line.write(print, {q + 1, index[0], index[1], index[2], t[0], t[1], t[2], height, sigmas,
                                contacts.ncont, contacts.lattice});
    }
}

// For each of the first noutpk peaks, writes every model atom of every copy at that translation,
// or only Ca and P atoms when ioutp is 2. Serial numbers run across copies as m * natom + i + 1.
void ltfout(const State& state, const LockedSearch& search, const Matrix3& rotation, std::ostream& out) {
    const glpctf& settings = state.glpctf;
    if (settings.nltfpk == 0) {
        static const Format none("('REMARK No peaks found in the locked TF', /, 'TER')");
        none.write(out);
        return;
    }
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    const atmdat& model = state.atmdat;
    const int copies = std::max(state.loksym.nloc, 1);
    const int written = std::min(settings.nltfpk, settings.noutpk);
    static const Format peak_line("(a, 2x, i5)");
    for (int q = 0; q < written; ++q) {
        peak_line.write(out, {"REMARK Coordinates for locked TF peak #", q + 1});
        const auto& index = settings.ltfpk[static_cast<std::size_t>(q)];
        Triple t{};
        for (std::size_t a = 0; a < 3; ++a)
            t[a] = search.box.start[a] + static_cast<real>(index[a] - 1) * search.box.step[a];
        for (int m = 0; m < copies; ++m) {
            const Matrix3& l = state.loksym.locrot[static_cast<std::size_t>(m)];
            for (int i = 0; i < model.natom; ++i) {
                const auto a = static_cast<std::size_t>(i);
                if (settings.ioutp == 2 && !is_ca_or_p(model.aname[a])) continue;
                const Triple turned = apply(rotation, {model.xyzb[a][0], model.xyzb[a][1], model.xyzb[a][2]});
                // Placed as local_m (R x + t), the same placement that packing_test and ltfpak
                // use.
                const Triple placed = apply(l, {turned[0] + t[0], turned[1] + t[1], turned[2] + t[2]});
                std::size_t own = letters.find(model.chain[a]);
                if (own == std::string_view::npos) own = letters.size() - 1;
                // Each copy moves the chain letter along the 37-character cycle. For example, B in
                // copy 2 becomes D, and 9 in copy 1 wraps to a blank. An unknown chain is treated
                // as the blank.
                const char chain = letters[(own + static_cast<std::size_t>(m)) % letters.size()];
                out << model_atom_record(static_cast<long long>(m) * model.natom + i + 1, model.aname[a], chain,
                                         model.icode[a], placed, model.xyzb[a][3])
                    << '\n';
            }
        }
        out << "TER\n";
    }
}

// Keeps only Ca and P atoms as atwork for the packing test. every is nca / 200 rounded and at most
// 3. For example, 450 atoms give 2, so every second atom is kept and novmax becomes two thirds.
// 700 atoms give 3, so every third is kept and novmax is halved. Below 300 atoms, all are kept.
void keep_packing_atoms(State& state) {
    atmdat& model = state.atmdat;
    glpctf& settings = state.glpctf;
    std::vector<Triple> kept;
    for (int i = 0; i < model.natom; ++i) {
        const auto a = static_cast<std::size_t>(i);
        if (is_ca_or_p(model.aname[a])) kept.push_back({model.xyzb[a][0], model.xyzb[a][1], model.xyzb[a][2]});
    }
    model.nca = static_cast<int>(kept.size());
    static const Format terminal_count("(' PCGLTF> ', 'Number of Ca or P atoms ', i4)");
    static const Format print_count("(10x, 'Number of Ca or P atoms in atomic model', i4, /)");
    terminal_count.write(state.terminal, {model.nca});
    print_count.write(state.print, {model.nca});
    const int every = std::min(static_cast<int>(model.nca / 200.0 + 0.5), 3);
    if (every >= 2) {
        static const Format too_many("(' PCGLTF> *Warning* Too many Ca or P atoms. Every ', a, ' one will be kept')");
        too_many.write(state.terminal, {every == 2 ? "second" : "third"});
        static const Format saved("(10x, 'Every ', a, ' Ca or P atom will be saved', /)");
        saved.write(state.print, {every == 2 ? "second" : "third"});
        settings.novmax = every == 2 ? 2 * settings.novmax / 3 : settings.novmax / 2;
        std::vector<Triple> thinned;
        // j is 1-based, so every second keeps atoms 2, 4, 6 and so on.
        for (std::size_t j = 1; j <= kept.size(); ++j)
            if (j % static_cast<std::size_t>(every) == 0) thinned.push_back(kept[j - 1]);
        kept = std::move(thinned);
        model.nca = static_cast<int>(kept.size());
        static const Format terminal_kept("(' PCGLTF> ', 'Number of Ca or P atoms kept ', i4)");
        static const Format print_kept("(10x, 'Number of Ca or P atoms kept for packing check', i4, /)");
        terminal_kept.write(state.terminal, {model.nca});
        print_kept.write(state.print, {model.nca});
    }
    model.atwork = std::move(kept);
}

// Replaces the peak list with up to MAXPKS grid points of the reported map above height x mapmax,
// in descending order. Each stores a 1-based packed index, and unused entries hold -1.
void select_grid_points(State& state, real height) {
    svpeak& peaks = state.svpeak;
    peaks.ipeak.fill(-1);
    peaks.npeak = 0;
    const real threshold = height * state.miscel.mapmax;
    const std::span<real> map = reported_map(state);
    const std::int64_t points = foundations::MapLayout{state.slimtz.ngrid}.points();
    std::vector<real> values;
    std::vector<int> indices;
    for (std::int64_t p = 0; p < points; ++p) {
        const real v = map[static_cast<std::size_t>(p)];
        // Points marked as skipped are never selected; the negation also rejects NaN.
        if (v == skipped_after_report || !(v > threshold)) continue;
        if (static_cast<int>(values.size()) == MAXPKS && v < values.back()) continue;
        // With a greater-than comparison, a value equal to stored ones goes ahead of them. When
        // the list is full, the displaced last entry is then dropped.
        const auto at = std::lower_bound(values.begin(), values.end(), v, [](real a, real b) { return a > b; });
        const auto offset = at - values.begin();
        values.insert(at, v);
        indices.insert(indices.begin() + offset, static_cast<int>(p + 1));
        if (static_cast<int>(values.size()) > MAXPKS) {
            values.pop_back();
            indices.pop_back();
        }
    }
    std::copy(indices.begin(), indices.end(), peaks.ipeak.begin());
    peaks.npeak = static_cast<int>(indices.size());
    static const Format terminal_line("(' PCGLTF> ', 'Number of RF grid points selected ', i4)");
    static const Format print_line("(/, 10x, 'Total number of RF grid points ', i4)");
    terminal_line.write(state.terminal, {peaks.npeak});
    print_line.write(state.print, {peaks.npeak});
}

namespace {

/// The task ends without a calculation: a warning, and status 1 at the end of the run.
void produce_nothing(State& state, const char* reason) {
    static const Format warning("(' PCGLTF> *Warning* ', a, ': no GLTF calculation')");
    warning.write(state.terminal, {reason});
    state.task_produced_nothing = true;
}

}  // namespace

// Runs the locked translation task. It reads the model, reads crystal B again with the GLTF
// cut-off and sets up the FFT. It then checks storage and, for each rotation peak or selected grid
// point, builds the terms, computes the map by direct sum or FFT, picks the peaks and optionally
// writes coordinates.
void pcgltf(State& state) {
    const cntrol& c = state.cntrol;
    std::ostream& terminal = state.terminal;
    std::ostream& print = state.print;
    glpctf& settings = state.glpctf;
    // The task applies only after a plain cross-rotation search, without a centre search,
    // translation function, pre-rotation or map input.
    if (!c.icros || state.miscel.rsrfty > 0 || state.tfuncn.tftype > 0 || c.iprer || c.imapin) {
        produce_nothing(state, "GLTF follows a cross-rotation function search only");
        return;
    }
    if (state.loksym.nloc < 2) {
        produce_nothing(state, "Fewer than two local symmetry operators");
        return;
    }
    // An nrfpe of 2000 or more selects grid points instead of peaks. The height is (nrfpe - 2000)
    // / 100 - 2, so 2250 gives 0.5.
    const bool grid_points = settings.nrfpe >= 2000;
    if (state.svpeak.npeak < 1 && !grid_points) {
        produce_nothing(state, "No rotation function peaks");
        return;
    }
    if (!grid_points) {
        static const Format count("(' PCGLTF> ', 'GLTF calculation of ', i3, ' rotation peaks')");
        count.write(terminal, {std::min(settings.nrfpe, state.svpeak.npeak)});
    }

    atmdat& model = state.atmdat;
    atminp(model, state.pcrefi.pdbinp, state.lunits.title, terminal, print);
    // With no atoms, the task ends marked as having produced nothing, without its own warning.
    if (model.natom < 1) {
        state.task_produced_nothing = true;
        return;
    }
    static const Format atoms("(' PCGLTF> ', 'Number of atoms in search model ', i5)");
    atoms.write(terminal, {model.natom});
    atmfff(model, terminal, print);

    // Crystal B read again with the GLTF cut-off; bobsin leaves B's index extremes in crystal A's
    // record, which the grid choice reads.
    state.slimtz.bigcut = settings.glcut;
    const foundations::LargeTermSettings large = large_term_settings(state);
    bobsin(state.acryst, state.bcryst, state.memory, state.dshell, state.celdim, state.spgcym, large,
           state.lunits.title, print, terminal);
    expanb(state.bcryst, state.memory, state.spgcym, large.phased, state.lunits.title, print, terminal);
    // Runs after crystal B has been read, and before the plan is built from state.fft3do.
    inifft(state);
    foundations::nupage(print, state.lunits.title);

    const real height = static_cast<real>((settings.nrfpe - 2000) / 100.0 - 2.0);
    if (grid_points) {
        static const Format heading(
            "(/, 5x, 'GLTF calculation of rotation function grid ', 'points with heights > ', f6.2, /)");
        heading.write(print, {height});
    } else {
        static const Format heading("(/, 5x, 'GLTF calculation of ', i3, ' rotation ', 'function peaks', /)");
        heading.write(print, {std::min(settings.nrfpe, state.svpeak.npeak)});
    }
    LockedSearch search;
    search.box = search_box(settings);
    search.rmin = settings.rmin;
    search.rmax = settings.rmax;
    search.pack = c.ipack != 0;
    search.threads = state.threads;

    std::ofstream out;
    const std::string output_name = trimmed(state.pcrefi.pdbout);
    if (!output_name.empty()) {
        out.open(output_name, std::ios::out | std::ios::trunc);
        if (!out) {
            foundations::raise_fatal(FatalKind::terminate,
                                     {" PCGLTF> *Fatal* Error opening output coordinate file " + output_name,
                                      " Program Abort"});
        }
        static const Format written("(' PCGLTF> Atomic coordinates after GLTF are written to file -> ', a)");
        written.write(terminal, {output_name});
    }

    const int operators = state.loksym.nloc;
    // Storage is checked once before the loop, so no orientation can fail part-way.
    if (2 * std::int64_t{state.bcryst.nbig} * operators > max_ltf_structure_factor_reals)
        raise_storage("Too many reflections and local symmetry operators");
    if (search.box.size() > max_ltf_points) raise_storage("Too many LTF search grid points");

    // Must run before the contact check and the listing, since it sets nca and may lower the
    // printed novmax.
    keep_packing_atoms(state);
    // The packing test's storage, checked once for the whole task.
    if (3 * std::int64_t{model.nca} * operators > max_packing_reals)
        foundations::raise_fatal(FatalKind::terminate, {" LTFPAK> *Fatal* Too many Ca or P atoms", " Program Abort"});

    static const Format limits(
        "(10x, 'Maximum radius for GLTF search  ', f5.1, //, 10x, 'Minimum radius allowed for GLTF ', f5.1, //, "
        "10x, 'Maximum number of close contacts allowed', i4, //, 10x, 'Minimum contact distance', f5.1, //, 10x, "
        "'Search Region --', /)");
    limits.write(print, {settings.rmax, settings.rmin, settings.novmax, settings.dcont});
    static const Format axis_line(
        "(15x, 'Coordinate', i2, ' -- Starting : ', f9.2, ', Ending : ', f9.2, ', Increment : ', f6.2, ', Number ', "
        "'of grid points ', i3)");
    for (std::size_t a = 0; a < 3; ++a)
        axis_line.write(print, {static_cast<int>(a + 1), settings.gslim[a][0], settings.gslim[a][1],
                                settings.gslim[a][2], settings.ngltf[a]});
    static const Format cut_line("(/, 10x, 'Large-term cut-off for GLTF calculation ', f6.2)");
    cut_line.write(print, {state.slimtz.bigcut});

    cntrol& flags = state.cntrol;
    // From 25 operators there are at least 300 pairs, each needing its own transform, so the
    // direct sum is forced.
    if (operators >= 25 && !flags.idire) {
        static const Format too_many(
            "(' PCGLTF> *Warning* ', 'Too many NCS operators', /, ' PCGLTF> ', 'Direct summation will be used')");
        too_many.write(terminal);
        flags.idire = 1;
    }
    static const Format method("(' PCGLTF> ', 'The locked TF will be calculated by ', a)");
    method.write(terminal, {flags.idire ? "direct summation" : "FFT"});

    memory& work = state.memory;
    const int count = std::max(state.bcryst.nbig, 0);
    // Intensities are scaled once here by 1e-6 / avgint. ltfset copies them into the terms for
    // each orientation, so scaling inside the loop would compound.
    const double factor = 1.0e-6 / double{state.bcryst.avgint};
    for (int k = 0; k < count; ++k) work.bint[static_cast<std::size_t>(k)] = static_cast<real>(work.bint[static_cast<std::size_t>(k)] * factor);

    // Must run before orientations is counted, since it resets npeak and ipeak, which that count
    // and peak_angles read.
    if (settings.nrfpe > 1000) select_grid_points(state, height);

    const foundations::GridFftPlan plan(state.fft3do);
    std::vector<real> grid;
    std::vector<real> map(static_cast<std::size_t>(search.box.size()));
    // Columns 1 and 2 of chkl place each term and its mate in the real map grid; ltfset reads
    // column 0 instead.
    std::vector<std::array<int, 2>> positions(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < positions.size(); ++k) positions[k] = {work.chkl[k][1], work.chkl[k][2]};
    std::vector<Matrix3> local(state.loksym.locrot.begin(), state.loksym.locrot.begin() + operators);
    LockedTranslationTerms terms;
    const int orientations = grid_points ? state.svpeak.npeak : std::min(settings.nrfpe, state.svpeak.npeak);
    for (int p = 1; p <= orientations; ++p) {
        static const Format working("(' PCGLTF> ', 'Working on rotation function peak ', i3)");
        working.write(terminal, {p});
        // Grid points have no refined angles, so they always use their grid values.
        ltfset(state, p, !grid_points, plan, grid, terms);
        // Depends on the rotation, so it is built for each orientation. search.packing points to
        // this local and is cleared at the end of the iteration.
        const PackingTest packing = packing_test(state, terms.rotation);
        search.packing = &packing;
        if (flags.idire) {
            // The direct sum evaluates only entries still at or above 1e15, so the map is reset
            // for each orientation; ltffft zeroes the map itself.
            std::fill(map.begin(), map.end(), ltf_not_computed);
            gltfun(terms, search, map, terminal);
        } else {
            ltffft(terms, search, positions, state.miscel.bdeorth, local, plan, grid, map, terminal);
        }
        // Rescales the map and fills the peak list that ltfout writes out.
        gltfpk(state, search, map);
        if (out.is_open()) {
            static const Format remark("(a, i3)");
            out << "REMARK\n";
            remark.write(out, {"REMARK Atomic model after GLTF for RF peak #", p});
            out << "REMARK\n";
            ltfout(state, search, terms.rotation, out);
            out.flush();
        }
        search.packing = nullptr;
    }
}

}  // namespace kova
