// Whether a unit cell fits the symmetry of its space group: every rotation of the group must keep
// the lattice's edge lengths and angles, which fixes the cell's form in each crystal system.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "foundations/crystal/cell.hpp"
#include "foundations/crystal/space_groups.hpp"

namespace foundations {

/// How far a cell may depart from the exact form its group needs and still fit it: the relative
/// difference between two edges a rotation maps onto each other, and the difference in degrees
/// between an angle of the cell and the value the group fixes for it (90 or 120). A cell refined
/// under its group's constraints has its equal edges and its 90 and 120 degree angles exact;
/// these leave room for single-precision storage (1e-7), for a cell converted by hand from
/// another setting and rounded to 0.01 degree (0.005), and still catch the smallest slip a typed
/// cell shows (two tetragonal edges 45.65 and 45.56 differ by 2e-3; a right angle typed 90.1 is
/// 0.1 degree off).
inline constexpr double cell_edge_tolerance = 1.0e-4;
inline constexpr double cell_angle_tolerance = 0.01;

/// Whether the cell has the form a group's rotations (integer matrices on fractional coordinates,
/// column by column) keep, within the tolerances above: edges that a rotation maps onto each other
/// are equal, and each angle (and each edge) is that of the group's average of the cell's metric
/// tensor (the mean of R^T G R over the rotations R), a form every rotation keeps: there the
/// angles the group fixes are exactly 90 or 120 degrees, the others the cell's own. The cell: a,
/// b, c in Angstrom, angles in degrees.
bool cell_fits_operators(const CellValues& cell, int count,
                         const std::array<IntegerMatrix3, max_symmetry_operators>& rotations);

/// Whether two cells are one: edges equal to the relative tolerance above, angles to the angle
/// tolerance (a cell written with three decimals reads back as the same cell).
bool cells_match(const CellValues& first, const CellValues& second);

/// The International Tables number of a table group, by its name (8 characters) when that is not
/// blank, else by its number; 0 when the table has no such group.
int table_group_number(const symspg& table, const std::string& name, int number);

/// The group a crystal's operators come from, for a message: "space group P43212" by name,
/// "space group P43212 (number 96)" by number, "its symmetry cards" otherwise.
std::string group_description(const symspg& table, const std::string& name, int number);

/// What the cell of a table group's crystal system needs, as a sentence ("A tetragonal group needs
/// a = b and alpha = beta = gamma = 90."), the table's monoclinic groups with b unique and its
/// rhombohedral groups on hexagonal axes; for symmetry cards (number 0) what every operator needs.
std::string_view crystal_system_needs(int number);

}  // namespace foundations
