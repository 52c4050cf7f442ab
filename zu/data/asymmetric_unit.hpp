// zu's reciprocal asymmetric unit: the test of an index (`chkasu`), the move of an index and its
// phase into the unit (`cmnasu`), the absences of the lattice centring (`extnct`), and the set
// that tells a reflection a file gives again.
#pragma once

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/reflections/repeated_reflections.hpp"
#include "zu/state/records.hpp"

namespace zu {

using foundations::Hkl;

/// chkasu: whether hkl lies in the reciprocal asymmetric unit of the crystal's Laue class, which
/// holds exactly one member of every orbit of symmetry equivalents and their Friedel mates (gamma
/// the crystal cell's, in degrees, tells m 3 (bar) from 6/mmm).
bool chkasu(const spgcym& symmetry, real gamma, const Hkl& hkl);

/// cmnasu: replaces hkl by its equivalent in the asymmetric unit (found by the operators in stored
/// order, then the Friedel mates) and the phase (degrees) by the equivalent's, in 0..360; fatal
/// when no equivalent is accepted, hkl and phase then unchanged.
void cmnasu(const spgcym& symmetry, real gamma, Hkl& hkl, real& phase);

/// extnct: whether the lattice centring extinguishes hkl (screw axes and glides are not tested).
bool extnct(const spgcym& symmetry, const Hkl& hkl);

/// The reflections of one file seen so far, for telling one given again: a symmetry equivalent or
/// Friedel mate of one seen before under the crystal's operators, or with `friedel_only` the same
/// index or its Friedel mate alone (a molecule's own terms, whose symmetry equivalents differ).
foundations::SeenReflections seen_reflections(const spgcym& symmetry, bool friedel_only = false);

}  // namespace zu
