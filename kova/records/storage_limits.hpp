// The storage limits of the rotation-function program, in the order the termination routine lists
// them; the reflection files and the records are sized by them.
#pragma once

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/plots/contour_tracer.hpp"
#include "foundations/reflections/reflection_lists.hpp"
#include "foundations/reflections/resolution_shells.hpp"

namespace kova {

inline constexpr int MAXH = foundations::MAXH;
inline constexpr int MAXK = foundations::MAXK;
inline constexpr int MAXL = foundations::MAXL;
inline constexpr int MAXREF = 500000;
inline constexpr int MAXBIG = foundations::MAXBIG;
inline constexpr int MAXGRD = 9000000;
inline constexpr int MAXLAX = 10;
inline constexpr int MAXLOC = 100;
inline constexpr int MAXBOX = 5;
inline constexpr int MAXSHL = foundations::MAXSHL;
inline constexpr int MAXSHO = 10;
inline constexpr int MAXPKS = 2000;
// The contour tracer's limits: a section's rows and columns, a line's points, a level's marks.
inline constexpr int MAXROW = foundations::max_section_points;
inline constexpr int MAXCOL = foundations::max_section_points;
inline constexpr int MAXPTS = foundations::MAXPTS;
inline constexpr int MAXCVS = foundations::MAXCVS;
inline constexpr int MAXLVL = 5;
inline constexpr int MAXLIN = 7;

}  // namespace kova
