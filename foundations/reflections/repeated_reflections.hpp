// Reflections a file gives more than once: a reflection that is a symmetry equivalent or the
// Friedel mate of one kept before under the crystal's own operators, the test that rejects it as
// a repeat, and the warning that says so when only the first of each is kept.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "foundations/reflections/reflection_reader.hpp"

namespace foundations {

struct spgcym;

/// The reflections of one reading seen so far, each under one index for itself, its symmetry
/// equivalents and their Friedel mates: the smallest (h, k, l) of the images of (h, k, l) and
/// (-h, -k, -l) under the operators of the crystal.
class SeenReflections {
  public:
    /// The operators of crystal 1..3 of `symmetry` (the identity alone when it has none), with room
    /// for `expected` reflections at once (at least a typical file's; the set grows past it).
    SeenReflections(const spgcym& symmetry, int crystal, std::size_t expected = 0);

    /// The given `rotations` (the identity alone when there are none), as above.
    explicit SeenReflections(std::span<const IntegerMatrix3> rotations, std::size_t expected = 0);

    /// Whether `hkl` repeats a reflection seen before; notes it as seen otherwise.
    bool is_repeat(const Hkl& hkl);

    /// How many calls of is_repeat said so.
    int repeats() const { return repeats_; }

  private:
    void reserve(std::size_t expected);

    using Key = std::array<long long, 3>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    std::vector<IntegerMatrix3> rotations_;
    std::unordered_set<Key, KeyHash> seen_;
    int repeats_ = 0;
};

/// What a reading does with a reflection of resolution s = 1/d**2: the first test of `filter` that
/// turns it away; else Rejection::repeat when it repeats a reflection `seen` holds; else
/// Rejection::none, and `seen` notes it. So the reflection kept of each is the first of the file
/// that passes the cut-offs (resolution, sigma, the limits of F), and a repeat is counted only
/// once the filter has passed it.
Rejection test_reflection(const ReflectionFilter& filter, SeenReflections& seen, real s,
                          const Reflection& reflection);

/// Warns on `terminal`, under the prefix of `routine` ("FOBSIN"), that `repeats` reflections
/// repeat an equivalent read before and that the first of each is kept; nothing when none do.
void warn_repeated_reflections(std::ostream& terminal, std::string_view routine, int repeats);

}  // namespace foundations
