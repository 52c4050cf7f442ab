// zu's large work areas, kept from one input of a harness to the next: the calculated-term store
// (MAXREF and MAXRER pairs, some twenty megabytes) and the storage of the reflection list (grown
// afresh by every reading otherwise, each step a new block from the sanitizer's allocator).
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz/kept_arrays.hpp"
#include "zu/state/records.hpp"
#include "zu/state/state.hpp"

namespace fuzz {

/// Lends the kept areas to a state for one input and takes them back at its end: the store zero
/// again, the reflection list empty (its storage kept).
class KeptZuWork {
  public:
    void lend(zu::State& state) {
        fixed_.lend(state.caldat.fixed);
        per_operator_.lend(state.caldat.per_operator);
        state.obsdat.packed_index = std::move(packed_index_);
        state.obsdat.values = std::move(values_);
        state.obsdat.packed_index.clear();
        state.obsdat.values.clear();
    }
    /// The run wrote the store only for the entries of its reflection list: one pair each, and
    /// one for each symmetry copy in the copy's section of term_limit pairs.
    void take_back(zu::State& state) {
        const zu::obsdat& data = state.obsdat;
        const std::int64_t entries = std::max(data.nref, data.nrefin);
        fixed_.take_back(state.caldat.fixed, zu::CalculatedPair{}, 0, entries);
        per_operator_.take_back_periodic(state.caldat.per_operator, zu::CalculatedPair{}, data.term_limit, entries);
        packed_index_ = std::move(state.obsdat.packed_index);
        values_ = std::move(state.obsdat.values);
    }

  private:
    KeptArray<zu::CalculatedPair, zu::ZeroPagesAllocator<zu::CalculatedPair>> fixed_;
    KeptArray<zu::CalculatedPair, zu::ZeroPagesAllocator<zu::CalculatedPair>> per_operator_;
    std::vector<int> packed_index_;
    std::vector<std::array<zu::real, 3>> values_;
};

/// The kept areas of a harness (one per harness program).
inline KeptZuWork& kept_zu_work() {
    static KeptZuWork work;
    return work;
}

}  // namespace fuzz
