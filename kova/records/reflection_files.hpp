// kova's reflection files of crystals A, B and C: the crystal settings records `acryst`,
// `bcryst`, `ccryst`, the work record `memory` that holds crystal A's list, the large-term lists of
// B and C and the map, the readers `fobsin`, `bobsin` and `cobsin` over the library's reflection
// reader, and the record adapters of the library's list routines.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/crystal/p1_expansion.hpp"
#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/large_pages.hpp"
#include "foundations/numerics/matrix.hpp"
#include "foundations/reflections/reflection_lists.hpp"
#include "foundations/reflections/resolution_shells.hpp"

namespace foundations {
struct celdim;
struct spgcym;
}  // namespace foundations

namespace kova {

using foundations::celdim;
using foundations::dshell;
using foundations::Hkl;
using foundations::identity_matrix;
using foundations::LargeTerms;
using foundations::LargeTermSettings;
using foundations::Matrix3;
using foundations::PackedReflections;
using foundations::real;
using foundations::spgcym;
using foundations::xxpand;

/// Columns of the file-name and format fields of the crystal records.
inline constexpr std::size_t text_field_columns = 72;
/// B-to-C relationships of crystal C.
inline constexpr int max_b_to_c = 10;

using foundations::empty_large_term;

/// A text field of a crystal record: `text` padded with blanks to 72 columns (or cut there).
std::string text_field(std::string_view text);

/// acryst: data settings and counts of crystal A; its resolution limits serve all three crystals.
struct acryst {
    int nref = 0;        ///< entries of the crystal-A list; after the P1 expansion, expanded terms
    int nrefin = 0;      ///< the list length before the P1 expansion (or PELO's first count)
    real power = 2.0f;   ///< exponent p of I = F**p
    /// The command that gave `power` (APOW), empty while the initial value stands: messages name
    /// only a power the user gave.
    std::string power_command;
    real dmax = 10.0f;   ///< low-resolution limit, Angstrom
    real dmin = 3.5f;    ///< high-resolution limit, Angstrom
    real sigcut = 1.0f;  ///< reject F < sigcut * sigma
    real fmax = 0.0f;    ///< reject F > fmax; 0 means no upper limit
    real fmin = 1.0f;    ///< reject F < fmin
    std::string file = text_field("fobs.dat");
    std::string format = text_field("(3I4, 3F8.2)");
    /// Minimum ([0]) and maximum ([1]) of h, k and l of the reflections read.
    std::array<std::array<int, 3>, 2> hklmm{{{9999, 9999, 9999}, {-999, -999, -999}}};
    real avgint = 0;  ///< mean intensity of the crystal-A list
    real scale = 0;   ///< factor applied to all rotation-function values
};

/// bcryst: data settings and counts of crystal B (zero or blank: crystal A's setting).
struct bcryst {
    int nbig = 0;    ///< large terms; after the P1 expansion, expanded terms
    int nbigin = 0;  ///< large terms before the expansion (or PELO's second count)
    real power = 0;
    std::string power_command;  ///< BPOW or CXTA POWE, or APOW when A's power is taken; else empty
    real sigcut = 0;
    real fmax = 0;
    real fmin = 0;
    std::string file = std::string(text_field_columns, ' ');
    std::string format = std::string(text_field_columns, ' ');
    real avgint = 0;  ///< mean intensity of the large terms
};

/// ccryst: data settings and counts of crystal C, and its relationships to crystal B.
struct ccryst {
    int nbig = 0;
    int nbigin = 0;
    real power = 0;
    std::string power_command;  ///< BPOW or CXTA POWE, or APOW when A's power is taken; else empty
    real sigcut = 0;
    real fmax = 0;
    real fmin = 0;
    std::string file = std::string(text_field_columns, ' ');
    std::string format = std::string(text_field_columns, ' ');
    real avgint = 0;
    real scale = 0;                    ///< factor applied to the C rotation-function values
    int nbtoc = 0;                     ///< B-to-C relationships given
    Matrix3 deorth = identity_matrix;  ///< de-orthogonalisation matrix of crystal C
    std::array<std::string, max_b_to_c> angcod{"EZXZ", "EZXZ", "EZXZ", "EZXZ", "EZXZ",
                                               "EZXZ", "EZXZ", "EZXZ", "EZXZ", "EZXZ"};
    std::array<std::array<real, 3>, max_b_to_c> angles{};
    std::array<Matrix3, max_b_to_c> rotmat{};
};

/// memory: the work record: crystal A's reflection list, the large-term lists of crystals B and C
/// and the rotation-function map. Entry i (1-based) of a list is element i - 1. Each area is
/// allocated when a run first needs it (allocate_*), at the size that run needs, within its
/// storage limit (MAXREF, MAXBIG, MAXGRD), and grows when a later step needs more: the entries it
/// adds take the area's initial value, those it holds keep theirs.
struct memory {
    std::vector<int> apack;    ///< packed index of each crystal-A reflection
    std::vector<real> aint;    ///< I = F**p of each (F**(p/2) in phased mode)
    std::vector<real> aphase;  ///< phase in degrees (phased mode); negated for a folded entry
    std::vector<Hkl> bhkl;     ///< h, k, l of each B large term
    std::vector<real> bint;    ///< intensity of each B large term; -9999.0 beyond the count
    std::vector<real> bphase;  ///< phase of each B large term (phased mode)
    std::vector<Hkl> chkl;     ///< h, k, l of each C large term
    std::vector<real> cint;    ///< intensity of each C large term
    /// the rotation-function map, not_computed where not computed; a map of a quarter megabyte or
    /// more lies on large pages, so that filling a fresh map takes a fault or two, not hundreds
    std::vector<real, foundations::LargePageAllocator<real>> rfmap;
};

/// Makes crystal A's list hold `entries` entries (at most MAXREF; added entries zero).
void allocate_a_list(memory& work, std::int64_t entries);
/// Makes crystal A's list hold its whole area of MAXREF entries.
void allocate_a_list(memory& work);
/// Makes crystal B's large-term list hold `entries` terms (at most MAXBIG; added intensities
/// -9999.0).
void allocate_b_list(memory& work, std::int64_t entries);
/// Makes crystal B's large-term list hold its whole area of MAXBIG terms.
void allocate_b_list(memory& work);
/// Makes crystal C's large-term list hold `entries` terms (at most MAXBIG; added entries zero).
void allocate_c_list(memory& work, std::int64_t entries);
/// Makes crystal C's large-term list hold its whole area of MAXBIG terms.
void allocate_c_list(memory& work);
/// Makes the rotation-function map hold the first `points` points of a grid (at most MAXGRD; added
/// points not computed).
void allocate_map(memory& work, std::int64_t points);
/// Makes the rotation-function map hold its whole area of MAXGRD points.
void allocate_map(memory& work);

/// fobsin: reads the reflection file of crystal A (crystal 1) or B (crystal 2) into the crystal-A
/// list: filters by resolution, F/sigma and amplitude limits, stores I = F**p (F**(p/2) and the
/// phase in phased mode) under the packed index, lists the reading and the shell table, and with
/// the fast rotation function goes on into the large-term selection (gtnbig) of that crystal.
void fobsin(int crystal, acryst& a, bcryst& b, dshell& shells, memory& work, const celdim& cells,
            const spgcym& symmetry, const LargeTermSettings& settings, const std::string& title,
            std::ostream& print, std::ostream& terminal);

/// bobsin: reads crystal B's reflection file and keeps its large terms, in descending order, in
/// the B list.
void bobsin(acryst& a, bcryst& b, memory& work, const dshell& shells, const celdim& cells,
            const spgcym& symmetry, const LargeTermSettings& settings, const std::string& title,
            std::ostream& print, std::ostream& terminal);

/// cobsin: reads crystal C's reflection file and keeps its large terms, in descending order, in
/// the C list (never with phases).
void cobsin(const acryst& a, ccryst& c, memory& work, const dshell& shells, const celdim& cells,
            const spgcym& symmetry, const LargeTermSettings& settings, const std::string& title,
            std::ostream& print, std::ostream& terminal);

/// Crystal A's list as the library's routines see it: `count` entries in use.
PackedReflections a_list(memory& work, int count);
/// Crystal B's large-term list, counted by `nbig`, with its phase column when `phased`.
LargeTerms b_terms(memory& work, int& nbig, bool phased);
/// Crystal C's large-term list, counted by `nbig` (never with phases).
LargeTerms c_terms(memory& work, int& nbig);

/// gtnbig: selects the large terms of crystal `icr` (1 = A, else B) from the crystal-A list into
/// the B list; in the fast rotation function, also normalises them.
void gtnbig(int icr, const acryst& a, bcryst& b, memory& work, const dshell& shells, const celdim& cells,
            const LargeTermSettings& settings, std::ostream& print, std::ostream& terminal);

/// rmorgn: subtracts the mean of its shell from every value of the crystal-A list.
void rmorgn(int icr, const acryst& a, memory& work, const dshell& shells, const celdim& cells);

/// refsum: merges the entries of equal index of crystal A's area; ntfref becomes their number.
void refsum(memory& work, int& ntfref, int tftype);

/// expand: expands the crystal-A list into the look-up cube with the symmetry of crystal 1..3;
/// for crystals 1 and 2 lists the count and makes nref the number of terms (nrefin keeps the
/// list's length). The cube is written on `threads` threads, the same for any count.
void expand(int crystal, acryst& a, memory& work, xxpand& cube, const spgcym& symmetry, bool fast,
            bool phased, std::ostream& print, std::ostream& terminal, int threads = 1);

/// expanb: expands crystal B's large-term list in place and lists its top terms.
void expanb(bcryst& b, memory& work, const spgcym& symmetry, bool phased, const std::string& title,
            std::ostream& print, std::ostream& terminal);

/// expanc: expands crystal C's large-term list in place and lists its top terms.
void expanc(ccryst& c, memory& work, const spgcym& symmetry, const std::string& title, std::ostream& print,
            std::ostream& terminal);

}  // namespace kova
