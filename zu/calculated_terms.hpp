// The calculated-term store at work: terms supplied in a calculated structure-factor file (read,
// sorted and paired with the symmetry copies), and the structure factor of the whole model with
// the R molecule moved by a translation vector.
#pragma once

#include <array>
#include <vector>

#include "zu/observed_reflections.hpp"
#include "zu/state.hpp"
#include "zu/structure_factors.hpp"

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
};
TurnedVector turned_vector(const spgcym& symmetry, const std::array<real, 3>& v);

/// updatf: the structure factor of list entry i (0-based) with the R molecule moved by v
/// (fractional): the fixed pair plus each operator's pair times exp(2 pi i h.(R_k v)).
MovedTerm updatf(const State& state, int i, const std::array<real, 3>& v);
/// updatf with the vector turned beforehand (inline: the searches call it per reflection and
/// trial vector).
inline MovedTerm updatf(const State& state, int i, const TurnedVector& v) {
    const PackedReflection entry = unpack_reflection(state.obsdat.packed_index[static_cast<std::size_t>(i)]);
    const CalculatedPair& fixed = state.caldat.fixed[static_cast<std::size_t>(i)];
    double a = fixed.a, b = fixed.b;
    const std::size_t limit = static_cast<std::size_t>(state.obsdat.term_limit);
    const double h0 = entry.hkl[0], h1 = entry.hkl[1], h2 = entry.hkl[2];
    const CalculatedPair* pairs = state.caldat.per_operator.data() + i;
    if (state.cntrol.tabl) {
        // Table steps of 0.1 degree: int(p) modulo 3600, p the angle in steps.
        for (int k = 0; k < v.nsym; ++k) {
            const auto& w = v.turned[static_cast<std::size_t>(k)];
            long long j = static_cast<long long>((h0 * w[0] + h1 * w[1] + h2 * w[2]) * luktbl::size) % luktbl::size;
            if (j < 0) j += luktbl::size;
            const double c = state.luktbl.cosine[static_cast<std::size_t>(j)];
            const double s = state.luktbl.sine[static_cast<std::size_t>(j)];
            const CalculatedPair& pair = pairs[static_cast<std::size_t>(k) * limit];
            a += pair.a * c - pair.b * s;
            b += pair.a * s + pair.b * c;
        }
    } else {
        const CycleSteps& steps = cycle_steps();
        for (int k = 0; k < v.nsym; ++k) {
            const auto& w = v.turned[static_cast<std::size_t>(k)];
            double c = 1.0, s = 0.0;
            cos_sin_of_cycles(h0 * w[0] + h1 * w[1] + h2 * w[2], steps, c, s);
            const CalculatedPair& pair = pairs[static_cast<std::size_t>(k) * limit];
            a += pair.a * c - pair.b * s;
            b += pair.a * s + pair.b * c;
        }
    }
    return MovedTerm{entry.shell, static_cast<real>(a), static_cast<real>(b)};
}


/// updatr: replaces every fixed pair by the total at the R molecule's own position.
void updatr(State& state);

}  // namespace zu
