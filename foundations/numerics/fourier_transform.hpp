// The one-dimensional Fourier transforms: the mixed-radix complex transform of lengths whose prime
// factors do not exceed 19 and the Hermitian-to-real transform built on it, each applied to every
// line of a multi-dimensional array in one call.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "foundations/numerics/constants.hpp"

namespace foundations {

/// Largest prime factor a transform length may have.
inline constexpr int largest_prime_factor = 19;
/// Runs of the factor 2 are grouped into radices of at most this.
inline constexpr int largest_two_radix = 8;
/// Prime factors counted (a square pair counts two) beyond which a further factor is refused.
inline constexpr int most_prime_factors = 14;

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

/// The factorisation of a transform length and the digit lists of its output permutation.
struct FactorLists {
    /// Stage radices in the order the stages run: square pairs at both ends (largest outermost),
    /// unpaired primes ascending in the middle, runs of 2 grouped into radices 2, 4 or 8, each 2
    /// absorbed into a group leaving a 1.
    std::vector<int> factors;
    /// The square pairs as symmetric digits with the unpaired primes merged into one middle digit
    /// (present only with at least one pair and one unpaired prime); empty without square pairs.
    std::vector<int> symmetric;
    /// Product of one prime of each square pair.
    int psym = 1;
    /// The unpaired primes ascending, only when there are two or more of them.
    std::vector<int> unpaired;
    /// Set when the length is refused; `message` then holds the refusal line.
    bool error = false;
    std::string message;
};

/// srfp: factors a transform length into stage radices and the digit lists of its permutation.
FactorLists srfp(int n, int pmax, int twogrp);

/// One stage of a decimation-in-frequency transform: a radix-`radix` butterfly on points `span`
/// apart, followed by the twiddles e^(-2 pi i s K / (radix span)) on output digit s.
struct FftStage {
    int radix = 1;
    int span = 1;
    std::size_t twiddle_start = 0;  ///< first twiddle of the stage: (radix - 1) per K, K = 0..span-1
    std::size_t root_start = 0;     ///< odd-prime stages: first of the cos, sin table of 2 pi jk/p
};

/// Everything a transform of one length needs, computed once: the stages, their twiddles
/// (evaluated in double, stored in single precision), the output permutation and the half-angle
/// twiddles of the Hermitian transform. Build one per length and reuse it for every call.
class FftPlan {
  public:
    /// Plans transforms of n points; n <= 1 gives a plan that changes nothing. A length with a prime
    /// factor above 19 or too many prime factors is refused: a Fourier fatal error carrying the
    /// factorisation's line, the transform's line and two empty lines.
    explicit FftPlan(int n);

    int size() const { return n_; }
    const std::vector<FftStage>& stages() const { return stages_; }
    /// Twiddles as (real, imaginary) pairs.
    const std::vector<real>& twiddles() const { return twiddles_; }
    /// Odd-prime stages: cos(2 pi jk/p) and sin(2 pi jk/p), j, k = 1..(p-1)/2, row by row.
    const std::vector<real>& roots() const { return roots_; }
    /// Where the stages leave frequency k: `order()[k]` is its point before the permutation.
    const std::vector<int>& order() const { return order_; }
    /// Hermitian transform: cos and sin of pi j / n, j = 0..n/2, as pairs.
    const std::vector<real>& half_twiddles() const { return half_twiddles_; }

    // A line transformed alone is split, for longer lengths, as n = n1 n2 into n2 interleaved lines
    // of n1 points and then n1 lines of n2 points, so that it too runs through the batched kernels.
    /// Plan of the n1-point transforms, or nothing when a lone line is not split.
    const FftPlan* split_first() const { return split_first_.get(); }
    /// Plan of the n2-point transforms.
    const FftPlan* split_second() const { return split_second_.get(); }
    /// e^(-2 pi i k1 t2 / n) at k1 n2 + t2, as (real, imaginary) pairs.
    const std::vector<real>& split_twiddles() const { return split_twiddles_; }

  private:
    FftPlan(int n, bool may_split);

    int n_ = 0;
    std::vector<FftStage> stages_;
    std::vector<real> twiddles_;
    std::vector<real> roots_;
    std::vector<int> order_;
    std::vector<real> half_twiddles_;
    std::shared_ptr<const FftPlan> split_first_;
    std::shared_ptr<const FftPlan> split_second_;
    std::vector<real> split_twiddles_;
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
