// The pre-rotation of a search (rotpre) and the update of the local-symmetry operators (locupd).
#include "foundations/crystal/pre_rotation.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/numerics/rotation.hpp"

namespace foundations {
namespace {

// Shared by every zero-length vector; callers test !(norm > 0), so a NaN norm also lands here.
[[noreturn]] void raise_zero_norm() {
    static const Format f("(/, ' ROTPRE> *Fatal* Vector norm is 0.0', /, ' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate, split_lines(f.render()));
}

void check_polar_convention(std::string_view polcon) {
    // The match is exact and case-sensitive; any other text is fatal.
    if (polcon == "XZK" || polcon == "XYK") return;
    static const Format f(
        "(/, ' ROTPRE> *Fatal* Unrecognized Polar angle convention > ', A, /, ' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate, split_lines(f.render({polcon})));
}

/// The unit vector of polar angles (phi, psi) in the convention: "XZK" has its polar axis along
/// z, "XYK" along y.
Vector3 polar_unit_vector(real phi, real psi, std::string_view polcon) {
    // Checked before any trigonometry, so an unknown convention is fatal even when the angles are
    // fine.
    check_polar_convention(polcon);
    const double p = double{phi} * double{degrees_to_radians}, s = double{psi} * double{degrees_to_radians};
    // XZK gives (sin psi cos phi, sin psi sin phi, cos psi); XYK puts cos psi on y and -sin psi
    // sin phi on z, so phi 0, psi 90 gives (1, 0, 0) in both.
    if (polcon == "XZK")
        return {static_cast<real>(std::sin(s) * std::cos(p)), static_cast<real>(std::sin(s) * std::sin(p)),
                static_cast<real>(std::cos(s))};
    return {static_cast<real>(std::sin(s) * std::cos(p)), static_cast<real>(std::cos(s)),
            static_cast<real>(-std::sin(s) * std::sin(p))};
}

Vector3 times(const Matrix3& m, const Vector3& x) {
    Vector3 y{};
    matvec(m, x, y);
    return y;
}

double squared_norm(const Vector3& v) {
    return double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2];
}

/// A fractional direction derived from angles, scaled for listing: divided by the smallest
/// magnitude among its components above 0.1 (by 9999 when none is).
Vector3 listed_direction(Vector3 v) {
    // Example: (0.05, 0.5, 2.0) has smallest qualifying magnitude 0.5 and is listed as (0.1, 1,
    // 4); components of 0.1 or less never set the divisor.
    real smallest = 9999.0f;
    for (real c : v)
        if (std::fabs(c) > 0.1f) smallest = std::min(smallest, std::fabs(c));
    for (real& c : v) c /= smallest;
    return v;
}

/// atan2 in degrees, in (-180, 180]; a signed zero counts as +0, so an axis along -x gives 180.
real phi_degrees(double y, double x) {
    // Comparing with 0 also matches -0, and assigning 0 clears the sign: atan2(-0, -1) would give
    // -180 instead of 180.
    if (y == 0) y = 0;
    if (x == 0) x = 0;
    return static_cast<real>(std::atan2(y, x) / double{degrees_to_radians});
}

}  // namespace

PreRotation rotpre(const Vector3& dira, const Vector3& dirb, const Matrix3& aorth, const Matrix3& bdeorth,
                   std::string_view polcon, std::string_view orthcd, std::ostream& print,
                   std::ostream& terminal, const std::string& title) {
    // Starts with done false, so every early return reports no pre-rotation.
    PreRotation result;
    Matrix3 adeorth{}, bortho{};
    // Only the opposite matrices are supplied, so crystal A's de-orthogonalisation and crystal B's
    // orthogonalisation are obtained by inversion here.
    matinv(aorth, adeorth);
    matinv(bdeorth, bortho);

    const bool a_by_angles = dira[2] < direction_by_angles_below;
    const bool b_by_angles = dirb[2] < direction_by_angles_below;
    Vector3 a{}, b{};
    if (a_by_angles) {
        a = polar_unit_vector(dira[0], dira[1], polcon);
        // The factor 100 cancels in every angle below, but it changes which fractional components
        // pass listed_direction's 0.1 threshold.
        for (real& c : a) c *= 100.0f;
        result.unita = listed_direction(times(adeorth, a));
    } else {
        // Coordinates are listed as given and taken to the orthogonal frame with aorth; their norm
        // is tested with b's further down.
        result.unita = dira;
        a = times(aorth, dira);
    }
    if (b_by_angles) {
        b = polar_unit_vector(dirb[0], dirb[1], polcon);
        for (real& c : b) c *= 100.0f;
        result.unitb = listed_direction(times(bdeorth, b));
        // Given by angles, the further axis is simply B's own phi and psi.
        result.axphi = dirb[0];
        result.axpsi = dirb[1];
    } else {
        // The convention is still checked here because it decides how the axis angles are derived
        // below.
        check_polar_convention(polcon);
        result.unitb = dirb;
        b = times(bortho, dirb);
        const double norm = squared_norm(b);
        if (!(norm > 0)) raise_zero_norm();
        // b is normalised so its pole component is the cosine of psi.
        for (real& c : b) c = static_cast<real>(c / std::sqrt(norm));
        // The axis's angles come from atan2 at every psi, so an axis near the pole keeps its
        // azimuth (forcing phi to 0 there would put it degrees off).
        const bool xzk = polcon == "XZK";
        // Clamping keeps rounding just past +-1 from making acos return NaN.
        const double along_pole = std::clamp(double{xzk ? b[2] : b[1]}, -1.0, 1.0);
        result.axpsi = static_cast<real>(std::acos(along_pole) / double{degrees_to_radians});
        // For XYK, phi comes from (-z, x), inverting polar_unit_vector's z = -sin psi sin phi.
        result.axphi = xzk ? phi_degrees(b[1], b[0]) : phi_degrees(-double{b[2]}, b[0]);
    }

    const double norm_a = squared_norm(a), norm_b = squared_norm(b);
    // b is tested again because the angle branch never tested it.
    if (!(norm_a > 0) || !(norm_b > 0)) raise_zero_norm();
    const double dot = double{a[0]} * b[0] + double{a[1]} * b[1] + double{a[2]} * b[2];
    const auto theta = static_cast<real>(std::acos(std::clamp(dot / std::sqrt(norm_a * norm_b), -1.0, 1.0)) /
                                         double{degrees_to_radians});
    // Within 1 degree of parallel or antiparallel the axis a x b is ill-defined; only the terminal
    // warning is written, with no print page, and unita, unitb, axphi and axpsi are already set.
    if (theta <= 1.0f || theta >= 179.0f) {
        static const Format f(
            "(' ROTPRE> *Warning* The two input directions are co-linear. PREROT will not be done')");
        f.write(terminal);
        return result;
    }

    Vector3 n{};
    // The rotation axis is a x b, normalised before its polar angles are taken.
    veccrs(a, b, n);
    const double norm_n = squared_norm(n);
    if (!(norm_n > 0)) raise_zero_norm();
    for (real& c : n) c = static_cast<real>(c / std::sqrt(norm_n));
    // The axis angles are always taken in XZK and passed to polar1, the routine this code pairs
    // with XZK, whatever polcon is; the listing labels them XZK.
    real phi_n = phi_degrees(n[1], n[0]);
    real psi_n =
        static_cast<real>(std::acos(std::clamp(double{n[2]}, -1.0, 1.0)) / double{degrees_to_radians});
    // kappa is a copy because polar1 takes its angles by non-const reference.
    real kappa = theta;
    polar1(phi_n, psi_n, kappa, result.prerot);
    result.done = true;

    // Only a successful pre-rotation reaches the listing.
    nupage(print, title);
    static const Format heading("(5X, 'Calculating a Pre-rotation Matrix -- ', //)");
    static const Format by_coordinates("(10X, 'Input ', A, ' Crystal Direction : ', 3F10.4)");
    static const Format by_angles(
        "(10X, 'Input ', A, ' Crystal Direction : Polar angles, ', 'Convention : ', A, "
        "'. Phi = ', F8.3, ', Psi = ', F8.3)");
    static const Format convention("(//, 10X, 'Orthogonalization Convention : ', A, /)");
    static const Format a_ortho("(10X, 'A crystal   ortho- Matrix : ', 3(3F9.4, 2X))");
    static const Format a_deortho("(10X, 'A crystal deortho- Matrix : ', 3(3F9.4, 2X))");
    static const Format b_ortho("(10X, 'B crystal   ortho- Matrix : ', 3(3F9.4, 2X))");
    static const Format b_deortho("(10X, 'B crystal deortho- Matrix : ', 3(3F9.4, 2X))");
    static const Format fractional(
        "(//, 10X, 'Input Directions in Fractional De-orthogonalized Coordinates', /)");
    static const Format a_crystal("(10X, 'A Crystal : ', 3F10.4)");
    static const Format b_crystal("(10X, 'B Crystal : ', 3F10.4)");
    static const Format polar_angle(
        "(//, 10X, 'Polar angle (XZK convention) to rotate direction A to B ', 3F10.3)");
    static const Format matrix("(//, 10X, 'The Pre-Rotation Matrix : ', 3(3F9.4, 2X))");
    static const Format further(
        "(//, 10X, 'Further rotation should be carried out around Polar angle (', A, "
        "' convention)  Phi = ', F8.3, ', Psi = ', F8.3)");
    // Lists a matrix row by row: (1,1), (1,2), (1,3), then rows 2 and 3.
    const auto rows = [](const Matrix3& m) {
        return std::array<FormatValue, 9>{at(m, 1, 1), at(m, 1, 2), at(m, 1, 3), at(m, 2, 1), at(m, 2, 2),
                                          at(m, 2, 3), at(m, 3, 1), at(m, 3, 2), at(m, 3, 3)};
    };
    heading.write(print);
    const std::pair<const char*, const Vector3*> directions[] = {{"A", &dira}, {"B", &dirb}};
    for (const auto& [letter, direction] : directions) {
        const Vector3& d = *direction;
        // Same test as above, so each direction is listed in the form it was given.
        if (d[2] < direction_by_angles_below)
            by_angles.write(print, {letter, polcon, d[0], d[1]});
        else
            by_coordinates.write(print, {letter, d[0], d[1], d[2]});
    }
    convention.write(print, {orthcd});
    a_ortho.write(print, rows(aorth));
    a_deortho.write(print, rows(adeorth));
    b_ortho.write(print, rows(bortho));
    b_deortho.write(print, rows(bdeorth));
    fractional.write(print);
    a_crystal.write(print, {result.unita[0], result.unita[1], result.unita[2]});
    b_crystal.write(print, {result.unitb[0], result.unitb[1], result.unitb[2]});
    polar_angle.write(print, {phi_n, psi_n, theta});
    matrix.write(print, rows(result.prerot));
    // The further axis is listed in polcon, unlike the XZK angles of a x b above.
    further.write(print, {polcon, result.axphi, result.axpsi});
    return result;
}

void locupd(std::string_view cdlocu, const std::array<real, 3>& anlocu, const Matrix3& rmlocu,
            std::string_view polcon, int nloc, std::span<std::array<real, 3>> locang,
            std::span<Matrix3> locrot, std::ostream& print, const std::string& title) {
    // The page and heading are written even when nloc is below 1.
    nupage(print, title);
    static const Format heading(
        "(/, 5X, 'Updating the Local Symmetry Matrices Based on Input Angles', //, 10X, 'Input Angle Type : ', A, "
        "', Convention : ', A, ', Angle Values : ', 3F10.3, ///, 10X, "
        "'Updated matrices follow (Polar Angle Convention : ', A, ')  -- ', //)");
    // The first character is the angle type and the next up to three the convention; min keeps
    // substr from throwing std::out_of_range when cdlocu is empty.
    heading.write(print, {cdlocu.substr(0, 1), cdlocu.substr(std::min<std::size_t>(1, cdlocu.size()), 3),
                          anlocu[0], anlocu[1], anlocu[2], polcon});
    if (nloc < 1) return;
    const auto count = static_cast<std::size_t>(nloc);
    // Both spans must hold nloc entries, else std::invalid_argument.
    if (locrot.size() < count || locang.size() < count)
        throw std::invalid_argument("locupd: fewer matrices than operators");

    Matrix3 transposed{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(transposed, i, j) = at(rmlocu, j, i);
    static const Format row("(7X, I3, 3F8.2, 4X, 3(3X, 3F8.4))");
    for (std::size_t k = 0; k < count; ++k) {
        Matrix3 turned{}, updated{};
        // updated = U L U^T: U L first, then times the transpose built above.
        matmpy(rmlocu, locrot[k], turned);
        matmpy(turned, transposed, updated);
        locrot[k] = updated;
        // phi starts at -1000, as angles_of in the search code starts phi at a large negative
        // value before reading angles back from a matrix.
        real phi = -1000.0f, psi = 0, kappa = 0;
        // The convention is tested inside the loop, after locrot[k] is overwritten, so an unknown
        // one is fatal with the first operator already updated.
        if (polcon == "XZK") {
            polar1(phi, psi, kappa, updated);
        } else if (polcon == "XYK") {
            polar2(phi, psi, kappa, updated);
        } else {
            static const Format f(
                "(/, ' LOCUPD> *Fatal* Unknown Polar Angle Type <', A, '>', /, ' PROGRAM ABORT')");
            raise_fatal(FatalKind::terminate, split_lines(f.render({polcon})));
        }
        // locang receives the derived angles in the same slot as the operator.
        locang[k] = {phi, psi, kappa};
        row.write(print, {k + 1, phi, psi, kappa, at(updated, 1, 1), at(updated, 1, 2), at(updated, 1, 3),
                          at(updated, 2, 1), at(updated, 2, 2), at(updated, 2, 3), at(updated, 3, 1),
                          at(updated, 3, 2), at(updated, 3, 3)});
    }
}

}  // namespace foundations
