// Reflections a file gives more than once: a reflection that is a symmetry equivalent or the
// Friedel mate of one read before under the crystal's own operators, and the warning that says
// so when only the first of each is kept.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/crystal/space_groups.hpp"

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

    /// Whether `hkl` repeats a reflection seen before; notes it as seen otherwise.
    bool is_repeat(const Hkl& hkl);

    /// How many calls of is_repeat said so.
    int repeats() const { return repeats_; }

  private:
    using Key = std::array<long long, 3>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    std::vector<IntegerMatrix3> rotations_;
    std::unordered_set<Key, KeyHash> seen_;
    int repeats_ = 0;
};

/// Warns on `terminal`, under the prefix of `routine` ("FOBSIN"), that `repeats` reflections
/// repeat an equivalent read before and that the first of each is kept; nothing when none do.
void warn_repeated_reflections(std::ostream& terminal, std::string_view routine, int repeats);

}  // namespace foundations
