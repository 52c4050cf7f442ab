// The local-symmetry operators: the LOCS axes checked, closed into the group they generate, the
// identity first, given their polar angles, sorted and listed.
#pragma once

#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "foundations/numerics/matrix.hpp"
#include "kova/records/records.hpp"

namespace kova {

/// ckaxis: polar angles of local operator k (1-based) in polcon; for an input axis (k <= naxis)
/// checks its rotation against its fold and records the fold in axfold.
void ckaxis(int k, real& phi, real& psi, real& kappa, locaxs& axes, int iloce, std::string_view polcon,
            std::span<const foundations::Matrix3> locrot, std::ostream& terminal);

/// locsym: builds the local-symmetry operators from the input axes held in locrot[0..naxis-1]:
/// with iloce set the group they generate, else the axes and the identity; the identity first,
/// polar angles in locang, sorted by kappa, psi and phi; lists them. Sets nloc (0 without axes).
void locsym(locaxs& axes, int iloce, std::string_view polcon, int& nloc,
            std::span<std::array<real, 3>, MAXLOC> locang, std::span<foundations::Matrix3, MAXLOC> locrot,
            std::ostream& print, std::ostream& terminal, const std::string& title);

}  // namespace kova
