// Neighbours in the crystal for the packing, contact and salt-bridge analyses: the reduction of a
// fractional difference to its nearest lattice image, the symmetry images of a point, and a
// periodic grid of bins that finds the atoms that may lie within a distance of a point.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zu/state/records.hpp"

namespace zu {

using Fractional = std::array<real, 3>;

/// A fractional difference reduced to its nearest lattice image: each component taken modulo 1
/// (the sign follows the component), raised by 1 when negative, lowered by 1 when above 0.5; each
/// ends in -0.5 (exclusive) to 0.5 (inclusive).
Fractional reduce_to_nearest_image(const Fractional& d);

/// One symmetry operation of the crystal, operator s with centring vector k (both 1-based):
/// x' = R_s x + (t_s + c_k) / 12.
struct SymmetryOperation {
    int s = 1;
    int k = 1;
    IntegerMatrix3 rotation{};
    Fractional translation{};  ///< (t_s + c_k) / 12

    bool is_identity() const { return s == 1 && k == 1; }
    /// The image of x, computed in single precision, row by row.
    Fractional image(const Fractional& x) const;
};

/// The operation of operator s and centring vector k (both 1-based).
SymmetryOperation symmetry_operation(const spgcym& symmetry, int s, int k);

/// Every pair (s, k), s outermost, the identity (1, 1) first.
std::vector<SymmetryOperation> symmetry_operations(const spgcym& symmetry);

/// The largest fractional component, per axis, of a vector of length `distance` Angstrom in the
/// crystal: distance x |a*| (|b*|, |c*|).
Fractional fractional_reach(const celdim& cells, real distance);

/// Points of the crystal sorted into a periodic grid of bins over the unit cell, each bin at
/// least as wide along each axis as the reach it is built for, so that every point whose
/// nearest-image difference from a query point lies within the reach on every axis sits in the
/// query's bin or one of its 26 neighbours. Built once, then only read (any number of threads).
class NeighbourGrid {
public:
    NeighbourGrid() = default;
    NeighbourGrid(const std::vector<Fractional>& points, const Fractional& reach);

    /// Calls visit(n) with the place n (0-based) of every point in the 27 bins about x, each
    /// point once, in no particular order; stops as soon as visit returns false. Returns false
    /// when stopped.
    template <typename Visit>
    bool for_each_candidate(const Fractional& x, Visit&& visit) const {
        const std::array<int, 3> centre = bin_of(x);
        // Along axis 1 the three bins lie side by side in the member list: one or two runs.
        const int n1 = bins_[0];
        std::array<std::array<int, 2>, 2> runs{};  // [first bin, one past the last bin) within a row
        int run_count = 1;
        if (n1 < 3) {
            runs[0] = {0, n1};
        } else if (centre[0] == 0) {
            runs[0] = {0, 2};
            runs[1] = {n1 - 1, n1};
            run_count = 2;
        } else if (centre[0] == n1 - 1) {
            runs[0] = {0, 1};
            runs[1] = {n1 - 2, n1};
            run_count = 2;
        } else {
            runs[0] = {centre[0] - 1, centre[0] + 2};
        }
        const int first3 = bins_[2] < 3 ? 0 : -1, last3 = bins_[2] < 3 ? bins_[2] - 1 : 1;
        const int first2 = bins_[1] < 3 ? 0 : -1, last2 = bins_[1] < 3 ? bins_[1] - 1 : 1;
        for (int o3 = first3; o3 <= last3; ++o3) {
            const int b3 = bins_[2] < 3 ? o3 : wrap(centre[2] + o3, bins_[2]);
            for (int o2 = first2; o2 <= last2; ++o2) {
                const int b2 = bins_[1] < 3 ? o2 : wrap(centre[1] + o2, bins_[1]);
                const std::size_t row = static_cast<std::size_t>(n1 * (b2 + bins_[1] * b3));
                for (int r = 0; r < run_count; ++r) {
                    const std::size_t end = start_[row + static_cast<std::size_t>(runs[r][1])];
                    for (std::size_t n = start_[row + static_cast<std::size_t>(runs[r][0])]; n < end; ++n) {
                        if (!visit(static_cast<int>(members_[n]))) return false;
                    }
                }
            }
        }
        return true;
    }

    /// Bins along each axis.
    const std::array<int, 3>& bins() const { return bins_; }

private:
    static int wrap(int b, int n) { return b < 0 ? b + n : (b >= n ? b - n : b); }
    std::array<int, 3> bin_of(const Fractional& x) const;

    std::array<int, 3> bins_{1, 1, 1};
    std::vector<std::size_t> start_{0, 0};  ///< per bin, the first of its members; one past the last at the end
    std::vector<std::uint32_t> members_;
};

}  // namespace zu
