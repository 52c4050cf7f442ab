// Evaluation at given orientations: the MATR rotations with their pre-rotation, the crystal C
// relationships and the listing of the largest and smallest terms, and the local-symmetry
// operators of the LOCR orientations with their locked values.
#pragma once

#include <string>

#include "kova/records/state.hpp"

namespace kova {

/// Terms the term listing of rotfn2 can hold.
inline constexpr int maximum_listed_terms = 500000;
/// Terms listed at the top and at the bottom.
inline constexpr int terms_listed_each_way = 50;

/// showit: lists the MATR entries, then the LOCR entries, on the print file.
void showit(State& state);

/// rotfn2: the type-2 kernel value at kernel matrix k, with the listing of the top and bottom
/// contributions of crystal B's large terms.
real rotfn2(State& state, const Matrix3& k);

/// The angles of rotation r in angle type `type` ('E' or 'P') and its convention, derived without
/// a check; `routine` names the caller in the fatal of an unknown convention.
Triple derived_angles(char type, const std::string& convention, const Matrix3& r, std::string_view routine);

}  // namespace kova
