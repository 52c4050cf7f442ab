// The plan of a one-dimensional Fourier transform: the factorisation of its length into stage
// radices, the twiddles of each stage, the output permutation and the split of long lines, all
// computed once per length and held by the caller.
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

}  // namespace foundations
