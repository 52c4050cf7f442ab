// Orientation entries given as three numbers and a type letter (LOCS axes, the LOCR, MATR, SYMS,
// ANGL and B-to-C lists, the LOCU and LOCO entries) and their rotation matrices.
#pragma once

#include <array>
#include <string>

#include "kova/records/state.hpp"

namespace kova {

/// Which orientation entry gtmatx converts (its selector 1..8).
enum class OrientationList {
    locs = 1,  ///< the newest LOCS axis; its matrix goes to the local-symmetry operators
    locr = 2,
    matr = 3,
    locu = 4,
    btoc = 5,  ///< crystal C's B-to-C relationships
    syms = 6,
    loco = 7,
    angl = 8,
};

/// One of the orientation lists held as count, codes, angle triples and matrices (LOCR, MATR,
/// ANGL, SYMS and the B-to-C relationships).
struct OrientationListView {
    int& count;
    std::array<std::string, MAXSHO>& codes;
    std::array<Triple, MAXSHO>& angles;
    std::array<Matrix3, MAXSHO>& matrices;
};

/// The list `list` stands for; only for the LOCR, MATR, ANGL, SYMS and B-to-C lists.
OrientationListView orientation_list(State& state, OrientationList list);

/// gtmatx: builds the rotation matrix of the newest entry of `list` from its numbers and type
/// letter under the conventions in force, and records the convention in its code; an entry whose
/// letter or convention is not accepted is dropped with a warning. Returns whether it was kept.
bool gtmatx(State& state, OrientationList list);

}  // namespace kova
