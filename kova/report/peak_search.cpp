// Peak search of a search-function map.
#include "kova/report/peak_search.hpp"

#include <array>
#include <ostream>
#include <span>
#include <string>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/numerics/search_map.hpp"
#include "kova/grids/reported_map.hpp"
#include "kova/grids/search_angles.hpp"
#include "kova/report/peak_refinement.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;
using foundations::GridPoint;

namespace {

/// The kind of map, which decides the merging and the listing layout.
enum class MapKind { rotation, real_space, translation };

// When both types are set, translation wins over real-space.
MapKind map_kind(const State& state) {
    if (state.tfuncn.tftype > 0) return MapKind::translation;
    if (state.miscel.rsrfty > 0) return MapKind::real_space;
    return MapKind::rotation;
}

// Grid indices are 1-based: index 1 reads map[0].
real value_at(std::span<const real> map, int index) {
    return map[static_cast<std::size_t>(index - 1)];
}

/// No neighbour in the 3 x 3 x 3 box about the point (inside the grid, no wrap-around) is higher.
bool is_local_maximum(const foundations::ConstMapView& map, const GridPoint& p, real v) {
    // The box is clipped at the grid edges, so edge points face fewer neighbours. Equal neighbours
    // do not block a maximum, so a flat top can give several peaks.
    const foundations::GridSizes& n = map.layout().n;
    for (int k = std::max(1, p.k - 1); k <= std::min(n[2], p.k + 1); ++k) {
        for (int j = std::max(1, p.j - 1); j <= std::min(n[1], p.j + 1); ++j) {
            for (int i = std::max(1, p.i - 1); i <= std::min(n[0], p.i + 1); ++i) {
                if (map(i, j, k) > v) return false;
            }
        }
    }
    return true;
}

void write_threshold(std::ostream& print, real pkcut, real threshold) {
    static const Format head(
        "(//, 5x, 'Search Function Map Peak Search --', //, 10x, 'Peaks are selected above ', f5.2, "
        "' sigma level, or on absolute scale ', f7.2)");
    head.write(print, {pkcut, threshold});
}

void write_listing_head(State& state, MapKind kind, int listed) {
    std::ostream& print = state.print;
    if (kind == MapKind::translation) {
        static const Format head(
            "(5x, 'Listing of the Top ', i4, ' Peaks --', //, 10x, 'No.', 4x, '  I  J  K', 12x, 'x', 5x, "
            "'y', 5x, 'z', 13x, 'Height', 2x, 'Ht/Sigma', /)");
        head.write(print, {listed});
        return;
    }
    if (kind == MapKind::real_space) {
        static const Format head(
            "(5x, 'Listing of the Top ', i4, ' Peaks --', //, 10x, 'No.', 4x, '  I  J  K', 12x, "
            "'O F F S E T', 19x, ' V A L U E ', 13x, 'Height', 2x, 'Ht/Sigma', /)");
        head.write(print, {listed});
        return;
    }
    const ListingColumnNames names = listing_column_names(state.angtyp);
    const auto& first = names.first;
    const auto& second = names.second;
    static const Format head(
        "(5x, 'Listing of the Top ', i4, ' Peaks --', //, 10x, 'No.', 4x, '   I   J   K', 10x, 'S A N G L E', "
        "19x, 'O A N G L E', 11x, 'Height', 5x, 'Ht/Sigma', /, 39x, '(', a, ', ', a, ')', 18x, '(', a, ', ', a, "
        "')', /, 35x, a, 5x, a, 5x, a, 8x, a, 5x, a, 5x, a, /)");
    head.write(print, {listed, names.first_type, names.first_convention, names.second_type,
                       names.second_convention, first[0], first[1], first[2],
                       second[0], second[1], second[2]});
}

void write_peak(State& state, MapKind kind, int p, const GridPoint& point, real height, real avg, real sd) {
    const Triple a = search_values(state.slimtz, point);
    // A flat background (sd 0) gives no ratio: 0, as the other peak listings print it.
    const real ratio = sd > 0 ? (height - avg) / sd : 0.0f;
    if (kind == MapKind::translation) {
        static const Format row("(10x, i3, 4x, 3i4, 3x, 3f9.3, 3x, 2f9.3)");
        row.write(state.print, {p, point.i, point.j, point.k, a[0], a[1], a[2], height, ratio});
        return;
    }
    Triple b{};
    if (kind == MapKind::real_space) {
        // The real-space offset base is rsrfv entry number rsrfty, added to the grid values.
        const Triple& base = state.miscel.rsrfv[static_cast<std::size_t>(state.miscel.rsrfty - 1)];
        for (std::size_t m = 0; m < 3; ++m) b[m] = a[m] + base[m];
    } else {
        // Rotation maps list the output angles of the grid point's rotation.
        b = output_angles(state, search_rotation(state.angtyp, a));
    }
    static const Format row("(10x, i3, 4x, 3i4, 3x, 3f9.3, 3x, 3f9.3, 3x, f7.2, 3x, f6.2)");
    row.write(state.print, {p, point.i, point.j, point.k, a[0], a[1], a[2], b[0], b[1], b[2], height, ratio});
}

/// Steps 1 to 5 of the search: scans the grid (third angle outermost) and saves the local maxima
/// above the threshold, merging repeats of one rotation; false when the grid has no point.
bool scan_peaks(State& state, std::span<const real> map, MapKind kind, real threshold) {
    svpeak& peaks = state.svpeak;
    const foundations::GridSizes& n = state.slimtz.ngrid;
    const foundations::ConstMapView grid_map(map, n);
    bool scanned = false;
    for (int k = 1; k <= n[2]; ++k) {
        for (int j = 1; j <= n[1]; ++j) {
            for (int i = 1; i <= n[0]; ++i) {
                scanned = true;
                const GridPoint point{i, j, k};
                const real v = grid_map(i, j, k);
                // The threshold test is strict, and written so that a NaN value is also rejected.
                if (!(v > threshold) || !is_local_maximum(grid_map, point, v)) continue;
                const int index = foundations::pakind(point, n);
                // Translation peaks are never merged; for the other maps, smpeak gives the number
                // of a saved peak with the same rotation.
                const int same = kind == MapKind::translation ? 0 : smpeak(state, point);
                if (same > 0) {
                    int& saved = peaks.ipeak[static_cast<std::size_t>(same - 1)];
                    // A repeat replaces the saved index only when it is higher, and that peak
                    // keeps its place in the list.
                    if (v > value_at(map, saved)) saved = index;
                    continue;
                }
                // At MAXPKS peaks, scanning stops and the peaks found so far are kept and listed.
                if (peaks.npeak == MAXPKS) {
                    static const Format too_many(
                        "(' PKSEAR> *Warning* More than ', i5, ' peaks found already, skipping to output', /, "
                        "' PKSEAR> The PKCUT parameter of command PEAK should be increased')");
                    too_many.write(state.terminal, {MAXPKS});
                    return true;
                }
                peaks.ipeak[static_cast<std::size_t>(peaks.npeak)] = index;
                ++peaks.npeak;
            }
        }
    }
    // This is false only when some grid size is 0 or less, so the loop never ran.
    return scanned;
}

}  // namespace

int smpeak(const State& state, const GridPoint& point) {
    const svpeak& peaks = state.svpeak;
    // Merging is off when no peak is saved yet, with local symmetry, for real-space maps and with
    // crystal C data; 0 means no match.
    if (peaks.npeak == 0 || state.loksym.nloc > 1 || state.miscel.rsrfty > 0 || state.cntrol.icobs) return 0;
    const Matrix3 r = search_rotation(state.angtyp, search_values(state.slimtz, point));
    for (int q = 1; q <= peaks.npeak; ++q) {
        const GridPoint saved =
            foundations::pakind(peaks.ipeak[static_cast<std::size_t>(q - 1)], state.slimtz.ngrid);
        const Matrix3 rq = search_rotation(state.angtyp, search_values(state.slimtz, saved));
        int same = -1;
        // The first saved peak whose rotation smmatx reports as the same (flag 1) is returned by
        // its 1-based number.
        foundations::smmatx(rq, r, same);
        if (same == 1) return q;
    }
    return 0;
}

void pksear(State& state, real avg, real sd) {
    svpeak& peaks = state.svpeak;
    const foundations::GridSizes& n = state.slimtz.ngrid;
    const MapKind kind = map_kind(state);
    const std::span<const real> map = reported_map(state);
    // The count is reset, so each search starts with an empty list.
    peaks.npeak = 0;
    // For example, avg 10, sd 2 and pkcut 3 give a threshold of 16.
    const real threshold = avg + state.slimtz.pkcut * sd;

    const bool scanned = scan_peaks(state, map, kind, threshold);
    write_threshold(state.print, state.slimtz.pkcut, threshold);
    // With no peaks the search returns before any refinement.
    if (!scanned || peaks.npeak == 0) {
        static const Format none("(/, 10x, 'No peaks found in the search function map')");
        none.write(state.print);
        // The map is still the task's product; the terminal says that it holds no peak.
        static const Format none_terminal("(' PKSEAR> No peaks found in the search function map')");
        none_terminal.write(state.terminal);
        return;
    }
    // Exchange sort, highest first; ties keep the order the exchanges leave.
    for (int p = 0; p < peaks.npeak - 1; ++p) {
        for (int q = p + 1; q < peaks.npeak; ++q) {
            auto& a = peaks.ipeak[static_cast<std::size_t>(p)];
            auto& b = peaks.ipeak[static_cast<std::size_t>(q)];
            // The indices are ordered by their map values, compared afresh on every exchange.
            if (value_at(map, b) > value_at(map, a)) std::swap(a, b);
        }
    }
    static const Format total("(/, 10x, 'Total number of peaks located ', i5)");
    total.write(state.print, {peaks.npeak});
    static const Format found("(' PKSEAR> Number of peaks found ', i3)");
    found.write(state.terminal, {peaks.npeak});
    foundations::nupage(state.print, state.lunits.title);

    // Only npklst peaks are printed, but all npeak stay saved for the refinement.
    const int listed = std::min(peaks.npeak, state.slimtz.npklst);
    write_listing_head(state, kind, listed);
    for (int p = 1; p <= listed; ++p) {
        const int index = peaks.ipeak[static_cast<std::size_t>(p - 1)];
        write_peak(state, kind, p, foundations::pakind(index, n), value_at(map, index), avg, sd);
    }
    // Refinement runs after the listing is printed, and only when PKFI is on.
    if (state.cntrol.ipkfi) fitpks(state);
}

}  // namespace kova
