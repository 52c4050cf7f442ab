// The calculated-term store at work: terms supplied in a calculated structure-factor file (read,
// sorted and paired with the symmetry copies), and the structure factor of the whole model with
// the R molecule moved by a translation vector.
#pragma once

#include <array>
#include <vector>

#include "zu/data/observed_reflections.hpp"
#include "zu/state/state.hpp"
#include "zu/structure_factors/trigonometric_tables.hpp"

namespace zu {

/// Most entries kept from one calculated structure-factor file.
inline constexpr int max_file_terms = 6000000;

/// One record of a calculated structure-factor file: packed index (shell 0, flag 0), amplitude,
/// phase in degrees.
struct FileTerm {
    int packed = 0;
    real f = 0.0f;
    real phi = 0.0f;
};

/// Whether the molecule takes its terms from a calculated structure-factor file (a name given).
bool has_calculated_file(const Molecule& molecule);

/// sfread: reads molecule m's (1-based) calculated structure-factor file; isT = 1 adds its terms
/// to the fixed pairs, isR = 1 to the per-operator pairs through sfpair.
void sfread(State& state, int m, int isT, int isR);

/// calsrt: orders the first n terms by packed index (equal keys keep their file order).
void calsrt(std::vector<FileTerm>& terms, int n);

/// sfpair: adds, for each list entry and used operator k, the file's term of the rotated index
/// h R_k with the phase of the operator's translation to the per-operator pairs.
void sfpair(State& state, const std::vector<FileTerm>& terms, int n);

/// What updatf returns for one list entry.
struct MovedTerm {
    int shell = 0;
    real a = 0.0f;
    real b = 0.0f;
};

/// A translation vector turned by every operator, R_k v, computed once per vector so that a
/// search over reflections at one vector does it once.
struct TurnedVector {
    int nsym = 0;
    std::array<std::array<double, 3>, MAXSYM> turned{};
    /// The same by axis, by_axis[j][k] = turned[k][j], so that two operators are taken at once.
    std::array<std::array<double, MAXSYM>, 3> by_axis{};
};
TurnedVector turned_vector(const spgcym& symmetry, const std::array<real, 3>& v);

/// updatf: the structure factor of list entry i (0-based) with the R molecule moved by v
/// (fractional): the fixed pair plus each operator's pair times exp(2 pi i h.(R_k v)).
MovedTerm updatf(const State& state, int i, const std::array<real, 3>& v);
namespace moved_terms {

/// Two values side by side: every operation acts on each lane as the scalar one does.
typedef double Lanes __attribute__((vector_size(2 * sizeof(double))));

inline Lanes lanes_at(const double* values) {
    Lanes out;
    __builtin_memcpy(&out, values, sizeof(out));
    return out;
}

/// The table step of an angle of fewer than 2^31 steps either way, given in steps: int(steps)
/// modulo 3600 made non-negative, without integer division. q = int(steps) less the whole turns of
/// steps / 3600 in double, which truncates to q's own number of turns (1/3600 in double is within
/// 1e-18 of its value, relative: a whole number of turns comes out whole and an angle short of one
/// stays short); a negative remainder then takes one turn more.
inline int table_step_of_steps(double steps) {
    const int q = static_cast<int>(steps);
    const int at = q - static_cast<int>(steps * (1.0 / luktbl::size)) * luktbl::size;
    return at < 0 ? at + luktbl::size : at;
}

/// The table step of a phase p (in cycles): int(3600 p) modulo 3600 made non-negative, without
/// integer division when the angle fits 32 bits (the same value, cheaper).
inline long long table_step(double p) {
    const double steps = p * luktbl::size;
    if (steps > -2147483648.0 && steps < 2147483648.0) return table_step_of_steps(steps);
    const long long j = static_cast<long long>(steps) % luktbl::size;
    return j < 0 ? j + luktbl::size : j;
}

/// The total (a, b) plus the pair turned by the phase with cosine c and sine s.
inline void add_turned(double& a, double& b, const CalculatedPair& pair, double c, double s) {
    a += pair.a * c - pair.b * s;
    b += pair.a * s + pair.b * c;
}

}  // namespace moved_terms

/// updatf with the vector turned beforehand (inline: the searches call it per reflection and
/// trial vector). The phases of two operators are formed at once, each lane with the arithmetic
/// of the single phase, and the operators' terms added in operator order.
[[gnu::always_inline]] inline MovedTerm updatf(const State& state, int i, const TurnedVector& v) {
    using moved_terms::add_turned;
    using moved_terms::Lanes;
    using moved_terms::lanes_at;
    const PackedReflection entry = unpack_reflection(state.obsdat.packed_index[static_cast<std::size_t>(i)]);
    const std::size_t limit = static_cast<std::size_t>(state.obsdat.term_limit);
    const double h0 = entry.hkl[0], h1 = entry.hkl[1], h2 = entry.hkl[2];
    const CalculatedPair* pairs = state.caldat.per_operator.data() + i;
    const CalculatedPair& fixed = state.caldat.fixed[static_cast<std::size_t>(i)];
    double a = fixed.a, b = fixed.b;
    const int nsym = v.nsym;
    const int paired = nsym & ~1;
    if (state.cntrol.tabl) {
        // Table steps of 0.1 degree: int(p) modulo 3600, p the angle in steps.
        const std::array<real, 2>* table = state.luktbl.cosine_sine.data();
        for (int k = 0; k < paired; k += 2) {
            const Lanes p = h0 * lanes_at(&v.by_axis[0][static_cast<std::size_t>(k)]) +
                            h1 * lanes_at(&v.by_axis[1][static_cast<std::size_t>(k)]) +
                            h2 * lanes_at(&v.by_axis[2][static_cast<std::size_t>(k)]);
            const auto& first = table[moved_terms::table_step(p[0])];
            const auto& second = table[moved_terms::table_step(p[1])];
            add_turned(a, b, pairs[static_cast<std::size_t>(k) * limit], first[0], first[1]);
            add_turned(a, b, pairs[static_cast<std::size_t>(k + 1) * limit], second[0], second[1]);
        }
        if (paired < nsym) {
            const auto& w = v.turned[static_cast<std::size_t>(paired)];
            const auto& step = table[moved_terms::table_step(h0 * w[0] + h1 * w[1] + h2 * w[2])];
            add_turned(a, b, pairs[static_cast<std::size_t>(paired) * limit], step[0], step[1]);
        }
    } else {
        // cos_sin_of_cycles on two lanes.
        const CycleSteps& steps = cycle_steps();
        constexpr double rounding = 6755399441055744.0;
        for (int k = 0; k < paired; k += 2) {
            const Lanes t = h0 * lanes_at(&v.by_axis[0][static_cast<std::size_t>(k)]) +
                            h1 * lanes_at(&v.by_axis[1][static_cast<std::size_t>(k)]) +
                            h2 * lanes_at(&v.by_axis[2][static_cast<std::size_t>(k)]);
            const Lanes scaled = static_cast<double>(cycle_step_count) * t;
            const Lanes nearest = (scaled + rounding) - rounding;
            const Lanes x = (scaled - nearest) * (2.0 * std::numbers::pi / cycle_step_count);
            const Lanes x2 = x * x;
            const Lanes rs = x * (1.0 - x2 * (1.0 / 6) * (1.0 - x2 * (1.0 / 20)));
            const Lanes rc = 1.0 - x2 * 0.5 * (1.0 - x2 * (1.0 / 12));
            const std::size_t j0 = 2 * (static_cast<std::size_t>(static_cast<long long>(nearest[0])) & (cycle_step_count - 1));
            const std::size_t j1 = 2 * (static_cast<std::size_t>(static_cast<long long>(nearest[1])) & (cycle_step_count - 1));
            const Lanes step_c = {steps[j0], steps[j1]}, step_s = {steps[j0 + 1], steps[j1 + 1]};
            const Lanes c = step_c * rc - step_s * rs;
            const Lanes s = step_s * rc + step_c * rs;
            add_turned(a, b, pairs[static_cast<std::size_t>(k) * limit], c[0], s[0]);
            add_turned(a, b, pairs[static_cast<std::size_t>(k + 1) * limit], c[1], s[1]);
        }
        if (paired < nsym) {
            const auto& w = v.turned[static_cast<std::size_t>(paired)];
            double c = 1.0, s = 0.0;
            cos_sin_of_cycles(h0 * w[0] + h1 * w[1] + h2 * w[2], steps, c, s);
            add_turned(a, b, pairs[static_cast<std::size_t>(paired) * limit], c, s);
        }
    }
    return MovedTerm{entry.shell, static_cast<real>(a), static_cast<real>(b)};
}

/// updatf for the list entries first..first+count-1 (0-based) at once, out[j] that of entry
/// first+j: the operators taken in turn over a block of entries, so each operator's pairs are read
/// in order. Each entry's sum has exactly updatf's arithmetic and order (fixed pair first, then
/// the operators in order), so the values equal updatf's bit for bit.
void updatf_range(const State& state, int first, int count, const TurnedVector& v, MovedTerm* out);

/// updatr: replaces every fixed pair by the total at the R molecule's own position.
void updatr(State& state);

}  // namespace zu
