// The local-symmetry stereogram: where the local symmetry axes point after each LOCR orientation.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "foundations/numerics/matrix.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// Name of the stereogram file, in the working folder.
inline constexpr std::string_view stereogram_file = "stereo.ps";

/// One symbol of a stereogram page: its polar angles (one hemisphere), kappa, the letter of its
/// filled mark ('a' hexagon six-fold ... 'e' ellipse two-fold) and, for an axis on the rim, the
/// second mark at its other end.
struct StereogramSymbol {
    real phi = 0;
    real psi = 0;
    real kappa = 0;
    char mark = 'e';
    bool rim = false;
    real other_phi = 0;
    real other_psi = 0;
};

/// The symbols of one page: for each local operator L, the axis of M L M^T in the polar
/// convention, its fold by kappa (within 5 degrees of 60, 72, 90, 120 or 180; none: not drawn),
/// one hemisphere, repeats left out. An inconsistent repeat is the LOCPLT fatal.
std::vector<StereogramSymbol> stereogram_symbols(const foundations::Matrix3& orientation,
                                                 const std::vector<foundations::Matrix3>& operators,
                                                 std::string_view polar_convention);

/// locplt: writes "stereo.ps", one page per LOCR orientation with its polar net, angle labels,
/// the symbols of the local-symmetry axes and a short text block (no trailing " restore").
void locplt(State& state);

}  // namespace kova
