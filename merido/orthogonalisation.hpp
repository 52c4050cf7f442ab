// The calculator's orthogonalisation matrix of the unit cell, for the codes "BYBCX" (the default),
// "CZBCX", "AXABZ" and "Y3XYC" (rhombohedral cell from a and alpha).
#pragma once

#include <optional>
#include <string_view>

#include "merido/state.hpp"

namespace merido {

/// gtomdm: the orthogonalisation matrix of the cell and code of `pointz` into matrix register im.
/// Fatal on an unknown code.
void gtomdm(State& state, int im);

/// The orthogonalisation matrix of a cell (a, b, c, alpha, beta, gamma) for a code: column j holds
/// crystal axis j in orthogonal coordinates. Nothing when the cell cannot close for that code.
/// The code must be one gtomdm knows.
std::optional<Matrix3> orthogonalisation_matrix(const std::array<real, 6>& cell, std::string_view code);

}  // namespace merido
