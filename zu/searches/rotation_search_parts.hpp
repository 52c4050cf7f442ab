// The parts of the rotation-function-driven search that its files share: the state of one search
// and the work space of its searchers, and the routines one file calls in another (the search of
// one orientation in rotation_search_orientation.cpp, the searches side by side in
// rotation_search_workers.cpp, the readers' listing in rotation_search_inputs.cpp, the progress
// lines and shared helpers in rotation_search.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <initializer_list>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/numerics/fourier_grid.hpp"
#include "foundations/numerics/large_pages.hpp"
#include "foundations/text/format.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/searches/fourier_translation.hpp"
#include "zu/searches/rotation_search_rows.hpp"

namespace zu::rotation_search_parts {

/// Ends the run with `message` (the search's fatal end).
[[noreturn]] void fatal(const foundations::Format& message, std::initializer_list<foundations::FormatValue> values = {});

/// `text` without its trailing blanks.
std::string trimmed(const std::string& text);

/// The matrix times the vector, summed in double.
Fractional times(const Matrix3& m, const Fractional& v);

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
    std::vector<real, foundations::LargePageAllocator<real>> map;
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

/// One kept peak of an orientation's POPC map.
struct OrientationPeak {
    std::array<int, 3> grid{};
    real height = -1.0e20f;
    int contacts = 0;
    real cc = -1.0e20f;
    real r = -1.0e20f;
    real d = -1.0e20f;
};

/// What the search of one orientation found, kept until it is merged in orientation order.
struct OrientationResult {
    bool formed = false;  ///< a peak list was made (false: no coefficients, nothing to merge)
    std::vector<OrientationPeak> peaks;
    std::vector<std::size_t> candidates;
    std::array<int, 3> grid_counts{100, 100, 100};
    std::string terminal;  ///< the terminal lines of an orientation run on a worker
    int worker = 0;
    bool nothing_searched = false;  ///< no orientation at this place: the worker's records are as they were
    bool mapped = false;            ///< the peaks come from the map of the coefficients
    bool on_run_records = false;    ///< searched on the run's own records (no worker's records changed)
    /// The fatal error that ended the orientation on a worker, raised again when its turn comes
    /// in orientation order, after the lines of the orientations before it.
    std::exception_ptr error;
    /// The atom records of the refined model searched that do not read.
    foundations::SkippedAtomRecords skipped_atoms;
};

/// The steps of the search of one orientation (the searched molecule already turned into it) that
/// write `state`: its structure factors, its POPC coefficients (kept within the grid) and, for the
/// first orientation fixing it, the grid in `fixed_grid`. False when there is nothing to
/// transform (the result is then complete); true when score_orientation is to go on.
bool form_orientation(State& state, const RotationSearch& search,
                      std::optional<foundations::fft3do>& fixed_grid, SearchSpace& space,
                      OrientationResult& result);

/// The rest of the search of one orientation, reading `state` only: the map and its peaks (unless
/// form_orientation set them), then the translations of the peaks placed, tested against the
/// packing with `atoms` and scored, on `threads` threads.
void score_orientation(const State& state, const RotationSearch& search, const RepresentativeAtoms& atoms,
                       const foundations::fft3do* grid_fixed, int threads, SearchSpace& space,
                       OrientationResult& result);

/// form_orientation then score_orientation: the whole search of one orientation on `state`.
OrientationResult search_orientation(State& state, const RotationSearch& search,
                                     const RepresentativeAtoms& atoms,
                                     std::optional<foundations::fft3do>& fixed_grid, int threads,
                                     SearchSpace& space);

/// The counts and rows of one orientation's result, merged in orientation order.
void merge_orientation(const State& state, RotationSearch& search, int o, const std::array<real, 3>& angles,
                       const OrientationResult& result);

/// rfpopc: the POPC search of one orientation on the run's own records, merged at once.
void rfpopc(State& state, RotationSearch& search, int o, const std::array<real, 3>& angles);

/// The orientation of a search step: the molecule's atoms turned about the centre.
void turn_molecule(State& state, const RotationSearch& search, const Matrix3& rotation);

/// The orientations first..n (1-based) of the map or the peak file searched side by side, once an
/// earlier one has fixed the transform grid: each worker turns `saved` (the searched molecule's
/// atoms) into the orientation's angles and searches it; the rows and progress lines are merged
/// in orientation order, and the run goes on from the records of the last one.
void search_orientations_side_by_side(State& state, RotationSearch& search, int first, int n,
                                      const std::function<std::array<real, 3>(int)>& angles_of,
                                      const std::vector<Atom>& saved);

/// The records of one refined model as the file holds them (ATOM and HETATM records, each ended
/// by a newline), read into atoms where the model is searched.
struct RefinedModelText {
    std::string records;
    std::size_t count = 0;             ///< records held
    std::vector<std::size_t> numbers;  ///< each record's number in the file, in the same order
};

/// Reads a file of refined models model by model (ATOM and HETATM records; TER, an END or a
/// REMARK after atoms or the end of the file closes a model; a model without atoms is no model),
/// keeping each model's records as text. It stops after model 1000 or at a model with too many atoms, as
/// read_refined_model_records does, and writes nothing. An atom record cut short (one that ends
/// before its coordinates do, or a last line without its line end that stops inside a number)
/// ends the run with the coordinate file's reading error.
class RefinedModelReader {
public:
    RefinedModelReader(const State& state, std::istream& file);

    /// The records of the next model; false once no model is left to search (end() says why).
    bool next(RefinedModelText& text);
    /// How the reading ended (the models handed on so far before it has).
    const RefinedModelsRead& end() const { return read_; }
    /// True once the reading has ended (next gives no more models).
    bool has_ended() const { return finished_; }
    /// The length of the longest text of a model read so far.
    std::size_t longest_model() const { return longest_model_; }
    /// The format of the atom records.
    const foundations::Format& format() const { return format_; }

private:
    /// Notes in read_ the first atom record, `line` (record records_ of the file), whose serial
    /// number is below `serial_before`, that of the model's atom record before it, unless the
    /// model spans MODEL records (`model_records`); keeps its serial in `serial_before`.
    void note_serial_restart(std::string_view line, int model_records, std::optional<double>& serial_before);

    std::istream& file_;
    foundations::Format format_;
    std::string file_name_;
    /// Where the items of an atom record stand, for the records cut short.
    std::optional<std::vector<foundations::ReadPlace>> places_;
    RefinedModelsRead read_;
    bool finished_ = false;
    std::size_t longest_model_ = 0;  ///< the longest text of a model read so far
    std::size_t records_ = 0;        ///< records taken from the file
};

/// The atoms of a model's records (fractions, scattering types, B values as the run's settings
/// give them) and their centre of gravity. Reads `state` only.
RefinedModel refined_model_atoms(const State& state, const foundations::Format& format, const RefinedModelText& text);
/// The same into `model`, whose storage is reused.
void refined_model_atoms(const State& state, const foundations::Format& format, const RefinedModelText& text,
                         RefinedModel& model);

/// The refined models of `file`, searched in file order: one by one until one has fixed the
/// transform grid, then (`side_by_side`) side by side, each worker reading its model's records in
/// file order, then its atoms, placing it, choosing its representative atoms (their warnings kept
/// with the model's lines) and searching it. The map and the scores of the model that fixed the
/// grid are made by a worker too, on the run's records, while the others start on the models
/// after it. The lines and rows are merged in model order, and the end of the reading (its
/// warning or fatal error) follows the lines of the last model read, so the run is the same on
/// any number of threads.
void search_refined_models(State& state, RotationSearch& search, std::istream& file, bool side_by_side);

/// The percentage of the examined translations rejected by the packing test (0 when none).
real rejected_percent(const RotationSearch& search);

/// The progress lines after orientation o of n (and the current top five in the map mode).
void report_progress(State& state, const RotationSearch& search, int o, int n);

/// rfpkin's listing of the peak file read.
void list_peak_file(State& state, const PeakFile& file);

}  // namespace zu::rotation_search_parts
