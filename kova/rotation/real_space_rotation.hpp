// The real-space rotation function on phased data: for a rotation and molecular centres in
// crystals A and B, each large term of crystal B against crystal A's phased sum around its
// rotated index, both shifted to their centres; searched over the rotation, the A centre or the
// B centre.
#pragma once

#include <complex>
#include <vector>

#include "kova/records/state.hpp"

namespace kova {

/// Crystal A's phased terms as complex numbers F exp(i phi) over a box of indices around the
/// origin, for look-ups without a sine and cosine each (indices outside the box are taken from
/// the cube itself), and crystal B's large-term phases as unit complex numbers.
class PhasedTerms {
  public:
    /// Gathers crystal A's terms within `reach` of the origin along each index (at most the cube's).
    PhasedTerms(const State& state, int reach);
    /// F exp(i phi) of index (h, k, l); 0 where there is no term or outside the cube.
    std::complex<float> at(int h, int k, int l) const;
    int reach() const { return reach_; }
    /// Entries along each index of the table.
    int side() const { return side_; }
    /// The table entry of (h, k, l), which must lie within reach along every index.
    std::size_t slot(int h, int k, int l) const {
        return static_cast<std::size_t>((h + reach_) + side_ * ((k + reach_) + side_ * (l + reach_)));
    }
    /// The table as real and imaginary parts side by side, entry slot(h, k, l) at 2 slot.
    const float* parts() const { return reinterpret_cast<const float*>(values_.data()); }
    /// exp(i phiB) of B large term n (0-based).
    const std::complex<double>& b_phase(int n) const { return b_phases_[static_cast<std::size_t>(n)]; }
    /// The B large terms gathered.
    int b_count() const { return static_cast<int>(b_phases_.size()); }
    /// The largest |index| of crystal B's large terms.
    int b_reach() const { return b_reach_; }

  private:
    const State& state_;
    int reach_ = 0;
    int side_ = 0;
    std::vector<std::complex<float>> values_;
    std::vector<std::complex<double>> b_phases_;
    int b_reach_ = 0;
};

/// The index reach of crystal A's terms: the largest |index| its cell and resolution allow.
int phased_reach(const State& state);

/// rsrf02: the real-space rotation-function value of kernel matrix k with the centres ca and cb
/// (fractional coordinates of crystals A and B).
real rsrf02(const State& state, const PhasedTerms& a_terms, const Matrix3& k, const Triple& ca, const Triple& cb);

/// realrf: the real-space rotation-function search over the grid of the searched quantity, into
/// the map.
void realrf(State& state);

}  // namespace kova
