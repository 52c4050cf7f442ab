// The translation search along a local-symmetry axis: set-up, coefficients, coefficient file and
// the P1 synthesis of the coefficients.
#include "kova/translation/translation_functions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/crystal/cell.hpp"
#include "foundations/reflections/coefficient_lists.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/fourier_grid.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/text/run_files.hpp"
#include "foundations/numerics/rotation.hpp"
#include "kova/grids/fourier_grids.hpp"
#include "kova/grids/search_region.hpp"
#include "kova/records/data_settings.hpp"
#include "kova/report/report.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;
using foundations::Hkl;

namespace {

/// 2 pi in the single precision the integration radius is scaled with.
constexpr real two_pi_single = 6.2831855f;
// Turns phases in degrees into radians before their cosine and sine, and turns atan2 results back
// into degrees.
constexpr double radians_per_degree = 3.14159265358979323846 / 180.0;

// The tag that starts each warning and fatal message of a type; type 2 gives "TFUNC2".
std::string routine_name(int type) {
    return "TFUNC" + std::to_string(type);
}

// A bare name, so the file is opened relative to the working directory; type 3 writes "tfun3.dat".
std::string file_name(int type) {
    return "tfun" + std::to_string(type) + ".dat";
}

/// (h, k, l) turned into the half of reciprocal space the list keeps: l > 0, or l = 0 and k > 0,
/// or k = l = 0 and h >= 0. True when it was turned.
bool turn_to_kept_half(Hkl& q) {
    // Turns only when the last nonzero component is negative; (0, 0, 0) is never turned. Example:
    // (1, -2, 0) has l = 0 and k < 0, so it becomes (-1, 2, 0).
    const bool turn = q[2] < 0 || (q[2] == 0 && q[1] < 0) || (q[2] == 0 && q[1] == 0 && q[0] < 0);
    if (turn) {
        // Negating the index conjugates its coefficient, so phased callers must mirror the phase
        // after a turn.
        for (int& i : q) i = -i;
    }
    return turn;
}

/// The interference function of a sphere of radius r at y = 2 pi r |x - p|:
/// G = 3 (sin y - y cos y) / y^3, 1 below 0.01. Below 0.5 the difference cancels and is taken in
/// double; above it single precision is as exact as the single-precision weight it makes.
double interference(double y) {
    // The ratio tends to 1 as y goes to 0, since sin y - y cos y is close to y^3 / 3 there.
    if (y < 0.01) return 1.0;
    if (y < 0.5) return 3.0 * (std::sin(y) - y * std::cos(y)) / (y * y * y);
    // The argument is narrowed to single precision before the sine and cosine, but the division
    // stays in double.
    const auto single = static_cast<real>(y);
    return 3.0 * double{std::sin(single) - single * std::cos(single)} / (y * y * y);
}

/// An angle in degrees reduced to [0, 360).
double reduced_degrees(double phi) {
    // Example: phi = -30 gives floor(-0.083) = -1, so phi = -30 + 360 = 330.
    phi -= 360.0 * std::floor(phi / 360.0);
    // Rounding can leave exactly 360 (a tiny negative phi plus 360); it is mapped to 0 to keep the
    // range half-open.
    return phi >= 360.0 ? 0.0 : phi;
}

/// What one pass over crystal B's large terms needs besides its rotation.
struct PassSettings {
    // Selects the index and phase rule applied in add_pass.
    int type = 1;
    Triple t{};   // type 2: translation along the axis, crystal B fractional
    Triple x0{};  // type 3: the first molecule, crystal A fractional
};

/// One pass: the contributions of every large term of crystal B with the rotation c.
void add_pass(const State& state, const Matrix3& c, const PassSettings& pass, CoefficientAccumulator& list) {
    // Crystal B's large terms are read from bhkl, bint and bphase at positions 0 to nbig - 1.
    const memory& work = state.memory;
    // A negative nbig counts as no terms, so the pass adds nothing.
    const auto terms = static_cast<std::size_t>(std::max(state.bcryst.nbig, 0));
    // Scales |x - p| into the argument of the interference function, y = 2 pi r |x - p|.
    const double f = double{two_pi_single * state.slimtz.radius};
    // The integration box: how many crystal A indices per axis are visited around each mapped
    // index.
    const std::array<int, 3> box = state.slimtz.boxs;
    // Types 2 and 3 carry phases from both crystals; type 1 works with values alone.
    const bool phased = pass.type >= 2;
    for (std::size_t b = 0; b < terms; ++b) {
        const Hkl& h = work.bhkl[b];
        const double intensity_b = work.bint[b];
        const double phase_b = phased ? double{work.bphase[b]} : 0.0;
        // x = -(c^T h): the index of h seen in crystal A; m its nearest integers.
        std::array<real, 3> x{};
        Hkl m{};
        // foundations::at is 1-based, hence the loops over 1 to 3; x_i = -sum_j c(j, i) h_j
        // applies the transpose of c.
        for (int i = 1; i <= 3; ++i) {
            double sum = 0;
            for (int j = 1; j <= 3; ++j)
                sum += double{foundations::at(c, j, i)} * h[static_cast<std::size_t>(j - 1)];
            x[static_cast<std::size_t>(i - 1)] = static_cast<real>(-sum);
            // lround rounds halves away from zero, so x = 2.5 gives m = 3 and x = -2.5 gives m =
            // -3.
            m[static_cast<std::size_t>(i - 1)] =
                static_cast<int>(std::lround(double{x[static_cast<std::size_t>(i - 1)]}));
        }
        // The phase shift in degrees from the translation t: h = (1, 0, 2) and t = (0.1, 0, 0.25)
        // give 360 * 0.6 = 216.
        const double shift_b =
            pass.type == 2
                ? 360.0 * (h[0] * double{pass.t[0]} + h[1] * double{pass.t[1]} + h[2] * double{pass.t[2]})
                : 0.0;
        Hkl p{};
        // The box is centred on m: for a box size of 3 the offsets are -1, 0 and 1; for 4 they are
        // -2 to 1, since box / 2 = 2.
        for (int j1 = 1; j1 <= box[0]; ++j1) {
            p[0] = m[0] + j1 - box[0] / 2 - 1;
            for (int j2 = 1; j2 <= box[1]; ++j2) {
                p[1] = m[1] + j2 - box[1] / 2 - 1;
                for (int j3 = 1; j3 <= box[2]; ++j3) {
                    p[2] = m[2] + j3 - box[2] / 2 - 1;
                    double intensity_a = 0;
                    double phase_a = 0;
                    // Phased types read a value and a phase; type 1 reads only the value.
                    if (phased) {
                        // An index outside the look-up cube holds no term.
                        const foundations::CubeTerm term = foundations::ckchkl(state.xxpand, p);
                        intensity_a = term.value;
                        phase_a = term.phase;
                    } else {
                        intensity_a = foundations::ckbhkl(state.xxpand, p);
                    }
                    // A zero value skips the distance and the add, so no slot is created for an
                    // index without a term.
                    if (intensity_a == 0) continue;
                    // The square root of s serves as |x - p| in y = f |x - p|.
                    const real s =
                        foundations::gtdist(x[0] - static_cast<real>(p[0]), x[1] - static_cast<real>(p[1]),
                                            x[2] - static_cast<real>(p[2]), 1, state.celdim);
                    // The weight is G(y) * I_B * I_A in double, narrowed to single only when it is
                    // added.
                    const double w = interference(f * std::sqrt(double{s})) * intensity_b * intensity_a;
                    Hkl q{};
                    double phi = 0;
                    // Type 1 uses the difference p - h with no phase. Type 2 uses h + p with
                    // phase_b - shift_b + phase_a. Type 3 keeps h and removes the shift of p at
                    // the first molecule x0.
                    if (pass.type == 1) {
                        q = {p[0] - h[0], p[1] - h[1], p[2] - h[2]};
                    } else if (pass.type == 2) {
                        q = {h[0] + p[0], h[1] + p[1], h[2] + p[2]};
                        phi = reduced_degrees(phase_b - shift_b + phase_a);
                    } else {
                        q = h;
                        const double shift = 360.0 * (p[0] * double{pass.x0[0]} + p[1] * double{pass.x0[1]} +
                                                      p[2] * double{pass.x0[2]});
                        phi = reduced_degrees(phase_b + phase_a - shift);
                    }
                    // turn_to_kept_half sits on the left of && so that q is turned for every type.
                    // Only phased coefficients are conjugated (phi to 360 - phi); type 1 values
                    // are real. Swapping the operands would leave type 1 indices unturned.
                    if (turn_to_kept_half(q) && phased) phi = 360.0 - phi;
                    // Both an index and its negative pack to the same kept-half key, so they sum
                    // into one slot.
                    const int packed = foundations::pakhkl(q);
                    if (pass.type == 1) {
                        // Type 1 is real: its second value is 0.
                        list.add(packed, static_cast<real>(w), 0.0);
                    } else {
                        // The phase is reduced to [0, 360) in double; its sine and cosine in single
                        // precision are as exact as the single-precision values they scale.
                        const auto radians = static_cast<real>(phi * radians_per_degree);
                        // The contribution w e^(i phi) enters as its real part and its imaginary
                        // part.
                        list.add(packed, static_cast<real>(w * double{std::cos(radians)}),
                                 static_cast<real>(w * double{std::sin(radians)}));
                    }
                }
            }
        }
    }
}

void warn_no_reflection(State& state, int type) {
    // Built once, on first use; the message carries the routine name of the type.
    static const Format none("(1x, a6, '> *Warning* ', 'No usable reflection found')");
    none.write(state.terminal, {routine_name(type)});
}

/// One written coefficient.
struct Written {
    Hkl q;
    real first;
    real second;
    real amplitude;
    real phase;
};

/// The common core of the three types: the list, its scaling, its file and its map.
bool coefficient_routine(State& state, int type, const Matrix3& c, const Triple& t) {
    std::ostream& print = state.print;
    if (type == 1) {
        static const Format heading(
            "(//, 5x, 'Searching for Translation Element along the ', 'Local Symmetry Axis')");
        heading.write(print);
    } else {
        static const Format heading("(//, 5x, 'Searching for the Location of the ', 'Local Symmetry Axis')");
        heading.write(print);
    }
    tfuncn& search = state.tfuncn;
    // On false, build_coefficient_list has already warned and left ntfref at 0.
    if (!build_coefficient_list(state, type, c, t)) return false;

    memory& work = state.memory;
    const auto count = static_cast<std::size_t>(search.ntfref);
    double maximum = 0;
    // The largest modulus: |A| for type 1, sqrt(A^2 + B^2) for types 2 and 3.
    for (std::size_t e = 0; e < count; ++e) {
        const double a = work.aint[e];
        const double b = type >= 2 ? double{work.aphase[e]} : 0.0;
        maximum = std::max(maximum, type == 1 ? std::fabs(a) : std::sqrt(a * a + b * b));
    }
    const std::string routine = routine_name(type);
    // Written as !(maximum > 0) so that a NaN maximum also stops here, as well as 0.
    if (!(maximum > 0)) {
        static const Format below("(1x, a6, '> *Warning* ', 'Maximum coefficient less than 0')");
        below.write(state.terminal, {routine});
        return false;
    }
    // Brings the largest amplitude to 1400: a maximum of 350 gives a factor of 4.0.
    const auto factor = static_cast<real>(double{largest_coefficient} / maximum);
    if (type == 1) {
        static const Format scale("(10x, 'Scale factor to make maximum coefficient ', '1400 -- ', f15.5)");
        scale.write(print, {factor});
    } else {
        static const Format scale(
            "(/, 10x, 'Scale factor to make the maximum coefficient ', '1400 -- ', f15.5)");
        scale.write(print, {factor});
    }

    // The scaled list without zeros and without (0, 0, 0): what the file receives.
    std::vector<Written> kept;
    kept.reserve(count);
    for (std::size_t e = 0; e < count; ++e) {
        // Scaling is done in single precision, so a very small term can become exactly 0 and be
        // dropped below.
        const real first = work.aint[e] * factor;
        const real second = type >= 2 ? work.aphase[e] * factor : 0.0f;
        if (first == 0 && second == 0) continue;
        const Hkl q = foundations::unpack_hkl(work.apack[e]);
        // The (0, 0, 0) term is left out; in a Fourier synthesis it would only add a constant to
        // the map.
        if (q[0] == 0 && q[1] == 0 && q[2] == 0) continue;
        Written entry{q, first, second, 0, 0};
        if (type == 1) {
            // For type 1 the sign becomes the phase: -3.5 is written as amplitude 3.5 with phase
            // 180.
            entry.amplitude = std::fabs(first);
            entry.phase = first >= 0 ? 0.0f : 180.0f;
        } else {
            entry.amplitude = static_cast<real>(std::sqrt(double{first} * first + double{second} * second));
            // atan2 gives degrees in (-180, 180]; first = second = -1 gives -135, shifted to 225.
            double phi = std::atan2(double{second}, double{first}) / radians_per_degree;
            if (phi < 0) phi += 360.0;
            entry.phase = static_cast<real>(phi);
        }
        kept.push_back(entry);
    }
    if (kept.empty()) {
        // Nothing but (0, 0, 0) or zeros: no file and no map, as for an empty list.
        search.ntfref = 0;
        warn_no_reflection(state, type);
        return false;
    }

    const std::string name = file_name(type);
    // Truncated, so a file from an earlier run of the same type is overwritten.
    std::ofstream file(name, std::ios::out | std::ios::trunc);
    if (!file) {
        static const Format failure(
            "(/, 1x, a6, '> *Fatal* ', 'Error opening file ', a, /, ' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate,
                                 foundations::split_lines(failure.render({routine, name})));
    }
    static const Format record("(3i4, 2f8.2)");
    acryst& a = state.acryst;
    // Start values that the first written index replaces in both the minimum and the maximum.
    a.hklmm = {{{9999, 9999, 9999}, {-999, -999, -999}}};
    // Kept entries are packed to the front of crystal A's list; ntfref, set below, excludes the
    // old entries past them.
    for (std::size_t e = 0; e < kept.size(); ++e) {
        const Written& entry = kept[e];
        record.write(file, {entry.q[0], entry.q[1], entry.q[2], entry.amplitude, entry.phase});
        // q was unpacked from apack, so packing it again restores the key of the kept entry.
        work.apack[e] = foundations::pakhkl(entry.q);
        work.aint[e] = entry.first;
        work.aphase[e] = entry.second;
        for (std::size_t i = 0; i < 3; ++i) {
            a.hklmm[0][i] = std::min(a.hklmm[0][i], entry.q[i]);
            a.hklmm[1][i] = std::max(a.hklmm[1][i], entry.q[i]);
        }
    }
    // A failed write or close is fatal here, with the routine and file name.
    foundations::close_written_or_raise(file, routine, name);
    // Set only after the file is complete, so ntfref counts exactly the written records.
    search.ntfref = static_cast<int>(kept.size());

    static const Format written("(//, 10x, i6, ' reflections are written to file : ', a)");
    written.write(print, {search.ntfref, name});
    static const Format contents(
        "(/, 10x, 'The file contains h, k, l, F, Phi in format ', '(3i4, 2f8.2).', /, 10x, "
        "'The reflections should be ', 'input to a Fourier summation program, the calculation ', "
        "'should be done in P1')");
    contents.write(print);
    static const Format extremes("(/, 10x, 'Minimum and Maximum Indices : ', 3i4, 2x, 3i4)");
    extremes.write(
        print, {a.hklmm[0][0], a.hklmm[0][1], a.hklmm[0][2], a.hklmm[1][0], a.hklmm[1][1], a.hklmm[1][2]});
    // The result of the routine is whether chkfft made and reported a map.
    return chkfft(state);
}

/// The rotation of the TFUN angles in the search angle type and convention.
Matrix3 axis_rotation(const State& state) {
    const angtyp& types = state.angtyp;
    Triple angles = state.tfuncn.tfang;
    Matrix3 r{};
    static const Format unknown_convention(
        "(/, ' TSERCH> *Fatal* ', 'Unknown ', a, ' angle type ', a, /, ' PROGRAM ABORT')");
    // An empty search type is read as a blank, which falls through to the fatal branch.
    const char kind = types.srchty.empty() ? ' ' : types.srchty[0];
    if (kind == 'E') {
        // ZYZ uses euler1 and ZXZ uses euler2; any other convention ends the run.
        if (types.eulcon == "ZYZ") {
            foundations::euler1(angles[0], angles[1], angles[2], r);
        } else if (types.eulcon == "ZXZ") {
            foundations::euler2(angles[0], angles[1], angles[2], r);
        } else {
            foundations::raise_fatal(
                FatalKind::terminate,
                foundations::split_lines(unknown_convention.render({"Euler", types.eulcon})));
        }
    } else if (kind == 'P') {
        // XZK uses polar1 and XYK uses polar2; any other convention ends the run.
        if (types.polcon == "XZK") {
            foundations::polar1(angles[0], angles[1], angles[2], r);
        } else if (types.polcon == "XYK") {
            foundations::polar2(angles[0], angles[1], angles[2], r);
        } else {
            foundations::raise_fatal(
                FatalKind::terminate,
                foundations::split_lines(unknown_convention.render({"Polar", types.polcon})));
        }
    } else {
        static const Format unknown_type(
            "(/, ' TSERCH> *Fatal* ', 'Unknown search angle ', a, /, ' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate,
                                 foundations::split_lines(unknown_type.render({std::string(1, kind)})));
    }
    return r;
}

// For an orthogonal matrix such as R in the type 2 passes with operators, the transpose is its
// inverse.
Matrix3 transposed(const Matrix3& m) {
    Matrix3 t{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) foundations::at(t, i, j) = foundations::at(m, j, i);
    return t;
}

}  // namespace

[[noreturn]] void CoefficientAccumulator::overflow() const {
    static const Format message(
        "(/, 1x, a6, '> *Fatal* ', 'Number of reflections exceeds ', 'MAXREF', /, ' PROGRAM ABORT')");
    foundations::raise_fatal(FatalKind::terminate,
                             foundations::split_lines(message.render({routine_name(type_)})));
}

CoefficientAccumulator::CoefficientAccumulator(int type)
    : type_(type), keys_(initial_table_size, 0), slots_(initial_table_size, 0) {}

void CoefficientAccumulator::grow_table() {
    // Doubling keeps the size a power of two, which the & (size - 1) wrap and table_position need.
    const std::size_t size = keys_.size() * 2;
    keys_.assign(size, 0);
    slots_.assign(size, 0);
    // Every distinct index is placed again; slot numbers still point into index_, so first_ and
    // second_ are not moved.
    for (std::size_t slot = 0; slot < index_.size(); ++slot) {
        std::size_t at = table_position(index_[slot]);
        while (keys_[at] != 0) at = (at + 1) & (size - 1);
        keys_[at] = index_[slot];
        slots_[at] = static_cast<int>(slot);
    }
}

void CoefficientAccumulator::add(int packed, double first, double second) {
    // appended_ counts entries as if each contribution were stored and the list merged only when
    // full. At MAXREF it drops to the distinct count. Example: with MAXREF = 10 and 4 distinct
    // indices, 10 becomes 4 and the add makes it 5.
    if (appended_ == MAXREF) {
        // The full list is merged: it holds one entry per distinct index.
        appended_ = static_cast<std::int64_t>(index_.size());
        // Merging a full list of distinct indices frees nothing, so the list overflows.
        if (appended_ == MAXREF) overflow();
    }
    appended_ += 1;
    contributions_ += 1;
    // Linear probing from the hashed slot, wrapping at the end of the table.
    std::size_t at = table_position(packed);
    while (keys_[at] != 0) {
        // A repeated index sums into its slot in double precision.
        if (keys_[at] == packed) {
            const auto slot = static_cast<std::size_t>(slots_[at]);
            first_[slot] += first;
            second_[slot] += second;
            return;
        }
        at = (at + 1) & (keys_.size() - 1);
    }
    keys_[at] = packed;
    slots_[at] = static_cast<int>(index_.size());
    index_.push_back(packed);
    first_.push_back(first);
    second_.push_back(second);
    // The table is kept at most half full.
    if (2 * index_.size() > keys_.size()) grow_table();
}

void CoefficientAccumulator::store(memory& work, int& ntfref) const {
    kova::allocate_a_list(work);
    for (std::size_t e = 0; e < index_.size(); ++e) {
        work.apack[e] = index_[e];
        work.aint[e] = static_cast<real>(first_[e]);
        // Type 1 stores 0 as the second value whatever was summed.
        work.aphase[e] = type_ >= 2 ? static_cast<real>(second_[e]) : 0.0f;
    }
    ntfref = static_cast<int>(index_.size());
    kova::refsum(work, ntfref, type_);
}

bool build_coefficient_list(State& state, int type, const Matrix3& c, const Triple& t,
                            CoefficientCounts* counts) {
    tfuncn& search = state.tfuncn;
    // Zeroed first, so every false return leaves an empty list count.
    search.ntfref = 0;
    CoefficientAccumulator list(type);
    PassSettings pass;
    pass.type = type;
    pass.t = t;
    // The position of the first molecule: tfpar, then tfpar2, read only by type 3.
    pass.x0 = {search.tfpar, search.tfpar2[0], search.tfpar2[1]};
    const loksym& local = state.loksym;
    if (type == 2 && local.nloc > 1) {
        // c is the orthogonal rotation R: one pass per operator but the identity, each with
        // R L R^T expressed from crystal A's into crystal B's fractional coordinates.
        const Matrix3 back = transposed(c);
        // Operator 0 is skipped, and no more than MAXLOC operators are read even if nloc is
        // larger.
        for (int o = 1; o < std::min(local.nloc, MAXLOC); ++o) {
            Matrix3 rl{}, rlr{};
            foundations::matmpy(c, local.locrot[static_cast<std::size_t>(o)], rl);
            foundations::matmpy(rl, back, rlr);
            add_pass(state, kernel_matrix(state.miscel.bdeorth, rlr, state.miscel.aorth), pass, list);
        }
    } else {
        add_pass(state, c, pass, list);
    }
    // Contributions are recorded even when the list ends up empty; the index count is filled in
    // only after store.
    if (counts != nullptr) *counts = {list.contributions(), 0};
    // Zero appended entries means no contribution was made at all.
    if (list.appended() == 0) {
        warn_no_reflection(state, type);
        return false;
    }
    static const Format saved("(1x, a6, '> ', 'Number of reflections saved ', i6)");
    // The number listed is the merge-simulated count, not the number of distinct indices.
    saved.write(state.terminal, {routine_name(type), static_cast<long long>(list.appended())});
    list.store(state.memory, search.ntfref);
    if (counts != nullptr) counts->indices = search.ntfref;
    return true;
}

bool tfunc1(State& state, const Matrix3& c) {
    // Types 1 and 3 do not read t, so a zero translation is passed.
    return coefficient_routine(state, 1, c, Triple{0, 0, 0});
}

bool tfunc2(State& state, const Matrix3& c, const Triple& t) {
    return coefficient_routine(state, 2, c, t);
}

bool tfunc3(State& state, const Matrix3& c) {
    return coefficient_routine(state, 3, c, Triple{0, 0, 0});
}

bool tserch(State& state) {
    const tfuncn& search = state.tfuncn;
    const int type = search.tftype;
    // Only types 1 to 3 have a coefficient routine; any other value gives a warning and no search.
    if (type < 1 || type > 3) {
        // TFUN was given with a type other than 1, 2 or 3 and no earlier valid one.
        static const Format no_type(
            "(' TSERCH> *Warning* ', 'TFUN type ', i4, ' is not 1, 2 or 3: no search')");
        no_type.write(state.terminal, {type});
        return false;
    }
    // A crystal without a reflection file ends the run.
    const std::string missing = find_missing_crystal(state);
    if (!missing.empty()) {
        static const Format no_file(
            "(/, ' TSERCH> *Fatal* ', 'No reflection file has been specified for Crystal ', a, /, "
            "' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(no_file.render({missing})));
    }
    const Matrix3 r = axis_rotation(state);
    // With more than one local-symmetry operator, type 2 makes one pass per operator.
    const bool with_operators = state.loksym.nloc > 1;

    // Type 2 without operators: the translation tfpar along the axis of R, in crystal B's
    // fractional coordinates. With operators the passes use none: a point-group operator has no
    // screw part.
    Triple t_orthogonal{0, 0, 0};
    Triple t_fractional{0, 0, 0};
    // The phi and psi that come back give the axis direction (cos phi sin psi, sin phi sin psi,
    // cos psi). Scaled by tfpar, psi = 90 and phi = 0 with tfpar = 3 give (3, 0, 0) Angstrom, then
    // turned into crystal B's fractional coordinates.
    if (type == 2 && !with_operators) {
        real phi = -9999.0f, psi = 0, kappa = 0;
        Matrix3 axis = r;
        foundations::polar1(phi, psi, kappa, axis);
        foundations::ckpol1(phi, psi, kappa, r, state.terminal);
        const double p = double{phi} * radians_per_degree;
        const double s = double{psi} * radians_per_degree;
        t_orthogonal = {static_cast<real>(search.tfpar * std::cos(p) * std::sin(s)),
                        static_cast<real>(search.tfpar * std::sin(p) * std::sin(s)),
                        static_cast<real>(search.tfpar * std::cos(s))};
        foundations::matvec(state.miscel.bdeorth, t_orthogonal, t_fractional);
    }
    // The warning is given only when a nonzero translation would be ignored.
    if (type == 2 && with_operators && search.tfpar != 0) {
        static const Format unused(
            "(' TSERCH> *Warning* ', 'The translation element is not used with local symmetry operators')");
        unused.write(state.terminal);
    }
    // With operators, build_coefficient_list makes a kernel for each operator from R. Otherwise
    // the kernel of R between the two crystals' frames is made here once.
    const Matrix3 c =
        type == 2 && with_operators ? r : kernel_matrix(state.miscel.bdeorth, r, state.miscel.aorth);

    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    static const Format title("(5x, 'Translation Search along Local Symmetry Axis --')");
    title.write(print);
    const angtyp& types = state.angtyp;
    const bool euler = !types.srchty.empty() && types.srchty[0] == 'E';
    static const Format axis(
        "(//, 10x, 'Local Symmetry Axis Angles : ', 3f10.3, ', Type : ', a, ', Convention : ', a)");
    axis.write(print, {search.tfang[0], search.tfang[1], search.tfang[2], euler ? "Euler" : "Polar",
                       euler ? types.eulcon : types.polcon});
    if (type == 2) {
        static const Format translation(
            "(/, 10x, 'Translation Elements : ', f8.3, ' Angs. ', 'Converted to Fractional : ', 3f10.4)");
        // With operators, 0 is listed as the translation, since the passes use none.
        translation.write(
            print, {with_operators ? 0.0f : search.tfpar, t_fractional[0], t_fractional[1], t_fractional[2]});
    } else if (type == 3) {
        static const Format location(
            "(/, 10x, 'Location for the first molecule ', '(fractional) : ', 3f10.4)");
        location.write(print, {search.tfpar, search.tfpar2[0], search.tfpar2[1]});
    }
    static const Format rotation("(//, 10x, 'Rotation (C) Matrix : ', 3(2x, 3f8.4))");
    using foundations::at;
    rotation.write(print, {at(c, 1, 1), at(c, 1, 2), at(c, 1, 3), at(c, 2, 1), at(c, 2, 2), at(c, 2, 3),
                           at(c, 3, 1), at(c, 3, 2), at(c, 3, 3)});
    static const Format box("(/, 10x, 'The size of the integration box is ', 3i4)");
    box.write(print, {state.slimtz.boxs[0], state.slimtz.boxs[1], state.slimtz.boxs[2]});
    static const Format scale(
        "(/, 10x, 'Calculating a Scale Factor --', //, 13x, 'Average Intensity for A Crystal Data ', e12.3, /, 13x, "
        "'Average Intensity for B Crystal Data ', e12.3, //, 13x, 'All Rotation Function Values will be ', "
        "'pre-scaled by ', e15.6)");
    scale.write(print, {state.acryst.avgint, state.bcryst.avgint, state.acryst.scale});

    // The type is known to be 1, 2 or 3 from the check above, so type 3 is the remaining case.
    if (type == 1) return tfunc1(state, c);
    if (type == 2) return tfunc2(state, c, t_fractional);
    return tfunc3(state, c);
}

bool chkfft(State& state) {
    // False when no map was made; nothing is reported then.
    if (!compute_coefficient_map(state)) return false;
    const foundations::fft3do& grid = state.fft3do;
    slimtz& limits = state.slimtz;
    // The search grid becomes the map's own grid, covering the whole cell through
    // whole_grid_limits.
    limits.ngrid = {grid.nx, grid.ny, grid.nz};
    limits.slim = foundations::whole_grid_limits(limits.ngrid);
    // The limits are checked with cklmts before output reports the map.
    cklmts(state, 3);
    output(state);
    return true;
}

}  // namespace kova
