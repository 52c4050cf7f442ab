// A least-significant-digit radix sort over 32-bit keys, for long lists whose order must be that
// of a stable comparison sort.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace foundations {

/// Sorts data[0..n) by an unsigned 32-bit key, keeping the order of equal keys (a stable sort's
/// order): three passes of 11 bits, each stable, `key(element)` giving the key. A pass whose
/// digit is the same for every element is skipped. `buffer` is work space of n elements; the
/// sorted elements end in `data`.
template <typename T, typename Key>
void stable_radix_sort(T* data, T* buffer, std::size_t n, const Key& key) {
    constexpr int bits = 11;
    constexpr std::uint32_t buckets = 1u << bits;
    constexpr int passes = 3;
    if (n < 2) return;
    const auto digit = [&key](const T& element, int pass) {
        return (static_cast<std::uint32_t>(key(element)) >> (bits * pass)) & (buckets - 1);
    };
    std::vector<std::array<std::size_t, buckets>> counts(passes);
    for (std::size_t i = 0; i < n; ++i)
        for (int pass = 0; pass < passes; ++pass) ++counts[static_cast<std::size_t>(pass)][digit(data[i], pass)];
    T* from = data;
    T* to = buffer;
    for (int pass = 0; pass < passes; ++pass) {
        std::array<std::size_t, buckets>& places = counts[static_cast<std::size_t>(pass)];
        if (places[digit(from[0], pass)] == n) continue;
        std::size_t next = 0;
        for (std::size_t& place : places) {
            const std::size_t count = place;
            place = next;
            next += count;
        }
        for (std::size_t i = 0; i < n; ++i) to[places[digit(from[i], pass)]++] = from[i];
        std::swap(from, to);
    }
    if (from != data) std::copy_n(from, n, data);
}

}  // namespace foundations
