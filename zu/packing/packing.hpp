// The packing tests of a trial translation of the searched molecule (the sphere test and the
// C-alpha contact test), and the packing search FUNC PACK with its character map.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "zu/crystal/crystal_neighbours.hpp"
#include "zu/state/state.hpp"

namespace zu {

/// True for an atom of the contact tests: "CA  ", "P   ", "N1  ", "C4  ", "N9  " or "C4' ", but
/// "C4  " not in residues "GUA " and "ADE ".
bool is_contact_atom(const Atom& atom);

/// gtsize: prints the molecule sizes, builds the centre list of the sphere test (the molecules
/// flagged T and their symmetry images, with squared contact distances) and leaves SIZE holding
/// the squared diameter of the searched molecule; returns the centre of the searched molecule.
Fractional gtsize(State& state);

/// ckpack: the sphere test of translation t for the searched molecule centred at cen: 0 passes,
/// 2 overlaps a fixed molecule or one of its images, 1 overlaps one of its own symmetry mates.
int ckpack(const State& state, const Fractional& t, const Fractional& cen);

/// The atom list of the C-alpha contact test. Slots are numbered as the grid points and atoms of
/// one work array: the grid's points take slots 1 to m1 m2 m3, the atoms follow. ir1..ir2 are the
/// searched molecule's atoms (ir1 = 0: none), it1..it2 the fixed molecules' (it2 = 0: none).
struct CalphaList {
    int first_slot = 1;  ///< slot of the first atom (m1 m2 m3 + 1)
    int ir1 = 0;
    int ir2 = 0;
    int it1 = 0;
    int it2 = 0;
    std::vector<Fractional> atoms;  ///< slot first_slot + n holds atoms[n]

    const Fractional& xyz(int slot) const { return atoms[static_cast<std::size_t>(slot - first_slot)]; }
};

/// gtcart: collects every k-th selected atom of the searched molecule, then of each fixed
/// molecule, behind the m1 m2 m3 grid points.
CalphaList gtcart(State& state);

/// The C-alpha contact test prepared once for a grid: the atoms of the list, a neighbour grid
/// over each of its two parts, the crystal's symmetry operations and the contact criteria.
struct CalphaContactTest {
    std::vector<Fractional> searched;  ///< the atoms ir1..ir2, untranslated
    std::vector<Fractional> fixed;     ///< the atoms it1..it2
    NeighbourGrid searched_grid;
    NeighbourGrid fixed_grid;
    std::vector<SymmetryOperation> operations;
    real cutoff_squared = 9.0f;
    int max_contacts = 8;
};

/// Prepares the contact test of `list` with the squared cut-off and the largest number of
/// contacts (FUNC DCUT).
CalphaContactTest prepare_contact_test(const State& state, const CalphaList& list, real cutoff_squared,
                                       int max_contacts);

/// capack: the C-alpha contact test of translation t: 0 passes, 2 more contacts than allowed with
/// the fixed molecules, 1 more in all once the contacts with the molecule's own mates are added.
int capack(const CalphaContactTest& test, const celdim& cells, const Fractional& t);

/// The class of each grid point of the packing search and the counts of its statistics.
struct PackingMap {
    /// Per grid point, at its packed index - 1: 0 passes, 1 "*", 2 "=", 3 "#", 4 "+".
    std::vector<real> classes;
    int total = 0;
    int sphere_rejected = 0;
    int contact_rejected = 0;
};

/// paking: the packing search FUNC PACK: classifies every point of the SLIM grid by the two
/// tests, prints the statistics and the map. Returns false when the search was refused (the
/// searched molecule larger than the cell, or neither test able to reject a point: the warning,
/// no map).
bool paking(State& state);

/// pakout: prints the packing map (nothing but the warning when the across axis holds more
/// than 100 points).
void pakout(State& state, const PackingMap& map);

}  // namespace zu
