// Sorting and merging of coefficient lists.
#include "foundations/reflections/coefficient_lists.hpp"

#include <stdexcept>
#include <string>

namespace foundations {

namespace {

void check_list(const memory& work, int ntfref) {
    if (ntfref > 0 && static_cast<std::size_t>(ntfref) > work.apack.size()) {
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

void refsrt(memory& work, int ntfref, int tftype) {
    check_list(work, ntfref);
    const int n = ntfref;
    if (n <= 1) return;
    const bool with_second = tftype >= 2;
    // Entry e, 1-based, of the three columns.
    auto get = [&](int e) {
        const auto i = static_cast<std::size_t>(e - 1);
        return Entry{work.apack[i], work.aint[i], with_second ? work.aphase[i] : 0.0f};
    };
    auto put = [&](int e, const Entry& entry) {
        const auto i = static_cast<std::size_t>(e - 1);
        work.apack[i] = entry.index;
        work.aint[i] = entry.first;
        if (with_second) work.aphase[i] = entry.second;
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
            if (j < right &&
                work.apack[static_cast<std::size_t>(j - 1)] < work.apack[static_cast<std::size_t>(j)]) {
                j += 1;
            }
            if (aside.index < work.apack[static_cast<std::size_t>(j - 1)]) {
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

void refsum(memory& work, int& ntfref, int tftype) {
    if (ntfref <= 1) return;
    refsrt(work, ntfref, tftype);
    const bool with_second = tftype >= 2;
    const auto n = static_cast<std::size_t>(ntfref);
    int merged = 0;
    int current = work.apack[0];
    double first = work.aint[0];
    double second = with_second ? work.aphase[0] : 0.0;
    auto close = [&] {
        const auto slot = static_cast<std::size_t>(merged);
        merged += 1;
        work.apack[slot] = current;
        work.aint[slot] = static_cast<real>(first);
        if (with_second) work.aphase[slot] = static_cast<real>(second);
    };
    for (std::size_t e = 1; e < n; ++e) {
        if (work.apack[e] == current) {
            first += work.aint[e];
            if (with_second) second += work.aphase[e];
            continue;
        }
        close();
        current = work.apack[e];
        first = work.aint[e];
        second = with_second ? work.aphase[e] : 0.0;
    }
    close();
    ntfref = merged;
}

}  // namespace foundations
