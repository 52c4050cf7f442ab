// Unit cells: completion, reciprocal cell, metric tensors, 1/d-squared and orthogonalisation.
// Formulas: International Tables for Crystallography Vol. B, section 1.1.
#include "foundations/crystal/cell.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"

namespace foundations {

namespace {

// Crystal numbers 1, 2 and 3 stand for crystals A, B and C; every public routine below checks this
// first, because crystal_index then indexes the three-element arrays of celdim without a bound
// check.
bool is_crystal(int crystal) {
    return crystal >= 1 && crystal <= 3;
}

std::size_t crystal_index(int crystal) {
    return static_cast<std::size_t>(crystal - 1);
}

// Requires is_crystal(crystal); crystal 2 gives "B".
const char* crystal_letter(int crystal) {
    static constexpr const char* letters[] = {"A", "B", "C"};
    return letters[crystal_index(crystal)];
}

// Raises the usual crystal-number fatal of a routine whose message goes to the terminal.
[[noreturn]] void raise_unknown_crystal(const Format& message, int crystal) {
    // Renders the message with the crystal number, splits it into lines and raises a terminating
    // fatal, so control never comes back to the caller.
    raise_fatal(FatalKind::terminate, split_lines(message.render({crystal})));
}

// A quadratic form that should be zero can come out slightly negative through rounding; it is
// reported as 0 instead.
real positive_or_zero(double value) {
    return value < 0.0 ? real{0} : static_cast<real>(value);
}

}  // namespace

namespace {

// kova_cells takes the package factor and zu_cells exact pi/180, so the same cell can give
// slightly different values in the two programs.
double radians_per_degree(const CellOptions& options) {
    return options.radians == CellOptions::Radians::exact ? std::numbers::pi / 180.0 : double{degrees_to_radians};
}

}  // namespace

// Cosine is even, so the magnitude is reduced modulo 360; an exact multiple of 90 returns an exact
// value (cos_degrees(-180) is -1, cos_degrees(450) is 0). Any other angle goes to std::cos
// unreduced.
double cos_degrees(double angle, const CellOptions& options) {
    const double reduced = std::fmod(std::fabs(angle), 360.0);
    if (reduced == 90.0 || reduced == 270.0) return 0.0;
    if (reduced == 180.0) return -1.0;
    return std::cos(angle * radians_per_degree(options));
}

// Sine is odd, so no fabs: fmod keeps the sign of the angle, which is why the negative residues
// are listed too (-90 gives -1, 450 gives 1).
double sin_degrees(double angle, const CellOptions& options) {
    const double reduced = std::fmod(angle, 360.0);
    if (reduced == 0.0 || reduced == 180.0 || reduced == -180.0) return 0.0;
    if (reduced == 90.0 || reduced == -270.0) return 1.0;
    if (reduced == 270.0 || reduced == -90.0) return -1.0;
    return std::sin(angle * radians_per_degree(options));
}

double acos_degrees(double cosine, const CellOptions& options) {
    // The clamp turns a rounded cosine such as 1.0000001 into 0 degrees where std::acos alone
    // would give NaN.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) / radians_per_degree(options);
}

void angles_from_cosines(CellValues& cell, const CellOptions& options) {
    for (std::size_t i = 3; i < 6; ++i) {
        // Entries 3 to 5 are angles; one of magnitude 1 or less is read as a cosine and converted
        // (0.5 becomes about 60), and any larger one is taken as degrees already.
        if (std::fabs(cell[i]) <= 1.0f) cell[i] = static_cast<real>(acos_degrees(cell[i], options));
    }
}

CellValues reciprocal_cell(const CellValues& cell, const CellOptions& options, double& volume) {
    const double a = cell[0], b = cell[1], c = cell[2];
    const double ca = cos_degrees(cell[3], options), cb = cos_degrees(cell[4], options),
                 cg = cos_degrees(cell[5], options);
    const double sa = sin_degrees(cell[3], options), sb = sin_degrees(cell[4], options),
                 sg = sin_degrees(cell[5], options);
    // V = abc sqrt(1 - cos²α - cos²β - cos²γ + 2 cosα cosβ cosγ). For a cubic cell of edge 10 the
    // cosines are exactly 0, so V = 1000.
    volume = a * b * c * std::sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg);
    // a* = bc sinα / V and cos α* = (cosβ cosγ - cosα)/(sinβ sinγ); for the cubic cell of edge 10,
    // a* = 0.1 and every reciprocal angle is acos(0) = 90.
    return {static_cast<real>(b * c * sa / volume),
            static_cast<real>(a * c * sb / volume),
            static_cast<real>(a * b * sg / volume),
            static_cast<real>(acos_degrees((cb * cg - ca) / (sb * sg), options)),
            static_cast<real>(acos_degrees((ca * cg - cb) / (sa * sg), options)),
            static_cast<real>(acos_degrees((ca * cb - cg) / (sa * sb), options))};
}

namespace {

// Cross terms of a metric in the order (b, c), (a, c), (a, b).
constexpr std::size_t first_edge[] = {1, 0, 0};
// Cross term i pairs the two edges other than edge i, whose angle is cell[i + 3]: term 0 is b and
// c with alpha, term 2 is a and b with gamma.
constexpr std::size_t second_edge[] = {2, 2, 1};

}  // namespace

CellValues direct_metric(const CellValues& cell, const CellOptions& options) {
    CellValues metric{};
    for (std::size_t i = 0; i < 3; ++i) {
        metric[i] = cell[i] * cell[i];
        const std::size_t p = first_edge[i], q = second_edge[i];
        double cross = 2.0 * cell[p] * cell[q] * cos_degrees(cell[i + 3], options);
        // Near-right angles give no cross term: edges 10 and 10 at 90.001 degrees give about
        // -0.0035, which is set to 0.
        if (std::fabs(cross) < 0.01) cross = 0.0;
        metric[i + 3] = static_cast<real>(cross);
    }
    return metric;
}

CompletedCell complete_cell(const CellValues& given, const CellOptions& options) {
    CompletedCell result;
    result.cell = given;
    double volume = 0;
    result.reciprocal = reciprocal_cell(given, options, volume);
    result.volume = static_cast<real>(volume);
    // An edge under 1 Angstrom means the given values were a reciprocal cell, whose reciprocal is
    // the direct cell; the swap puts that in cell and the given values in reciprocal. Given a* =
    // 0.1 (cubic), the computed volume is 0.001 and becomes 1000. celdim's default a = 1 is not
    // below 1, so it counts as direct.
    if (given[0] < 1.0f) {
        std::swap(result.cell, result.reciprocal);
        result.volume = 1.0f / result.volume;
    }
    CellValues& reciprocal = result.reciprocal;
    CellValues& metric = result.reciprocal_metric;
    // The reciprocal angles are overwritten in place by their cosines; the second loop reads those
    // cosines, so the two loops must stay in this order.
    for (std::size_t i = 0; i < 3; ++i) {
        metric[i] = reciprocal[i] * reciprocal[i];
        double cosine = cos_degrees(reciprocal[i + 3], options);
        if (std::fabs(cosine) < 0.0001) cosine = 0.0;
        reciprocal[i + 3] = static_cast<real>(cosine);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t p = first_edge[i], q = second_edge[i];
        double cross = 2.0 * reciprocal[p] * reciprocal[q] * reciprocal[i + 3];
        if (std::fabs(cross) < 0.000001) cross = 0.0;
        metric[i + 3] = static_cast<real>(cross);
    }
    // Taken from result.cell after any swap, so it is always the direct cell's metric.
    result.direct_metric = direct_metric(result.cell, options);
    return result;
}

real metric_length_squared(const CellValues& metric, double x, double y, double z) {
    // Index 5 holds the ab term, 4 the ac term and 3 the bc term, in the order of first_edge; (1,
    // 0, 0) in a reciprocal metric gives a*², the 1/d-squared of reflection (1, 0, 0).
    const double s = x * x * metric[0] + y * y * metric[1] + z * z * metric[2] + x * y * metric[5] +
                     x * z * metric[4] + y * z * metric[3];
    return s < 0.0 ? real{0} : static_cast<real>(s);
}

bool is_rhombohedral(const CellValues& cell) {
    // Both tolerances are relative: with a = 10 the edges may differ by 1e-4, with alpha = 60 the
    // angles by 6e-4.
    const double tolerance = 1.0e-5 * std::fabs(cell[0]);
    const double angle_tolerance = 1.0e-5 * std::fabs(cell[3]);
    return std::fabs(cell[1] - cell[0]) <= tolerance && std::fabs(cell[2] - cell[0]) <= tolerance &&
           std::fabs(cell[4] - cell[3]) <= angle_tolerance && std::fabs(cell[5] - cell[3]) <= angle_tolerance;
}

std::optional<Matrix3> orthogonalisation_matrix(const CompletedCell& completed, std::string_view code,
                                                const CellOptions& options) {
    const CellValues& cell = completed.cell;
    const double a = cell[0], b = cell[1], c = cell[2];
    auto small_to_zero = [](double cosine) { return std::fabs(cosine) < 0.001 ? 0.0 : cosine; };
    const double ca = small_to_zero(cos_degrees(cell[3], options));
    const double cb = small_to_zero(cos_degrees(cell[4], options));
    const double cg = small_to_zero(cos_degrees(cell[5], options));
    const double sa = sin_degrees(cell[3], options), sb = sin_degrees(cell[4], options),
                 sg = sin_degrees(cell[5], options);
    // These are cosines of the reciprocal angles, as complete_cell leaves them, not angles in
    // degrees.
    const double cas = completed.reciprocal[3], cbs = completed.reciprocal[4], cgs = completed.reciprocal[5];

    // Columns are the cell edges a, b and c in the orthogonal frame named by the code.
    double m[3][3];  // m[column][row]
    // m[j] collects edge j as a column; the copy below puts component i of edge j at row i, column
    // j of the Matrix3.
    auto set_columns = [&m](std::array<double, 3> ea, std::array<double, 3> eb, std::array<double, 3> ec) {
        for (int i = 0; i < 3; ++i) {
            m[0][i] = ea[i];
            m[1][i] = eb[i];
            m[2][i] = ec[i];
        }
    };
    // The code must match exactly: "BYBCX " with a trailing blank falls through to nullopt.
    if (code == "BYBCX") {
        // b along Y, X perpendicular to the bc plane.
        set_columns({a * sg * std::sqrt(1.0 - cbs * cbs), a * cg, -a * sg * cbs}, {0.0, b, 0.0},
                    {0.0, c * ca, c * sa});
    } else if (code == "CZBCX") {
        // c along Z, X perpendicular to the bc plane.
        set_columns({a * sb * std::sqrt(1.0 - cgs * cgs), -a * sb * cgs, a * cb}, {0.0, b * sa, b * ca},
                    {0.0, 0.0, c});
    } else if (code == "AXABZ") {
        // a along X, Z perpendicular to the ab plane.
        set_columns({a, 0.0, 0.0}, {b * cg, b * sg, 0.0},
                    {c * cb, -c * sb * cas, c * sb * std::sqrt(1.0 - cas * cas)});
    } else if (code == "Y3XYC") {
        // Rhombohedral cell: the three-fold axis along Y, c in the XY plane.
        constexpr double root3 = 1.7320508;
        // With s = sin(alpha/2) each column has length a (s²/3 + t² + s² = 1) and each pair of
        // columns has dot product a²(1 - 2s²) = a² cos alpha.
        const double s = sin_degrees(cell[3] / 2.0, options);
        // t is real only while 4s²/3 is at most 1, that is for alpha up to 120 degrees.
        const double t = std::sqrt(1.0 - 4.0 * s * s / 3.0);
        set_columns({a * s / root3, a * t, a * s}, {a * s / root3, a * t, -a * s},
                    {-2.0 * a * s / root3, a * t, 0.0});
    } else if (code == "CXCAZ") {
        // c along X, Z perpendicular to the ca plane.
        set_columns({a * cb, a * sb, 0.0}, {b * ca, -b * sa * cgs, b * sa * std::sqrt(1.0 - cgs * cgs)},
                    {c, 0.0, 0.0});
    } else {
        // gtomdm turns this into a fatal naming the code.
        return std::nullopt;
    }
    Matrix3 edges{};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) at(edges, i, j) = static_cast<real>(m[j - 1][i - 1]);
    return edges;
}

// Unlike gtcell, recell leaves the reciprocal angles in degrees and touches neither metric; only
// crystal B's call writes the shared volume.
void recell(int crystal, celdim& cells) {
    if (!is_crystal(crystal)) {
        static const Format f("(/, ' RECELL> *Fatal* ', 'Unknown Crystal Number ', i4, /, ' PROGRAM ABORT')");
        raise_unknown_crystal(f, crystal);
    }
    double volume = 0;
    cells.rcell[crystal_index(crystal)] = reciprocal_cell(cells.cell[crystal_index(crystal)], kova_cells, volume);
    if (crystal == 2) cells.volume = static_cast<real>(volume);
}

void gtcell(int crystal, celdim& cells, std::ostream& print, const std::string& title) {
    if (!is_crystal(crystal)) {
        // This message goes to the print file; the terminal gets nothing more.
        static const Format f("(/, ' GTCELL> *Fatal* ', 'Unknow Crystal Number', i4, /, ' PROGRAM ABORT')");
        // The message is written to the print file, so the fatal is raised with no lines of its
        // own.
        f.write(print, {crystal});
        raise_fatal(FatalKind::terminate, {});
    }
    const std::size_t n = crystal_index(crystal);
    // Cosines are converted to degrees in the stored cell before completion, and the completed
    // values are written back, so a cell given as reciprocal is replaced by its direct cell.
    angles_from_cosines(cells.cell[n], kova_cells);
    const CompletedCell completed = complete_cell(cells.cell[n], kova_cells);
    const CellValues& cell = cells.cell[n] = completed.cell;
    const CellValues& rcell = cells.rcell[n] = completed.reciprocal;
    const CellValues& rmet = cells.rmet[n] = completed.reciprocal_metric;
    cells.dmet[n] = completed.direct_metric;
    if (crystal == 2) cells.volume = completed.volume;

    // Crystal A is listed on the current page; B and C each start a new page under the title.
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

// Example: a cubic cell of edge 10 gives 0.01 for (1, 0, 0), so d = 10 Angstrom.
real gtresl(int h, int k, int l, int crystal, const celdim& cells) {
    if (!is_crystal(crystal)) {
        static const Format f("(/, ' GTRESL> *Fatal* ', 'Unknown crystal number ', i4, /, ' PROGRAM ABORT')");
        raise_unknown_crystal(f, crystal);
    }
    return metric_length_squared(cells.rmet[crystal_index(crystal)], h, k, l);
}

// Adds only the non-zero cross terms, after the diagonal ones, then clamps a negative sum to 0.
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

// Uses the direct metric: the fractional vector (1, 0, 0) gives a².
real gtrdst(real x1, real x2, real x3, int crystal, const celdim& cells) {
    if (!is_crystal(crystal)) {
        static const Format f("(/, ' GTRDST> *Fatal* ', 'Unknown crystal number ', i4, /, ' PROGRAM ABORT')");
        raise_unknown_crystal(f, crystal);
    }
    return metric_length_squared(cells.dmet[crystal_index(crystal)], x1, x2, x3);
}

void gtomdm(int crystal, const celdim& cells, std::string_view orthcd, Matrix3& matrix, std::ostream& print,
            std::ostream& terminal) {
    if (!is_crystal(crystal)) {
        static const Format f("(/, ' GTOMDM> *Fatal* ', 'Unknown Crystal Number ', i4, /, ' PROGRAM ABORT')");
        raise_unknown_crystal(f, crystal);
    }
    // The stored rcell must hold cosines, as gtcell leaves them; after a later recell it holds
    // degrees.
    CompletedCell completed;
    completed.cell = cells.cell[crystal_index(crystal)];
    // gtcell leaves the cosines of the reciprocal angles in rcell.
    completed.reciprocal = cells.rcell[crystal_index(crystal)];
    // Only a warning: the matrix is still built from a and alpha alone.
    if (orthcd == "Y3XYC" && !is_rhombohedral(completed.cell)) {
        static const Format w(
            "(' GTOMDM> *Warning* ', 'The cell is not rhombohedral; Y3XYC uses only a and alpha of crystal ', a)");
        w.write(terminal, {crystal_letter(crystal)});
    }
    const std::optional<Matrix3> orthogonalisation = orthogonalisation_matrix(completed, orthcd, kova_cells);
    if (!orthogonalisation) {
        static const Format f(
            "(/, ' GTOMDM> *Fatal* ', 'Unknown orthogonalization code ', a, /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(f.render({orthcd})));
    }
    const Matrix3& edges = *orthogonalisation;

    // Crystal A gets the matrix whose columns are its edges; B and C get its inverse from matinv,
    // which the heading lists as de-orthogonalisation.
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
    // Lists the nine elements row by row in one line of three groups.
    static const Format rows("(//, 10x, 3(3f11.6, 3x))");
    rows.write(print,
               {at(matrix, 1, 1), at(matrix, 1, 2), at(matrix, 1, 3), at(matrix, 2, 1), at(matrix, 2, 2),
                at(matrix, 2, 3), at(matrix, 3, 1), at(matrix, 3, 2), at(matrix, 3, 3)});
}

}  // namespace foundations
