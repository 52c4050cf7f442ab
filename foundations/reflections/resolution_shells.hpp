// Resolution shells and large terms: the shells of equal reciprocal volume (`gtdgrd`), the shell
// table, the descending large-term lists (`insert`, `gtnbig`), normalisation (`gtnorm`), removal
// of the Patterson origin (`rmorgn`) and the completeness estimate (`cmplet`).
#pragma once

#include <array>
#include <iosfwd>
#include <string>

#include "foundations/numerics/constants.hpp"
#include "foundations/crystal/packed_indices.hpp"
#include "foundations/reflections/reflection_lists.hpp"

namespace foundations {

struct celdim;
struct spgcym;

/// Resolution shells.
inline constexpr int MAXSHL = 10;

/// dshell: resolution shells: upper limits in 1/d**2 and, from the last full reading of a crystal,
/// the count and mean intensity of each shell.
struct dshell {
    int nshell = MAXSHL;
    std::array<real, MAXSHL> shlim{};
    std::array<int, MAXSHL> shnref{};
    std::array<real, MAXSHL> shavgi{};
};

/// The program's factors and flags that the reading and selection of large terms follow.
struct LargeTermSettings {
    real bigcut = 1.5f;    ///< large-term factor (CUTO)
    bool phased = false;   ///< phases are read and carried, F**(p/2) is stored
    bool fast = false;     ///< fast rotation function (FAST)
    bool norm = false;     ///< normalised values in the fast function (NORM)
    bool orig = true;      ///< Patterson origin removed (ORIG)
    real norm_cap = 8.0f;  ///< largest E**2 kept by the normalisation
};

/// gtdgrd: sets the upper limits of `nshell` shells of equal reciprocal volume from dmax to dmin.
void gtdgrd(dshell& shells, real dmax, real dmin);

/// The 0-based shell of s = 1/d**2: the first whose upper limit is at least s, else the last.
int shell_index(const dshell& shells, real s);

/// Counts and sums of values per shell, as a shell table accumulates them.
struct ShellSums {
    std::array<int, MAXSHL> count{};
    std::array<double, MAXSHL> sum{};
    void add(int shell, real value);
};

/// Per-shell counts and means (0 for an empty shell), total count and overall mean.
struct ShellTable {
    std::array<int, MAXSHL> count{};
    std::array<real, MAXSHL> mean{};
    int total = 0;
    real overall_mean = 0;
};

/// The table of accumulated sums. The caller guarantees at least one entry.
ShellTable shell_statistics(const ShellSums& sums, int nshell);

/// What the shell table's heading counts.
enum class ShellHeading { reflections, large_terms };

/// Writes the shell table on the print file.
void write_shell_table(std::ostream& print, const dshell& shells, const ShellTable& table,
                       ShellHeading heading);

/// insert: puts `term` into entry `terms.count` of a large-term list kept in descending order of
/// value (after stored equal values); the count is already raised for this term. The phase is
/// stored when the list carries phases.
void insert(const LargeTerms& terms, const LargeTerm& term);

/// Orders the entries in use of a large-term list as `insert`, term by term in list order, would:
/// descending by value, equal values in list order. Phases move when the list carries them.
void order_large_terms(const LargeTerms& terms);

/// gtnbig: selects the large terms of crystal `icr` (1 = A, else B) from a reflection list into a
/// large-term list and sets their mean `avgint`; in the fast rotation function, also normalises
/// them (with dmax, the low-resolution limit). Phases are carried in phased mode.
void gtnbig(int icr, const PackedReflections& list, const LargeTerms& terms, real& avgint, real dmax,
            const dshell& shells, const celdim& cells, const LargeTermSettings& settings, std::ostream& print,
            std::ostream& terminal);

/// gtnorm: turns the values of a large-term list into normalised values E**2 (E**2 - 1 with the
/// origin removed). The terms of a shell without a mean intensity (an empty shell) cannot be
/// normalised: they are left out of the list, in order, with a warning on the terminal naming the
/// shell.
void gtnorm(int icr, const LargeTerms& terms, const dshell& shells, real dmax, const celdim& cells,
            const LargeTermSettings& settings, std::ostream& print, std::ostream& terminal);

/// rmorgn: subtracts the mean of its shell from every value of a reflection list.
void rmorgn(int icr, const PackedReflections& list, const dshell& shells, const celdim& cells);

/// cmplet: writes the completeness estimate of n reflections of crystal icr between dmax and dmin,
/// primitive lattice assumed.
void cmplet(int n, int icr, real dmax, real dmin, const celdim& cells, const spgcym& symmetry,
            std::ostream& print);

}  // namespace foundations
