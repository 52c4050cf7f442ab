// The rows of the rotation-function-driven search's solution table, the representative atoms of
// its packing test, and what its inputs (a peak file, a file of refined models) give it.
#pragma once

#include <array>
#include <vector>

#include "foundations/model/atom_records.hpp"
#include "zu/crystal/crystal_neighbours.hpp"
#include "zu/state/state.hpp"

namespace zu {

/// Rows of the solution table (and most orientations, and most refined models).
inline constexpr int max_solutions = 1000;
/// Most representative atoms of the packing test.
inline constexpr int max_representative_atoms = 2000;
/// Most atoms of one refined model.
inline constexpr int max_model_atoms = 40000;
/// A score at or below this marks an empty row or a rejected peak.
inline constexpr real empty_score = -1.0e10f;

/// Where the orientations come from.
enum class OrientationSource { map, peak_file, refined_models };

/// One row of the solution table.
struct SolutionRow {
    /// The three rotation angles (degrees); for a refined model the model number + 0.5 first.
    std::array<real, 3> angles{};
    Fractional translation{};
    real cc = -9999.0f;          ///< correlation coefficient (percent)
    real r = -9999.0f;           ///< 100 minus the R factor (percent)
    real d = -9999.0f;           ///< difference-map peak over its r.m.s.
    real contacts = 0.5f;        ///< close contacts + 0.5
    real code = 0.5f;            ///< translation-peak number + 41 x orientation number, + 0.5

    /// A row whose CC is -1000 or less is empty (its scores are still the -9999 of the start).
    bool holds_solution() const { return cc > -1000.0f; }
};

/// The representative atoms of the packing test: atom numbers (0-based) of the searched molecule,
/// then molecule and atom (0-based) of each fixed molecule's atom.
struct RepresentativeAtoms {
    std::vector<int> searched;
    std::vector<std::array<int, 2>> fixed;
};

/// The settings a peak file's header may give, and its orientations.
struct PeakFile {
    std::vector<std::array<real, 3>> orientations;
    bool too_many = false;  ///< orientation lines past the 1000th were left unread
};

/// One refined model of an RFPC file: its atoms (fractions) and its centre of gravity.
struct RefinedModel {
    std::vector<Atom> atoms;
    Fractional centre{};
    foundations::SkippedAtomRecords skipped;  ///< its atom records whose numbers do not read
};

/// How a read of refined models ended.
struct RefinedModelsRead {
    int models = 0;                ///< models handed on
    bool too_many_models = false;  ///< a model after the 1000th was left unsearched
    bool too_many_atoms = false;   ///< a model held more atoms than allowed: the run must end
    /// The first model holding the atoms of several PDB models (MODEL records, no TER between
    /// them): its number, and how many it holds (0: none).
    int joined_model = 0;
    int joined_models = 0;
    /// The first model whose atom serial numbers start again (two files of atom records joined):
    /// its number (0: none), the record where they do, its serial and the one before.
    int restarted_model = 0;
    std::size_t restart_record = 0;
    long long restart_serial = 0;
    long long serial_before = 0;
    foundations::SkippedAtomRecords skipped;  ///< atom records passed over: their numbers do not read
    /// The file's last line when it holds only the start of an atom record name ("ATO" with its
    /// line end: the file may have been cut there), its record number and the name it starts.
    std::string name_start_line;
    std::size_t name_start_record = 0;
    std::string name_start;
    /// The file's last line holds only white space, without its line end: its record number (0: not so).
    std::size_t white_space_record = 0;
};

}  // namespace zu
