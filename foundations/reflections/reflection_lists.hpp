// The lists the reflection routines act on, seen through their columns: a list of reflections
// under packed indices, and a large-term list (indices, value, phase and the count in use).
#pragma once

#include <span>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/constants.hpp"

namespace foundations {

/// Large terms of a large-term list.
inline constexpr int MAXBIG = 250000;

/// Value of a large-term slot that holds no term.
inline constexpr real empty_large_term = -9999.0f;

/// A list of reflections under packed indices: entry i (0-based) is packed[i] with its value and
/// its phase (or second value); `count` entries are in use, the spans cover the whole area.
struct PackedReflections {
    std::span<int> packed;
    std::span<real> values;
    std::span<real> phases;
    int count = 0;
};

/// One large term: its indices, its value and its phase in degrees.
struct LargeTerm {
    Hkl hkl{};
    real value = 0;
    real phase = 0;
};

/// A large-term list: entry i (0-based) is indices[i] with values[i] and, when the list carries
/// phases, phases[i] (empty when it carries none). The spans cover the whole area; `count` names
/// the entries in use and is the list's own count, which the routines set.
struct LargeTerms {
    std::span<Hkl> indices;
    std::span<real> values;
    std::span<real> phases;
    int& count;

    bool has_phases() const { return !phases.empty(); }
};

}  // namespace foundations
