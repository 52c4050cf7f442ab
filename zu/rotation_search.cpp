// Translation searches for the orientations of rotation-function results. Each orientation (or
// refined model) rewrites the records it searches on (the searched molecule's coordinates, its
// per-operator structure factors, the scaled observed values and the coefficient list); the first
// one fixes the transform grid on the run's own records, the rest run side by side on all cores,
// each worker on copies of its own, and are merged in orientation order, so that in the map mode
// the table is kept in key order as rows arrive. The translations of an orientation searched on
// the run's own records are tested and scored on every core.
#include "zu/rotation_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <ostream>

#include "foundations/numerics/matrix.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/calculated_terms.hpp"
#include "zu/cells.hpp"
#include "zu/command_words.hpp"
#include "zu/fourier_translation.hpp"
#include "zu/model_files.hpp"
#include "zu/observed_reflections.hpp"
#include "zu/packing.hpp"
#include "zu/print_file.hpp"
#include "zu/rotation_map.hpp"
#include "zu/search_grid.hpp"
#include "zu/structure_factors.hpp"

namespace zu {

using foundations::FatalKind;
using foundations::Format;
using foundations::FormatValue;

namespace {

[[noreturn]] void fatal(const Format& message, std::initializer_list<FormatValue> values = {}) {
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render(values)));
}

std::string trimmed(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string upper_left(std::string text, std::size_t width) {
    text = upper(std::move(text));
    const auto first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    text.resize(width, ' ');
    return text;
}

Fractional times(const Matrix3& m, const Fractional& v) {
    Fractional r{};
    for (int i = 1; i <= 3; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= 3; ++j) sum += static_cast<double>(foundations::at(m, i, j)) * v[static_cast<std::size_t>(j - 1)];
        r[static_cast<std::size_t>(i - 1)] = static_cast<real>(sum);
    }
    return r;
}

/// The row's key, or the value that never wins for an empty row.
real key_of(const SolutionRow& row, int sort_key) { return solution_key(row, sort_key); }

/// Inserts `row` into rows [first, end) before the first row whose key is strictly smaller; the
/// last row drops out. Nothing when no such row exists.
void insert_by_key(std::vector<SolutionRow>& rows, std::size_t first, const SolutionRow& row, int sort_key) {
    const real key = key_of(row, sort_key);
    for (std::size_t i = first; i < rows.size(); ++i) {
        if (key_of(rows[i], sort_key) < key) {
            for (std::size_t j = rows.size() - 1; j > i; --j) rows[j] = rows[j - 1];
            rows[i] = row;
            return;
        }
    }
}

const char* sort_name(int key) {
    return key == 2 ? "R factor" : key == 3 ? "difference map peak" : "correlation coefficient";
}

/// One kept peak of an orientation's POPC map.
struct OrientationPeak {
    std::array<int, 3> grid{};
    real height = -1.0e20f;
    int contacts = 0;
    real cc = -1.0e20f;
    real r = -1.0e20f;
    real d = -1.0e20f;
};

/// The work space of the scores of one translation after another (one per thread scoring them).
struct TranslationSpace {
    std::vector<double> amplitudes;
    std::vector<MovedTerm> moved;
    DifferenceMapSpace difference;
};

/// The work space of one searcher (the run's own records, or a worker) for one orientation after
/// another: the coefficient list, the map and its transform's plan for the fixed grid, and the
/// space of each thread scoring translations. Made once, reused for every orientation.
struct SearchSpace {
    CoefficientSpace coefficients;
    std::vector<FourierCoefficient> kept;
    std::vector<real> map;
    std::optional<foundations::GridFftPlan> plan;
    std::vector<TranslationSpace> translations;

    /// The plan for `grid`, made on first use (the grid, once fixed, never changes).
    const foundations::GridFftPlan& plan_for(const foundations::fft3do& grid) {
        if (!plan) plan.emplace(grid);
        return *plan;
    }
};

/// The state of one search: the table, the counts, the atoms of the packing test and the grid.
struct RotationSearch {
    OrientationSource source = OrientationSource::map;
    int r = 0;  ///< the searched molecule (0-based)
    std::vector<SolutionRow> rows = std::vector<SolutionRow>(max_solutions);
    /// Extra translations of the peak-file and refined-model modes, best first; they follow the
    /// orientations' own rows and never displace one.
    std::vector<SolutionRow> extra;
    int orientation_count = 0;
    long long examined = 0;
    long long rejected = 0;
    RepresentativeAtoms atoms;
    std::optional<foundations::fft3do> grid;
    Matrix3 o{};
    Matrix3 o_inverse{};
    Fractional centre{};
    /// The observed values as the search found them, before any self-vector removal: the
    /// removal starts from them for every orientation, and the scores read them.
    std::vector<std::array<real, 3>> values_as_read;
    bool self_removal = false;
    /// The work space of the orientations searched on the run's own records.
    SearchSpace own_space;
};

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

/// The RFSA-count highest peaks of `map` inside the search region (neighbours over the whole
/// grid, no wrap-around), best first; equal heights keep the earlier point first.
std::vector<OrientationPeak> map_peaks(const State& state, const std::vector<real>& map, const foundations::fft3do& grid) {
    const int count = std::clamp(state.tfrftf.rfsa_count, 1, MAXRPK);
    std::vector<OrientationPeak> kept(static_cast<std::size_t>(count));
    const std::array<int, 3> n{grid.nx, grid.ny, grid.nz};
    std::array<int, 3> region{};
    for (std::size_t a = 0; a < 3; ++a) {
        region[a] = std::clamp(static_cast<int>(state.slimtz.slim[a][1] * static_cast<real>(n[a]) + 0.5f), 1, n[a]);
    }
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

/// What the search of one orientation found, kept until it is merged in orientation order.
struct OrientationResult {
    bool formed = false;  ///< a peak list was made (false: no coefficients, nothing to merge)
    std::vector<OrientationPeak> peaks;
    std::vector<std::size_t> candidates;
    std::array<int, 3> grid_counts{100, 100, 100};
    std::string terminal;  ///< the terminal lines of an orientation run on a worker
    int worker = 0;
    /// The fatal error that ended the orientation on a worker, raised again when its turn comes
    /// in orientation order, after the lines of the orientations before it.
    std::exception_ptr error;
};

/// The search of one orientation (the searched molecule already turned into it) on `state`,
/// which holds the records the orientation writes, with `atoms` the representative atoms of the
/// packing test; the translations run on `threads` threads. Only the first orientation fixing
/// the grid writes to `fixed_grid`. `space` is the searcher's work space.
OrientationResult search_orientation(State& state, const RotationSearch& search, const RepresentativeAtoms& atoms,
                                     std::optional<foundations::fft3do>& fixed_grid, int threads, SearchSpace& space) {
    OrientationResult result;
    sfcalc(state, 0, 1);
    const bool fixed = std::any_of(state.atmdat.molecules.begin(), state.atmdat.molecules.end(),
                                   [](const Molecule& m) { return m.molflg == 'T' && m.natom > 0; });
    std::vector<OrientationPeak>& peaks = result.peaks;
    std::array<int, 3>& grid_counts = result.grid_counts;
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
            if (!formed) return result;
        } else if (!gtpopc(state, space.coefficients)) {
            // No coefficient list for this orientation: nothing to transform.
            return result;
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
        coefficient_map(state, space.plan_for(grid), space.map);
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
    const foundations::ParallelLoop loop{threads, 1};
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
        if (key_of(best_row, key) >= key_of(search.rows.back(), key)) insert_by_key(search.rows, 0, best_row, key);
    } else {
        search.rows[static_cast<std::size_t>(o - 1)] = best_row;
    }
    if (!state.cntrol.rfsa) return;
    for (std::size_t p = 0; p < peaks.size(); ++p) {
        if (static_cast<int>(p) == best || peaks[p].cc < -1.0e10f) continue;
        const SolutionRow row = row_of(p);
        if (search.source == OrientationSource::map) {
            if (key_of(row, key) >= key_of(search.rows.back(), key)) insert_by_key(search.rows, 0, row, key);
        } else {
            // Extra rows never displace an orientation's own row: they wait in a list of their
            // own and follow the orientations' rows at the end.
            std::vector<SolutionRow>& extra = search.extra;
            const auto at = std::find_if(extra.begin(), extra.end(),
                                         [&](const SolutionRow& e) { return key_of(e, key) < key_of(row, key); });
            extra.insert(at, row);
            if (extra.size() > static_cast<std::size_t>(max_solutions)) extra.pop_back();
        }
    }
}

/// rfpopc: the POPC search of one orientation on the run's own records, merged at once.
void rfpopc(State& state, RotationSearch& search, int o, const std::array<real, 3>& angles) {
    merge_orientation(state, search, o, angles,
                      search_orientation(state, search, search.atoms, search.grid, state.threads, search.own_space));
}

/// The entries of the reflection list (the length of each operator's list in a worker's store).
std::size_t list_entries_of(const State& state) { return static_cast<std::size_t>(std::max(state.obsdat.nref, 0)); }

/// A worker's own State for the orientations it searches: the run's records copied, its terminal
/// lines caught in `terminal` for the calling thread to write in orientation order. No stream of
/// the run is shared: an orientation in quiet mode writes no print file.
///
/// The calculated-term store is the one record a worker does not copy whole: the run's is laid
/// out for the storage limits (tens of megabytes), while an orientation reads and writes only the
/// pairs of the list's entries. A worker's store holds just those: the fixed molecules' pairs of
/// the entries, and each operator's pairs of the searched molecule one list after the other, so
/// its term limit is the length of the list. An orientation clears and fills every operator's
/// pairs of the entries before it reads one, so the values are those of the run's layout.
std::unique_ptr<State> worker_state(const State& run, std::ostream& terminal) {
    auto worker = std::make_unique<State>(terminal, 1);
    worker->clock = run.clock;
    worker->symspg = run.symspg;
    worker->lunits = run.lunits;
    worker->comand = run.comand;
    worker->cntrol = run.cntrol;
    worker->angtip = run.angtip;
    worker->parsin = run.parsin;
    worker->slimtz = run.slimtz;
    worker->atmdat = run.atmdat;
    worker->attype = run.attype;
    worker->corman = run.corman;
    worker->spgcym = run.spgcym;
    worker->celdim = run.celdim;
    worker->obsdat = run.obsdat;
    worker->obsshl = run.obsshl;
    const std::size_t entries = list_entries_of(run);
    if (entries > 0 && run.caldat.fixed.size() >= entries) {
        worker->obsdat.term_limit = static_cast<int>(entries);
        worker->caldat.fixed.assign(run.caldat.fixed.begin(), run.caldat.fixed.begin() + static_cast<std::ptrdiff_t>(entries));
        worker->caldat.per_operator.assign(static_cast<std::size_t>(std::max(run.spgcym.nsym, 1)) * entries, CalculatedPair{});
    } else {
        worker->caldat = run.caldat;
    }
    worker->luktbl = run.luktbl;
    worker->fft3do = run.fft3do;
    worker->tfrftf = run.tfrftf;
    return worker;
}

/// The records an orientation writes, taken back from the worker that searched the last one, so
/// the run goes on from the same records as after a search on one thread.
void take_back_written_records(State& run, const State& worker) {
    const std::size_t entries = list_entries_of(worker);
    const auto nsym = static_cast<std::size_t>(std::max(run.spgcym.nsym, 1));
    const auto run_limit = static_cast<std::size_t>(std::max(run.obsdat.term_limit, 0));
    const auto worker_limit = static_cast<std::size_t>(std::max(worker.obsdat.term_limit, 0));
    if (entries > 0 && run.caldat.fixed.size() >= entries && worker.caldat.fixed.size() >= entries &&
        run.caldat.per_operator.size() >= (nsym - 1) * run_limit + entries &&
        worker.caldat.per_operator.size() >= (nsym - 1) * worker_limit + entries) {
        // The pairs of the worker's store go back to their places in the run's layout.
        std::copy_n(worker.caldat.fixed.begin(), entries, run.caldat.fixed.begin());
        for (std::size_t k = 0; k < nsym; ++k) {
            std::copy_n(worker.caldat.per_operator.begin() + static_cast<std::ptrdiff_t>(k * worker_limit), entries,
                        run.caldat.per_operator.begin() + static_cast<std::ptrdiff_t>(k * run_limit));
        }
        const int term_limit = run.obsdat.term_limit;
        run.obsdat = worker.obsdat;
        run.obsdat.term_limit = term_limit;
    } else {
        run.obsdat = worker.obsdat;
        run.caldat = worker.caldat;
    }
    run.obsshl = worker.obsshl;
    run.luktbl = worker.luktbl;
    run.fft3do = worker.fft3do;
    run.corman = worker.corman;
    run.tfrftf = worker.tfrftf;
}

/// The orientation of a search step: the molecule's atoms turned about the centre.
void turn_molecule(State& state, const RotationSearch& search, const Matrix3& rotation) {
    Matrix3 ro{}, rf{};
    foundations::matmpy(rotation, search.o, ro);
    foundations::matmpy(search.o_inverse, ro, rf);
    for (Atom& atom : state.atmdat.molecules[static_cast<std::size_t>(search.r)].atoms) {
        Fractional d{};
        for (std::size_t k = 0; k < 3; ++k) d[k] = atom.xyz[k] - search.centre[k];
        const Fractional turned = times(rf, d);
        for (std::size_t k = 0; k < 3; ++k) atom.xyz[k] = search.centre[k] + turned[k];
    }
}

void write_top_five(State& state, const RotationSearch& search) {
    static const Format head("(' RFTFUN> ','The current top 5 solutions')");
    head.write(state.terminal);
    static const Format line("(' RFTFUN> ',i2,3f7.1,2x,3f7.3,3f7.2,i3,i4,i7)");
    const bool diff = state.cntrol.diff != 0;
    for (std::size_t i = 0; i < 5; ++i) {
        const SolutionRow& row = search.rows[i];
        if (row.cc < -999.0f) continue;
        const auto code = decode_solution(row.code);
        line.write(state.terminal, {static_cast<int>(i + 1), row.angles[0], row.angles[1], row.angles[2],
                                    row.translation[0], row.translation[1], row.translation[2], row.cc,
                                    100.0f - row.r, diff ? row.d : 0.0f, static_cast<int>(row.contacts), code[0],
                                    code[1]});
    }
}

real rejected_percent(const RotationSearch& search) {
    // None examined: nothing was rejected.
    return search.examined > 0 ? static_cast<real>(100.0 * static_cast<double>(search.rejected) /
                                                   static_cast<double>(search.examined))
                               : 0.0f;
}

void report_progress(State& state, const RotationSearch& search, int o, int n) {
    const int c = std::max(1, n / 10);
    if (c < 2) {
        static const Format done("(' RFTFUN> ','Completed ',i4,' RF angles')");
        done.write(state.terminal, {o});
        return;
    }
    if (o % c != 0) return;
    static const Format percent("(' RFTFUN> ','Completed ',f5.1,'% of the RF angles')");
    percent.write(state.terminal, {static_cast<real>(100.0 * o / n)});
    if (search.source != OrientationSource::map) return;
    if (n >= 100 || o % (2 * c) == 0) {
        write_top_five(state, search);
        static const Format rejected("(' RFTFUN> ',f5.1,'% of possible solutions rejected ','by packing')");
        rejected.write(state.terminal, {rejected_percent(search)});
    }
}

/// Workers searching orientations side by side once the transform grid is fixed: each with its
/// own copy of the run's records (made when first needed, from the records as they stand), its
/// own terminal buffer, its own copy of the fixed grid and its own work space, all kept for every
/// orientation it searches.
class OrientationWorkers {
public:
    OrientationWorkers(State& run, const RotationSearch& search) : run_(run), search_(search) {}

    /// Searches the orientations 0..count-1 on up to `threads` workers. `search_one(worker, i,
    /// grid, space)` puts orientation i in place on the worker and searches it; `merge(i, result)` runs
    /// on the calling thread in orientation order, after the orientation's terminal lines are
    /// written. A fatal error of an orientation is raised in its turn, after the lines of the
    /// orientations before it.
    template <typename SearchOne, typename Merge>
    void run(std::int64_t count, int threads, const SearchOne& search_one, const Merge& merge) {
        const foundations::ParallelLoop loop{threads, 1};
        const int needed = foundations::parallel_workers(count, loop);
        const auto made = static_cast<std::int64_t>(workers_.size());
        while (static_cast<int>(workers_.size()) < needed) {
            terminals_.push_back(std::make_unique<std::ostringstream>());
            workers_.emplace_back();
            grids_.push_back(search_.grid);
            spaces_.push_back(std::make_unique<SearchSpace>());
            // The order of the coefficients found on the run's own records serves the worker too.
            spaces_.back()->coefficients.order = search_.own_space.coefficients.order;
        }
        // The new workers' copies of the run's records, made side by side (each only reads the
        // run's records and fills its own slot).
        foundations::parallel_for(static_cast<std::int64_t>(workers_.size()) - made, loop,
                                  [&](std::int64_t begin, std::int64_t end, int) {
                                      for (std::int64_t i = made + begin; i < made + end; ++i) {
                                          const auto w = static_cast<std::size_t>(i);
                                          workers_[w] = worker_state(run_, *terminals_[w]);
                                      }
                                  });
        std::vector<OrientationResult> results(static_cast<std::size_t>(count));
        foundations::parallel_for(
            count, loop,
            [&](std::int64_t begin, std::int64_t end, int w) {
                State& worker = *workers_[static_cast<std::size_t>(w)];
                std::ostringstream& terminal = *terminals_[static_cast<std::size_t>(w)];
                for (std::int64_t i = begin; i < end; ++i) {
                    terminal.str("");
                    OrientationResult& result = results[static_cast<std::size_t>(i)];
                    try {
                        result = search_one(worker, i, grids_[static_cast<std::size_t>(w)],
                                            *spaces_[static_cast<std::size_t>(w)]);
                    } catch (...) {
                        result.error = std::current_exception();
                    }
                    result.terminal = terminal.str();
                    result.worker = w;
                    if (result.error) return;
                }
            },
            [&](std::int64_t begin, std::int64_t end) {
                for (std::int64_t i = begin; i < end; ++i) {
                    OrientationResult& result = results[static_cast<std::size_t>(i)];
                    run_.terminal << result.terminal;
                    if (result.error) std::rethrow_exception(result.error);
                    merge(i, result);
                    last_worker_ = result.worker;
                    result = OrientationResult{};
                }
            });
    }

    /// The worker of the last orientation merged (null before any).
    const State* last_used() const {
        return last_worker_ < 0 ? nullptr : workers_[static_cast<std::size_t>(last_worker_)].get();
    }

private:
    State& run_;
    const RotationSearch& search_;
    std::vector<std::unique_ptr<std::ostringstream>> terminals_;
    std::vector<std::unique_ptr<State>> workers_;
    // Each worker's copy of the fixed grid, never changed again.
    std::vector<std::optional<foundations::fft3do>> grids_;
    std::vector<std::unique_ptr<SearchSpace>> spaces_;
    int last_worker_ = -1;
};

/// Refined models waiting to be searched side by side: at most this many per thread at a time.
constexpr std::size_t models_per_thread_in_a_batch = 4;

/// The searched molecule `r` of `state` replaced by a refined model (its atoms moved out of
/// `model`); its representative atoms are chosen from the model itself.
RepresentativeAtoms place_refined_model(State& state, int r, RefinedModel& model) {
    Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(r)];
    molecule.atoms = std::move(model.atoms);
    molecule.natom = static_cast<int>(molecule.atoms.size());
    molecule.molcen[0] = model.centre[0];
    molecule.molcen[1] = model.centre[1];
    molecule.molcen[2] = model.centre[2];
    return rfcart(state, r);
}

/// The refined models of `file`, searched in file order: one by one until one has fixed the
/// transform grid, then (`side_by_side`) in batches read ahead, whose models are searched side by
/// side, each worker placing its model, choosing its representative atoms (their warnings kept
/// with the model's lines) and searching it. The lines and rows are merged in model order, and
/// the end of the reading (its warning or fatal error) follows the lines of the last model read,
/// so the run is the same on any number of threads.
void search_refined_models(State& state, RotationSearch& search, std::istream& file, bool side_by_side) {
    // Workers made for a later batch start from the run's records as the model that fixed the
    // grid left them, as the others did.
    OrientationWorkers workers(state, search);
    std::vector<RefinedModel> pending;
    int first_pending = 0;
    const std::size_t batch = models_per_thread_in_a_batch * static_cast<std::size_t>(std::max(1, state.threads));
    const auto search_pending = [&]() {
        if (pending.empty()) return;
        const RotationSearch& fixed_search = search;
        workers.run(
            static_cast<std::int64_t>(pending.size()), state.threads,
            [&](State& worker, std::int64_t i, std::optional<foundations::fft3do>& grid, SearchSpace& space) {
                const RepresentativeAtoms atoms =
                    place_refined_model(worker, fixed_search.r, pending[static_cast<std::size_t>(i)]);
                return search_orientation(worker, fixed_search, atoms, grid, 1, space);
            },
            [&](std::int64_t i, const OrientationResult& result) {
                merge_orientation(state, search, first_pending + static_cast<int>(i), {}, result);
            });
        pending.clear();
    };
    const RefinedModelsRead read = read_refined_model_records(state, file, [&](RefinedModel& model) {
        const int o = ++search.orientation_count;
        if (!(side_by_side && search.grid)) {
            search.atoms = place_refined_model(state, search.r, model);
            rfpopc(state, search, o, {});
            state.tfrftf.repeat_switch = 1;
            return;
        }
        if (pending.empty()) first_pending = o;
        pending.push_back(std::move(model));
        if (pending.size() >= batch) search_pending();
    });
    search_pending();
    if (const State* worker = workers.last_used()) {
        // The run goes on from the records of the last model searched, as on one thread.
        take_back_written_records(state, *worker);
        state.atmdat.molecules[static_cast<std::size_t>(search.r)] =
            worker->atmdat.molecules[static_cast<std::size_t>(search.r)];
    }
    report_refined_models_end(state, read);
}

/// rfpkin's listing of the peak file read.
void list_peak_file(State& state, const PeakFile& file) {
    nupage(state);
    std::ostream& print = print_unit(state);
    const int count = static_cast<int>(file.orientations.size());
    static const Format head(
        "(/,5x,'Input rotation function peaks will be used --',//,10x,'Reading the peaks from file ',a,//,//,10x,"
        "'Total number of peaks found in file ',i4)");
    head.write(print, {trimmed(state.tfrftf.rf_file), count});
    static const Format terminal_count("(' RFPKIN> ','Number of RF peaks for TF',i4)");
    terminal_count.write(state.terminal, {count});
    static const Format first("(/,10x,'Listing of the first ',i2,' peaks',//)");
    first.write(print, {std::min(count, 10)});
    static const Format line("(15x,i3,3x,3f9.2)");
    for (int i = 0; i < std::min(count, 10); ++i) {
        const auto& a = file.orientations[static_cast<std::size_t>(i)];
        line.write(print, {i + 1, a[0], a[1], a[2]});
    }
    static const Format angles("(/,10x,'The angles are ',a,', with convention ',a)");
    const angtip& conventions = state.angtip;
    if (conventions.srchty == "E") {
        angles.write(print, {"Eulerian", conventions.eulcon});
    } else {
        angles.write(print, {"Polar", conventions.polcon});
    }
    static const Format orthogonalisation("(/,10x,'The orthogonalization convention ',a)");
    orthogonalisation.write(print, {conventions.orthcd});
}

void write_report(State& state, const RotationSearch& search, int count) {
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format head(
        "(/,5x,'Translation search results based on supplied ','rotation function information --',//)");
    head.write(print);
    static const Format counts(
        "(10x,'Number of possible solutions examined ',i8,//,10x,'Number of possible solutions rejected by ',"
        "'packing',i8,' (',f5.1,'%)',/)");
    counts.write(print, {static_cast<int>(search.examined), static_cast<int>(search.rejected), rejected_percent(search)});
    const int listed = std::min(count, state.slimtz.npklst);
    static const Format total(
        "(10x,'Total number of solutions found ',i3,//,10x,'Listing of the top ',i3,' solutions',//)");
    total.write(print, {count, listed});
    const bool diff = state.cntrol.diff != 0;
    if (search.source == OrientationSource::refined_models) {
        static const Format table_head(
            "(15x,'No.','  Mol.',9x,'T r a n s l a t i o n ',4x,'    C.C.',5x,'R  ','  Contact',2x,'TF No.')");
        table_head.write(print);
        static const Format row_line("(15x,i3,i5,3x,3f10.3,3x,3f8.2,i6,i9)");
        for (int i = 0; i < listed; ++i) {
            const SolutionRow& row = search.rows[static_cast<std::size_t>(i)];
            const auto code = decode_solution(row.code);
            row_line.write(print, {i + 1, static_cast<int>(row.angles[0]), row.translation[0], row.translation[1],
                                   row.translation[2], row.cc, 100.0f - row.r, diff ? row.d : 0.0f,
                                   static_cast<int>(row.contacts), code[0]});
        }
        return;
    }
    static const Format table_head(
        "(15x,'No.',10x,'R o t a t i o n ',17x,'T r a n s l a t i o n ',4x,'    C.C.',5x,'R  ','   Diff.',"
        "'  Contact',2x,'TF No.',2x,'RF No.')");
    table_head.write(print);
    static const Format row_line("(15x,i3,3x,3f10.3,3x,3f10.3,3x,3f8.2,i6,i9,i7)");
    for (int i = 0; i < listed; ++i) {
        const SolutionRow& row = search.rows[static_cast<std::size_t>(i)];
        const auto code = decode_solution(row.code);
        row_line.write(print, {i + 1, row.angles[0], row.angles[1], row.angles[2], row.translation[0],
                               row.translation[1], row.translation[2], row.cc, 100.0f - row.r,
                               diff ? row.d : 0.0f, static_cast<int>(row.contacts), code[0], code[1]});
    }
}

/// The set-up's listing and the rotation centre in fractions.
void list_set_up(State& state, RotationSearch& search) {
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format head("(/,5x,'Translation search based on supplied RF --',//)");
    head.write(print);
    static const Format supplied("(10x,a,' have been supplied')");
    supplied.write(print, {search.source == OrientationSource::refined_models ? "PC-refined atomic models"
                           : search.source == OrientationSource::peak_file    ? "Rotation angles"
                                                                              : "Rotation function map"});
    if (search.source == OrientationSource::map) {
        static const Format all("(10x,'All positions within specified cut-offs in this ','map will be used in the search')");
        static const Format only("(10x,'Only the peak positions in this map will be ','used in the search')");
        (state.tfrftf.peak_count == 0 ? all : only).write(print);
    }
    static const Format rotated("(/,10x,'The atomic model will be rotated around ',a)");
    static const Format fractional("(10x,'The rotation center in fractional coordinates',3f10.4)");
    static const Format other("(10x,'The rotation center in ',a,' coordinates',3f10.3)");
    std::array<real, 3> c = state.tfrftf.centre;
    if (c[0] <= -900.0f) {
        rotated.write(print, {"its center of gravity"});
        const Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(search.r)];
        c = {molecule.molcen[0], molecule.molcen[1], molecule.molcen[2]};
    } else {
        rotated.write(print, {"a given position"});
        if (c[0] >= 9000.0f) {
            c[0] -= 10000.0f;
            other.write(print, {"orthogonal Angstrom", c[0], c[1], c[2]});
            c = times(search.o_inverse, c);
        } else if (c[0] >= 4000.0f) {
            c[0] -= 5000.0f;
            other.write(print, {"de-orthogonal Angstrom", c[0], c[1], c[2]});
            for (std::size_t k = 0; k < 3; ++k) c[k] /= state.celdim.cell[k];
        }
    }
    fractional.write(print, {c[0], c[1], c[2]});
    search.centre = c;

    gtlmts(state);
    const auto& slim = state.slimtz.slim;
    static const Format region("(/,10x,'The region of the unit cell to search ','for TF peaks ',3f10.4)");
    region.write(print, {slim[0][1], slim[1][1], slim[2][1]});
    static const Format peaks("(/,10x,'Number of POPC peaks to search for each ','rotation',i3)");
    peaks.write(print, {state.tfrftf.rfsa_count});
    if (!state.cntrol.diff && state.tfrftf.sort_key == 3) state.tfrftf.sort_key = 1;
    const char* sorted = sort_name(state.tfrftf.sort_key);
    static const Format sorted_line("(/,10x,'The solutions are sorted on the ',a)");
    sorted_line.write(print, {sorted});
    static const Format sorted_terminal("(' RFTFUN> ','The solutions will be sorted on the ',a)");
    sorted_terminal.write(state.terminal, {sorted});
    static const Format saved("(/,10x,a,' will be saved as possible solutions')");
    saved.write(print, {state.cntrol.rfsa ? "All positions with reasonable packing" : "Only the best position"});
    static const Format criteria(
        "(/,10x,'Packing check criteria',/,15x,'Distance cut-off for steric clashes ',f5.1,/,15x,"
        "'Maximum number of steric clashes allowed',i3,/,15x,'Every',i2,'th Ca position will be used')");
    criteria.write(print, {state.slimtz.contact_distance, state.slimtz.max_contacts, state.slimtz.calpha_step});
    static const Format atoms(
        "(/,10x,'Number of Ca atoms for R molecule ',i7,/,10x,'Number of Ca atoms for T molecules',i7)");
    atoms.write(print, {static_cast<int>(search.atoms.searched.size()), static_cast<int>(search.atoms.fixed.size())});
    static const Format merging(
        "(/,10x,'Peak merging criteria',/,15x,'Maximum difference in translation vectors  2.0',/,15x,"
        "'Maximum difference in orientations  6.0')");
    merging.write(print);
}

/// The centre of gravity (fractions) of a list of atoms.
Fractional centre_of(const std::vector<Atom>& atoms) {
    std::array<double, 3> sum{};
    for (const Atom& atom : atoms)
        for (std::size_t k = 0; k < 3; ++k) sum[k] += atom.xyz[k];
    Fractional c{};
    if (!atoms.empty())
        for (std::size_t k = 0; k < 3; ++k) c[k] = static_cast<real>(sum[k] / static_cast<double>(atoms.size()));
    return c;
}

}  // namespace

real solution_code(int peak, int orientation) { return static_cast<real>(peak + 41 * orientation) + 0.5f; }

std::array<int, 2> decode_solution(real code) {
    const int c = static_cast<int>(code);
    return {c % 41, c / 41};
}

real solution_key(const SolutionRow& row, int sort_key) {
    return sort_key == 2 ? row.r : sort_key == 3 ? row.d : row.cc;
}

RepresentativeAtoms rfcart(State& state, int r) {
    RepresentativeAtoms atoms;
    const int k = std::max(1, state.slimtz.calpha_step);
    static const Format too_many(
        "(' RFCART> *Warning* ','Too many Ca atoms from ',a,' molecule, skipping...',/,' RFCART> ','Please ',"
        "'change the FUNCtion DCUToff command')");
    const auto& molecules = state.atmdat.molecules;
    const Molecule& searched = molecules[static_cast<std::size_t>(r)];
    int counter = 0;
    for (std::size_t a = 0; a < searched.atoms.size(); ++a) {
        if (!is_contact_atom(searched.atoms[a])) continue;
        if (++counter % k != 0) continue;
        if (static_cast<int>(atoms.searched.size()) >= max_representative_atoms) {
            too_many.write(state.terminal, {"R"});
            break;
        }
        atoms.searched.push_back(static_cast<int>(a));
    }
    for (std::size_t m = 0; m < molecules.size(); ++m) {
        const Molecule& molecule = molecules[m];
        if (molecule.molflg != 'T' || molecule.atoms.empty()) continue;
        counter = 0;
        for (std::size_t a = 0; a < molecule.atoms.size(); ++a) {
            if (!is_contact_atom(molecule.atoms[a])) continue;
            if (++counter % k != 0) continue;
            if (static_cast<int>(atoms.searched.size() + atoms.fixed.size()) >= max_representative_atoms) {
                too_many.write(state.terminal, {"T"});
                return atoms;
            }
            atoms.fixed.push_back({static_cast<int>(m), static_cast<int>(a)});
        }
    }
    return atoms;
}

int rfpack(const State& state, const RepresentativeAtoms& atoms, int r, const Fractional& t) {
    int n = 0;
    const std::size_t searched_count = atoms.searched.size();
    if (searched_count <= 5) return 0;
    const int m = state.slimtz.max_contacts;
    const celdim& cells = state.celdim;
    const real d = state.slimtz.contact_distance;
    const real d2 = d * d;
    Fractional reach{};
    for (std::size_t k = 0; k < 3; ++k) reach[k] = 1.5f * d / cells.cell[k];
    const auto& molecules = state.atmdat.molecules;
    std::vector<Fractional> position;
    position.reserve(searched_count + atoms.fixed.size());
    for (const int a : atoms.searched) {
        const auto& x = molecules[static_cast<std::size_t>(r)].atoms[static_cast<std::size_t>(a)].xyz;
        position.push_back({x[0] + t[0], x[1] + t[1], x[2] + t[2]});
    }
    for (const auto& f : atoms.fixed) {
        position.push_back(molecules[static_cast<std::size_t>(f[0])].atoms[static_cast<std::size_t>(f[1])].xyz);
    }
    const auto close = [&](const Fractional& diff) {
        for (std::size_t k = 0; k < 3; ++k)
            if (!(std::abs(diff[k]) < reach[k])) return false;
        return gtdist(cells, diff, d2) <= d2;
    };
    // Lattice neighbours of the molecule itself: of the 26 cell shifts only those that pass the
    // per-axis pre-test are looked at (along each axis at most two of -1, 0, 1 can).
    for (std::size_t p = 0; p < searched_count; ++p) {
        for (std::size_t q = p + 1; q < searched_count; ++q) {
            std::array<std::array<int, 3>, 3> shifts{};
            std::array<int, 3> shift_count{};
            for (std::size_t k = 0; k < 3; ++k) {
                const real d_k = position[p][k] - position[q][k];
                for (int s_k = -1; s_k <= 1; ++s_k)
                    if (std::abs(d_k + static_cast<real>(s_k)) < reach[k]) shifts[k][static_cast<std::size_t>(shift_count[k]++)] = s_k;
            }
            for (int a = 0; a < shift_count[0]; ++a)
                for (int b = 0; b < shift_count[1]; ++b)
                    for (int c = 0; c < shift_count[2]; ++c) {
                        const int s1 = shifts[0][static_cast<std::size_t>(a)], s2 = shifts[1][static_cast<std::size_t>(b)],
                                  s3 = shifts[2][static_cast<std::size_t>(c)];
                        if (s1 == 0 && s2 == 0 && s3 == 0) continue;
                        const Fractional diff{position[p][0] + static_cast<real>(s1) - position[q][0],
                                              position[p][1] + static_cast<real>(s2) - position[q][1],
                                              position[p][2] + static_cast<real>(s3) - position[q][2]};
                        if (close(diff) && ++n > m) return n;
                    }
        }
    }
    // Symmetry copies, and the fixed molecules through the identity: each image is compared with
    // the atoms of a neighbour grid around it only (the others cannot pass the pre-test).
    const NeighbourGrid grid(position, reach);
    const auto operations = symmetry_operations(state.spgcym);
    for (std::size_t p = 0; p < searched_count; ++p) {
        for (const SymmetryOperation& op : operations) {
            const Fractional y = op.image(position[p]);
            const bool identity_operator = op.s == 1;
            const std::size_t first = op.is_identity() ? searched_count : p;
            grid.for_each_candidate(y, [&](int candidate) {
                const auto q = static_cast<std::size_t>(candidate);
                if (q < first || (identity_operator && q == p)) return true;
                // Each component into -0.5 .. 0.5 (exactly 0.5 stays 0.5), as
                // reduce_to_nearest_image does, without its remainder.
                Fractional diff{};
                for (std::size_t k = 0; k < 3; ++k) {
                    real d_k = y[k] - position[q][k];
                    d_k -= std::floor(d_k + 0.5f);
                    diff[k] = d_k == -0.5f ? 0.5f : d_k;
                }
                return !(close(diff) && ++n > m);
            });
            if (n > m) return n;
        }
    }
    return n;
}

Matrix3 search_rotation(const State& state, real a1, real a2, real a3) {
    const angtip& angles = state.angtip;
    Matrix3 r{};
    if (angles.srchty == "P") {
        if (angles.polcon == "XZK") {
            foundations::polar1(a1, a2, a3, r);
        } else if (angles.polcon == "XYK") {
            foundations::polar2(a1, a2, a3, r);
        } else {
            static const Format message(
                "(' RFTFUN> *Fatal* ','Unrecognized ',a,' angle ','convention -> ',a,/,' Program Abort')");
            fatal(message, {"Polar", angles.polcon});
        }
    } else {
        if (angles.eulcon == "ZYZ") {
            foundations::euler1(a1, a2, a3, r);
        } else if (angles.eulcon == "ZXZ") {
            foundations::euler2(a1, a2, a3, r);
        } else {
            static const Format message(
                "(' RFTFUN> *Fatal* ','Unrecognized ',a,' angle ','convention -> ',a,/,' Program Abort')");
            fatal(message, {"Euler", angles.eulcon});
        }
    }
    return r;
}

void rfmerg(const State& state, std::vector<SolutionRow>& rows) {
    const celdim& cells = state.celdim;
    const bool polar = state.angtip.srchty == "P";
    const double limit = std::cos(6.0 * 3.1416 / 180.0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].holds_solution()) continue;
        const auto& a = rows[r].angles;
        const Matrix3 inverse = polar ? search_rotation(state, a[0], a[1], -a[2]) : search_rotation(state, -a[2], -a[1], -a[0]);
        for (std::size_t s = r + 1; s < rows.size(); ++s) {
            if (!rows[s].holds_solution()) continue;
            Fractional diff{};
            for (std::size_t k = 0; k < 3; ++k) diff[k] = rows[r].translation[k] - rows[s].translation[k];
            diff = reduce_to_nearest_image(diff);
            bool near = true;
            for (std::size_t k = 0; k < 3; ++k)
                if (!(std::abs(diff[k]) < 3.0f / cells.cell[k])) near = false;
            if (!near || gtdist(cells, diff, 4.0f) > 4.0f) continue;
            const auto& b = rows[s].angles;
            const Matrix3 rs = search_rotation(state, b[0], b[1], b[2]);
            Matrix3 p{};
            foundations::matmpy(rs, inverse, p);
            const double trace = static_cast<double>(p[0]) + p[4] + p[8];
            if ((trace - 1.0) / 2.0 >= limit) rows[s].cc = -1.0e20f;
        }
    }
}

PeakFile read_peak_file(State& state, std::istream& file) {
    PeakFile result;
    foundations::parsin words;
    const foundations::ParserOptions options{foundations::CommandVariant::translation, nullptr, nullptr};
    std::string line;
    angtip& conventions = state.angtip;
    bool stopped = false;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = foundations::as_command_line(line);
        foundations::parser(line, line, -foundations::max_line_columns, words, options);
        if (words.nword < 1 || foundations::word_length(words, 1) < 4) continue;
        const std::string first(foundations::word_text(line, words, 1).substr(0, 4));
        if (first == "0000") continue;
        if (first == "STOP") {
            stopped = true;
            break;
        }
        const std::string second = words.nword >= 2 ? std::string(foundations::word_text(line, words, 2)) : std::string();
        if (first == "EULE" && second.size() == 3) {
            conventions.eulcon = second;
        } else if (first == "ORTH" && second.size() == 5) {
            conventions.orthcd = second;
        } else if (first == "POLA" && second.size() == 3) {
            conventions.polcon = second;
        } else if (first == "SANG" && !second.empty()) {
            conventions.srchty = second.substr(0, 1);
        }
    }
    if (!stopped) {
        static const Format message("(' RFPKIN> *Fatal* ','Error reading the RF peak file',/,' Program Abort')");
        fatal(message);
    }
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = foundations::as_command_line(line);
        foundations::parser(line, line, -foundations::max_line_columns, words, options);
        if (words.nword < 3) continue;
        if (foundations::word_text(line, words, 1).substr(0, 4) == "COMM") continue;
        if (static_cast<int>(result.orientations.size()) >= max_solutions) {
            static const Format warning("(' RFPKIN> *Warning* ','Too many RF peaks, skipping...')");
            warning.write(state.terminal);
            result.too_many = true;
            break;
        }
        std::array<real, 3> angles{};
        for (int k = 0; k < 3; ++k) {
            const std::string_view word = foundations::word_text(line, words, k + 1);
            foundations::rrread(word, static_cast<int>(word.size()), angles[static_cast<std::size_t>(k)], number_readers);
        }
        result.orientations.push_back(angles);
    }
    return result;
}

RefinedModelsRead read_refined_model_records(const State& state, std::istream& file,
                                             const std::function<void(RefinedModel&)>& search) {
    const Format format(trimmed(state.corman.pdbfmt));
    static constexpr std::array<std::size_t, 7> pdb_texts{4, 4, 1, 4, 1, 4, 1};
    std::vector<foundations::FormatField> fields;
    const corman& settings = state.corman;
    RefinedModelsRead read;
    RefinedModel model;
    const auto field_text = [&fields](std::size_t i) {
        const auto* s = std::get_if<std::string>(&fields[i]);
        return s ? *s : std::string();
    };
    const auto field_number = [&fields](std::size_t i) {
        if (const auto* v = std::get_if<long long>(&fields[i])) return static_cast<double>(*v);
        if (const auto* v = std::get_if<double>(&fields[i])) return *v;
        return 0.0;
    };
    // Returns false once no more models are searched.
    const auto finish = [&]() {
        if (model.atoms.empty()) return true;
        if (read.models >= max_solutions) {
            read.too_many_models = true;
            return false;
        }
        ++read.models;
        model.centre = centre_of(model.atoms);
        for (Atom& atom : model.atoms) atom.type = scattering_type(state.attype, atom.name);
        search(model);
        model = RefinedModel{};
        return true;
    };
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string kind = upper(line.substr(0, std::min<std::size_t>(4, line.size())));
        if (kind == "TER" || kind.rfind("TER ", 0) == 0 || (kind == "REMA" && !model.atoms.empty())) {
            if (!finish()) return read;
            continue;
        }
        if (kind != "ATOM" && kind != "HETA") continue;
        if (!format.try_read_record(line, 13, fields, pdb_texts).is_read()) continue;
        const std::string raw = upper(field_text(2));
        if (raw.rfind("H", 0) == 0 || raw.rfind(" H", 0) == 0) continue;
        if (static_cast<int>(model.atoms.size()) >= max_model_atoms) {
            read.too_many_atoms = true;
            return read;
        }
        Atom atom;
        atom.name = upper_left(field_text(2), 4);
        const std::string alternate = field_text(3);
        if (!alternate.empty() && alternate[0] != ' ') atom.name[3] = alternate[0];
        atom.residue = upper_left(field_text(4), 4);
        const std::string chain = field_text(5);
        atom.chain = chain.empty() ? ' ' : chain[0];
        atom.number = upper_left(field_text(6), 4);
        const std::string insertion = field_text(7);
        atom.icode = insertion.empty() ? ' ' : insertion[0];
        const Fractional orthogonal{static_cast<real>(field_number(8)), static_cast<real>(field_number(9)),
                                    static_cast<real>(field_number(10))};
        atom.xyz = times(state.celdim.cdeorth, orthogonal);
        real b = static_cast<real>(field_number(12));
        if (settings.bover > 0.0f) b = settings.bover;
        b += settings.bincr;
        if (b <= 0.0f) b = settings.bzero;
        atom.b = b;
        model.atoms.push_back(atom);
    }
    finish();
    return read;
}

void report_refined_models_end(State& state, const RefinedModelsRead& read) {
    if (read.too_many_atoms) {
        static const Format message(
            "(' RFPCTF> *Fatal* ','Number of atoms exceeded the ','maximum of',i6,/,' PROGRAM ABORT')");
        fatal(message, {max_model_atoms});
    }
    if (read.too_many_models) {
        static const Format warning(
            "(' RFPCTF> *Warning* ','More than 1000 models: ','the later models are not searched')");
        warning.write(state.terminal);
    }
}

int read_refined_models(State& state, std::istream& file, const std::function<void(RefinedModel&)>& search) {
    const RefinedModelsRead read = read_refined_model_records(state, file, search);
    report_refined_models_end(state, read);
    return read.models;
}

bool rftfun(State& state) {
    RotationSearch search;
    const cntrol& flags = state.cntrol;
    search.source = flags.rfpc ? OrientationSource::refined_models
                    : flags.rfpe ? OrientationSource::peak_file
                                 : OrientationSource::map;
    const std::string file_name = trimmed(state.tfrftf.rf_file);
    std::ifstream file;
    if (!foundations::open_readable(file, file_name)) {
        static const Format message(
            "(' RFTFUN> *Fatal* ','Error opening file containing RF ','information',/,' Program Abort')");
        fatal(message);
    }
    const auto& molecules = state.atmdat.molecules;
    search.r = -1;
    for (std::size_t m = 0; m < molecules.size(); ++m)
        if (molecules[m].molflg == 'R') search.r = static_cast<int>(m);
    if (search.r < 0) {
        static const Format message("(' RFTFUN> *Fatal* ','No molecule with R flag found',/,' Program Abort')");
        fatal(message);
    }
    search.atoms = rfcart(state, search.r);

    RotationFunctionMap rotation_map;
    PeakFile peak_file;
    if (search.source == OrientationSource::map) {
        rotation_map = rfstat(state, file, file_name);
    } else if (search.source == OrientationSource::peak_file) {
        peak_file = read_peak_file(state, file);
        list_peak_file(state, peak_file);
    }
    search.examined = search.rejected = 0;
    gtomdm(state, 1);
    search.o = state.celdim.corth;
    search.o_inverse = state.celdim.cdeorth;
    list_set_up(state, search);
    search.self_removal = state.slimtz.self_weight != 0.0f;
    search.values_as_read = state.obsdat.values;

    Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(search.r)];
    // The orientations run one by one until one has fixed the transform's grid (and the repeat
    // switch has fixed the B increase); the rest run side by side, each worker on records of its
    // own, and are merged and reported in orientation order. In P1 without fixed molecules no
    // transform is made: the orientations run one by one.
    const bool side_by_side = state.threads > 1 && (state.spgcym.nsym >= 2 || std::any_of(molecules.begin(), molecules.end(),
                                                             [](const Molecule& m) { return m.molflg == 'T'; }));
    if (search.source == OrientationSource::refined_models) {
        search_refined_models(state, search, file, side_by_side);
    } else {
        if (molecule.atoms.empty()) {
            static const Format message(
                "(' RFTFUN> *Fatal* ','No usable atoms for molecule ','with R flag',/,' Program Abort')");
            fatal(message);
        }
        const int n = search.source == OrientationSource::map ? static_cast<int>(rotation_map.orientations.size())
                                                              : static_cast<int>(peak_file.orientations.size());
        search.orientation_count = n;
        if (search.source == OrientationSource::peak_file) {
            for (int o = 0; o < n; ++o) search.rows[static_cast<std::size_t>(o)].angles = peak_file.orientations[static_cast<std::size_t>(o)];
        }
        const std::vector<Atom> saved = molecule.atoms;
        const auto angles_of = [&](int o) {
            std::array<real, 3> angles{};
            if (search.source == OrientationSource::map) {
                const foundations::GridPoint point =
                    foundations::pakind(rotation_map.orientations[static_cast<std::size_t>(o - 1)], state.slimtz.ngrid);
                const std::array<int, 3> index{point.i, point.j, point.k};
                for (std::size_t a = 0; a < 3; ++a) {
                    const auto& limits = state.slimtz.rotation_limits[a];
                    angles[a] = limits[0] + static_cast<real>(index[a] - 1) * limits[2];
                }
            } else {
                angles = peak_file.orientations[static_cast<std::size_t>(o - 1)];
            }
            return angles;
        };
        int o = 1;
        for (; o <= n && !(side_by_side && search.grid); ++o) {
            const std::array<real, 3> angles = angles_of(o);
            turn_molecule(state, search, search_rotation(state, angles[0], angles[1], angles[2]));
            rfpopc(state, search, o, angles);
            state.tfrftf.repeat_switch = 1;
            molecule.atoms = saved;
            report_progress(state, search, o, n);
        }
        if (o <= n) {
            const int first = o;
            const RotationSearch& fixed_search = search;
            OrientationWorkers workers(state, search);
            workers.run(
                n - first + 1, state.threads,
                [&](State& worker, std::int64_t i, std::optional<foundations::fft3do>& grid, SearchSpace& space) {
                    const std::array<real, 3> angles = angles_of(first + static_cast<int>(i));
                    worker.atmdat.molecules[static_cast<std::size_t>(fixed_search.r)].atoms = saved;
                    turn_molecule(worker, fixed_search, search_rotation(worker, angles[0], angles[1], angles[2]));
                    return search_orientation(worker, fixed_search, fixed_search.atoms, grid, 1, space);
                },
                [&](std::int64_t i, const OrientationResult& result) {
                    const int current = first + static_cast<int>(i);
                    merge_orientation(state, search, current, angles_of(current), result);
                    report_progress(state, search, current, n);
                });
            take_back_written_records(state, *workers.last_used());
        }
    }
    file.close();
    if (search.source != OrientationSource::map) {
        // The orientations' own rows, then the extra translations.
        const std::size_t own = static_cast<std::size_t>(std::min(search.orientation_count, max_solutions));
        std::size_t next = own;
        for (const SolutionRow& row : search.extra) {
            if (next >= search.rows.size()) break;
            search.rows[next++] = row;
        }
    }
    if (search.source != OrientationSource::refined_models) rfmerg(state, search.rows);
    std::vector<SolutionRow> compact;
    for (const SolutionRow& row : search.rows)
        if (row.cc > -1000.0f) compact.push_back(row);
    const int count = static_cast<int>(compact.size());
    if (count == 0) {
        static const Format warning("(' RFTFUN> *Warning* ','No TF peaks found')");
        warning.write(state.terminal);
        return false;
    }
    if (search.source != OrientationSource::map) {
        const int key = state.tfrftf.sort_key;
        for (std::size_t i = 0; i < compact.size(); ++i)
            for (std::size_t j = i + 1; j < compact.size(); ++j)
                if (solution_key(compact[j], key) > solution_key(compact[i], key)) std::swap(compact[i], compact[j]);
    }
    search.rows = compact;
    write_report(state, search, count);
    return true;
}

}  // namespace zu
