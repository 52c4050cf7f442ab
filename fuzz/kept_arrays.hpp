// The large work arrays of the programs (rotation-function map, calculated-term store), kept from
// one input of a harness to the next: allocating and filling tens of megabytes for every input
// cost far more than reading the input did.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace fuzz {

/// A work array the program allocates at full size and fills with one value when a run first
/// needs it. The harness lends it to the state of each input before the run (empty on the first
/// input: the run allocates it) and takes it back after the run, setting back to that value the
/// entries the run may have written, so that every input meets it as a fresh run does.
template <class T, class Allocator = std::allocator<T>>
class KeptArray {
  public:
    /// Moves the kept array into the state's slot.
    void lend(std::vector<T, Allocator>& slot) { slot = std::move(kept_); }

    /// Takes the array back from the state's slot, with `count` entries from `first` set back to
    /// `initial` (clipped to the array).
    void take_back(std::vector<T, Allocator>& slot, const T& initial, std::int64_t first, std::int64_t count) {
        refill(slot, initial, first, count);
        kept_ = std::move(slot);
    }
    /// Takes it back with every run of `count` entries at multiples of `period` set back (the
    /// per-operator sections of a store); the whole array when `period` is not positive.
    void take_back_periodic(std::vector<T, Allocator>& slot, const T& initial, std::int64_t period, std::int64_t count) {
        if (period <= 0) {
            refill(slot, initial, 0, static_cast<std::int64_t>(slot.size()));
        } else {
            for (std::int64_t first = 0; first < static_cast<std::int64_t>(slot.size()); first += period)
                refill(slot, initial, first, std::min(count, period));
        }
        kept_ = std::move(slot);
    }

  private:
    static void refill(std::vector<T, Allocator>& slot, const T& initial, std::int64_t first, std::int64_t count) {
        const std::int64_t size = static_cast<std::int64_t>(slot.size());
        const std::int64_t begin = std::clamp<std::int64_t>(first, 0, size);
        const std::int64_t end = std::clamp<std::int64_t>(first + std::max<std::int64_t>(count, 0), begin, size);
        std::fill(slot.begin() + begin, slot.begin() + end, initial);
    }

    std::vector<T, Allocator> kept_;
};

}  // namespace fuzz
