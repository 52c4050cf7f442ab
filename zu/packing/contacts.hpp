// The contacts between the C-alpha (or phosphorus) atoms of the molecules flagged T, within the
// crystal and with their lattice and symmetry mates: counted, and with FUNC CONT the 50 closest
// listed.
#pragma once

#include <vector>

#include "zu/crystal/crystal_neighbours.hpp"
#include "zu/state/state.hpp"

namespace zu {

/// Most atoms the contact listing takes.
inline constexpr int max_contact_atoms = 112500;

/// The atoms of the contact listing: every k-th selected atom of each molecule flagged T, with
/// its code (5 x atom number within its molecule + molecule number) and, per atom, the place
/// (0-based) of the last atom of its molecule in the list.
struct ContactAtoms {
    std::vector<Fractional> xyz;
    std::vector<real> code;
    std::vector<int> molecule_end;
};

/// Collects the atoms of the contact listing; fatal above 112500 atoms.
ContactAtoms collect_contact_atoms(const State& state);

/// consrt: inserts a contact into the list of the 50 closest, before the stored contacts of
/// equal distance; nothing when it is farther than all 50.
void consrt(svpeak& peaks, real c1, real c2, real d2, int op);

/// contct: counts the contacts of the molecules flagged T into svpeak's contact count; with the
/// CONT flag also keeps the 50 closest and lists them. A pair of atoms of different molecules is
/// counted once, at its nearest lattice image. False when the molecules hold no such atom.
bool contct(State& state);

}  // namespace zu
