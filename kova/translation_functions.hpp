// The translation search along a local-symmetry axis (TFUN): the set-up (tserch), the Fourier
// coefficients of its three types (tfunc1, tfunc2, tfunc3), their coefficient file and the P1
// synthesis handed to the report stage.
#pragma once

#include <cstdint>

#include "kova/state.hpp"

namespace kova {

/// The largest amplitude of a scaled coefficient list, for every type.
inline constexpr real largest_coefficient = 1400.0f;

/// tserch: the rotation of the TFUN angles, the set-up listing and the coefficient routine of the
/// type. True when a map was computed and reported; false after a warning that no coefficient
/// (or no map) came out.
bool tserch(State& state);

/// tfunc1: coefficients of the translation element along the axis (c: crystal A fractional to
/// crystal B fractional), their file "tfun1.dat" and their map. True when a map was reported.
bool tfunc1(State& state, const Matrix3& c);
/// tfunc2: coefficients of the position of the axis, given the translation t along it in crystal
/// B's fractional coordinates; with local-symmetry operators one pass per operator L2..Ln and c the
/// orthogonal rotation. File "tfun2.dat".
bool tfunc2(State& state, const Matrix3& c, const Triple& t);
/// tfunc3: coefficients of the position of the second molecule, given the first at tfpar, tfpar2.
/// File "tfun3.dat".
bool tfunc3(State& state, const Matrix3& c);

/// Contributions and distinct indices of the last coefficient list built (for the benchmark).
struct CoefficientCounts {
    std::int64_t contributions = 0;
    int indices = 0;
};

/// The coefficient list of one type alone, left merged and sorted in crystal A's list with ntfref
/// set, without the listing, the scaling, the file and the map: the passes over crystal B's large
/// terms (all of them with `c`; for type 2 with operators, c is the orthogonal rotation and each
/// operator makes a pass). False after the "No usable reflection found" warning.
bool build_coefficient_list(State& state, int type, const Matrix3& c, const Triple& t,
                            CoefficientCounts* counts = nullptr);

}  // namespace kova
