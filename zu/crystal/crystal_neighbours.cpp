// Nearest lattice images, symmetry images and the periodic neighbour grid of zu's packing,
// contact and salt-bridge analyses.
#include "zu/crystal/crystal_neighbours.hpp"

#include <algorithm>
#include <cmath>

namespace zu {

namespace {

/// Most bins along one axis: finer bins would only cost memory.
constexpr int most_bins = 64;
/// The bins are made this much wider than the reach, so that the rounding of the single-precision
/// differences never puts a neighbour beyond the next bin.
constexpr double bin_margin = 1.01;

}  // namespace

Fractional reduce_to_nearest_image(const Fractional& d) {
    Fractional r{};
    for (std::size_t i = 0; i < 3; ++i) {
        // For -1.3: fmod gives -0.3, adding 1 gives 0.7, and subtracting 1 gives -0.3. An input of
        // exactly 0.5 stays 0.5.
        real v = std::fmod(d[i], 1.0f);
        if (v < 0.0f) v += 1.0f;
        if (v > 0.5f) v -= 1.0f;
        r[i] = v;
    }
    return r;
}

Fractional SymmetryOperation::image(const Fractional& x) const {
    Fractional y{};
    for (int i = 1; i <= 3; ++i) {
        real v = 0.0f;
        // rotation is read 1-based through foundations::at, while x and translation are 0-based
        // arrays.
        for (int j = 1; j <= 3; ++j) v += static_cast<real>(foundations::at(rotation, i, j)) * x[static_cast<std::size_t>(j - 1)];
        y[static_cast<std::size_t>(i - 1)] = v + translation[static_cast<std::size_t>(i - 1)];
    }
    return y;
}

SymmetryOperation symmetry_operation(const spgcym& symmetry, int s, int k) {
    SymmetryOperation op;
    op.s = s;
    op.k = k;
    op.rotation = symmetry.irot[static_cast<std::size_t>(s - 1)];
    const Twelfths& t = symmetry.itrn[static_cast<std::size_t>(s - 1)];
    const Twelfths& c = symmetry.icen[static_cast<std::size_t>(k - 1)];
    // The translations are kept in twelfths: t = 6 with c = 0 gives 0.5.
    for (std::size_t i = 0; i < 3; ++i) op.translation[i] = static_cast<real>(t[i] + c[i]) / 12.0f;
    return op;
}

std::vector<SymmetryOperation> symmetry_operations(const spgcym& symmetry) {
    std::vector<SymmetryOperation> operations;
    for (int s = 1; s <= symmetry.nsym; ++s) {
        // nsym x ncen operations; the list is empty when either count is 0.
        for (int k = 1; k <= symmetry.ncen; ++k) operations.push_back(symmetry_operation(symmetry, s, k));
    }
    return operations;
}

Fractional fractional_reach(const celdim& cells, real distance) {
    return {distance * cells.rcell[0], distance * cells.rcell[1], distance * cells.rcell[2]};
}

NeighbourGrid::NeighbourGrid(const std::vector<Fractional>& points, const Fractional& reach) {
    for (std::size_t a = 0; a < 3; ++a) {
        const double width = static_cast<double>(reach[a]) * bin_margin;
        // The bin count is floor(1 / width), so every bin is at least width wide. A reach of 0.12
        // gives a width of 0.1212 and floor(8.25) = 8 bins of 0.125. A zero reach asks for the
        // most bins, and a reach near 1 gives 0, which is raised to 1.
        int n = width > 0.0 ? static_cast<int>(std::floor(1.0 / width)) : most_bins;
        bins_[a] = std::clamp(n, 1, most_bins);
    }
    const std::size_t total = static_cast<std::size_t>(bins_[0]) * static_cast<std::size_t>(bins_[1]) *
                              static_cast<std::size_t>(bins_[2]);
    std::vector<std::size_t> bin_of_point(points.size());
    // A counting sort: each point is counted in the entry after its bin, and the running sums then
    // turn start_ into the first member of every bin.
    start_.assign(total + 1, 0);
    for (std::size_t n = 0; n < points.size(); ++n) {
        const auto b = bin_of(points[n]);
        bin_of_point[n] = static_cast<std::size_t>(b[0] + bins_[0] * (b[1] + bins_[1] * b[2]));
        ++start_[bin_of_point[n] + 1];
    }
    for (std::size_t b = 0; b < total; ++b) start_[b + 1] += start_[b];
    members_.resize(points.size());
    // Members are placed in point order, so within each bin the places ascend.
    std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t n = 0; n < points.size(); ++n) members_[next[bin_of_point[n]]++] = static_cast<std::uint32_t>(n);
}

std::array<int, 3> NeighbourGrid::bin_of(const Fractional& x) const {
    std::array<int, 3> b{};
    for (std::size_t a = 0; a < 3; ++a) {
        double f = static_cast<double>(x[a]);
        // Subtracting floor wraps any coordinate into [0, 1): -0.25 becomes 0.75, which is bin 6
        // of 8. The clamp catches f x n reaching n when rounding leaves f at 1.
        f -= std::floor(f);
        const int n = bins_[a];
        b[a] = std::clamp(static_cast<int>(f * n), 0, n - 1);
    }
    return b;
}

}  // namespace zu
