// Orientations prepared before a rotation search: the pre-rotation that turns a crystal A
// direction onto a crystal B direction, and the re-expression of the local-symmetry operators
// after the molecule is rotated.
#pragma once

#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/matrix.hpp"

namespace foundations {

/// A direction given with a third value below this is polar angles phi, psi (the PRER command
/// stores -999 there).
inline constexpr real direction_by_angles_below = -900.0f;

/// What rotpre derives: the further search axis, the two directions in fractional coordinates and
/// the pre-rotation. `done` is false when the directions are co-linear: the pre-rotation is then
/// not set and the search runs without it.
struct PreRotation {
    real axphi = 0;
    real axpsi = 0;
    Vector3 unita{};
    Vector3 unitb{};
    Matrix3 prerot{};
    bool done = false;
};

/// rotpre: the rotation about dira x dirb (orthogonal frame) that turns the crystal A direction
/// dira onto the crystal B direction dirb, each given as fractional coordinates or as polar angles
/// in polcon; lists it on a new print page. aorth is crystal A's orthogonalisation matrix, bdeorth
/// crystal B's de-orthogonalisation matrix.
PreRotation rotpre(const Vector3& dira, const Vector3& dirb, const Matrix3& aorth, const Matrix3& bdeorth,
                   std::string_view polcon, std::string_view orthcd, std::ostream& print,
                   std::ostream& terminal, const std::string& title);

/// locupd: re-expresses each of the nloc local-symmetry operators L as U L U^T for the orientation
/// U (rmlocu, given as cdlocu and anlocu) and derives its polar angles in polcon; lists them.
void locupd(std::string_view cdlocu, const std::array<real, 3>& anlocu, const Matrix3& rmlocu,
            std::string_view polcon, int nloc, std::span<std::array<real, 3>> locang,
            std::span<Matrix3> locrot, std::ostream& print, const std::string& title);

}  // namespace foundations
