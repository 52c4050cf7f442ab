// Angle, matrix and vector conversions of the registers. The angle routines are the shared ones in
// the calculator's variant (tighter extraction checks, checked matrices printed as 3F7.3).
#include "merido/conversions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/text/format.hpp"
#include "foundations/numerics/matrix.hpp"
#include "foundations/numerics/rotation.hpp"
#include "merido/listing.hpp"

namespace merido {

using foundations::at;
using foundations::Format;

namespace {

// Radians are divided by this to give degrees: atan2(1, 1) = pi/4 becomes 45.
constexpr double radians_per_degree = std::numbers::pi / 180.0;

/// The first angle that asks an angle routine to derive the angles from the matrix.
constexpr real derive_angles = -9999.0f;

// The four rotations the lookup can return: two Euler conventions for type E and two polar ones
// for type P.
enum class Convention { zyz, zxz, xzk, xyk };

/// The conversion that a type letter and convention name; `kind` is "Euler" or "Polar" for a
/// known type letter (for the unknown-convention message) and empty for an unknown one.
struct ConventionLookup {
    std::optional<Convention> convention;
    std::string kind;
};

// The match is exact on the blank-padded three-letter name. Type E with XZK gives no convention
// but kind Euler, so the caller reports an unknown Euler convention. Type Q gives an empty kind,
// and the caller reports an unknown type instead.
ConventionLookup find_convention(char type, std::string_view convention) {
    if (type == 'E') {
        if (convention == "ZYZ") return {Convention::zyz, "Euler"};
        if (convention == "ZXZ") return {Convention::zxz, "Euler"};
        return {std::nullopt, "Euler"};
    }
    if (type == 'P') {
        if (convention == "XZK") return {Convention::xzk, "Polar"};
        if (convention == "XYK") return {Convention::xyk, "Polar"};
        return {std::nullopt, "Polar"};
    }
    return {std::nullopt, ""};
}

/// The matrix of three angles in a convention.
Matrix3 built_matrix(Convention convention, std::array<real, 3> angles) {
    Matrix3 r{};
    // The angles are a local copy and the bindings refer into it, so the routines, which take the
    // angles by reference, cannot change the caller's register.
    auto& [a1, a2, a3] = angles;
    switch (convention) {
        case Convention::zyz:
            foundations::euler1(a1, a2, a3, r);
            break;
        case Convention::zxz:
            foundations::euler2(a1, a2, a3, r);
            break;
        case Convention::xzk:
            foundations::polar1(a1, a2, a3, r);
            break;
        case Convention::xyk:
            foundations::polar2(a1, a2, a3, r);
            break;
    }
    return r;
}

/// The angles derived from a matrix in a convention, checked by rebuilding the matrix (the check
/// only warns, on `out`).
std::array<real, 3> derived_angles(Convention convention, const Matrix3& m, std::ostream& out) {
    Matrix3 r = m;
    // The routine fills a1..a3 from r. r is a copy, so m reaches the check below exactly as given.
    real a1 = derive_angles;
    real a2 = 0;
    real a3 = 0;
    const foundations::AngleCheckOptions& check = foundations::angle_calculator_checks;
    switch (convention) {
        case Convention::zyz:
            foundations::euler1(a1, a2, a3, r);
            // The check compares against the untouched m, and the angles are returned whether or
            // not it warns.
            foundations::ckeul1(a1, a2, a3, m, out, check);
            break;
        case Convention::zxz:
            foundations::euler2(a1, a2, a3, r);
            foundations::ckeul2(a1, a2, a3, m, out, check);
            break;
        case Convention::xzk:
            foundations::polar1(a1, a2, a3, r);
            foundations::ckpol1(a1, a2, a3, m, out, check);
            break;
        case Convention::xyk:
            foundations::polar2(a1, a2, a3, r);
            foundations::ckpol2(a1, a2, a3, m, out, check);
            break;
    }
    return {a1, a2, a3};
}

/// An angle reduced to 0..360 as angle + 3600 modulo 360, in single precision.
real reduced_angle(double degrees) {
    // Adding 3600 first makes any angle above -3600 positive before fmod: -90 gives 3510 and then
    // 270, while 370 gives 3970 and then 10. The atan2 and acos results passed in lie well inside
    // that range.
    return std::fmod(static_cast<real>(degrees) + 3600.0f, 360.0f);
}

/// A zero component is stored as +0, so that listings never show "-0.000".
Vector3 without_negative_zeros(Vector3 v) {
    // -0.0f + 0.0f is +0.0f under round-to-nearest, and adding zero leaves every non-zero
    // component unchanged.
    for (real& component : v) component += 0.0f;
    return v;
}

}  // namespace

void angmat(State& state, int n) {
    // A register outside 1..register_count is ignored without a message.
    if (!is_in_range(n, 1, register_count)) return;
    const anglez& a = state.anglez;
    const char type = register_at(a.types, n);
    const std::string& convention = register_at(a.conventions, n);
    const auto& angles = register_at(a.angles, n);
    const ConventionLookup lookup = find_convention(type, convention);
    // When no convention is found, the matrix register keeps its old contents. The message names
    // the letter when the type is unknown, and otherwise the kind and the unmatched convention.
    if (!lookup.convention) {
        static const Format unknown_convention(
            "(' ANGMAT> ','Unknown ',A,' angle convention - ',A,'. Angle ignored')");
        static const Format unknown_type("(' ANGMAT> ','Unknown angle type - ',A,'. Angle ignored')");
        if (lookup.kind.empty()) {
            unknown_type.write(state.out, {std::string(1, type)});
        } else {
            unknown_convention.write(state.out, {lookup.kind, convention});
        }
        return;
    }

    static const Format input(
        "(' ANGMAT> ','Input ',A,' angle, with convention ',A,'. -- ',3F7.2,/,' ANGMAT> ',"
        "'The rotation matrix is')");
    input.write(state.out, {lookup.kind, convention, angles[0], angles[1], angles[2]});
    // The matrix goes to the register with the same number as the angle, overwriting it: angle 1
    // is converted into matrix 1.
    Matrix3& m = register_at(state.matrix.matrices, n);
    m = built_matrix(*lookup.convention, angles);
    static const Format row("(' ANGMAT> ',10X,3F15.6)");
    write_rows(state.out, row, m);
    static const Format loaded("(' ANGMAT> ','Loaded into matrix # ',I2)");
    loaded.write(state.out, {n});
}

void matang(State& state, int imat, char type, std::string_view convention, int iang) {
    if (!is_in_range(imat, 1, register_count)) return;
    iang = or_working_register(iang);
    const Matrix3& m = register_at(state.matrix.matrices, imat);
    static const Format matrix_number("(' MATANG> ','Matrix # ',I2)");
    static const Format one_line("(' MATANG> ','      ',3(3F7.3,1X))");
    matrix_number.write(state.out, {imat});
    // All nine elements are printed on one line, row by row in three groups of three, before the
    // convention is checked. A rejected request therefore still shows the matrix.
    std::vector<foundations::FormatValue> elements;
    append_row_by_row(elements, m);
    one_line.write(state.out, elements);

    const ConventionLookup lookup = find_convention(type, convention);
    if (!lookup.convention) {
        static const Format unknown_convention(
            "(' MATANG> ','Unknown ',A,' angle convention - ',A,'. Angle ignored')");
        static const Format unknown_type("(' MATANG> ','Unknown angle type - ',A,'. Angle ignored')");
        if (lookup.kind.empty()) {
            unknown_type.write(state.out, {std::string(1, type)});
        } else {
            unknown_convention.write(state.out, {lookup.kind, std::string(convention)});
        }
        return;
    }

    const std::array<real, 3> angles = derived_angles(*lookup.convention, m, state.out);
    static const Format extracted("(' MATANG> ','Extracted ',A,' angle, with convention ',A,'. -- ',3F7.2)");
    extracted.write(state.out, {lookup.kind, std::string(convention), angles[0], angles[1], angles[2]});
    // Angles, type and convention are stored together, so angmat can later rebuild a matrix from
    // this register.
    register_at(state.anglez.angles, iang) = angles;
    register_at(state.anglez.types, iang) = type;
    register_at(state.anglez.conventions, iang) = std::string(convention);
    static const Format loaded("(' MATANG> ','Angle loaded into #',I2)");
    loaded.write(state.out, {iang});
}

void angvec(State& state, int ia, int iv) {
    if (!is_in_range(ia, 1, register_count)) return;
    iv = or_working_register(iv);
    const anglez& a = state.anglez;
    // Only polar angles give a direction. Any other type leaves the vector untouched and prints
    // nothing.
    if (register_at(a.types, ia) != 'P') return;
    const auto& angles = register_at(a.angles, ia);
    const std::string& convention = register_at(a.conventions, ia);
    const foundations::SineCosine phi = foundations::sin_cos_degrees(angles[0]);
    const foundations::SineCosine psi = foundations::sin_cos_degrees(angles[1]);
    Vector3& v = register_at(state.pointz.vectors, iv);
    // With phi the first angle and psi the second, XZK gives (sin psi cos phi, sin psi sin phi,
    // cos psi), so phi 0 and psi 90 give (1, 0, 0). XYK puts cos psi on y and −sin psi sin phi on
    // z. The third angle is not used.
    if (convention == "XZK") {
        v = without_negative_zeros({psi.sin * phi.cos, psi.sin * phi.sin, psi.cos});
    } else if (convention == "XYK") {
        v = without_negative_zeros({psi.sin * phi.cos, psi.cos, -psi.sin * phi.sin});
    }
    static const Format angle("(' ANGVEC> ','Angle ',3F7.2,1X,A,1X,A)");
    static const Format vector(
        "(' ANGVEC> ','is converted to vector ',3F9.3,/,' ANGVEC> ','The vector is loaded into #',I2)");
    angle.write(state.out,
                {angles[0], angles[1], angles[2], std::string(1, register_at(a.types, ia)), convention});
    vector.write(state.out, {v[0], v[1], v[2], iv});
}

void vecang(State& state, int iv, int ia) {
    if (!is_in_range(iv, 1, register_count)) return;
    ia = or_working_register(ia);
    anglez& a = state.anglez;
    // As in angvec, only a polar register is converted; for any other type nothing is printed and
    // the angle stays as it was.
    if (register_at(a.types, ia) != 'P') return;
    const Vector3& v = register_at(state.pointz.vectors, iv);
    const double length = std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                                    static_cast<double>(v[2]) * v[2]);
    // The bound is on the length itself: (0.005, 0, 0) is rejected and (0.02, 0, 0) is accepted.
    if (length < 0.01) {
        // A vector this short has no direction (the same bound as a rotation axis of VM).
        static const Format no_direction(
            "(' ANGVEC> *Warning* ','Vector #',I2,' is too short to give a direction. Angle ignored')");
        no_direction.write(state.out, {iv});
        return;
    }
    // Direction angles of the unit vector along v: a unit vector gives the same angles as before
    // normalising, any other vector the angles of its direction.
    const double x = v[0] / length;
    const double y = v[1] / length;
    const double z = v[2] / length;
    auto& angles = register_at(a.angles, ia);
    const std::string& convention = register_at(a.conventions, ia);
    // Inverts angvec's formulas. For XZK, v = (0, 1, 0) gives phi = atan2(1, 0) = 90 and psi =
    // acos(0) = 90, and v = (0, 0, 2) gives psi 0 and phi 0. The clamp keeps rounding just past ±1
    // inside acos's domain.
    if (convention == "XZK") {
        angles[0] = reduced_angle(std::atan2(y, x) / radians_per_degree);
        angles[1] = reduced_angle(std::acos(std::clamp(z, -1.0, 1.0)) / radians_per_degree);
    } else if (convention == "XYK") {
        // For XYK, y carries cos psi and −z carries the sine part of phi, so v = (1, 0, 0) gives
        // phi 0 and psi 90.
        angles[0] = reduced_angle(std::atan2(-z, x) / radians_per_degree);
        angles[1] = reduced_angle(std::acos(std::clamp(y, -1.0, 1.0)) / radians_per_degree);
    }
    // Another polar convention defines no direction angles: the first two stay as they were.
    angles[2] = 180.0f;

    static const Format vector("(' ANGVEC> ','Vector ',3F9.3)");
    static const Format angle(
        "(' ANGVEC> ','is converted to angle ',3F7.2,1X,A,1X,A,/,' ANGVEC> ','The angle is loaded into #',I2)");
    vector.write(state.out, {v[0], v[1], v[2]});
    angle.write(state.out,
                {angles[0], angles[1], angles[2], std::string(1, register_at(a.types, ia)), convention, ia});
}

void vecmat(State& state, real x, real y, real z, real kappa, int im) {
    if (!is_in_range(im, 1, register_count)) return;
    // The length is computed in double. Below 0.01 the command returns with no message and the
    // matrix register unchanged.
    const double length =
        std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
    if (length < 0.01) return;
    const double ux = x / length;
    const double uy = y / length;
    const double uz = z / length;
    // psi is the angle of the axis from z, and phi is its azimuth in the x-y plane: (1, 1, 0) has
    // length √2 and gives psi 90, phi 45.
    double psi = std::acos(std::clamp(uz, -1.0, 1.0)) / radians_per_degree;
    // An axis within half a degree of the polar axis gets phi 0.
    double phi = (psi < 0.5 || 180.0 - psi < 0.5) ? 0.0 : std::atan2(uy, ux) / radians_per_degree;
    real phi_angle = static_cast<real>(phi);
    real psi_angle = static_cast<real>(psi);
    real kappa_angle = kappa;
    Matrix3& m = register_at(state.matrix.matrices, im);
    // The three angles are set values, not the derive sentinel, so polar1 builds the matrix from
    // them straight into register im. Local copies are passed because polar1 takes its angles by
    // reference.
    foundations::polar1(phi_angle, psi_angle, kappa_angle, m);

    static const Format input("(' VECMAT> ','VM input ',4F10.4,' is converted to ','a rotation matrix')");
    static const Format row("(' VECMAT> ',10X,3F15.6)");
    static const Format loaded("(' VECMAT> ','Loaded into #',I2)");
    input.write(state.out, {x, y, z, kappa});
    write_rows(state.out, row, m);
    loaded.write(state.out, {im});
}

void eigmat(State& state, int m1, int m2) {
    if (!is_in_range(m1, 1, register_count)) return;
    auto& matrices = state.matrix.matrices;
    Matrix3 p = register_at(matrices, m1);
    // m2 must lie in 1..register_count-1, so 0 (no second matrix) skips the product and p stays a
    // copy of matrix m1.
    if (is_in_range(m2, 1, register_count - 1)) {
        // The rotation that takes m2 to m1: M(m2) transposed times M(m1).
        Matrix3 transposed{};
        const Matrix3& r2 = register_at(matrices, m2);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) at(transposed, i, j) = at(r2, j, i);
        // The product goes into p, and the next line stores it in the working matrix register as
        // well.
        foundations::matmpy(transposed, register_at(matrices, m1), p);
        register_at(matrices, working_register) = p;
        static const Format loaded("(' EIGMAT> ','The product matrix is loaded into #',I2)");
        loaded.write(state.out, {working_register});
    }
    // The polar XZK angles of p are derived, and the check may write warnings. Only phi and psi
    // are used below; the third angle is dropped.
    const std::array<real, 3> angles = derived_angles(Convention::xzk, p, state.out);
    const foundations::SineCosine phi = foundations::sin_cos_degrees(angles[0]);
    const foundations::SineCosine psi = foundations::sin_cos_degrees(angles[1]);
    Vector3& axis = register_at(state.pointz.vectors, working_register);
    // The axis uses angvec's XZK formula and is stored in the working vector register, which every
    // EM overwrites.
    axis = without_negative_zeros({psi.sin * phi.cos, psi.sin * phi.sin, psi.cos});
    static const Format eigenvector("(' EIGMAT> ','Eigenvector is ',3F10.4,'. Loaded into #',I2)");
    eigenvector.write(state.out, {axis[0], axis[1], axis[2], working_register});
}

}  // namespace merido
