// The tables behind zu's structure-factor sums: the look-up tables of TABL (`tables`) and the
// 256 steps of a cycle from which cos_sin_of_cycles takes the cosine and sine of a phase.
#pragma once

#include <array>
#include <cstddef>
#include <numbers>

#include "zu/state/records.hpp"

namespace zu {

/// Steps per cycle of the table of cos_sin_of_cycles.
inline constexpr int cycle_step_count = 256;
using CycleSteps = std::array<double, 2 * cycle_step_count>;

/// cos and sin of 2 pi j / 256, j = 0..255, as pairs: the steps of cos_sin_of_cycles.
const CycleSteps& cycle_steps();

/// cos and sin of 2 pi t (t in cycles, |t| below 2^40): t split into the nearest 256th of a cycle,
/// taken from a table, and a rest of at most 1/512 cycle, whose sine and cosine come from short
/// series (error below 1e-12); the two are combined by the angle-sum formulas. `steps` is
/// cycle_steps(), fetched once outside the caller's loop.
inline void cos_sin_of_cycles(double t, const CycleSteps& steps, double& c, double& s) {
    constexpr double rounding = 6755399441055744.0;  // 1.5 * 2^52: adding and removing it rounds
    const double scaled = cycle_step_count * t;
    const double nearest = (scaled + rounding) - rounding;
    const double x = (scaled - nearest) * (2.0 * std::numbers::pi / cycle_step_count);
    const double x2 = x * x;
    const double rs = x * (1.0 - x2 * (1.0 / 6) * (1.0 - x2 * (1.0 / 20)));
    const double rc = 1.0 - x2 * 0.5 * (1.0 - x2 * (1.0 / 12));
    const std::size_t j = 2 * (static_cast<std::size_t>(static_cast<long long>(nearest)) & (cycle_step_count - 1));
    c = steps[j] * rc - steps[j + 1] * rs;
    s = steps[j + 1] * rc + steps[j] * rs;
}

/// tables: fills the sine, cosine and exponential tables of `luktbl`.
void tables(luktbl& tables);

}  // namespace zu
