// The one-dimensional Fourier transforms: the mixed-radix complex transform of lengths whose prime
// factors do not exceed 19 and the Hermitian-to-real transform built on it, each applied to every
// line of a multi-dimensional array in one call.
#pragma once

#include <cstddef>
#include <vector>

#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/fourier_plan.hpp"

namespace foundations {

/// Where the points of every line of a multi-dimensional array lie. Positions count from 1 at the
/// first element of the array passed as x (and of the one passed as y). Point t (0 <= t < n) of
/// line (j, k) is at position 1 + t*point_step + j*block_step + k*line_step. The lines are all
/// k >= 0 with k*line_step <= block_length - 1, and all j >= 0 with every point of the line within
/// the extent: 1 + (n - 1)*point_step + j*block_step <= extent.
struct StrideDescriptor {
    std::ptrdiff_t extent = 0;        ///< last position a point may occupy
    std::ptrdiff_t point_step = 0;    ///< distance between successive points of a line
    std::ptrdiff_t block_step = 0;    ///< distance between successive blocks of lines
    std::ptrdiff_t block_length = 0;  ///< length of a block
    std::ptrdiff_t line_step = 0;     ///< distance between successive lines inside a block
};

// Transforms of the lines of a descriptor. x holds the real parts and y the imaginary parts; for
// interleaved complex numbers pass the same storage twice, y one element after x, with element
// spacings of 2 in the descriptor. The forward kernel throughout:
//   X'(k) + iY'(k) = sum over t = 0..n-1 of (X(t) + iY(t)) e^(-2 pi i t k / n), unscaled.
// Passing y as x and x as y gives the transform with the opposite sign.

/// cmplft: complex Fourier transform, in place and in natural order, of every line of d.
void cmplft(real* x, real* y, int n, const StrideDescriptor& d);
/// cmplft with a plan built beforehand for the length.
void cmplft(real* x, real* y, const FftPlan& plan, const StrideDescriptor& d);

/// hermft: real values of a Hermitian sequence of 2n points from its unique half, in place, for
/// every line of d. Input: X(0) = Z(0), Y(0) = Z(n) (both real), X(k) + iY(k) = Z(k) for
/// k = 1..n-1, Z(2n - k) = conj Z(k). Output: X(s) = z(2s), Y(s) = z(2s + 1), s = 0..n-1, with
/// z(t) = sum over k = 0..2n-1 of Z(k) e^(-2 pi i k t / (2n)), unscaled.
void hermft(real* x, real* y, int n, const StrideDescriptor& d);
/// hermft with a plan built beforehand for the half length n.
void hermft(real* x, real* y, const FftPlan& plan, const StrideDescriptor& d);

/// The register widths (reals in one vector) the transforms can run at on the machine running the
/// program, narrowest first; cmplft and hermft take the widest. The results are the same bit for
/// bit at every width: each line sees the same operations in the same order.
std::vector<int> fourier_register_widths();
/// cmplft (or hermft, when `hermitian`) at one of the widths fourier_register_widths gives.
void transform_at_register_width(int width, bool hermitian, real* x, real* y, const FftPlan& plan,
                                 const StrideDescriptor& d);

}  // namespace foundations
