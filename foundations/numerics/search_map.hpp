// The one way into a search map: the value at each 1-based point (i, j, k) of an N1 x N2 x N3
// grid, stored flat with i fastest, then j, then k.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundations/numerics/constants.hpp"

namespace foundations {

/// The layout of a search map over an N1 x N2 x N3 grid: point (i, j, k), 1-based, lies at the
/// 0-based position (i - 1) + N1 (j - 1) + N1 N2 (k - 1).
struct MapLayout {
    std::array<int, 3> n{};

    /// Number of grid points, counted in 64 bits.
    constexpr std::int64_t points() const { return std::int64_t{n[0]} * n[1] * n[2]; }
    /// Whether (i, j, k) is a point of the grid.
    constexpr bool is_inside(int i, int j, int k) const {
        return i >= 1 && i <= n[0] && j >= 1 && j <= n[1] && k >= 1 && k <= n[2];
    }
    /// The 0-based position of point (i, j, k); not checked against the grid.
    constexpr std::int64_t position(int i, int j, int k) const {
        return (std::int64_t{i} - 1) + std::int64_t{n[0]} * (j - 1) + std::int64_t{n[0]} * n[1] * (k - 1);
    }
};

/// A search map seen through its layout: map(i, j, k) is the value at point (i, j, k), which must
/// lie inside the grid. `Value` is `real`, or `const real` for a map only read.
template <class Value>
class BasicMapView {
  public:
    BasicMapView(std::span<Value> values, const std::array<int, 3>& n) : values_(values), layout_{n} {}

    Value& operator()(int i, int j, int k) const {
        return values_[static_cast<std::size_t>(layout_.position(i, j, k))];
    }
    const MapLayout& layout() const { return layout_; }
    /// Whether the map holds every point of its grid.
    bool holds_grid() const {
        return layout_.n[0] >= 1 && layout_.n[1] >= 1 && layout_.n[2] >= 1 &&
               layout_.points() <= static_cast<std::int64_t>(values_.size());
    }

  private:
    std::span<Value> values_;
    MapLayout layout_;
};

using MapView = BasicMapView<real>;
using ConstMapView = BasicMapView<const real>;

}  // namespace foundations
