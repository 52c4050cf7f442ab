// Packed reflection and grid indices.
#include "foundations/crystal/packed_indices.hpp"

#include <climits>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/search_map.hpp"

namespace foundations {

namespace {

/// 501 values of h (or k) per row, 501 * 501 per plane of l.
constexpr int hkl_row = 2 * MAXH + 1;
// With l at most 500 the largest packed index is 500 * 251001 + 500 * 501 + 500 = 125751500, well
// inside an int.
constexpr int hkl_plane = hkl_row * (2 * MAXK + 1);

/// The message lines of a fatal error, without the leading empty line when the layout has none.
std::vector<std::string> message_lines(const std::string& text, const GridIndexOptions& options) {
    std::vector<std::string> lines = split_lines(text);
    // Only the first line is dropped, and only when it is empty; an empty text gives an empty list
    // and nothing is erased.
    if (!options.empty_line_before && !lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    return lines;
}

// Reports the folded index, so a reflection given with l < 0 appears with all three signs flipped,
// followed by the current MAXH, MAXK and MAXL.
[[noreturn]] void refuse_hkl(const Hkl& folded) {
    static const Format cannot_pack(
        "(/, ' PAKHKL> *Fatal* ', 'Can not pack this index - ', 3i5, /, ' PAKHKL> ', "
        "'MAXH, K, and/or L may be too small')");
    static const Format current("(' PAKHKL> ', 'Current maximum H, K, L   ', 3i5, /, ' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate, split_lines(cannot_pack.render({folded[0], folded[1], folded[2]}) +
                                                  current.render({MAXH, MAXK, MAXL})));
}

// Also called by the unpacking pakind before any point is derived, with the raw index as remainder
// and an all-zero point.
[[noreturn]] void refuse_unpacking(int remainder, const GridPoint& point, const GridIndexOptions& options) {
    static const Format error(
        "(/, ' PAKIND> *Fatal* ', 'Error unpacking ', i6, 2x, 3i4, /, ' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate,
                message_lines(error.render({remainder, point.i, point.j, point.k}), options));
}

}  // namespace

int pakhkl(const Hkl& hkl) {
    // Only a negative l flips the signs: (3, -2, -1) becomes (-3, 2, 1), while (3, -2, 0) is kept
    // as it is.
    const Hkl folded = hkl[2] < 0 ? Hkl{-hkl[0], -hkl[1], -hkl[2]} : hkl;
    // Each test guards the arithmetic below: with l bounded the index stays far inside 32 bits.
    if (folded[0] < -MAXH || folded[0] > MAXH) refuse_hkl(folded);
    if (folded[1] < -MAXK || folded[1] > MAXK) refuse_hkl(folded);
    // l needs no lower test because the folding leaves it at 0 or above.
    if (folded[2] > MAXL) refuse_hkl(folded);
    // Every term is non-negative after the tests; for example (0, 0, 0) gives 0 + 250 * 501 + 250
    // = 125500.
    const int index = folded[2] * hkl_plane + (folded[1] + MAXK) * hkl_row + (folded[0] + MAXH);
    // Only (-250, -250, 0) packs to 0, the sole case this branch can catch.
    if (index <= 0) {
        static const Format not_positive(
            "(/, ' PAKHKL> *Fatal* ', 'Packed index [', 3i5, i12, '] is .le. 0', /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate,
                    split_lines(not_positive.render({folded[0] + MAXH, folded[1] + MAXK, folded[2], index})));
    }
    return index;
}

Hkl unpack_hkl(int index) {
    // Reverses pakhkl without checks: 125500 gives l = 0, k = 125500 / 501 - 250 = 0 and h =
    // 125500 % 501 - 250 = 0.
    const int l = index / hkl_plane;
    const int remainder = index % hkl_plane;
    return {remainder % hkl_row - MAXH, remainder / hkl_row - MAXK, l};
}

int pakind(const GridPoint& point, const GridSizes& ngrid, const GridIndexOptions& options) {
    // Adding 1 to the layout's position gives the 1-based index; the sum is kept in long long so a
    // value past INT_MAX is seen before the narrowing cast.
    const long long index = MapLayout{ngrid}.position(point.i, point.j, point.k) + 1;
    if (index <= 0 || index > INT_MAX) {
        static const Format not_positive(
            "(/, ' PAKIND> *Fatal* ', 'Packed index [', 3i4, i8, '] is .le. 0', /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate,
                    message_lines(not_positive.render({point.i, point.j, point.k, index}), options));
    }
    return static_cast<int>(index);
}

GridPoint pakind(int index, const GridSizes& ngrid, const GridIndexOptions& options) {
    // N1 * N2 is formed in long long so a large plane does not overflow int.
    const long long plane = static_cast<long long>(ngrid[0]) * ngrid[1];
    // A grid that was never set, or an index outside it, would divide by zero or name a point
    // beyond the map: both are refused with the unpacking message.
    if (ngrid[0] < 1 || ngrid[1] < 1 || ngrid[2] < 1 || index < 1) refuse_unpacking(index, {}, options);
    GridPoint point;
    // With N = (4, 3, 2), a plane holds 12 points: index 12 leaves remainder 0 and gives (4, 3,
    // 1); index 8 gives j = 2, i = 0, hence (4, 2, 1); index 13 gives (1, 1, 2).
    point.k = static_cast<int>(index / plane);
    const int remainder = static_cast<int>(index % plane);
    if (remainder == 0) {
        // The last point of a plane.
        point.j = ngrid[1];
        point.i = ngrid[0];
    } else {
        point.k += 1;
        point.j = remainder / ngrid[0];
        point.i = remainder % ngrid[0];
        if (point.i == 0) {
            // The last point of a row.
            point.i = ngrid[0];
        } else {
            point.j += 1;
        }
    }
    // An index past N1*N2*N3 ends with k above N3: index 25 in a (4, 3, 2) grid yields k = 3 and
    // is refused, the message quoting the remainder 1.
    if (point.i < 1 || point.j < 1 || point.k < 1 || point.k > ngrid[2])
        refuse_unpacking(remainder, point, options);
    return point;
}

void cvindx(GridPoint& point, int across, int down, const GridSizes& ngrid, const GridIndexOptions& options) {
    const int a = point.i;
    const int b = point.j;
    const int c = point.k;
    // The across value goes to axis `across`, the down value to axis `down` and the section value
    // to the remaining axis; across 1 with down 2, or any pair not listed, leaves the point
    // unchanged.
    if (across == 1 && down == 3) point = {a, c, b};
    if (across == 2 && down == 1) point = {b, a, c};
    if (across == 2 && down == 3) point = {c, a, b};
    if (across == 3 && down == 1) point = {b, c, a};
    if (across == 3 && down == 2) point = {c, b, a};
    static const Format error(
        "(/, ' CVINDX> *Fatal* ', 'Error converting ', a, ' coordinate ', 2i4, /, "
        "' PROGRAM ABORT')");
    const std::array<int, 3> values{point.i, point.j, point.k};
    static constexpr std::array<const char*, 3> letters{"I", "J", "K"};
    // Only upper bounds are tested, on the point already permuted in place, so a coordinate of 0
    // or below passes.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (values[axis] > ngrid[axis]) {
            raise_fatal(FatalKind::terminate,
                        message_lines(error.render({letters[axis], values[axis], ngrid[axis]}), options));
        }
    }
}

std::size_t check_grid_index(int index, const GridSizes& ngrid, std::size_t area_size,
                             const GridIndexOptions& options) {
    const long long points = MapLayout{ngrid}.points();
    // index < 1 is tested first, so the cast to std::size_t never sees a negative value; the index
    // must fit both the grid and the area.
    if (index < 1 || ngrid[0] < 1 || ngrid[1] < 1 || ngrid[2] < 1 || index > points ||
        static_cast<std::size_t>(index) > area_size) {
        static const Format outside(
            "(/, ' PAKIND> *Fatal* ', 'Packed index ', i12, ' lies outside the grid ', 3i6, "
            "/, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate,
                    message_lines(outside.render({index, ngrid[0], ngrid[1], ngrid[2]}), options));
    }
    return static_cast<std::size_t>(index) - 1;
}

}  // namespace foundations
