// Resolution shells and large terms: the shells of equal reciprocal volume (`gtdgrd`), the shell
// table, the descending large-term lists (`insert`, `gtnbig`), normalisation (`gtnorm`), removal
// of the Patterson origin (`rmorgn`) and the completeness estimate (`cmplet`).
#pragma once

#include <array>
#include <iosfwd>
#include <string>

#include "foundations/numerics/constants.hpp"
#include "foundations/crystal/packed_indices.hpp"
#include "foundations/reflections/reflections.hpp"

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

/// The large-term lists: 1 is crystal B's, 2 crystal C's.
enum class LargeTermList { b = 1, c = 2 };

/// insert: puts a term into entry `count` of a large-term list kept in descending order of value
/// (after stored equal values); `count` is the list's count, already raised for this term. The
/// phase is stored for list B in phased mode only.
void insert(memory& work, LargeTermList list, const Hkl& hkl, real value, real phase, int count, bool phased);

/// Orders entries 1..count of a large-term list as `insert`, term by term in list order, would:
/// descending by value, equal values in list order. Phases move for list B in phased mode only.
void order_large_terms(memory& work, LargeTermList list, int count, bool phased);

/// gtnbig: selects the large terms of crystal `icr` (1 = A, else B) from the crystal-A list into
/// the B list; in the fast rotation function, also normalises them.
void gtnbig(int icr, const acryst& a, bcryst& b, memory& work, const dshell& shells, const celdim& cells,
            const LargeTermSettings& settings, std::ostream& print, std::ostream& terminal);

/// gtnorm: turns the B-list values into normalised values E**2 (E**2 - 1 with the origin removed).
/// The terms of a shell without a mean intensity (an empty shell) cannot be normalised: they are
/// left out of the list, in order, with a warning on the terminal naming the shell.
void gtnorm(int icr, bcryst& b, memory& work, const dshell& shells, real dmax, const celdim& cells,
            const LargeTermSettings& settings, std::ostream& print, std::ostream& terminal);

/// rmorgn: subtracts the mean of its shell from every value of the crystal-A list.
void rmorgn(int icr, const acryst& a, memory& work, const dshell& shells, const celdim& cells);

/// cmplet: writes the completeness estimate of n reflections of crystal icr, primitive lattice assumed.
void cmplet(int n, int icr, const acryst& a, const celdim& cells, const spgcym& symmetry,
            std::ostream& print);

}  // namespace foundations
