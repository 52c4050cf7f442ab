// P1 expansion: the symmetry equivalents of a reflection in one half of reciprocal space
// (`expan1`), crystal A's list expanded into the look-up cube `xxpand` (`expand`, `ckahkl`),
// look-ups in the cube (`ckbhkl`, `ckchkl`), and the large-term lists of crystals B and C
// expanded in place (`expanb`, `expanc`).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "foundations/numerics/constants.hpp"
#include "foundations/crystal/packed_indices.hpp"
#include "foundations/reflections/reflection_lists.hpp"
#include "foundations/crystal/symmetry.hpp"

namespace foundations {

/// Cells along each edge of the look-up cube: h and k from -249 to 251, l from 0 to 500.
inline constexpr int cube_edge = 501;
/// Cells of one cube.
inline constexpr std::size_t cube_cells = static_cast<std::size_t>(cube_edge) * cube_edge * cube_edge;

/// xxpand: the reflection look-up cube: for each index (h, k, l) with l >= 0 the value registered
/// for it (`xpval`, 0 where there is no term) and its phase in degrees (`xpphs`, phased mode).
/// Cell (h, k, l) lies at cell_offset(h, k, l) of each cube (h fastest, then k, then l); the
/// phase cube follows the value cube. About 1 GB: allocated with zero pages when a run first needs it, so
/// only the pages written ever take memory. Other routines may borrow the whole record as a work
/// grid (grid()); what they write destroys the cube.
struct xxpand {
    /// A box of indices: the lowest and the highest h, k and l.
    struct WrittenBox {
        std::array<int, 3> low{};
        std::array<int, 3> high{};
    };

    /// Allocates the record, all zero, unless it is allocated.
    void allocate();
    bool is_allocated() const { return words_ != nullptr; }

    /// The value and phase cells of (h, k, l), which must lie inside the cube; 0 before allocation.
    real xpval(int h, int k, int l) const;
    real xpphs(int h, int k, int l) const;
    /// The value cube itself, cell (h, k, l) at cell_offset(h, k, l), for loops that look up many
    /// cells; nullptr before allocation (every cell 0).
    const real* value_cells() const { return words_.get(); }
    /// Sets the value cell (and the phase cell, when `phase` is given) of an index inside the cube.
    void set(int h, int k, int l, real value, const real* phase);
    /// Takes `box` (inside the cube) as written, as set() on its cells would, so that set_cell()
    /// may then write them from several threads at once.
    void prepare_cells(const WrittenBox& box);
    /// set() for a cell of the box last given to prepare_cells(), without its bookkeeping: threads
    /// may write different cells at once.
    void set_cell(int h, int k, int l, real value, const real* phase);

    /// Sets every value cell to 0. The phase cells keep their values, except after the record
    /// was borrowed as a grid: it is then allocated anew, all zero.
    void clear_values();

    /// The whole record, 2 * 501**3 reals (value cube, then phase cube), as a work grid.
    std::span<real> grid();

    /// The index box (lowest and highest h, k, l) of the value cells written through set() since
    /// the cube was last all zero: every cell outside it is 0. Nothing when nothing was written,
    /// or when the record was borrowed as a grid (which may have written anywhere).
    std::optional<WrittenBox> written_box() const;
    /// Changes whenever a value cell may have changed (set, clear, allocation, a borrowed grid):
    /// a copy made at one revision still holds the cube's values while the revision is the same.
    std::uint64_t revision() const { return revision_; }

    /// The lowest and the highest h, k and l of the cube's cells.
    static constexpr std::array<int, 3> lowest{-249, -249, 0};
    static constexpr std::array<int, 3> highest{251, 251, 500};
    /// Distances between neighbouring cells along k and along l (h runs fastest).
    static constexpr std::ptrdiff_t row_stride = cube_edge;
    static constexpr std::ptrdiff_t plane_stride = row_stride * cube_edge;

    /// Whether (h, k, l) names a cell of the cube.
    static constexpr bool is_inside(int h, int k, int l) {
        return h >= lowest[0] && h <= highest[0] && k >= lowest[1] && k <= highest[1] && l >= lowest[2] &&
               l <= highest[2];
    }
    /// Whether every cell from (h, k, l) - reach to (h, k, l) + reach (reach >= 0) lies inside
    /// the cube.
    static constexpr bool is_box_inside(int h, int k, int l, const std::array<int, 3>& reach) {
        return h - reach[0] >= lowest[0] && h + reach[0] <= highest[0] && k - reach[1] >= lowest[1] &&
               k + reach[1] <= highest[1] && l - reach[2] >= lowest[2] && l + reach[2] <= highest[2];
    }
    /// The distance from cell (h, k, l) to cell (h + dh, k + dk, l + dl) in either cube.
    static constexpr std::ptrdiff_t displacement(int dh, int dk, int dl) {
        return static_cast<std::ptrdiff_t>(dh) + row_stride * dk + plane_stride * dl;
    }
    /// The position of cell (h, k, l) in either cube; (h, k, l) must lie inside it (is_inside),
    /// or the position is read only after a displacement that brings it back inside.
    static constexpr std::ptrdiff_t cell_offset(int h, int k, int l) {
        return displacement(h - lowest[0], k - lowest[1], l - lowest[2]);
    }

  private:
    struct Release {
        void operator()(real* words) const { std::free(words); }
    };
    std::unique_ptr<real[], Release> words_;
    // The l planes of the value cube written through set() since it was last all zero, so that
    // clearing touches only those; a borrowed grid may have written anywhere.
    int written_low_ = cube_edge;
    int written_high_ = -1;
    // The h and k range of the same cells.
    std::array<int, 2> written_hk_low_{cube_edge, cube_edge};
    std::array<int, 2> written_hk_high_{-cube_edge, -cube_edge};
    bool grid_borrowed_ = false;
    std::uint64_t revision_ = 0;
};

static_assert(xxpand::highest[0] - xxpand::lowest[0] + 1 == cube_edge &&
                  xxpand::highest[1] - xxpand::lowest[1] + 1 == cube_edge &&
                  xxpand::highest[2] - xxpand::lowest[2] + 1 == cube_edge,
              "the look-up cube's index range spans its edge along h, k and l");

/// One symmetry equivalent: its index and the signed number of the operator that made it (+m
/// from (h, k, l), -m from (-h, -k, -l)).
struct Equivalent {
    Hkl hkl{};
    int op = 0;
    bool operator==(const Equivalent&) const = default;
};

/// The equivalents of one reflection, in the order found.
struct Equivalents {
    std::array<Equivalent, max_symmetry_operators> term{};
    int count = 0;
};

/// expan1: the distinct symmetry equivalents of (h, k, l) and (-h, -k, -l) in crystal 1..3 with
/// l >= 0; on the plane l = 0 crystals B and C (and every crystal in the fast function) keep one
/// of each Friedel pair (k > 0, or k = 0 and h >= 0).
Equivalents expan1(const Hkl& hkl, int crystal, const spgcym& symmetry, bool fast);

/// The phase of an equivalent: phi + shift for +m, -phi - shift for -m, with shift the
/// translation's phase shift -30 (h . t) degrees (t in twelfths) reduced modulo 360 towards 0.
real equivalent_phase(const Hkl& hkl, real phi, const Equivalent& term, int crystal, const spgcym& symmetry);

/// expand: expands a reflection list into the look-up cube with the symmetry of crystal 1..3; for
/// crystals 1 and 2 lists the count and returns the number of terms, for crystal 3 the list's count.
/// The cube's planes are written on `threads` threads; the cube is the same for any count.
int expand(int crystal, const PackedReflections& list, xxpand& cube, const spgcym& symmetry, bool fast,
           bool phased, std::ostream& print, std::ostream& terminal, int threads = 1);

/// expanb: expands crystal B's large-term list in place (its count becomes the number of terms)
/// and lists its top terms.
void expanb(const LargeTerms& terms, const spgcym& symmetry, bool phased, const std::string& title,
            std::ostream& print, std::ostream& terminal);

/// expanc: expands crystal C's large-term list in place (its count becomes the number of terms)
/// and lists its top terms.
void expanc(const LargeTerms& terms, const spgcym& symmetry, const std::string& title, std::ostream& print,
            std::ostream& terminal);

/// ckahkl: registers a term in the cube (a negative l folded to the Friedel mate, phase negated);
/// the first term registered for an index wins. Fatal outside -249..250 for h and k, 0..500 for l.
void ckahkl(xxpand& cube, const Hkl& hkl, real value, real phase, bool phased);

/// ckbhkl: the value of (h, k, l) in the cube (0 for no term); fatal for an index outside it.
real ckbhkl(const xxpand& cube, const Hkl& hkl);

/// A value and phase looked up in the cube.
struct CubeTerm {
    real value = 0;
    real phase = 0;
};

/// ckchkl: value and phase of (h, k, l) from the cube (the phase negated for a negative l); an
/// index outside the cube has no term (0, 0).
CubeTerm ckchkl(const xxpand& cube, const Hkl& hkl);

}  // namespace foundations
