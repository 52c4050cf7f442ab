// Coefficient lists under packed reflection indices: sorting by packed index (`refsrt`) and
// merging the entries of equal index (`refsum`).
#pragma once

#include "foundations/reflections/reflection_lists.hpp"

namespace foundations {

/// refsrt: sorts the entries in use of the list (packed index, first value in `values`, second
/// value in `phases`) into ascending order of packed index by heap sort; the second value moves
/// with its index only for translation-search types 2 and 3.
void refsrt(const PackedReflections& list, int tftype);

/// refsum: sorts the list and replaces the entries of each index by one entry holding their sums
/// (the second value only for types 2 and 3); returns the number of distinct indices, the list's
/// new count.
int refsum(const PackedReflections& list, int tftype);

}  // namespace foundations
