// The searches of the orientations of rotation-function results side by side (the search of one
// orientation is in rotation_search_orientation.cpp). Each orientation (or refined model)
// rewrites the records it searches on (the searched molecule's coordinates, its
// per-operator structure factors, the scaled observed values and the coefficient list); the first
// one fixes the transform grid on the run's own records, the rest run side by side on all cores,
// each worker on copies of its own and with its own work space, and are merged in orientation
// order, so that in the map mode the table is kept in key order as rows arrive. The translations
// of an orientation searched on the run's own records are tested and scored on several cores, ten
// to a thread; with refined models, those of the model that fixed the grid are scored by a worker
// while the others start on the models after it.
#include "zu/searches/rotation_search_parts.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <ostream>
#include <utility>

#include "foundations/numerics/matrix.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/commands/command_words.hpp"
#include "zu/searches/fourier_translation.hpp"
#include "zu/searches/rotation_search.hpp"
#include "zu/models/model_files.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/packing/packing.hpp"
#include "zu/state/print_file.hpp"
#include "zu/maps/rotation_map.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/structure_factors/structure_factors.hpp"

namespace zu {

using foundations::FatalKind;
using foundations::Format;
using foundations::FormatValue;
using namespace rotation_search_parts;

namespace {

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

/// What one worker searches with: its own copy of the run's records, its terminal buffer, its
/// copy of the fixed grid (never changed again) and its work space, all kept for every
/// orientation it searches.
struct OrientationWorker {
    std::ostringstream terminal;
    std::unique_ptr<State> state;
    std::optional<foundations::fft3do> grid;
    SearchSpace* space = nullptr;
    std::unique_ptr<SearchSpace> own_space;
};

/// Workers searching orientations side by side once the transform grid is fixed. A worker is
/// made on its own thread when its first orientation needs it, from the run's records as they
/// stood when the search began (the calling thread only merges while the workers search), so the
/// copying and the first touch of its pages run side by side with the other workers' searches,
/// and a worker that finds nothing to search makes nothing. The run's own work spaces (the POPC
/// map of its searcher, the density grid of its structure factors) serve the worker that takes the
/// first place, once it has searched it (it may be the end of an orientation searched on the run's
/// own records), as the run is idle while the workers search; they go back to the run when the
/// workers end.
class OrientationWorkers {
public:
    OrientationWorkers(State& run, RotationSearch& search) : run_(run), search_(search) {}
    OrientationWorkers(const OrientationWorkers&) = delete;
    OrientationWorkers& operator=(const OrientationWorkers&) = delete;
    ~OrientationWorkers() {
        if (run_spaces_worker_ >= 0)
            std::swap(run_.density_space,
                      workers_[static_cast<std::size_t>(run_spaces_worker_)]->state->density_space);
    }

    /// Searches the orientations 0..count-1 on up to `threads` workers. `search_one(i, w, worker)`
    /// puts orientation i in place and searches it on the OrientationWorker that `worker()` gives
    /// (worker w, made at the first call); `merge(i, result)` runs on the calling thread in
    /// orientation order, after the orientation's terminal lines are written. A fatal error of an
    /// orientation is raised in its turn, after the lines of the orientations before it.
    template <typename SearchOne, typename Merge>
    void run(std::int64_t count, int threads, const SearchOne& search_one, const Merge& merge) {
        const foundations::ParallelLoop loop{threads, 1};
        const auto needed = static_cast<std::size_t>(foundations::parallel_workers(count, loop));
        if (workers_.size() < needed) workers_.resize(needed);
        // Whether each worker took the first place (one takes it, before any other place of its own).
        std::vector<char> took_first(needed, 0);
        // The order of the coefficients found on the run's own records serves every worker; it is
        // taken here, as one worker searches on the run's own work space.
        const std::shared_ptr<const CoefficientOrder> order = search_.own_space.coefficients.order;
        std::vector<OrientationResult> results(static_cast<std::size_t>(count));
        foundations::parallel_for(
            count, loop,
            [&](std::int64_t begin, std::int64_t end, int w) {
                const auto slot = static_cast<std::size_t>(w);
                if (begin == 0) took_first[slot] = 1;
                const auto worker = [&]() -> OrientationWorker& {
                    if (!workers_[slot]) workers_[slot] = equipped_worker(slot, order, took_first[slot] != 0);
                    return *workers_[slot];
                };
                for (std::int64_t i = begin; i < end; ++i) {
                    OrientationResult& result = results[static_cast<std::size_t>(i)];
                    try {
                        result = search_one(i, w, worker);
                    } catch (...) {
                        result.error = std::current_exception();
                    }
                    if (workers_[slot]) {
                        result.terminal = workers_[slot]->terminal.str();
                        workers_[slot]->terminal.str("");
                    }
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
                    if (!result.nothing_searched && !result.on_run_records) last_worker_ = result.worker;
                    result = OrientationResult{};
                }
            });
    }

    /// The records of the worker of the last orientation merged (null before any).
    const State* last_used() const {
        return last_worker_ < 0 ? nullptr : workers_[static_cast<std::size_t>(last_worker_)]->state.get();
    }

private:
    /// Worker `slot`'s records, terminal buffer, grid and work space, made on the worker's thread;
    /// with `run_spaces` its work spaces are the run's own.
    std::unique_ptr<OrientationWorker> equipped_worker(std::size_t slot,
                                                       const std::shared_ptr<const CoefficientOrder>& order,
                                                       bool run_spaces) {
        auto worker = std::make_unique<OrientationWorker>();
        worker->grid = search_.grid;
        if (run_spaces) {
            worker->space = &search_.own_space;
        } else {
            worker->own_space = std::make_unique<SearchSpace>();
            worker->own_space->coefficients.order = order;
            worker->space = worker->own_space.get();
        }
        worker->state = worker_state(run_, worker->terminal);
        if (run_spaces) {
            std::swap(run_.density_space, worker->state->density_space);
            run_spaces_worker_ = static_cast<int>(slot);
        }
        return worker;
    }

    State& run_;
    RotationSearch& search_;
    std::vector<std::unique_ptr<OrientationWorker>> workers_;
    int last_worker_ = -1;
    int run_spaces_worker_ = -1;  ///< the worker holding the run's work spaces (none: -1)
};

/// The models of a file handed, in model order, to the workers searching them side by side: model
/// i's records are read by its worker once model i - 1's are, and the rest of its work (its atoms,
/// its placing, its search) runs side by side. The workers take their models in increasing order
/// and each reads the model it took before anything else, so a worker waits only while the worker
/// of the model before it reads; once the reading has ended, the places after the last model are
/// passed at once.
class ModelsInTurn {
public:
    explicit ModelsInTurn(RefinedModelReader& reader) : reader_(reader) {
        longest_.store(reader_.longest_model(), std::memory_order_relaxed);
    }

    /// The places to search from `searched` models searched before: every model that may still be
    /// searched and the one after them (model 1001), which ends the reading as on one thread.
    std::int64_t places(int searched) const { return std::int64_t{max_solutions} - searched + 1; }

    /// The records of model `i` (0-based, counted from the first model taken) into `text`; false
    /// when the reading ended before it.
    bool read(std::int64_t i, RefinedModelText& text) {
        // Room for the records is made before the turn, so that no other worker waits for it.
        text.records.reserve(longest_.load(std::memory_order_relaxed));
        std::unique_lock lock(mutex_);
        // Once the reading has ended no model is left for any later place: no need to wait.
        turn_.wait(lock, [&] { return next_ == i || reader_.has_ended(); });
        if (next_ != i) return false;
        // The next model's turn comes even if this reading fails.
        struct Pass {
            ModelsInTurn& models;
            ~Pass() {
                ++models.next_;
                models.longest_.store(models.reader_.longest_model(), std::memory_order_relaxed);
                models.turn_.notify_all();
            }
        } pass{*this};
        return reader_.next(text);
    }

private:
    RefinedModelReader& reader_;
    std::mutex mutex_;
    std::condition_variable turn_;
    std::int64_t next_ = 0;
    /// The longest text of a model read so far (a hint: read without the lock).
    std::atomic<std::size_t> longest_{0};
};

/// The searched molecule `r` of `state` replaced by a refined model (its atoms exchanged with
/// those of `model`, which then holds the molecule's former atoms); its representative atoms are
/// chosen from the model itself.
RepresentativeAtoms place_refined_model(State& state, int r, RefinedModel& model) {
    Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(r)];
    std::swap(molecule.atoms, model.atoms);
    molecule.natom = static_cast<int>(molecule.atoms.size());
    molecule.molcen[0] = model.centre[0];
    molecule.molcen[1] = model.centre[1];
    molecule.molcen[2] = model.centre[2];
    return rfcart(state, r);
}

}  // namespace

namespace rotation_search_parts {

void rfpopc(State& state, RotationSearch& search, int o, const std::array<real, 3>& angles) {
    merge_orientation(state, search, o, angles,
                      search_orientation(state, search, search.atoms, search.grid, state.threads, search.own_space));
}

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

void search_orientations_side_by_side(State& state, RotationSearch& search, int first, int n,
                                      const std::function<std::array<real, 3>(int)>& angles_of,
                                      const std::vector<Atom>& saved) {
    const RotationSearch& fixed_search = search;
    OrientationWorkers workers(state, search);
    workers.run(
        n - first + 1, state.threads,
        [&](std::int64_t i, int, const auto& worker) {
            OrientationWorker& searcher = worker();
            State& records = *searcher.state;
            const std::array<real, 3> angles = angles_of(first + static_cast<int>(i));
            records.atmdat.molecules[static_cast<std::size_t>(fixed_search.r)].atoms = saved;
            turn_molecule(records, fixed_search, search_rotation(records, angles[0], angles[1], angles[2]));
            return search_orientation(records, fixed_search, fixed_search.atoms, searcher.grid, 1,
                                      *searcher.space);
        },
        [&](std::int64_t i, const OrientationResult& result) {
            const int current = first + static_cast<int>(i);
            merge_orientation(state, search, current, angles_of(current), result);
            report_progress(state, search, current, n);
        });
    take_back_written_records(state, *workers.last_used());
}

void search_refined_models(State& state, RotationSearch& search, std::istream& file, bool side_by_side) {
    RefinedModelReader reader(state, file);
    RefinedModelText text;
    // On several threads, the model that fixes the grid has its map made and its translations
    // scored at the first place of the workers, side by side with the models after it: those steps
    // only read the records, which the workers copy meanwhile.
    std::optional<OrientationResult> fixing;
    int fixing_model = 0;
    foundations::SkippedAtomRecords skipped;  // records of the models searched that do not read
    while (!(side_by_side && search.grid) && reader.next(text)) {
        RefinedModel model = refined_model_atoms(state, reader.format(), text);
        skipped.add(model.skipped);
        const int o = ++search.orientation_count;
        search.atoms = place_refined_model(state, search.r, model);
        const bool grid_was_fixed = search.grid.has_value();
        OrientationResult result;
        if (form_orientation(state, search, search.grid, search.own_space, result)) {
            if (side_by_side && !grid_was_fixed && search.grid) {
                fixing = std::move(result);
                fixing_model = o;
                state.tfrftf.repeat_switch = 1;
                break;
            }
            score_orientation(state, search, search.atoms, search.grid ? &*search.grid : nullptr,
                              state.threads, search.own_space, result);
        }
        merge_orientation(state, search, o, {}, result);
        state.tfrftf.repeat_switch = 1;
    }
    if (fixing && reader.has_ended()) {
        // No model after it: it ends here.
        score_orientation(state, search, search.atoms, &*search.grid, state.threads, search.own_space,
                          *fixing);
        merge_orientation(state, search, fixing_model, {}, *fixing);
        fixing.reset();
    }
    // The rest (once a model has fixed the grid on several threads) are read in turn and searched
    // side by side. Workers start from the run's records as the model that fixed the grid left
    // them.
    OrientationWorkers workers(state, search);
    if (!reader.has_ended()) {
        ModelsInTurn models(reader);
        const int first = search.orientation_count + 1;
        // The places: the end of the model that fixed the grid (if it waits), then the models read.
        const std::int64_t shift = fixing ? 1 : 0;
        const RotationSearch& fixed_search = search;
        // Each worker's text and atoms of a model, their storage kept from one model to the next.
        std::vector<RefinedModelText> texts(static_cast<std::size_t>(std::max(state.threads, 1)));
        std::vector<RefinedModel> atoms_read(texts.size());
        const auto search_one = [&](std::int64_t i, int w, const auto& worker) {
            if (i < shift) {
                // On the run's own records and work space, which no worker holds before this ends.
                OrientationResult result = std::move(*fixing);
                score_orientation(state, fixed_search, fixed_search.atoms, &*fixed_search.grid, 1,
                                  search.own_space, result);
                result.on_run_records = true;
                return result;
            }
            RefinedModelText& model_text = texts[static_cast<std::size_t>(w)];
            if (!models.read(i - shift, model_text)) {
                OrientationResult nothing;
                nothing.nothing_searched = true;
                return nothing;
            }
            OrientationWorker& searcher = worker();
            State& records = *searcher.state;
            RefinedModel& model = atoms_read[static_cast<std::size_t>(w)];
            refined_model_atoms(records, reader.format(), model_text, model);
            const RepresentativeAtoms atoms = place_refined_model(records, fixed_search.r, model);
            OrientationResult result =
                search_orientation(records, fixed_search, atoms, searcher.grid, 1, *searcher.space);
            result.skipped_atoms = model.skipped;
            return result;
        };
        const auto merge = [&](std::int64_t i, const OrientationResult& result) {
            skipped.add(result.skipped_atoms);
            const int model = i < shift ? fixing_model : first + static_cast<int>(i - shift);
            merge_orientation(state, search, model, {}, result);
        };
        const std::int64_t places = models.places(search.orientation_count) + shift;
        if (places > 0) workers.run(places, state.threads, search_one, merge);
        search.orientation_count = reader.end().models;
    }
    if (const State* worker = workers.last_used()) {
        // The run goes on from the records of the last model searched, as on one thread.
        take_back_written_records(state, *worker);
        state.atmdat.molecules[static_cast<std::size_t>(search.r)] =
            worker->atmdat.molecules[static_cast<std::size_t>(search.r)];
    }
    RefinedModelsRead read = reader.end();
    read.skipped.add(skipped);
    report_refined_models_end(state, read);
}

}  // namespace rotation_search_parts

}  // namespace zu
