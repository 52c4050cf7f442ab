// Contour levels of each set and the sections to draw.
#include "kova/plots/contour_levels.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kova {

int convert_level_set(std::array<real, 3>& level, real average, real deviation) {
    real& start = level[0];
    real& end = level[1];
    real& step = level[2];
    step = std::abs(step);
    // A step below 0.01 means a single level, so end collapses onto start.
    if (step < 0.01f) {
        step = 0.0f;
        end = start;
    }
    if (start > end) std::swap(start, end);
    if (step > 0.0f && step <= 2.0f) step *= deviation;
    if (std::abs(start) <= 10.0f) start = start * deviation + average;
    if (std::abs(end) <= 10.0f) end = end * deviation + average;
    // One end in deviations and one a map value can leave them out of order.
    if (start > end) std::swap(start, end);
    // Adding 1.5 rounds the number of steps and counts the start level too; end is then reset to
    // the last level the step actually reaches.
    const int count = step == 0.0f ? 1 : static_cast<int>((end - start) / step + 1.5f);
    end = static_cast<real>(count - 1) * step + start;
    return count;
}

// Chooses in this order: both ends given (last capped at the section count); all sections when
// there are fewer than 6; sections 1 to 5 with no peaks. Otherwise first = -1 marks the choice by
// peaks, which collects up to five distinct sections of the peaks in their saved order.
SectionChoice choose_sections(int cnts_first, int cnts_last, int sections, std::span<const int> peaks,
                              const foundations::GridSizes& ngrid, int section_axis) {
    SectionChoice choice;
    if (cnts_first > 0 && cnts_last > 0) {
        choice.first = cnts_first;
        choice.last = std::min(sections, cnts_last);
        return choice;
    }
    if (sections < 6) {
        choice.first = 1;
        choice.last = sections;
        return choice;
    }
    if (peaks.empty()) {
        choice.first = 1;
        choice.last = 5;
        return choice;
    }
    choice.first = -1;
    choice.last = sections;
    for (const int index : peaks) {
        ++choice.peaks_examined;
        const foundations::GridPoint point = foundations::pakind(index, ngrid);
        const int section = section_axis == 1 ? point.i : section_axis == 2 ? point.j : point.k;
        const auto listed = std::span(choice.top_sections).first(static_cast<std::size_t>(choice.distinct));
        if (std::find(listed.begin(), listed.end(), section) == listed.end()) {
            choice.top_sections[static_cast<std::size_t>(choice.distinct)] = section;
            ++choice.distinct;
            if (choice.distinct == 5) break;
        }
    }
    return choice;
}

}  // namespace kova
