// The contour driver's preparations that need no file: the levels of each set and the sections
// to draw (shared with the translation maps' driver).
#pragma once

#include "foundations/plots/contour_levels.hpp"
#include "kova/records/records.hpp"

namespace kova {

using foundations::choose_sections;
using foundations::convert_level_set;
using foundations::SectionChoice;

}  // namespace kova
