// The direct rotation-function search: the kernel value at every point of the three-angle grid,
// plain, locked over the local symmetry or multiplied by crystal C's relationship sum, after a
// coarse first pass that skips the neighbours of low values and sets the low cut-off from random
// samples.
#include "kova/rotation/direct_search.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/large_pages.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/numerics/search_map.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"
#include "kova/rotation/locked_interpolation.hpp"
#include "kova/records/data_settings.hpp"

namespace kova {

namespace {

using foundations::FatalKind;
using foundations::Format;
using foundations::GridPoint;
using foundations::GridSizes;
using foundations::is_not_computed;
using foundations::is_skipped;
using foundations::not_computed;
using foundations::raise_fatal;
using foundations::skipped_by_cutoff;
using foundations::split_lines;

/// Grid of the ordinary map from which a locked map is derived: 2.8125 degrees in theta1 and
/// theta3, 3 degrees in theta2 (Eulerian "ZYZ").
constexpr GridSizes locked_source_grid{128, 61, 128};
constexpr real locked_source_step_1_3 = 2.8125f;
constexpr real locked_source_step_2 = 3.0f;

/// The shuffled linear congruential generator (Numerical Recipes, first edition, "ran1" form).
constexpr long long generator_modulus = 714025;
constexpr long long generator_multiplier = 1366;
constexpr long long generator_increment = 150889;

std::size_t at_index(int i) {
    return static_cast<std::size_t>(i);
}

using foundations::MapView;

/// Marks the not-computed points of the 3x3x3 block around (i, j, k) inside the grid as skipped
/// (no wrap-around); returns how many it marked.
int mark_neighbours(const MapView& map, int i, int j, int k) {
    int marked = 0;
    for (int kk = k - 1; kk <= k + 1; ++kk) {
        for (int jj = j - 1; jj <= j + 1; ++jj) {
            for (int ii = i - 1; ii <= i + 1; ++ii) {
                if (!map.layout().is_inside(ii, jj, kk)) continue;
                real& value = map(ii, jj, kk);
                if (is_not_computed(value)) {
                    value = skipped_by_cutoff;
                    marked += 1;
                }
            }
        }
    }
    return marked;
}

/// The rotation-function map over the current grid.
MapView current_map(State& state) {
    kova::allocate_map(state.memory, foundations::MapLayout{state.slimtz.ngrid}.points());
    const MapView map(state.memory.rfmap, state.slimtz.ngrid);
    if (!map.holds_grid()) {
        throw std::logic_error("direct search: the grid is not set up or exceeds the map area");
    }
    return map;
}

bool is_locked_source_grid(const State& state) {
    return state.loksym.nloc > 0 && state.cntrol.iloci != 0;
}

[[noreturn]] void raise_unknown_angles(std::string_view routine, std::string_view what,
                                       std::string_view name) {
    static const Format f("(/, ' ', a6, '> *Fatal* ', 'Unknown ', a, a, /, ' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate, split_lines(f.render({routine, what, name})));
}

/// Runs body(n) for n = 0..count-1 on the run's threads, in blocks of `block_size`; `done` is
/// called on this thread for each finished block, in order.
void for_each_point(const State& state, std::int64_t count, std::int64_t block_size,
                    const std::function<void(std::int64_t)>& body,
                    const foundations::BlockDone& done = nullptr) {
    foundations::parallel_for(
        count, {state.threads, std::max<std::int64_t>(block_size, 1)},
        [&body](std::int64_t first, std::int64_t last, int) {
            for (std::int64_t n = first; n < last; ++n) body(n);
        },
        done);
}

/// Points per block when `count` points of similar cost are shared among the run's threads: a
/// few blocks per thread, so that a slow block does not hold the others up.
std::int64_t balanced_block(const State& state, std::int64_t count) {
    return std::max<std::int64_t>(1, count / (8 * static_cast<std::int64_t>(state.threads)));
}

/// The rotation of a grid point of the full pass, pre-rotated when asked.
Matrix3 full_pass_rotation(const State& state, const GridPoint& point) {
    Matrix3 rotation = grid_point_rotation(state, point, "SEARCH");
    if (state.cntrol.iprer != 0) {
        Matrix3 pre_rotated{};
        foundations::matmpy(rotation, state.proret.prerot, pre_rotated);
        rotation = pre_rotated;
    }
    return rotation;
}

/// The kernel value of a plain rotation, read through the search's tables.
real plain_value(const State& state, const KernelTables& tables, const Matrix3& rotation) {
    return kernel_value(state, tables, kernel_matrix(state.miscel.bdeorth, rotation, state.miscel.aorth));
}

void coarse_pass(State& state, const KernelTables& tables);
void sample_cutoff(State& state, int samples, const KernelTables& tables);

/// The plain value times crystal C's relationship sum (product mode); two negative factors give a
/// negative product.
real product_value(real value, real c) {
    return (value < 0 && c < 0) ? -(value * c) : value * c;
}

/// The value of a point averaged over the local-symmetry operators: self search R L R', left out
/// when within RCUTHI of crystal A's symmetry; cross search L R. A locked point stands only where
/// every operator agrees: the first value below RCUTLO skips it at once, and the operators after
/// it are not evaluated.
real locked_value(const State& state, const KernelTables& tables, const Matrix3& rotation) {
    const bool cross = state.cntrol.icros != 0;
    const int first = cross ? 1 : 2;
    Matrix3 transposed{};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) foundations::at(transposed, i, j) = foundations::at(rotation, j, i);
    }
    double sum = 0;
    int counted = 0;
    for (int op = first; op <= state.loksym.nloc; ++op) {
        const Matrix3& local = state.loksym.locrot.at(at_index(op - 1));
        Matrix3 m{};
        if (cross) {
            foundations::matmpy(local, rotation, m);
        } else {
            Matrix3 left{};
            foundations::matmpy(rotation, local, left);
            foundations::matmpy(left, transposed, m);
            if (foundations::cksymm(m, state.spgcym, state.slimtz.rcuthi)) continue;
        }
        const real value = kernel_value(state, tables, kernel_matrix(state.miscel.bdeorth, m, state.miscel.aorth));
        if (value < state.slimtz.rcutlo) return skipped_by_cutoff;
        sum += value;
        counted += 1;
    }
    return counted == 0 ? skipped_by_cutoff : static_cast<real>(sum / counted);
}

/// Whether RCUTLO still holds the default the input check gave it for this kind of search.
bool is_default_cutoff(const State& state) {
    const int r = static_cast<int>(std::lround(state.slimtz.rcutlo));
    const bool local = state.loksym.nloc > 1;
    if (state.cntrol.icros == 0) return r == (local ? -100 : 25);
    return local ? r <= 0 : r == 500;
}

}  // namespace

Matrix3 grid_point_rotation(const State& state, const GridPoint& point, std::string_view routine) {
    Matrix3 r{};
    if (is_locked_source_grid(state)) {
        real t1 = static_cast<real>(point.i - 1) * locked_source_step_1_3;
        real t2 = static_cast<real>(point.j - 1) * locked_source_step_2;
        real t3 = static_cast<real>(point.k - 1) * locked_source_step_1_3;
        foundations::euler1(t1, t2, t3, r);
        return r;
    }
    const auto& slim = state.slimtz.slim;
    const std::array<int, 3> index{point.i, point.j, point.k};
    std::array<real, 3> angle{};
    for (std::size_t m = 0; m < 3; ++m) angle[m] = slim[m][0] + static_cast<real>(index[m] - 1) * slim[m][2];
    const angtyp& types = state.angtyp;
    if (types.srchty == "E") {
        if (types.eulcon == "ZYZ") {
            foundations::euler1(angle[0], angle[1], angle[2], r);
        } else if (types.eulcon == "ZXZ") {
            foundations::euler2(angle[0], angle[1], angle[2], r);
        } else {
            raise_unknown_angles(routine, "Euler angle type ", types.eulcon);
        }
    } else if (types.srchty == "P") {
        if (types.polcon == "XZK") {
            foundations::polar1(angle[0], angle[1], angle[2], r);
        } else if (types.polcon == "XYK") {
            foundations::polar2(angle[0], angle[1], angle[2], r);
        } else {
            raise_unknown_angles(routine, "Polar angle type ", types.polcon);
        }
    } else {
        raise_unknown_angles(routine, "search angle ", types.srchty);
    }
    return r;
}

real plain_point_value(const State& state, const Matrix3& rotation) {
    return kernel_value(state, kernel_matrix(state.miscel.bdeorth, rotation, state.miscel.aorth));
}

void search(State& state, const GridSetUp& set_up_grid) {
    static const Format no_file(
        "(/, ' SEARCH> *Fatal* ', 'No reflection file has been specified for Crystal ', a, /, ' PROGRAM ABORT')");
    const cntrol& flags = state.cntrol;
    const std::string missing = find_missing_crystal(state);
    if (!missing.empty()) raise_fatal(FatalKind::terminate, split_lines(no_file.render({missing})));
    // B-to-C relationships multiply the A-B value by crystal C's: without C's data they would be
    // dropped without a word.
    if (state.ccryst.nbtoc > 0 && flags.icobs == 0)
        raise_fatal(FatalKind::terminate, split_lines(no_file.render({"C"})));
    if (is_locked_source_grid(state)) {
        state.slimtz.ngrid = locked_source_grid;
    } else {
        set_up_grid(state);
    }
    MapView map = current_map(state);
    const KernelTables tables = make_kernel_tables(state);

    coarse_pass(state, tables);

    const bool locked = state.loksym.nloc > 1 && flags.iloci == 0;
    const GridSizes& n = map.layout().n;
    const int total = static_cast<int>(map.layout().points());
    const int interval = std::max(1, static_cast<int>(static_cast<double>(total) / 10.0 + 0.5));
    static const Format progress("(' SEARCH> ', 'Completed ', f5.1, '% of the search.')");
    // The points in the order of the serial walk: i outermost, k innermost.
    const auto point_at = [&n](std::int64_t visit) {
        const int k = static_cast<int>(visit % n[2]) + 1;
        const int j = static_cast<int>((visit / n[2]) % n[1]) + 1;
        const int i = static_cast<int>(visit / (static_cast<std::int64_t>(n[2]) * n[1])) + 1;
        return GridPoint{i, j, k};
    };
    std::int64_t reported = 0;
    const auto report_progress_to = [&](std::int64_t visited) {
        for (; reported < visited; ++reported) {
            if ((reported + 1) % interval == 0) {
                progress.write(state.terminal,
                               {static_cast<real>(reported + 1) * 100.0f / static_cast<real>(total)});
            }
        }
    };

    if (locked) {
        // Every point on its own: in parallel, progress reported as the blocks finish in order.
        for_each_point(
            state, total, balanced_block(state, total),
            [&](std::int64_t visit) {
                const GridPoint p = point_at(visit);
                real& value = map(p.i, p.j, p.k);
                if (!is_not_computed(value)) return;
                value = locked_value(state, tables, full_pass_rotation(state, p));
            },
            [&](std::int64_t, std::int64_t last) { report_progress_to(last); });
        return;
    }

    // A low value marks its not-computed neighbours, which the walk then skips. The threads
    // compute the points in blocks in the order of the walk; this thread replays the walk over
    // each finished block in order: a point marked by a low value earlier in the walk drops its
    // value, the others take it and mark as the walk would. The map is the walk's whatever the
    // thread count.
    // A thread that finds a low value guesses at once that the walk will keep it, and marks its
    // later neighbours for the other threads to pass over, long before the replay reaches it;
    // where the guess fails (the low value was itself marked earlier in the walk) and the replay
    // does not pass over such a neighbour, the replay computes it. With the replay's marks alone,
    // 8 threads computed 4% to 16% more points than the walk takes (the busier the machine, the
    // more); with the guesses, under 1%, and the replay computes about one point in 200.
    // A value is read only where its thread computed it: the slots need no clearing, and their
    // pages are taken by the threads that fill them (a map of a quarter megabyte or more at one
    // fault for each large page). The marks start as the map stands, set by the threads too
    // (unset until then, read and written atomically): 0 open; 1 computed before or marked by the
    // walk; 2 guessed to be marked (see above).
    std::vector<real, foundations::LargePageAllocator<real>> values(static_cast<std::size_t>(total));
    std::vector<unsigned char, foundations::LargePageAllocator<unsigned char>> computed(
        static_cast<std::size_t>(total));
    std::vector<unsigned char, foundations::LargePageAllocator<unsigned char>> marks(
        static_cast<std::size_t>(total));
    const auto marked = [&marks](std::int64_t visit) {
        return std::atomic_ref(marks[static_cast<std::size_t>(visit)]);
    };
    for_each_point(state, total, balanced_block(state, total), [&](std::int64_t visit) {
        const GridPoint p = point_at(visit);
        marked(visit).store(is_not_computed(map(p.i, p.j, p.k)) ? 0 : 1, std::memory_order_relaxed);
    });
    // Calls mark(i, j, k, visit) for each neighbour of p inside the grid (no wrap-around), and p.
    const auto for_each_neighbour = [&n](const GridPoint& p, const auto& mark) {
        for (int kk = std::max(p.k - 1, 1); kk <= std::min(p.k + 1, n[2]); ++kk) {
            for (int jj = std::max(p.j - 1, 1); jj <= std::min(p.j + 1, n[1]); ++jj) {
                for (int ii = std::max(p.i - 1, 1); ii <= std::min(p.i + 1, n[0]); ++ii) {
                    mark(ii, jj, kk, (static_cast<std::int64_t>(ii - 1) * n[1] + (jj - 1)) * n[2] + (kk - 1));
                }
            }
        }
    };
    std::vector<std::int64_t> kept;
    // Short blocks keep the threads close behind the replay, so that few guesses are needed.
    constexpr std::int64_t walk_block = 8;
    for_each_point(
        state, total, walk_block,
        [&](std::int64_t visit) {
            const auto slot = static_cast<std::size_t>(visit);
            const bool open = marked(visit).load(std::memory_order_relaxed) == 0;
            computed[slot] = open ? 1 : 0;
            if (!open) return;
            const GridPoint p = point_at(visit);
            const real v = plain_value(state, tables, full_pass_rotation(state, p));
            values[slot] = v;
            if (v > state.slimtz.rcutlo) return;
            for_each_neighbour(p, [&](int, int, int, std::int64_t neighbour) {
                if (neighbour > visit) marked(neighbour).store(2, std::memory_order_relaxed);
            });
        },
        [&](std::int64_t first, std::int64_t last) {
            for (std::int64_t visit = first; visit < last; ++visit) {
                const GridPoint p = point_at(visit);
                real& value = map(p.i, p.j, p.k);
                if (!is_not_computed(value)) continue;  // computed before, or marked earlier in the walk
                const auto slot = static_cast<std::size_t>(visit);
                // Passed over by its thread on a guess that failed: computed here.
                const real v = computed[slot] != 0 ? values[slot]
                                                   : plain_value(state, tables, full_pass_rotation(state, p));
                if (v <= state.slimtz.rcutlo) {
                    // Mark as the walk does, and tell the threads not to compute the marked points.
                    for_each_neighbour(p, [&](int ii, int jj, int kk, std::int64_t neighbour) {
                        real& cell = map(ii, jj, kk);
                        if (!is_not_computed(cell)) return;
                        cell = skipped_by_cutoff;
                        marked(neighbour).store(1, std::memory_order_relaxed);
                    });
                }
                value = v;
                if (flags.icobs != 0) kept.push_back(visit);
            }
            if (flags.icobs == 0) report_progress_to(last);
        });
    if (flags.icobs != 0) {
        // Product mode: crystal C's sum for the points the walk kept.
        std::vector<real> c_sums(kept.size(), 0.0f);
        const auto kept_count = static_cast<std::int64_t>(kept.size());
        for_each_point(state, kept_count, balanced_block(state, kept_count), [&](std::int64_t m) {
            const std::size_t slot = static_cast<std::size_t>(m);
            c_sums[slot] = gtcsum(state, tables, full_pass_rotation(state, point_at(kept[slot])));
        });
        for (std::size_t m = 0; m < kept.size(); ++m) {
            const GridPoint p = point_at(kept[m]);
            real& value = map(p.i, p.j, p.k);
            value = product_value(value, c_sums[m]);
        }
        report_progress_to(total);
    }
    // The locked map is derived from the ordinary one on the fixed grid.
    if (is_locked_source_grid(state)) orflrf(state);
}

void ncosrf(State& state) {
    coarse_pass(state, make_kernel_tables(state));
}

void gtrcut(State& state, int samples) {
    sample_cutoff(state, samples, make_kernel_tables(state));
}

namespace {

void coarse_pass(State& state, const KernelTables& tables) {
    const cntrol& flags = state.cntrol;
    if (state.miscel.rsrfty > 0 || (state.loksym.nloc > 0 && flags.iloci == 0) || flags.iprer != 0 ||
        flags.icobs != 0) {
        return;
    }
    MapView map = current_map(state);
    const int total = static_cast<int>(map.layout().points());
    if (total < coarse_pass_minimum_points) return;

    if (is_default_cutoff(state)) sample_cutoff(state, cutoff_samples, tables);

    const GridSizes& n = map.layout().n;
    const int sections = n[2] <= 2 ? 1 : n[2] / 3;
    const int first_section = n[2] <= 2 ? 1 : 2;
    const int first_row = n[1] <= 2 ? 1 : 2;
    const int last_row = n[1] <= 2 ? 1 : n[1] - 1;
    const int first_column = n[0] <= 2 ? 1 : 2;
    const int last_column = n[0] <= 2 ? 1 : n[0] - 1;
    // The rows of the pass lie three apart in j and k, and a low value marks only the rows and
    // sections next to its own: each row's walk reads and writes only what is its own, so the
    // rows run in parallel and each walks as in the serial order.
    struct CoarseRow {
        int j = 0;
        int k = 0;
        int computed = 0;
        int marked = 0;
    };
    std::vector<CoarseRow> rows;
    for (int s = 0; s < sections; ++s) {
        for (int j = first_row; j <= last_row; j += 3) rows.push_back({j, first_section + 3 * s});
    }
    for_each_point(state, static_cast<std::int64_t>(rows.size()), 1, [&](std::int64_t r) {
        CoarseRow& row = rows[static_cast<std::size_t>(r)];
        const int j = row.j;
        const int k = row.k;
        int i = first_column;
        while (i <= last_column) {
            real& value = map(i, j, k);
            if (!is_not_computed(value)) {
                i += is_skipped(value) ? 2 : 1;
                continue;
            }
            const real v = plain_value(state, tables, grid_point_rotation(state, {i, j, k}, "NCOSRF"));
            value = v;
            row.computed += 1;
            if (v <= state.slimtz.rcutlo) {
                row.marked += mark_neighbours(map, i, j, k);
                i += 3;
            } else {
                i += 1;
            }
        }
    });
    int computed = 0;
    int marked = 0;
    for (const CoarseRow& row : rows) {
        computed += row.computed;
        marked += row.marked;
    }
    static const Format f(
        "(' NCOSRF> ', 'After first round through the search ', 'grid points', /, ' NCOSRF> ', i4, "
        "'% of the grid points were calculated', /, ' NCOSRF> ', i4, '% of the grid points were skipped', "
        "/, ' NCOSRF> ', 'Beginning the second round')");
    const auto percent = [total](int count) {
        return static_cast<int>(100.0 * static_cast<double>(count) / static_cast<double>(total));
    };
    f.write(state.terminal, {percent(computed), percent(marked)});
}

void sample_cutoff(State& state, int samples, const KernelTables& tables) {
    // Seed: the first seven digits met in title columns 26 down to 2, read as one number, added to
    // crystal A's reflection count, negated.
    std::string digits;
    const std::string& title = state.lunits.title;
    for (std::size_t column = 26; column >= 2 && digits.size() < 7; --column) {
        if (column > title.size()) continue;
        const char c = title[column - 1];
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    const int title_number = digits.empty() ? 0 : std::stoi(digits);
    int seed = -(state.acryst.nrefin + title_number);

    MapView map = current_map(state);
    const GridSizes& n = map.layout().n;
    const auto draw = [&state, &seed](int size) {
        const real r = rangen(state.slimtz, seed);
        const int index = static_cast<int>(static_cast<real>(size) * r + 0.5f);
        return std::min(std::max(index, 1), size);
    };
    // The draws first (a point drawn again, or computed before, is passed over), then the values
    // of the drawn points in parallel.
    std::vector<GridPoint> drawn;
    drawn.reserve(at_index(std::max(samples, 0)));
    while (static_cast<int>(drawn.size()) < samples) {
        const int i = draw(n[0]);
        const int j = draw(n[1]);
        const int k = draw(n[2]);
        real& value = map(i, j, k);
        if (!is_not_computed(value)) continue;
        value = 0;  // taken: its value follows
        drawn.push_back({i, j, k});
    }
    if (drawn.empty()) return;
    std::vector<real> values(drawn.size());
    const auto drawn_count = static_cast<std::int64_t>(drawn.size());
    for_each_point(state, drawn_count, balanced_block(state, drawn_count), [&](std::int64_t m) {
        const std::size_t slot = static_cast<std::size_t>(m);
        values[slot] = plain_value(state, tables, grid_point_rotation(state, drawn[slot], "GTRCUT"));
    });
    for (std::size_t m = 0; m < drawn.size(); ++m) map(drawn[m].i, drawn[m].j, drawn[m].k) = values[m];

    const auto statistics = [](const std::vector<real>& list, double centre, double limit, int& count) {
        double sum = 0;
        double squares = 0;
        count = 0;
        for (const real v : list) {
            if (std::fabs(static_cast<double>(v) - centre) > limit) continue;
            sum += v;
            squares += static_cast<double>(v) * v;
            count += 1;
        }
        const double average = count > 0 ? sum / count : 0.0;
        const double spread = count > 0 ? std::sqrt(std::max(squares / count - average * average, 0.0)) : 0.0;
        return std::array<double, 2>{average, spread};
    };
    int count = 0;
    auto [average, spread] = statistics(values, 0.0, HUGE_VAL, count);
    static const Format first(
        "(' GTRCUT> ', 'Avg. and SD of rotation function values (', i4, ' grid points) ', 2f10.1)");
    first.write(state.terminal, {samples, static_cast<real>(average), static_cast<real>(spread)});
    if (spread > 5.0) {
        int kept = 0;
        const auto [trimmed_average, trimmed_spread] = statistics(values, average, 4.0 * spread, kept);
        if (kept > 100) {
            average = trimmed_average;
            spread = trimmed_spread;
        } else {
            spread = 4.0 * spread;
        }
    }
    const double cut = state.loksym.nloc > 0 ? average - spread : average - 0.5 * spread;
    state.slimtz.rcutlo = static_cast<real>(cut);
    static const Format terminal("(' GTRCUT> ', 'Rotation function value cut-off', f10.1)");
    static const Format print(
        "(/, 10x, 'Rotation function value cut-off for ', 'neighborhood correlation (RCUTLO) ', f10.1)");
    terminal.write(state.terminal, {state.slimtz.rcutlo});
    print.write(state.print, {state.slimtz.rcutlo});
}

}  // namespace

real rangen(slimtz& limits, int& seed) {
    const auto step = [](long long value) {
        return (generator_multiplier * value + generator_increment) % generator_modulus;
    };
    long long s = seed;
    if (s < 0) {
        s = (generator_increment - s) % generator_modulus;
        for (int& entry : limits.rantab) {
            s = step(s);
            entry = static_cast<int>(s);
        }
        s = step(s);
        limits.ranlst = static_cast<int>(s);
    }
    const long long j = 1 + (97LL * limits.ranlst) / generator_modulus;
    if (j < 1 || j > 97) {
        static const Format f(
            "(' RANGEN> *Fatal* ', 'Error in random number generator', /, ' Program Abort')");
        raise_fatal(FatalKind::terminate, split_lines(f.render()));
    }
    int& entry = limits.rantab[static_cast<std::size_t>(j - 1)];
    limits.ranlst = entry;
    const real result = static_cast<real>(limits.ranlst) / static_cast<real>(generator_modulus);
    s = step(s);
    entry = static_cast<int>(s);
    seed = static_cast<int>(s);
    return result;
}

}  // namespace kova
