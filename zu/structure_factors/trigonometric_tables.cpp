// The tables behind zu's structure-factor sums: the steps of a cycle and the look-up tables.
#include "zu/structure_factors/trigonometric_tables.hpp"

#include <cmath>

namespace zu {

// Built once on the first call, as a function-local static, and shared by every later call. Entry
// 2j holds cos(2πj/256) and entry 2j+1 holds sin(2πj/256), so cos_sin_of_cycles reads each step as
// one adjacent pair.
const CycleSteps& cycle_steps() {
    static const CycleSteps steps = [] {
        CycleSteps values{};
        for (int j = 0; j < cycle_step_count; ++j) {
            values[static_cast<std::size_t>(2 * j)] = std::cos(2.0 * std::numbers::pi * j / cycle_step_count);
            values[static_cast<std::size_t>(2 * j + 1)] = std::sin(2.0 * std::numbers::pi * j / cycle_step_count);
        }
        return values;
    }();
    return steps;
}

// The step is 2π/luktbl::size because acos(-1) is π. cosine_sine pairs are copied from the entries
// just narrowed to real. `filled` is set only after every entry has been written.
void tables(luktbl& t) {
    const double step = 2.0 * std::acos(-1.0) / luktbl::size;
    for (int j = 0; j < luktbl::size; ++j) {
        t.sine[static_cast<std::size_t>(j)] = static_cast<real>(std::sin(step * j));
        t.cosine[static_cast<std::size_t>(j)] = static_cast<real>(std::cos(step * j));
        t.exponential[static_cast<std::size_t>(j)] = static_cast<real>(std::exp(-j / 720.0));
        t.cosine_sine[static_cast<std::size_t>(j)] = {t.cosine[static_cast<std::size_t>(j)], t.sine[static_cast<std::size_t>(j)]};
    }
    t.filled = true;
}

}  // namespace zu
