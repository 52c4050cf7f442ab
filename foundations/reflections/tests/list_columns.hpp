// Owned columns behind the list views, for the tests of the routines that act on reflection lists
// and large-term lists: a reflection list under packed indices, and a large-term list at its limit.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "foundations/reflections/reflection_lists.hpp"

namespace foundations::testing {

/// A reflection list of `area` entries (packed index, value, phase), all zero, `count` in use.
struct ReflectionColumns {
    explicit ReflectionColumns(std::size_t area = 500000)
        : packed(area, 0), values(area, 0.0f), phases(area, 0.0f) {}
    std::vector<int> packed;
    std::vector<real> values;
    std::vector<real> phases;
    int count = 0;

    PackedReflections view() { return {packed, values, phases, count}; }
    /// Appends an entry.
    void add(const Hkl& hkl, real value, real phase = 0) {
        const auto i = static_cast<std::size_t>(count);
        packed[i] = pakhkl(hkl);
        values[i] = value;
        phases[i] = phase;
        count += 1;
    }
};

/// A large-term list of MAXBIG slots holding no term, `count` in use.
struct LargeTermColumns {
    std::vector<Hkl> indices = std::vector<Hkl>(MAXBIG, Hkl{});
    std::vector<real> values = std::vector<real>(MAXBIG, empty_large_term);
    std::vector<real> phases = std::vector<real>(MAXBIG, 0.0f);
    int count = 0;

    /// The list, carrying its phases or not.
    LargeTerms view(bool with_phases) {
        return {indices, values, with_phases ? std::span<real>(phases) : std::span<real>(), count};
    }
};

}  // namespace foundations::testing
