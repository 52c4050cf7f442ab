// The translation searches driven by rotation-function results (FUNC RFMA, RFPE, RFPC): each
// orientation of a rotation-function map, of a peak file or of a file of refined models is
// searched by POPC, its peaks tested for packing and scored, and the merged, sorted solutions are
// listed (`rftfun`, `rfpkin`, `rfpctf`, `rfpopc`, `rfpack`, `rfcart`, `rfmerg`).
#pragma once

#include <array>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "zu/crystal/crystal_neighbours.hpp"
#include "zu/searches/rotation_search_rows.hpp"
#include "zu/state/state.hpp"

namespace zu {

/// The code of translation peak `peak` (1..40) of orientation `orientation`, + 0.5.
real solution_code(int peak, int orientation);
/// The translation-peak number and the orientation number of a stored code.
std::array<int, 2> decode_solution(real code);

/// The key a row is sorted on: 1 CC, 2 100 - R, 3 difference-map peak.
real solution_key(const SolutionRow& row, int sort_key);

/// rfcart: every k-th contact atom of the searched molecule `r` (0-based molecule), then of each
/// molecule flagged T, at most 2000 in all (a warning when more would be taken).
RepresentativeAtoms rfcart(State& state, int r);

/// rfpack: the close contacts of the searched molecule `r` moved by t with its lattice
/// neighbours, its symmetry copies and the fixed molecules; counting stops once it passes the
/// allowed number (FUNC DCUT).
int rfpack(const State& state, const RepresentativeAtoms& atoms, int r, const Fractional& t);

/// The rotation matrix of three angles in the run's angle type and convention.
Matrix3 search_rotation(const State& state, real a1, real a2, real a3);

/// rfmerg: empties every row (holding a solution) equivalent to an earlier one: translations
/// within 2 Angstrom (up to lattice translations) and orientations within 6 degrees.
void rfmerg(const State& state, std::vector<SolutionRow>& rows);

/// Reads a peak file: the header up to its STOP line sets the angle type, the conventions and the
/// orthogonalisation code of the run; the orientation lines follow. A header without STOP is
/// fatal; a number that does not read ends the run through the number reader.
PeakFile read_peak_file(State& state, std::istream& file);

/// Reads the refined models of `file` one by one (ATOM and HETATM records; TER, an END or a
/// REMARK after atoms or the end of the file closes a model) and hands each to `search`; stops after model
/// 1000 or at a model with too many atoms. Writes nothing: the caller reports the end
/// (report_refined_models_end) once the models read are searched and their lines written.
RefinedModelsRead read_refined_model_records(const State& state, std::istream& file,
                                             const std::function<void(RefinedModel&)>& search);

/// The end of a read of refined models: the warning that models after the 1000th are not
/// searched, or the fatal error of a model with too many atoms.
void report_refined_models_end(State& state, const RefinedModelsRead& read);

/// Reads the refined models of `file` one by one and hands each to `search`, as
/// read_refined_model_records does, and reports the end at once: a warning after model 1000, a
/// fatal error at a model with too many atoms. Returns the number of models.
int read_refined_models(State& state, std::istream& file, const std::function<void(RefinedModel&)>& search);

/// rftfun: the whole rotation-function-driven search and its report. False when it found no
/// solution (the warning said so).
bool rftfun(State& state);

}  // namespace zu
