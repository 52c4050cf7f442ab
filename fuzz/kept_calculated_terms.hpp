// zu's calculated-term store (MAXREF and MAXRER pairs, some twenty megabytes), kept from one input
// of a harness to the next.
#pragma once

#include <algorithm>
#include <cstdint>

#include "fuzz/kept_arrays.hpp"
#include "zu/records.hpp"

namespace fuzz {

/// Lends the kept store to a state for one input and takes it back at its end, zero again.
class KeptCalculatedTerms {
  public:
    void lend(zu::caldat& store) {
        fixed_.lend(store.fixed);
        per_operator_.lend(store.per_operator);
    }
    /// The run wrote the store only for the entries of its reflection list: one pair each, and
    /// one for each symmetry copy in the copy's section of term_limit pairs.
    void take_back(zu::caldat& store, const zu::obsdat& data) {
        const std::int64_t entries = std::max(data.nref, data.nrefin);
        fixed_.take_back(store.fixed, zu::CalculatedPair{}, 0, entries);
        per_operator_.take_back_periodic(store.per_operator, zu::CalculatedPair{}, data.term_limit, entries);
    }

  private:
    KeptArray<zu::CalculatedPair, zu::ZeroPagesAllocator<zu::CalculatedPair>> fixed_;
    KeptArray<zu::CalculatedPair, zu::ZeroPagesAllocator<zu::CalculatedPair>> per_operator_;
};

}  // namespace fuzz
