// Coefficient lists in crystal A's area of the work record: sorting by packed reflection index
// (`refsrt`) and merging the entries of equal index (`refsum`).
#pragma once

#include "foundations/reflections/reflections.hpp"

namespace foundations {

/// refsrt: sorts entries 1..ntfref of the list (packed index in apack, first value in aint,
/// second value in aphase) into ascending order of packed index by heap sort; the second value
/// moves with its index only for translation-search types 2 and 3.
void refsrt(memory& work, int ntfref, int tftype);

/// refsum: sorts the list and replaces the entries of each index by one entry holding their sums
/// (the second value only for types 2 and 3); ntfref becomes the number of distinct indices.
void refsum(memory& work, int& ntfref, int tftype);

}  // namespace foundations
