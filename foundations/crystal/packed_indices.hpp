// Packed indices: a reflection (h, k, l) folded to l >= 0 as one integer (`pakhkl`), a point of a
// search grid as its 1-based position in the flat map (`pakind`), and the permutation from the
// order of a printed map section to the order of the search axes (`cvindx`).
#pragma once

#include <array>
#include <cstddef>

namespace foundations {

/// Largest |h| of a packed reflection index.
inline constexpr int MAXH = 250;
/// Largest |k| of a packed reflection index.
inline constexpr int MAXK = 250;
/// Largest l of a packed reflection index, after folding to l >= 0.
inline constexpr int MAXL = 500;

/// A reflection index (h, k, l).
using Hkl = std::array<int, 3>;

/// pakhkl: packs (h, k, l) into l*251001 + (k+250)*501 + (h+250), a negative l first folded to the
/// Friedel mate (l = 0 keeps its signs). Fatal when |h| > MAXH, |k| > MAXK or l > MAXL after the
/// folding, or when the index would be 0.
int pakhkl(const Hkl& hkl);

/// The reflection (l >= 0) of an index made by pakhkl.
Hkl unpack_hkl(int index);

/// Grid sizes N1, N2, N3 along search axes 1, 2, 3.
using GridSizes = std::array<int, 3>;

/// A point of a search grid, 1-based: i along axis 1 (fastest), j along axis 2, k along axis 3.
struct GridPoint {
    int i = 0;
    int j = 0;
    int k = 0;
    bool operator==(const GridPoint&) const = default;
};

/// Which program's layout the grid-index messages take.
struct GridIndexOptions {
    bool empty_line_before =
        true;  ///< the rotation-function program; the translation-function program has none
};

/// pakind: the packed index (k-1)*N1*N2 + (j-1)*N1 + i of a grid point; fatal when it is not
/// positive. The coordinates are not tested against the grid sizes.
int pakind(const GridPoint& point, const GridSizes& ngrid, const GridIndexOptions& options = {});

/// pakind: the grid point of a packed index. The index is taken by value, so the caller's stored
/// index is never overwritten. Fatal ("Error unpacking") when the index lies outside 1..N1*N2*N3.
GridPoint pakind(int index, const GridSizes& ngrid, const GridIndexOptions& options = {});

/// cvindx: turns a point given as (across, down, section) of a map section into search-axis
/// order; fatal when a coordinate exceeds its grid size.
void cvindx(GridPoint& point, int across, int down, const GridSizes& ngrid,
            const GridIndexOptions& options = {});

/// The 0-based offset of a packed grid index in a map area of `area_size` values; fatal when the
/// index lies outside the grid or the area.
std::size_t check_grid_index(int index, const GridSizes& ngrid, std::size_t area_size,
                             const GridIndexOptions& options = {});

}  // namespace foundations
