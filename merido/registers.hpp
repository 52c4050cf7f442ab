// Register operations of the calculator that copy, transpose, multiply, invert, normalise and print
// the numbered registers. Register numbers are 1-based; each operation checks its own and reports
// on the run's standard output.
#pragma once

#include "merido/state.hpp"

namespace merido {

/// angequ: angle register ia1 := angle register ia2 (angles, type and convention).
void angequ(State& state, int ia1, int ia2);
/// matequ: matrix register im1 := matrix register im2.
void matequ(State& state, int im1, int im2);
/// vecequ: vector register iv1 := vector register iv2.
void vecequ(State& state, int iv1, int iv2);
/// trnmat: transposes matrix register n in place.
void trnmat(State& state, int n);
/// matmat: matrix register m3 := M(m1) M(m2).
void matmat(State& state, int m1, int m2, int m3);
/// matvec: vector register ip2 := M(im) times vector register ip1.
void matvec(State& state, int im, int ip1, int ip2);
/// matinv: replaces matrix register n by its inverse; fatal on a zero or singular matrix.
void matinv(State& state, int n);
/// pmpapv: prints matrix register im, angle register ia and vector register iv (0: all eleven of
/// that bank; any value outside 0..11: nothing of that bank).
void pmpapv(State& state, int im, int ia, int iv);
/// vecnrm: scales vector register iv to unit length (left alone when 0.01 long or shorter).
void vecnrm(State& state, int iv);
/// vecvec: normalises vector registers iv1 and iv2 and prints their dot product and angle.
void vecvec(State& state, int iv1, int iv2);

}  // namespace merido
