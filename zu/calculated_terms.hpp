// The calculated-term store at work: terms supplied in a calculated structure-factor file (read,
// sorted and paired with the symmetry copies), and the structure factor of the whole model with
// the R molecule moved by a translation vector.
#pragma once

#include <array>
#include <vector>

#include "zu/state.hpp"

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
/// updatf with the vector turned beforehand.
MovedTerm updatf(const State& state, int i, const TurnedVector& v);

/// updatr: replaces every fixed pair by the total at the R molecule's own position.
void updatr(State& state);

}  // namespace zu
