// The real-space rotation function on phased data: for a rotation and molecular centres in
// crystals A and B, each large term of crystal B against crystal A's phased sum around its
// rotated index, both shifted to their centres; searched over the rotation, the A centre or the
// B centre.
#pragma once

#include <complex>
#include <vector>

#include "kova/state.hpp"

namespace kova {

/// Crystal A's phased terms as complex numbers F exp(i phi) over a box of indices around the
/// origin, for look-ups without a sine and cosine each; indices outside the box are taken from
/// the cube itself.
class PhasedTerms {
  public:
    /// Gathers crystal A's terms within `reach` of the origin along each index (at most the cube's).
    PhasedTerms(const State& state, int reach);
    /// F exp(i phi) of index (h, k, l); 0 where there is no term or outside the cube.
    std::complex<float> at(int h, int k, int l) const;
    int reach() const { return reach_; }

  private:
    const State& state_;
    int reach_ = 0;
    int side_ = 0;
    std::vector<std::complex<float>> values_;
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
