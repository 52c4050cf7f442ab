// Conversions between the register banks: angle triples to rotation matrices and back in the four
// conventions ("ZYZ", "ZXZ" Eulerian; "XZK", "XYK" polar), polar angles to axis vectors and back,
// a rotation built from an axis vector, and the rotation axis of a matrix.
#pragma once

#include <string_view>

#include "merido/state.hpp"

namespace merido {

/// angmat: angle register n to its rotation matrix in matrix register n.
void angmat(State& state, int n);
/// matang: matrix register imat to angles of the given type and convention in angle register iang.
void matang(State& state, int imat, char type, std::string_view convention, int iang);
/// angvec: polar angle register ia to the unit vector of its axis in vector register iv.
void angvec(State& state, int ia, int iv);
/// vecang: vector register iv to the direction angles of polar angle register ia (kappa 180).
void vecang(State& state, int iv, int ia);
/// vecmat: the rotation by kappa about the axis (x, y, z) into matrix register im.
void vecmat(State& state, real x, real y, real z, real kappa, int im);
/// eigmat: the rotation axis of matrix m1 (or, with m2 in 1..10, of the rotation that takes
/// matrix m2 to m1) into vector register 11.
void eigmat(State& state, int m1, int m2);

}  // namespace merido
