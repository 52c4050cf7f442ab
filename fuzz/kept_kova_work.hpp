// kova's reflection look-up cube (2 x 501**3 reals), kept from one input of a harness to the next:
// the sanitizer marks every byte of so large an area as usable when it is taken and as unusable
// when it is given back, which cost two orders of magnitude more than the runs themselves.
#pragma once

#include <cstring>
#include <optional>
#include <utility>

#include "foundations/crystal/p1_expansion.hpp"
#include "kova/records/state.hpp"

namespace fuzz {

/// Lends the kept cube to a state for one input and takes it back at its end, all zero again.
class KeptKovaWork {
  public:
    void lend(kova::State& state) {
        if (cube_) state.xxpand = std::move(*cube_);
        cube_.reset();
    }
    /// The run wrote the cube through its expansion (value and phase cells inside the written
    /// box): those planes of both cubes are cleared. A cube that was lent out as a work grid, or
    /// that tells no box, may hold anything and is let go.
    void take_back(kova::State& state) {
        foundations::xxpand& cube = state.xxpand;
        if (!cube.is_allocated()) return;
        const std::optional<foundations::xxpand::WrittenBox> box = cube.written_box();
        if (!box) return;
        // The record is one block, the value cube then the phase cube (see xxpand::grid).
        real_type* phases = const_cast<real_type*>(cube.value_cells()) + foundations::cube_cells;
        const std::ptrdiff_t first = foundations::xxpand::cell_offset(foundations::xxpand::lowest[0],
                                                                      foundations::xxpand::lowest[1], box->low[2]);
        const std::ptrdiff_t planes = box->high[2] - box->low[2] + 1;
        std::memset(phases + first, 0, static_cast<std::size_t>(planes * foundations::xxpand::plane_stride) * sizeof(real_type));
        cube.clear_values();
        cube_ = std::move(cube);
    }

  private:
    using real_type = foundations::real;
    std::optional<foundations::xxpand> cube_;
};

}  // namespace fuzz
