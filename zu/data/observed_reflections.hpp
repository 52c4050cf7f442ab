// zu's observed reflections: the packed reflection index (`pakhkl`), the reading, filtering,
// reduction, sorting and shells of the observed data (`fobsin`, `cmplet`), the sorts of the
// reflection and coefficient lists (`refsrt`) and the merging of coefficient lists (`refsum`).
#pragma once

#include <iosfwd>
#include <span>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "zu/state/state.hpp"

namespace zu {

using foundations::Hkl;

/// Shells of a packed index: 0 (none) to MAXSHL.
inline constexpr int packed_shells = MAXSHL + 1;

/// pakhkl: packs (h, k, l), shell s (0..10) and flag b (1 for a term made from a Friedel mate)
/// into ((h + 250) + 501 (k + 250) + 251001 l) x 22 + 2 s + b, a negative l first replaced by
/// the Friedel mate. Computed in 64 bits: an index outside -250..250 for h or k, and a value
/// that is 0 or does not fit a positive 32-bit integer (l above 387), are fatal. Ascending
/// values order by l, k, h, shell, flag.
int pakhkl(const Hkl& hkl, int s, int b);

/// Whether pakhkl packs hkl: |h|, |k| <= 250 and |l| <= 387 (the largest l whose every index fits).
bool is_packable(const Hkl& hkl);

/// A packed index taken apart.
struct PackedReflection {
    Hkl hkl{};
    int shell = 0;
    int friedel = 0;
};

/// pakhkl's reverse: index (l >= 0), shell and flag of a packed index (a positive value, as
/// pakhkl makes; inline: the searches take a list entry apart per reflection and trial vector).
inline PackedReflection unpack_reflection(int packed) {
    // Packed indices are positive: in unsigned arithmetic, which the compiler turns into
    // multiplications, also for several entries at once in a loop.
    constexpr unsigned row_length = 2 * MAXH + 1;
    constexpr unsigned plane_length = row_length * row_length;
    const unsigned value = static_cast<unsigned>(packed);
    const unsigned q = value / 2;
    const unsigned key = q / packed_shells;
    const unsigned l = key / plane_length;
    const unsigned rest = key - l * plane_length;
    const unsigned row = rest / row_length;
    PackedReflection r;
    r.friedel = static_cast<int>(value % 2);
    r.shell = static_cast<int>(q - key * packed_shells);
    r.hkl = {static_cast<int>(rest - row * row_length) - MAXH, static_cast<int>(row) - MAXK, static_cast<int>(l)};
    return r;
}

/// The shell of a packed index, without the index.
inline int packed_shell(int packed) { return (packed / 2) % packed_shells; }

/// The index part of a packed index ((h + 250) + 501 (k + 250) + 251001 l), without shell and flag.
inline int packed_key(int packed) { return packed / (2 * packed_shells); }

/// One entry of a coefficient list of the Fourier translation functions: two reals, the packed
/// index, and a fourth word that neither the sort nor the merge moves.
struct CoefficientEntry {
    real first = 0.0f;
    real second = 0.0f;
    int packed = 0;
    real fourth = 0.0f;
};

/// refsrt: sorts the first n entries (n the list count of obsdat) in ascending packed index:
/// option 1 the reflection list, moving F and the second value (the third stays in place);
/// option 2 the coefficient list `coefficients`, moving the two reals with their index; option 3
/// the reflection list with all three values and the fixed calculated pair of each entry. Any
/// other option is fatal.
void refsrt(State& state, int option, std::span<CoefficientEntry> coefficients = {});

/// Orders the entries by ascending packed index, entries of equal index keeping their order (the
/// sort of refsrt's option 2); `buffer` is work space.
void sort_by_packed_index(std::span<CoefficientEntry> entries, std::vector<CoefficientEntry>& buffer);

/// refsum: sorts the first n entries of a coefficient list by packed index and merges every run
/// of equal indices into one entry holding the sums of the two reals; n becomes the new count.
void refsum(State& state, std::span<CoefficientEntry> coefficients, int& n);

/// The work space of refsum (the sort's buffer and the saved fourth words), kept by a caller that
/// merges one list after another so that it is made once.
struct CoefficientMergeSpace {
    std::vector<CoefficientEntry> buffer;
    std::vector<real> fourth;
};

/// refsum with the caller's work space.
void refsum(State& state, std::span<CoefficientEntry> coefficients, int& n, CoefficientMergeSpace& space);

/// cmplet: the completeness line of the reading summary, on `print`.
void cmplet(const State& state, std::ostream& print);

/// The percentage cmplet prints: the accepted count against the unique reflections a crystal of
/// this cell, symmetry and centring holds between dmax and dmin, at most 100.
double completeness(const State& state);

/// fobsin: reads the observed-reflection file twice through its run-time format, filters,
/// moves every reflection into the asymmetric unit, forms the intensities, sorts the list and
/// divides it into shells, listing the reading summary, the completeness and the shell table.
void fobsin(State& state);

/// Writes the five rows of the shell table and the total line of the current list.
void write_shell_table(std::ostream& print, const obsshl& shells, int count);

}  // namespace zu
