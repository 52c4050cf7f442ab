// Sorting and merging of coefficient lists.
#include "foundations/reflections/coefficient_lists.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace foundations {

namespace {

// Throws when the count in use exceeds the shorter of packed and values, or, with the second
// column, the phases span; a count of zero or less is not checked.
void check_list(const PackedReflections& list, int ntfref, bool with_second) {
    const std::size_t size = std::min(list.packed.size(), list.values.size());
    if (ntfref > 0 && (static_cast<std::size_t>(ntfref) > size ||
                       (with_second && static_cast<std::size_t>(ntfref) > list.phases.size()))) {
        throw std::out_of_range("coefficient list: " + std::to_string(ntfref) +
                                " entries outside crystal A's area");
    }
}

/// One entry of the list, taken aside while the heap is rebuilt.
struct Entry {
    int index;
    real first;
    real second;
};

}  // namespace

// Only the packed column is compared; values and phases move with their index. Heap sort is not
// stable, so entries of equal index may end in any order.
void refsrt(const PackedReflections& list, int tftype) {
    const int ntfref = list.count;
    const bool with_second = tftype >= 2;
    check_list(list, ntfref, with_second);
    const int n = ntfref;
    // Zero or one entries are already sorted.
    if (n <= 1) return;
    // Entry e, 1-based, of the three columns.
    auto get = [&](int e) {
        const auto i = static_cast<std::size_t>(e - 1);
        return Entry{list.packed[i], list.values[i], with_second ? list.phases[i] : 0.0f};
    };
    auto put = [&](int e, const Entry& entry) {
        const auto i = static_cast<std::size_t>(e - 1);
        list.packed[i] = entry.index;
        list.values[i] = entry.first;
        if (with_second) list.phases[i] = entry.second;
    };
    // Heap sort: the heap is built from the middle of the list downwards, then its top is moved
    // to the growing sorted tail.
    int left = n / 2 + 1;
    int right = n;
    for (;;) {
        Entry aside;
        if (left > 1) {
            left -= 1;
            aside = get(left);
        } else {
            aside = get(right);
            put(right, get(1));
            right -= 1;
            if (right == 1) {
                put(1, aside);
                return;
            }
        }
        int i = left;
        int j = 2 * left;
        while (j <= right) {
            // Follows the child with the larger packed index.
            if (j < right &&
                list.packed[static_cast<std::size_t>(j - 1)] < list.packed[static_cast<std::size_t>(j)]) {
                j += 1;
            }
            // The entry taken aside stops at the first child whose index is not larger, equal
            // indices included.
            if (aside.index < list.packed[static_cast<std::size_t>(j - 1)]) {
                put(i, get(j));
                i = j;
                j = 2 * j;
            } else {
                break;
            }
        }
        put(i, aside);
    }
}

// Sums run in double and are written back in place over the sorted list; a slot is written only
// after every entry at or before it has been read. Example: indices 3, 1, 3 with values 1, 2, 4
// sort to 1, 3, 3 and merge to 1:2 and 3:5, returning 2; entries past the merged count keep their
// old contents.
int refsum(const PackedReflections& list, int tftype) {
    const int ntfref = list.count;
    // Zero or one entries are returned unchanged, without sorting.
    if (ntfref <= 1) return ntfref;
    refsrt(list, tftype);
    const bool with_second = tftype >= 2;
    const auto n = static_cast<std::size_t>(ntfref);
    int merged = 0;
    int current = list.packed[0];
    double first = list.values[0];
    double second = with_second ? list.phases[0] : 0.0;
    // Writes the run just finished into the next output slot and advances merged.
    auto close = [&] {
        const auto slot = static_cast<std::size_t>(merged);
        merged += 1;
        list.packed[slot] = current;
        list.values[slot] = static_cast<real>(first);
        if (with_second) list.phases[slot] = static_cast<real>(second);
    };
    for (std::size_t e = 1; e < n; ++e) {
        if (list.packed[e] == current) {
            first += list.values[e];
            if (with_second) second += list.phases[e];
            continue;
        }
        close();
        current = list.packed[e];
        first = list.values[e];
        second = with_second ? list.phases[e] : 0.0;
    }
    // The last run has no following index to close it.
    close();
    return merged;
}

}  // namespace foundations
