// Unit cells: completion, reciprocal cell, metric tensors, 1/d-squared and orthogonalisation.
// Formulas: International Tables for Crystallography Vol. B, section 1.1.
#include "foundations/crystal/cell.hpp"

#include <cmath>
#include <ostream>
#include <string>
#include <utility>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"

namespace foundations {

namespace {

bool is_crystal(int crystal) {
    return crystal >= 1 && crystal <= 3;
}

std::size_t crystal_index(int crystal) {
    return static_cast<std::size_t>(crystal - 1);
}

const char* crystal_letter(int crystal) {
    static constexpr const char* letters[] = {"A", "B", "C"};
    return letters[crystal_index(crystal)];
}

// Trigonometry of angles in degrees, in double, with the package's conversion factor. A right
// angle has a cosine of exactly 0.
double cos_degrees(double angle) {
    return angle == 90.0 ? 0.0 : std::cos(angle * double{degrees_to_radians});
}
double sin_degrees(double angle) {
    return std::sin(angle * double{degrees_to_radians});
}
double acos_degrees(double value) {
    return std::acos(value) / double{degrees_to_radians};
}

// Raises the usual crystal-number fatal of a routine whose message goes to the terminal.
[[noreturn]] void raise_unknown_crystal(const Format& message, int crystal) {
    raise_fatal(FatalKind::terminate, split_lines(message.render({crystal})));
}

real positive_or_zero(double value) {
    return value < 0.0 ? real{0} : static_cast<real>(value);
}

}  // namespace

void recell(int crystal, celdim& cells) {
    if (!is_crystal(crystal)) {
        static const Format f("(/, ' RECELL> *Fatal* ', 'Unknown Crystal Number ', i4, /, ' PROGRAM ABORT')");
        raise_unknown_crystal(f, crystal);
    }
    const CellValues& cell = cells.cell[crystal_index(crystal)];
    CellValues& rcell = cells.rcell[crystal_index(crystal)];
    const double a = cell[0], b = cell[1], c = cell[2];
    const double ca = cos_degrees(cell[3]), cb = cos_degrees(cell[4]), cg = cos_degrees(cell[5]);
    const double sa = sin_degrees(cell[3]), sb = sin_degrees(cell[4]), sg = sin_degrees(cell[5]);

    const double volume = a * b * c * std::sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg);
    if (crystal == 2) cells.volume = static_cast<real>(volume);

    rcell[0] = static_cast<real>(b * c * sa / volume);
    rcell[1] = static_cast<real>(a * c * sb / volume);
    rcell[2] = static_cast<real>(a * b * sg / volume);
    rcell[3] = static_cast<real>(acos_degrees((cb * cg - ca) / (sb * sg)));
    rcell[4] = static_cast<real>(acos_degrees((ca * cg - cb) / (sa * sg)));
    rcell[5] = static_cast<real>(acos_degrees((ca * cb - cg) / (sa * sb)));
}

void gtcell(int crystal, celdim& cells, std::ostream& print, const std::string& title) {
    if (!is_crystal(crystal)) {
        // This message goes to the print file; the terminal gets nothing more.
        static const Format f("(/, ' GTCELL> *Fatal* ', 'Unknow Crystal Number', i4, /, ' PROGRAM ABORT')");
        f.write(print, {crystal});
        raise_fatal(FatalKind::terminate, {});
    }
    const std::size_t n = crystal_index(crystal);
    CellValues& cell = cells.cell[n];
    CellValues& rcell = cells.rcell[n];

    // An angle of magnitude 1 or less was given as its cosine.
    for (std::size_t i = 3; i < 6; ++i) {
        if (std::fabs(cell[i]) <= 1.0f) cell[i] = static_cast<real>(acos_degrees(cell[i]));
    }

    recell(crystal, cells);

    // An edge a below 1 Angstrom means that the reciprocal cell was given: the cell recell just
    // computed is the direct one, and the volume its inverse.
    if (cell[0] < 1.0f) {
        std::swap(cell, rcell);
        if (crystal == 2) cells.volume = 1.0f / cells.volume;
    }

    CellValues& rmet = cells.rmet[n];
    CellValues& dmet = cells.dmet[n];
    for (std::size_t i = 0; i < 3; ++i) {
        rmet[i] = rcell[i] * rcell[i];
        double cosine = cos_degrees(rcell[i + 3]);
        if (std::fabs(cosine) < 0.0001) cosine = 0.0;
        rcell[i + 3] = static_cast<real>(cosine);
    }
    // Cross terms in the order (b, c), (a, c), (a, b), zeroed below the noise of the input.
    static constexpr std::size_t first_edge[] = {1, 0, 0};
    static constexpr std::size_t second_edge[] = {2, 2, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t p = first_edge[i], q = second_edge[i];
        double reciprocal = 2.0 * rcell[p] * rcell[q] * rcell[i + 3];
        if (std::fabs(reciprocal) < 0.000001) reciprocal = 0.0;
        rmet[i + 3] = static_cast<real>(reciprocal);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        dmet[i] = cell[i] * cell[i];
        const std::size_t p = first_edge[i], q = second_edge[i];
        double direct = 2.0 * cell[p] * cell[q] * cos_degrees(cell[i + 3]);
        if (std::fabs(direct) < 0.01) direct = 0.0;
        dmet[i + 3] = static_cast<real>(direct);
    }

    if (crystal != 1) nupage(print, title);
    static const Format heading("(//, 5x, 'Unit Cell Parameters for Crystal ', a)");
    static const Format direct("(//, 9x, 'Unit       Cell Dimensions : ', 6f12.3)");
    static const Format reciprocal("(/, 9x, 'Reciprocal Cell Dimensions : ', 3f12.7, 3f12.5)");
    static const Format squared("(/, 9x, 'Reciprocal Cell Squared    : ', 6f12.8)");
    heading.write(print, {crystal_letter(crystal)});
    direct.write(print, {cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]});
    reciprocal.write(print, {rcell[0], rcell[1], rcell[2], rcell[3], rcell[4], rcell[5]});
    squared.write(print, {rmet[0], rmet[1], rmet[2], rmet[3], rmet[4], rmet[5]});
}

real gtresl(int h, int k, int l, int crystal, const celdim& cells) {
    if (!is_crystal(crystal)) {
        static const Format f("(/, ' GTRESL> *Fatal* ', 'Unknown crystal number ', i4, /, ' PROGRAM ABORT')");
        raise_unknown_crystal(f, crystal);
    }
    const CellValues& rmet = cells.rmet[crystal_index(crystal)];
    const double x = h, y = k, z = l;
    return positive_or_zero(x * x * rmet[0] + y * y * rmet[1] + z * z * rmet[2] + x * y * rmet[5] +
                            x * z * rmet[4] + y * z * rmet[3]);
}

real gtdist(real h, real k, real l, int crystal, const celdim& cells) {
    if (!is_crystal(crystal)) {
        static const Format f("(/, ' GTDIST> *Fatal* ', 'Unknown crystal number ', i4, /, ' PROGRAM ABORT')");
        raise_unknown_crystal(f, crystal);
    }
    const CellValues& rmet = cells.rmet[crystal_index(crystal)];
    const double x = h, y = k, z = l;
    double s = x * x * rmet[0] + y * y * rmet[1] + z * z * rmet[2];
    if (rmet[5] != 0.0f) s += x * y * rmet[5];
    if (rmet[4] != 0.0f) s += x * z * rmet[4];
    if (rmet[3] != 0.0f) s += y * z * rmet[3];
    return positive_or_zero(s);
}

real gtrdst(real x1, real x2, real x3, int crystal, const celdim& cells) {
    if (!is_crystal(crystal)) {
        static const Format f("(/, ' GTRDST> *Fatal* ', 'Unknown crystal number ', i4, /, ' PROGRAM ABORT')");
        raise_unknown_crystal(f, crystal);
    }
    const CellValues& dmet = cells.dmet[crystal_index(crystal)];
    const double x = x1, y = x2, z = x3;
    return positive_or_zero(x * x * dmet[0] + y * y * dmet[1] + z * z * dmet[2] + x * y * dmet[5] +
                            x * z * dmet[4] + y * z * dmet[3]);
}

void gtomdm(int crystal, const celdim& cells, std::string_view orthcd, Matrix3& matrix, std::ostream& print,
            std::ostream& terminal) {
    if (!is_crystal(crystal)) {
        static const Format f("(/, ' GTOMDM> *Fatal* ', 'Unknown Crystal Number ', i4, /, ' PROGRAM ABORT')");
        raise_unknown_crystal(f, crystal);
    }
    const CellValues& cell = cells.cell[crystal_index(crystal)];
    const CellValues& rcell = cells.rcell[crystal_index(crystal)];
    const double a = cell[0], b = cell[1], c = cell[2];
    auto small_to_zero = [](double cosine) { return std::fabs(cosine) < 0.001 ? 0.0 : cosine; };
    const double ca = small_to_zero(cos_degrees(cell[3]));
    const double cb = small_to_zero(cos_degrees(cell[4]));
    const double cg = small_to_zero(cos_degrees(cell[5]));
    const double sa = sin_degrees(cell[3]), sb = sin_degrees(cell[4]), sg = sin_degrees(cell[5]);
    // gtcell leaves the cosines of the reciprocal angles in rcell.
    const double cas = rcell[3], cbs = rcell[4], cgs = rcell[5];

    // Columns are the cell edges a, b and c in the orthogonal frame named by the code.
    double m[3][3];  // m[column][row]
    auto set_columns = [&m](std::array<double, 3> ea, std::array<double, 3> eb, std::array<double, 3> ec) {
        for (int i = 0; i < 3; ++i) {
            m[0][i] = ea[i];
            m[1][i] = eb[i];
            m[2][i] = ec[i];
        }
    };
    if (orthcd == "BYBCX") {
        // b along Y, X perpendicular to the bc plane.
        set_columns({a * sg * std::sqrt(1.0 - cbs * cbs), a * cg, -a * sg * cbs}, {0.0, b, 0.0},
                    {0.0, c * ca, c * sa});
    } else if (orthcd == "CZBCX") {
        // c along Z, X perpendicular to the bc plane.
        set_columns({a * sb * std::sqrt(1.0 - cgs * cgs), -a * sb * cgs, a * cb}, {0.0, b * sa, b * ca},
                    {0.0, 0.0, c});
    } else if (orthcd == "AXABZ") {
        // a along X, Z perpendicular to the ab plane.
        set_columns({a, 0.0, 0.0}, {b * cg, b * sg, 0.0},
                    {c * cb, -c * sb * cas, c * sb * std::sqrt(1.0 - cas * cas)});
    } else if (orthcd == "Y3XYC") {
        // Rhombohedral cell (a = b = c, alpha = beta = gamma): the three-fold axis along Y, c in the
        // XY plane; only a and alpha enter.
        const double tolerance = 1.0e-5 * std::fabs(a);
        const double angle_tolerance = 1.0e-5 * std::fabs(cell[3]);
        if (std::fabs(b - a) > tolerance || std::fabs(c - a) > tolerance ||
            std::fabs(cell[4] - cell[3]) > angle_tolerance ||
            std::fabs(cell[5] - cell[3]) > angle_tolerance) {
            static const Format w(
                "(' GTOMDM> *Warning* ', 'The cell is not rhombohedral; Y3XYC uses only a and alpha of crystal ', a)");
            w.write(terminal, {crystal_letter(crystal)});
        }
        constexpr double root3 = 1.7320508;
        const double s = sin_degrees(cell[3] / 2.0);
        const double t = std::sqrt(1.0 - 4.0 * s * s / 3.0);
        set_columns({a * s / root3, a * t, a * s}, {a * s / root3, a * t, -a * s},
                    {-2.0 * a * s / root3, a * t, 0.0});
    } else if (orthcd == "CXCAZ") {
        // c along X, Z perpendicular to the ca plane.
        set_columns({a * cb, a * sb, 0.0}, {b * ca, -b * sa * cgs, b * sa * std::sqrt(1.0 - cgs * cgs)},
                    {c, 0.0, 0.0});
    } else {
        static const Format f(
            "(/, ' GTOMDM> *Fatal* ', 'Unknown orthogonalization code ', a, /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(f.render({orthcd})));
    }

    Matrix3 edges{};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) at(edges, i, j) = static_cast<real>(m[j - 1][i - 1]);

    if (crystal == 1) {
        matrix = edges;
        static const Format heading(
            "(//, 5x, 'Orthogonalization Matrix for Crystal A (', 'Convention : ', a, ')')");
        heading.write(print, {orthcd});
    } else {
        matinv(edges, matrix);
        static const Format heading_b(
            "(//, 5x, 'De-orthogonalization Matrix for Crystal B (', 'Convention : ', a, ')')");
        static const Format heading_c(
            "(//, 5x, 'De-orthogonalization Matrix for Crystal C (', 'Convention : ', a, ')')");
        (crystal == 2 ? heading_b : heading_c).write(print, {orthcd});
    }
    // A zero element is stored as +0, so that it never lists as -0.000000.
    for (real& element : matrix) element = element == 0.0f ? 0.0f : element;
    static const Format rows("(//, 10x, 3(3f11.6, 3x))");
    rows.write(print,
               {at(matrix, 1, 1), at(matrix, 1, 2), at(matrix, 1, 3), at(matrix, 2, 1), at(matrix, 2, 2),
                at(matrix, 2, 3), at(matrix, 3, 1), at(matrix, 3, 2), at(matrix, 3, 3)});
}

}  // namespace foundations
