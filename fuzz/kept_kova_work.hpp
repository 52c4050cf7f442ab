// kova's reflection look-up cube (2 x 501**3 reals), kept from one input of a harness to the next:
// the sanitizer marks every byte of so large an area as usable when it is taken and as unusable
// when it is given back, which cost two orders of magnitude more than the runs themselves.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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
    /// The value cells are cleared by the cube itself (the planes it wrote since it was last all
    /// zero; a cube lent out as a work grid comes back as a fresh one). Phase cells are not told
    /// by that box (a run may clear the values more than once), so the whole phase cube is
    /// handed back to the system: it reads as zero again and costs nothing until written.
    void take_back(kova::State& state) {
        foundations::xxpand& cube = state.xxpand;
        if (!cube.is_allocated()) return;
        cube.clear_values();
        // The record is one block, the value cube then the phase cube (see xxpand::grid).
        zero(const_cast<real_type*>(cube.value_cells()) + foundations::cube_cells, foundations::cube_cells);
        cube_ = std::move(cube);
    }

  private:
    using real_type = foundations::real;

    /// Sets `count` reals from `first` to zero: the whole pages among them by giving them back
    /// (private anonymous pages read as zero afterwards), the ends by writing.
    static void zero(real_type* first, std::size_t count) {
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto begin = reinterpret_cast<std::uintptr_t>(first);
        const std::uintptr_t end = begin + count * sizeof(real_type);
        const std::uintptr_t inner_begin = (begin + page - 1) / page * page;
        const std::uintptr_t inner_end = end / page * page;
        if (inner_begin >= inner_end ||
            madvise(reinterpret_cast<void*>(inner_begin), inner_end - inner_begin, MADV_DONTNEED) != 0) {
            std::memset(first, 0, count * sizeof(real_type));
            return;
        }
        std::memset(first, 0, inner_begin - begin);
        std::memset(reinterpret_cast<void*>(inner_end), 0, end - inner_end);
    }

    std::optional<foundations::xxpand> cube_;
};

}  // namespace fuzz
