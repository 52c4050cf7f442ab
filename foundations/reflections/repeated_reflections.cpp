// Reflections given more than once in a file, under the crystal's operators.
#include "foundations/reflections/repeated_reflections.hpp"

#include <algorithm>
#include <functional>
#include <ostream>

#include "foundations/crystal/symmetry.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

namespace {

/// The reflections a set has room for from the start: growing it by rehashing cost the readers of
/// a typical file a third of their time.
constexpr std::size_t typical_reflections = 16384;

}  // namespace

SeenReflections::SeenReflections(const spgcym& symmetry, int crystal, std::size_t expected) {
    // An out-of-range crystal number is clamped, so 0 reads crystal 1's operators and 7 reads
    // crystal 3's; the operator count is clamped the same way, so a negative or oversized nsym
    // never reads past the irot table.
    const auto c = static_cast<std::size_t>(std::clamp(crystal, 1, 3) - 1);
    const int count = std::clamp(symmetry.nsym[c], 0, max_symmetry_operators);
    for (int m = 0; m < count; ++m) rotations_.push_back(symmetry.irot[c][static_cast<std::size_t>(m)]);
    reserve(expected);
}

SeenReflections::SeenReflections(std::span<const IntegerMatrix3> rotations, std::size_t expected)
    : rotations_(rotations.begin(), rotations.end()) {
    reserve(expected);
}

void SeenReflections::reserve(std::size_t expected) {
    // With the identity alone, is_repeat still folds each (h, k, l) with its Friedel mate; the set
    // starts with room for at least typical_reflections keys.
    if (rotations_.empty()) rotations_.push_back({1, 0, 0, 0, 1, 0, 0, 0, 1});
    seen_.reserve(std::max(expected, typical_reflections));
}

std::size_t SeenReflections::KeyHash::operator()(const Key& key) const {
    std::size_t hash = 0;
    // Multiply-then-xor makes the order of the indices count, so (1, 2, 3) and (3, 2, 1) usually
    // hash apart.
    for (const long long index : key) hash = hash * 1000003u ^ std::hash<long long>{}(index);
    return hash;
}

bool SeenReflections::is_repeat(const Hkl& hkl) {
    // The key is the lexicographically smallest image (std::array's operator<) over both signs and
    // every operator; with the identity alone, (1, -2, 0) and (-1, 2, 0) both give (-1, 2, 0).
    Key smallest{};
    bool first = true;
    for (const long long sign : {1LL, -1LL}) {
        const std::array<long long, 3> v{sign * hkl[0], sign * hkl[1], sign * hkl[2]};
        for (const IntegerMatrix3& r : rotations_) {
            // The image is the row vector v times R.
            Key image{};
            // at(r, i, j) is read with 1-based row and column: component j sums v[i-1] times R(i,
            // j) down column j.
            for (int j = 1; j <= 3; ++j)
                image[static_cast<std::size_t>(j - 1)] = v[0] * at(r, 1, j) + v[1] * at(r, 2, j) + v[2] * at(r, 3, j);
            if (first || image < smallest) smallest = image;
            first = false;
        }
    }
    // insert's second is true only for a key not held before, so the first reflection of each
    // family is kept and only later ones are counted.
    if (seen_.insert(smallest).second) return false;
    ++repeats_;
    return true;
}

Rejection test_reflection(const ReflectionFilter& filter, SeenReflections& seen, real s,
                          const Reflection& reflection) {
    const Rejection why = filter.test(s, reflection.f, reflection.sigma);
    if (why != Rejection::none) return why;
    return seen.is_repeat(reflection.hkl) ? Rejection::repeat : Rejection::none;
}

void warn_repeated_reflections(std::ostream& terminal, std::string_view routine, int repeats) {
    if (repeats == 0) return;
    static const Format warning(
        "(1x, a, '> *Warning* ', i8, ' reflections repeat an equivalent read before: ', 'the first of each is kept')");
    warning.write(terminal, {std::string(routine), repeats});
}

}  // namespace foundations
