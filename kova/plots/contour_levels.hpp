// The contour driver's preparations that need no file: the levels of each set and the sections
// to draw.
#pragma once

#include <array>
#include <span>

#include "foundations/crystal/packed_indices.hpp"
#include "kova/records.hpp"

namespace kova {

/// One CNTL set turned into map values (start, end, step) and its number of levels, the levels
/// being start, start + step, ..., end. Start and end with |value| <= 10 are in r.m.s. deviations
/// about the average; a step in 0..2 is in r.m.s. deviations; a step below 0.01 gives one level.
/// A set whose ends change order in the conversion (one end in deviations, one a map value) is
/// put back in order, so it never has fewer than one level.
int convert_level_set(std::array<real, 3>& level, real average, real deviation);

/// The sections the contour driver draws.
struct SectionChoice {
    int first = 1;         ///< -1: the sections holding the top peaks (listed in `top_sections`)
    int last = 0;
    int distinct = 0;      ///< sections listed by the peaks
    int peaks_examined = 0;
    std::array<int, 5> top_sections{};
};

/// The section range: CNTS when both values are positive (the last at most `sections`); all
/// sections when there are fewer than 6; sections 1 to 5 without saved peaks; else the up to five
/// distinct sections of the highest peaks (`section_axis` 1..3 is the axis through the sections).
SectionChoice choose_sections(int cnts_first, int cnts_last, int sections, std::span<const int> peaks,
                              const foundations::GridSizes& ngrid, int section_axis);

}  // namespace kova
