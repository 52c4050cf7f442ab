// The search of one orientation of rotation-function results (or of one refined model), on
// whichever records hold it: its structure factors and POPC coefficients, the map of the
// coefficients and its peaks, the translations of the peaks tested against the packing and scored
// on several cores, and the merging of what it found into the search's table in orientation
// order. The workers that run orientations side by side are in rotation_search_workers.cpp.
#include "zu/searches/rotation_search_parts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/text/format.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/searches/fourier_translation.hpp"
#include "zu/searches/rotation_search.hpp"
#include "zu/packing/packing.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/structure_factors/structure_factors.hpp"

namespace zu {

using foundations::Format;
using namespace rotation_search_parts;

namespace {
/// Inserts `row` into rows [first, end) before the first row whose key is strictly smaller; the
/// last row drops out. Nothing when no such row exists.
void insert_by_key(std::vector<SolutionRow>& rows, std::size_t first, const SolutionRow& row, int sort_key) {
    const real key = solution_key(row, sort_key);
    for (std::size_t i = first; i < rows.size(); ++i) {
        if (solution_key(rows[i], sort_key) < key) {
            for (std::size_t j = rows.size() - 1; j > i; --j) rows[j] = rows[j - 1];
            rows[i] = row;
            return;
        }
    }
}


/// The scores of the whole model with the searched molecule moved by t: CC and 100 - R.
std::array<real, 2> scores_at(const State& state, const Fractional& t, TranslationSpace& space) {
    const obsdat& data = state.obsdat;
    const TurnedVector turned = turned_vector(state.spgcym, t);
    const auto n = static_cast<std::size_t>(data.nref);
    std::vector<double>& fc = space.amplitudes;
    fc.resize(n);
    double sf = 0.0, si = 0.0, sc = 0.0, scc = 0.0, sfc = 0.0;
    std::vector<MovedTerm>& moved = space.moved;
    moved.resize(n);
    updatf_range(state, 0, static_cast<int>(n), turned, moved.data());
    for (std::size_t l = 0; l < n; ++l) {
        const MovedTerm& term = moved[l];
        const double a = std::sqrt(static_cast<double>(term.a) * term.a + static_cast<double>(term.b) * term.b);
        fc[l] = a;
        const double f = data.values[l][0];
        sf += f;
        si += data.values[l][1];
        sc += a;
        scc += a * a;
        sfc += f * a;
    }
    const double count = static_cast<double>(n);
    real cc = 0.0f, r = 0.0f;
    if (n > 0) {
        const double product = (si - sf * sf / count) * (scc - sc * sc / count);
        if (product > 0.0) cc = static_cast<real>(100.0 * (sfc - sf * sc / count) / std::sqrt(product));
        if (sf > 0.0 && sc > 0.0) {
            const double s = sf / sc;
            double sum = 0.0;
            for (std::size_t l = 0; l < n; ++l) sum += std::abs(data.values[l][0] - s * fc[l]);
            r = static_cast<real>(100.0 * sum / sf);
        }
    }
    return {cc, static_cast<real>(100.0 - r)};
}

/// The largest index magnitudes of the coefficient list.
std::array<int, 3> coefficient_extremes(const State& state) {
    std::array<int, 3> largest{};
    for (const FourierCoefficient& c : state.tfrftf.coefficients) {
        const auto h = unpack_reflection(c.packed).hkl;
        for (std::size_t a = 0; a < 3; ++a) largest[a] = std::max(largest[a], std::abs(h[a]));
    }
    return largest;
}

/// The grid points along each axis of the search region the peaks are looked for in.
std::array<int, 3> peak_region(const State& state, const foundations::fft3do& grid) {
    const std::array<int, 3> n{grid.nx, grid.ny, grid.nz};
    std::array<int, 3> region{};
    for (std::size_t a = 0; a < 3; ++a) {
        region[a] = std::clamp(static_cast<int>(state.slimtz.slim[a][1] * static_cast<real>(n[a]) + 0.5f), 1, n[a]);
    }
    return region;
}

/// The RFSA-count highest peaks of `map` inside the search region (neighbours over the whole
/// grid, no wrap-around), best first; equal heights keep the earlier point first.
std::vector<OrientationPeak> map_peaks(const State& state, std::span<const real> map, const foundations::fft3do& grid) {
    const int count = std::clamp(state.tfrftf.rfsa_count, 1, MAXRPK);
    std::vector<OrientationPeak> kept(static_cast<std::size_t>(count));
    const std::array<int, 3> n{grid.nx, grid.ny, grid.nz};
    const std::array<int, 3> region = peak_region(state, grid);
    const auto value = [&](int i, int j, int l) {
        return map[static_cast<std::size_t>(i) + static_cast<std::size_t>(n[0]) * (static_cast<std::size_t>(j) + static_cast<std::size_t>(n[1]) * static_cast<std::size_t>(l))];
    };
    for (int l = 0; l < region[2]; ++l) {
        for (int j = 0; j < region[1]; ++j) {
            for (int i = 0; i < region[0]; ++i) {
                const real v = value(i, j, l);
                if (v < kept.back().height) continue;
                bool peak = true;
                for (int dl = -1; dl <= 1 && peak; ++dl) {
                    for (int dj = -1; dj <= 1 && peak; ++dj) {
                        for (int di = -1; di <= 1; ++di) {
                            const int x = i + di, y = j + dj, z = l + dl;
                            if (x < 0 || y < 0 || z < 0 || x >= n[0] || y >= n[1] || z >= n[2]) continue;
                            if (value(x, y, z) > v) {
                                peak = false;
                                break;
                            }
                        }
                    }
                }
                if (!peak) continue;
                for (std::size_t p = 0; p < kept.size(); ++p) {
                    if (kept[p].height < v) {
                        for (std::size_t q = kept.size() - 1; q > p; --q) kept[q] = kept[q - 1];
                        kept[p] = OrientationPeak{{i + 1, j + 1, l + 1}, v};
                        break;
                    }
                }
            }
        }
    }
    return kept;
}

/// Translations one thread of an orientation's scoring takes at a time: starting a thread and its
/// first scratch cost about as much as placing, testing and scoring a few translations.
constexpr std::int64_t translations_per_scorer = 10;

/// Map points one thread of an orientation's transform takes at least: starting a thread and its
/// first scratch cost about as much as transforming a million points.
constexpr std::int64_t map_points_per_thread = 1048576;

/// The part of the map map_peaks reads (the search region and the neighbours beyond its last row
/// and plane) and the threads of its transform: the searcher's threads, fewer for a small map.
foundations::TransformScope map_scope(const State& state, const foundations::fft3do& grid, int threads) {
    foundations::TransformScope scope;
    const std::array<int, 3> n{grid.nx, grid.ny, grid.nz};
    const std::array<int, 3> region = peak_region(state, grid);
    scope.rows = std::min(region[1] + 1, n[1]);
    scope.planes = std::min(region[2] + 1, n[2]);
    const std::int64_t points = static_cast<std::int64_t>(n[0]) * n[1] * n[2];
    scope.threads = static_cast<int>(std::clamp<std::int64_t>(points / map_points_per_thread, 1, std::max(threads, 1)));
    return scope;
}

}  // namespace

namespace rotation_search_parts {

/// The steps of the search of one orientation (the searched molecule already turned into it) that
/// write `state`, which holds the records the orientation writes: its structure factors, its POPC
/// coefficients (kept within the grid) and, for the first orientation fixing it, the grid in
/// `fixed_grid`. False when there is nothing to transform (the result is then complete); true
/// when the map is to be made (or, in P1 without fixed molecules, the origin stands for every
/// translation: the peaks are set) and the translations scored by score_orientation.
bool form_orientation(State& state, const RotationSearch& search,
                      std::optional<foundations::fft3do>& fixed_grid, SearchSpace& space,
                      OrientationResult& result) {
    sfcalc(state, 0, 1);
    const bool fixed = std::any_of(state.atmdat.molecules.begin(), state.atmdat.molecules.end(),
                                   [](const Molecule& m) { return m.molflg == 'T' && m.natom > 0; });
    std::vector<OrientationPeak>& peaks = result.peaks;
    if (state.spgcym.nsym < 2 && state.spgcym.ncen < 2 && !fixed) {
        // Every translation is equivalent: the origin stands for all.
        peaks.assign(static_cast<std::size_t>(std::clamp(state.tfrftf.rfsa_count, 1, MAXRPK)), OrientationPeak{});
        peaks[0] = OrientationPeak{{1, 1, 1}, 100.0f};
    } else {
        if (search.self_removal && state.tfrftf.repeat_switch != 0) {
            // The self vectors are removed from the values as read, with the user's weight, and
            // the result scaled afresh, for every orientation.
            state.obsdat.values = search.values_as_read;
            const int repeat = state.tfrftf.repeat_switch;
            state.tfrftf.repeat_switch = 0;
            const bool formed = gtpopc(state, space.coefficients);
            state.tfrftf.repeat_switch = repeat;
            if (!formed) return false;
        } else if (!gtpopc(state, space.coefficients)) {
            // No coefficient list for this orientation: nothing to transform.
            return false;
        }
        // The self-vector removal has rewritten the intensities; the scores of a placed model
        // compare it with the observed data as read.
        if (search.self_removal) state.obsdat.values = search.values_as_read;
        if (!fixed_grid) {
            const std::array<int, 3> largest = coefficient_extremes(state);
            fixed_grid = choose_fourier_grid(largest);
            if (!fixed_grid) {
                static const Format message(
                    "(' RFPOPC> *Fatal* ','Too many grid points in FFT map',/,' Program Abort')");
                fatal(message);
            }
            static const Format indices("(' RFPOPC> ','Maximum h, k, l index ',3i4)");
            indices.write(state.terminal, {largest[0], largest[1], largest[2]});
            static const Format points("(' RFPOPC> ','Number of grid points in the POPC ','Fourier transform ',3i4)");
            points.write(state.terminal, {fixed_grid->nx, fixed_grid->ny, fixed_grid->nz});
        }
        const foundations::fft3do& grid = *fixed_grid;
        // Coefficients beyond the grid of the first orientation cannot be placed on it.
        const auto& coefficients = state.tfrftf.coefficients;
        std::vector<FourierCoefficient>& kept = space.kept;
        kept.clear();
        for (const FourierCoefficient& c : coefficients) {
            const auto h = unpack_reflection(c.packed).hkl;
            if (std::abs(h[0]) <= grid.hmax && std::abs(h[1]) <= grid.kmax && std::abs(h[2]) <= grid.lmax) kept.push_back(c);
        }
        if (kept.size() != coefficients.size()) state.tfrftf.coefficients = kept;
        result.mapped = true;
    }
    return true;
}

/// The rest of the search of one orientation, reading `state` only: the map of the coefficients
/// and its peaks (unless form_orientation set them), then the translations of the peaks placed,
/// tested against the packing with `atoms` the representative atoms, and scored, on `threads`
/// threads. `space` is the searcher's work space.
void score_orientation(const State& state, const RotationSearch& search, const RepresentativeAtoms& atoms,
                       const foundations::fft3do* grid_fixed, int threads, SearchSpace& space,
                       OrientationResult& result) {
    std::vector<OrientationPeak>& peaks = result.peaks;
    std::array<int, 3>& grid_counts = result.grid_counts;
    if (result.mapped) {
        const foundations::fft3do& grid = *grid_fixed;
        space.map.resize(static_cast<std::size_t>(grid.nx) * grid.ny * static_cast<std::size_t>(grid.nz));
        coefficient_map(state, space.plan_for(grid), space.map, map_scope(state, grid, threads));
        peaks = map_peaks(state, space.map, grid);
        grid_counts = {grid.nx, grid.ny, grid.nz};
    }

    result.formed = true;
    const int m = state.slimtz.max_contacts;
    const bool diff = state.cntrol.diff != 0;
    // The kept peaks are placed, tested and scored independently of each other, on all cores;
    // the counts and the choice of the best follow in peak order.
    std::vector<std::size_t>& candidates = result.candidates;
    for (std::size_t p = 0; p < peaks.size(); ++p)
        if (peaks[p].height >= -1.0e10f) candidates.push_back(p);
    const auto translation_of = [&grid_counts](const OrientationPeak& peak) {
        return Fractional{static_cast<real>(peak.grid[0] - 1) / static_cast<real>(grid_counts[0]),
                          static_cast<real>(peak.grid[1] - 1) / static_cast<real>(grid_counts[1]),
                          static_cast<real>(peak.grid[2] - 1) / static_cast<real>(grid_counts[2])};
    };
    const State& reading = state;
    const foundations::ParallelLoop loop{threads, translations_per_scorer};
    const auto scorers = static_cast<std::size_t>(
        std::max(foundations::parallel_workers(static_cast<std::int64_t>(candidates.size()), loop), 1));
    if (space.translations.size() < scorers) space.translations.resize(scorers);
    foundations::parallel_for(
        static_cast<std::int64_t>(candidates.size()), loop,
        [&](std::int64_t first, std::int64_t last, int w) {
            TranslationSpace& scratch = space.translations[static_cast<std::size_t>(w)];
            for (std::int64_t c = first; c < last; ++c) {
                OrientationPeak& peak = peaks[candidates[static_cast<std::size_t>(c)]];
                const Fractional t = translation_of(peak);
                peak.contacts = rfpack(reading, atoms, search.r, t);
                if (peak.contacts > m) {
                    peak.cc = peak.r = peak.d = -1.0e20f;
                    continue;
                }
                const auto scores = scores_at(reading, t, scratch);
                peak.cc = scores[0];
                peak.r = scores[1];
                if (diff) peak.d = difmap(reading, t, scratch.difference);
            }
        });
}

/// The search of one orientation (the searched molecule already turned into it) on `state`,
/// which holds the records the orientation writes, with `atoms` the representative atoms of the
/// packing test; the translations run on `threads` threads. Only the first orientation fixing
/// the grid writes to `fixed_grid`. `space` is the searcher's work space.
OrientationResult search_orientation(State& state, const RotationSearch& search, const RepresentativeAtoms& atoms,
                                     std::optional<foundations::fft3do>& fixed_grid, int threads, SearchSpace& space) {
    OrientationResult result;
    if (form_orientation(state, search, fixed_grid, space, result))
        score_orientation(state, search, atoms, fixed_grid ? &*fixed_grid : nullptr, threads, space, result);
    return result;
}

/// The counts and rows of one orientation's result, merged in orientation order.
void merge_orientation(const State& state, RotationSearch& search, int o, const std::array<real, 3>& angles,
                       const OrientationResult& result) {
    if (!result.formed) return;
    const tfrftf& settings = state.tfrftf;
    const int m = state.slimtz.max_contacts;
    const std::vector<OrientationPeak>& peaks = result.peaks;
    const std::array<int, 3>& grid_counts = result.grid_counts;
    const auto translation_of = [&grid_counts](const OrientationPeak& peak) {
        return Fractional{static_cast<real>(peak.grid[0] - 1) / static_cast<real>(grid_counts[0]),
                          static_cast<real>(peak.grid[1] - 1) / static_cast<real>(grid_counts[1]),
                          static_cast<real>(peak.grid[2] - 1) / static_cast<real>(grid_counts[2])};
    };
    int best = -1;
    real best_key = -1.0e20f;
    for (const std::size_t p : result.candidates) {
        const OrientationPeak& peak = peaks[p];
        ++search.examined;
        if (peak.contacts > m) {
            ++search.rejected;
            continue;
        }
        const real key = settings.sort_key == 2 ? peak.r : settings.sort_key == 3 ? peak.d : peak.cc;
        if (best < 0 || key > best_key) {
            best = static_cast<int>(p);
            best_key = key;
        }
    }
    if (best < 0 || best_key < -1.0e10f) return;

    const auto row_of = [&](std::size_t p) {
        const OrientationPeak& peak = peaks[p];
        SolutionRow row;
        row.angles = angles;
        if (search.source == OrientationSource::refined_models) row.angles = {static_cast<real>(o) + 0.5f, 0.0f, 0.0f};
        row.translation = translation_of(peak);
        row.cc = peak.cc;
        row.r = peak.r;
        row.d = peak.d;
        row.contacts = static_cast<real>(peak.contacts) + 0.5f;
        row.code = solution_code(static_cast<int>(p) + 1, o);
        return row;
    };
    const int key = settings.sort_key;
    const SolutionRow best_row = row_of(static_cast<std::size_t>(best));
    if (search.source == OrientationSource::map) {
        if (solution_key(best_row, key) >= solution_key(search.rows.back(), key)) insert_by_key(search.rows, 0, best_row, key);
    } else {
        search.rows[static_cast<std::size_t>(o - 1)] = best_row;
    }
    if (!state.cntrol.rfsa) return;
    for (std::size_t p = 0; p < peaks.size(); ++p) {
        if (static_cast<int>(p) == best || peaks[p].cc < -1.0e10f) continue;
        const SolutionRow row = row_of(p);
        if (search.source == OrientationSource::map) {
            if (solution_key(row, key) >= solution_key(search.rows.back(), key)) insert_by_key(search.rows, 0, row, key);
        } else {
            // Extra rows never displace an orientation's own row: they wait in a list of their
            // own and follow the orientations' rows at the end.
            std::vector<SolutionRow>& extra = search.extra;
            const auto at = std::find_if(extra.begin(), extra.end(),
                                         [&](const SolutionRow& e) { return solution_key(e, key) < solution_key(row, key); });
            extra.insert(at, row);
            if (extra.size() > static_cast<std::size_t>(max_solutions)) extra.pop_back();
        }
    }
}

}  // namespace rotation_search_parts

}  // namespace zu
