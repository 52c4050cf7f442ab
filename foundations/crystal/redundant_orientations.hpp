// Orientations of the rotation-search grid that crystal symmetry makes equivalent: removal of
// symmetry-redundant map points, and the orientations whose local-symmetry operators coincide,
// up to crystal symmetry, with those of a test orientation.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/matrix.hpp"
#include "foundations/crystal/symmetry.hpp"

namespace foundations {

/// The three-angle search grid: along angle a there are ngrid[a] points at start[a] + i step[a],
/// i = 0..ngrid[a] - 1, in the search type ("E" Eulerian, "P" polar) and its convention.
struct SearchGrid {
    std::string srchty = "E";  ///< search angle type letter
    std::string eulcon = "ZYZ";
    std::string polcon = "XZK";
    std::array<real, 3> start{};
    std::array<real, 3> step{};
    std::array<int, 3> ngrid{};

    /// Number of grid points, counted in 64 bits.
    std::int64_t points() const;
    /// Packed index, 0-based, of 1-based grid point (i1, i2, i3): i1 runs fastest.
    std::int64_t packed(int i1, int i2, int i3) const;
};

/// symred: marks as symmetry_redundant every point of rfmap equivalent, through the operators of crystals A
/// and B, to a point visited earlier (i1 outermost, i3 innermost); returns the number removed and
/// reports it on the terminal. Does nothing when local symmetry is defined (nloc > 0), a TFUN task
/// is set (tftype > 0) or the first grid count is below 1.
std::int64_t symred(std::span<real> rfmap, const SearchGrid& grid, const Matrix3& aorth,
                    const Matrix3& bdeorth, const spgcym& symmetry, int nloc, int tftype,
                    std::ostream& terminal);

/// One orientation related to the test orientation: its angles and its score.
struct RelatedOrientation {
    std::array<real, 3> angles{};
    real score = 0;
};

/// Saved positions of locasu.
inline constexpr int max_related_orientations = 1000;

/// locasu: lists the grid orientations whose local-symmetry operators (locrot, nloc of them, the
/// identity first) coincide, up to crystal A's symmetry, with those of the test orientation tstang;
/// returns the merged list. Nothing happens with fewer than two operators. The caller has set up
/// the grid and crystal B's cell.
std::vector<RelatedOrientation> locasu(const std::array<real, 3>& tstang, const SearchGrid& grid,
                                       const Matrix3& aorth, const Matrix3& bdeorth, const spgcym& symmetry,
                                       int nloc, std::span<const Matrix3> locrot, std::ostream& print,
                                       std::ostream& terminal, const std::string& title);

/// The exact inverse of an integer rotation of determinant +1 or -1 (its adjugate over the
/// determinant).
IntegerMatrix3 integer_inverse(const IntegerMatrix3& s);

}  // namespace foundations
