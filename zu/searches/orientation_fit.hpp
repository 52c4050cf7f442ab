// The orientation fit: the searched molecule turned to every point of a grid of three rotation
// angles, each orientation scored against the observed large terms by the grid-search functions
// (F1F1, F2F2, FOFC, IOIC), and each requested function's map handed to the report.
#pragma once

#include <cstdint>
#include <span>

#include "foundations/numerics/matrix.hpp"
#include "zu/crystal/crystal_neighbours.hpp"
#include "zu/structure_factors/structure_factors.hpp"
#include "zu/state/state.hpp"

namespace zu {

using foundations::Matrix3;

/// The rotation of the three angles (degrees) in the fit's angle type and convention of `angtip`:
/// "E" with "ZYZ" (euler1) or "ZXZ" (euler2), "P" with "XZK" (polar1) or "XYK" (polar2). Another
/// convention or type is fatal.
Matrix3 orientation_matrix(const angtip& angles, real angle1, real angle2, real angle3);

/// molrot on a list of atoms: the atoms turned by `matrix` (acting on fractional coordinates)
/// written to the first atoms of `work`, each at centre + matrix x with its B and type unchanged
/// (`work` grows when it holds fewer).
void molrot(std::span<const Atom> atoms, const Fractional& centre, const Matrix3& matrix, WorkAtoms& work);

/// molrot: the atoms of molecule m (1-based) turned by `matrix`, placed from its centre, into
/// `work`. A molecule without atoms writes nothing.
void molrot(const State& state, int m, const Matrix3& matrix, WorkAtoms& work);

/// Whether the scores of `points` orientations fit the work area above the turned molecule's
/// `atoms` atoms, held twice: points + 2 atoms may not exceed MAXGRD.
bool grid_fits_above_atoms(std::int64_t points, int atoms);

/// rotfit: sets up and lists the angle grid, prints the crystal's orthogonalisation matrices and
/// scores every orientation of the searched molecule (the highest-numbered R molecule with atoms)
/// from its own structure factors alone (no symmetry copies, no fixed molecules), then reports the
/// maps of F1F1, F2F2, FOFC and IOIC in this order (those requested). A grid that does not fit
/// above the atoms is refused before the first orientation. The orientations run on the state's
/// threads; the summation lines of each come out in order from the calling thread.
void rotfit(State& state);

}  // namespace zu
