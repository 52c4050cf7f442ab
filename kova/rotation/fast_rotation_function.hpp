// The fast rotation function: the products of both crystals' coefficients (gtclmm), one 128 x 128
// transform per theta2 section (frffft) and the map section by section (frfsum, frfsav).
#pragma once

#include <complex>
#include <vector>

#include "foundations/numerics/fourier_transform.hpp"
#include "kova/records/state.hpp"
#include "kova/rotation/wigner_matrices.hpp"

namespace kova {

/// Points of the fast map along theta1 and theta3: 2.8125 degrees apart.
inline constexpr int fast_section_edge = 128;
/// theta2 sections of the full fast map: 0, 3, ..., 180 degrees.
inline constexpr int fast_full_sections = 61;

/// The plan of frffft: n x n points, the library's mixed-radix plan of length n built once.
class SectionTransform {
  public:
    explicit SectionTransform(int n);
    int size() const { return n_; }
    /// frffft: in place, result(k1, k2) = sum over j1, j2 of a(j1, j2) e^(-2 pi i (j1 k1 + j2 k2)/n),
    /// element (p, q) at p + n q.
    void frffft(std::vector<std::complex<real>>& a) const;

  private:
    int n_;
    foundations::FftPlan plan_;
};

/// gtclmm: c_LMM' = sum over n of a_LMn(A) conj(a_LM'n(B)) in running order (crystal A's
/// coefficients on both sides in a self run), as (real, imaginary) pairs in clmm.
void gtclmm(State& state, const RunningOrder& order);

/// The sum over L of c_LMM' d^L_MM' into the n x n array by (M', M) modulo n, with the negative
/// M' half by F(-M', -M) = conj F(M', M).
void fill_section(const RunningOrder& order, const std::vector<real>& clmm, const std::vector<real>& dlmm,
                  int n, std::vector<std::complex<real>>& fmm);

/// frfsum: the fast rotation-function map: on the user's Eulerian ZYZ grid, or on the full
/// 128 x 61 x 128 grid from which the locked, polar or ZXZ map is then derived.
void frfsum(State& state);

}  // namespace kova
