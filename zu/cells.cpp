// The crystal and model cells of zu. Angles are in degrees; the reciprocal cell follows
// International Tables for Crystallography Vol. B, section 1.1.3.
#include "zu/cells.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/print_file.hpp"

namespace zu {

using foundations::Format;

namespace {

constexpr double pi = std::numbers::pi;

/// Cosine of an angle in degrees, exactly 0 at 90 and 270 and exactly -1 at 180.
double cos_degrees(double angle) {
    // Cosine is even, so fabs lets -90 match 90. The special cases give exact zeros, where
    // cos(pi/2) would give about 6e-17.
    const double reduced = std::fmod(std::fabs(angle), 360.0);
    if (reduced == 90.0 || reduced == 270.0) return 0.0;
    if (reduced == 180.0) return -1.0;
    return std::cos(angle * pi / 180.0);
}

double sin_degrees(double angle) {
    // Sine is odd, so the sign is kept. fmod keeps the sign of `angle`, which is why -90 and -270
    // are matched separately.
    const double reduced = std::fmod(angle, 360.0);
    if (reduced == 0.0 || reduced == 180.0 || reduced == -180.0) return 0.0;
    if (reduced == 90.0 || reduced == -270.0) return 1.0;
    if (reduced == 270.0 || reduced == -90.0) return -1.0;
    return std::sin(angle * pi / 180.0);
}

double acos_degrees(double cosine) {
    // The clamp stops a rounded cosine just past ±1 from giving NaN.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / pi;
}

// iopt 1 selects the crystal cell and any other value the model cell. The public entry points
// accept only 1 or 2.
std::array<real, 6>& direct_cell(celdim& cells, int iopt) {
    return iopt == 1 ? cells.cell : cells.mcell;
}
std::array<real, 6>& reciprocal_cell(celdim& cells, int iopt) {
    return iopt == 1 ? cells.rcell : cells.mrcell;
}

/// 1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma: (V / abc)^2.
double volume_factor(double ca, double cb, double cg) {
    // For the cell 42 42 50 90 90 120, the cosines are 0, 0 and -0.5. That gives 1 - 0.25 = 0.75,
    // so V/abc = 0.866.
    return 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
}

/// Every angle strictly between 0 and 180 degrees and the three together spanning a volume (a
/// cell flatter than V = 0.001 abc counts as none).
void check_cell_angles(const std::array<real, 6>& cell) {
    bool possible = true;
    for (int k = 3; k < 6; ++k) {
        // The negated comparison also rejects a NaN angle.
        if (!(cell[k] > 0.0f && cell[k] < 180.0f)) possible = false;
    }
    if (possible) {
        // The volume test runs only when all three angles are in range.
        possible = volume_factor(cos_degrees(cell[3]), cos_degrees(cell[4]), cos_degrees(cell[5])) > 1.0e-6;
    }
    if (!possible) {
        static const Format message(
            "(' GTCELL> *Fatal* ','Impossible cell angles ',3f10.3,/,' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(message.render({cell[3], cell[4], cell[5]})));
    }
}

/// The listing of gtcell for an unknown option goes to the print file, and the run ends.
[[noreturn]] void unknown_option(State& state, const Format& message, int iopt) {
    // The message goes to the print file, so the fatal error carries no lines of its own.
    message.write(print_unit(state), {iopt});
    foundations::raise_fatal(foundations::FatalKind::terminate, {});
}

}  // namespace

void recell(State& state, int iopt) {
    if (iopt != 1 && iopt != 2) {
        static const Format message("(' RECELL> *Fatal* ','Unknown Option Number ',i4,/,' PROGRAM ABORT')");
        unknown_option(state, message, iopt);
    }
    const auto& cell = direct_cell(state.celdim, iopt);
    auto& reciprocal = reciprocal_cell(state.celdim, iopt);
    const double a = cell[0], b = cell[1], c = cell[2];
    const double ca = cos_degrees(cell[3]), cb = cos_degrees(cell[4]), cg = cos_degrees(cell[5]);
    const double sa = sin_degrees(cell[3]), sb = sin_degrees(cell[4]), sg = sin_degrees(cell[5]);
    // Worked example for 42 42 50 90 90 120: 42·42·50·0.866 ≈ 76383 Å³. Only the crystal's volume
    // is kept.
    const double volume = a * b * c * std::sqrt(volume_factor(ca, cb, cg));
    if (iopt == 1) state.celdim.volume = static_cast<real>(volume);
    // a* = bc sin α / V. In the example that is 2100/76383 ≈ 0.027493, which equals 1/(42·0.866).
    reciprocal[0] = static_cast<real>(b * c * sa / volume);
    reciprocal[1] = static_cast<real>(a * c * sb / volume);
    reciprocal[2] = static_cast<real>(a * b * sg / volume);
    // The denominators are products of sines, nonzero once check_cell_angles has passed, as it has
    // in complete_cell. In the example, γ* = acos(0.5/1) = 60.
    reciprocal[3] = static_cast<real>(acos_degrees((cb * cg - ca) / (sb * sg)));
    reciprocal[4] = static_cast<real>(acos_degrees((cg * ca - cb) / (sg * sa)));
    reciprocal[5] = static_cast<real>(acos_degrees((ca * cb - cg) / (sa * sb)));
}

std::array<real, 6> complete_cell(State& state, int iopt) {
    auto& cell = direct_cell(state.celdim, iopt);
    auto& reciprocal = reciprocal_cell(state.celdim, iopt);
    // A value of magnitude 1 or less is read as a cosine and turned into degrees, so 0.5 becomes
    // 60.
    for (int k = 3; k < 6; ++k) {
        if (std::fabs(cell[k]) <= 1.0f) cell[k] = static_cast<real>(acos_degrees(cell[k]));
    }
    check_cell_angles(cell);
    recell(state, iopt);
    // A first edge below 1 Å marks the input as a reciprocal cell. recell then produced the direct
    // cell and the reciprocal volume V*, so the cells swap and 1/V* becomes V.
    if (cell[0] < 1.0f) {
        // The numbers given were a reciprocal cell: what recell computed is the direct one.
        std::swap(cell, reciprocal);
        if (iopt == 1) state.celdim.volume = 1.0f / state.celdim.volume;
    }
    // From here on, reciprocal[3..5] hold cosines, not angles. gtomdm reads them that way. Cosines
    // below 1e-4 become exactly 0.
    for (int k = 3; k < 6; ++k) {
        double cosine = cos_degrees(reciprocal[k]);
        if (std::fabs(cosine) < 0.0001) cosine = 0.0;
        reciprocal[k] = static_cast<real>(cosine);
    }
    const double as = reciprocal[0], bs = reciprocal[1], cs = reciprocal[2];
    // The terms are ordered a*², b*², c*², 2b*c*cosα*, 2a*c*cosβ*, 2a*b*cosγ*, as gtresl uses
    // them. In the example: a*² ≈ 7.559e-4, c*² = 4e-4, and 2a*b*·0.5 ≈ 7.559e-4.
    std::array<double, 6> metric{as * as,
                                 bs * bs,
                                 cs * cs,
                                 2.0 * bs * cs * static_cast<double>(reciprocal[3]),
                                 2.0 * as * cs * static_cast<double>(reciprocal[4]),
                                 2.0 * as * bs * static_cast<double>(reciprocal[5])};
    std::array<real, 6> stored{};
    for (int k = 0; k < 6; ++k) {
        // Cross terms below 1e-6 are zeroed; squares are kept as computed.
        if (k >= 3 && std::fabs(metric[k]) < 0.000001) metric[k] = 0.0;
        stored[k] = static_cast<real>(metric[k]);
    }
    // Only the crystal's metric is stored in rmet; the model's is only returned.
    if (iopt == 1) state.celdim.rmet = stored;
    return stored;
}

void gtcell(State& state, int iopt) {
    if (iopt != 1 && iopt != 2) {
        static const Format message("(' GTCELL> *Fatal* ','Unknow Option Number',i4,/,' PROGRAM ABORT')");
        unknown_option(state, message, iopt);
    }
    // complete_cell must run before the cells are read for printing, since it may swap them and
    // turn the reciprocal angles into cosines.
    const std::array<real, 6> metric = complete_cell(state, iopt);
    const auto& cell = direct_cell(state.celdim, iopt);
    const auto& reciprocal = reciprocal_cell(state.celdim, iopt);

    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format heading("(//,5x,a,' Unit Cell Parameters ')");
    // "Model  " is padded to the width of "Crystal".
    heading.write(print, {iopt == 1 ? "Crystal" : "Model  "});
    static const Format direct("(//,9x,'Unit       Cell Dimensions : ',6f12.3)");
    direct.write(print, {cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]});
    static const Format inverse("(/,9x,'Reciprocal Cell Dimensions : ',3f12.7,3f12.5)");
    inverse.write(print,
                  {reciprocal[0], reciprocal[1], reciprocal[2], reciprocal[3], reciprocal[4], reciprocal[5]});
    static const Format squared("(/,9x,'Reciprocal Cell Squared    : ',6f12.8)");
    squared.write(print, {metric[0], metric[1], metric[2], metric[3], metric[4], metric[5]});
}

void gtomdm(State& state, int iopt) {
    if (iopt != 1 && iopt != 2) {
        static const Format message("(' GTOMDM> *Fatal* ','Unknown Option Number ',i4,/,' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(message.render({iopt})));
    }
    // The reciprocal cosines read below assume complete_cell has already run for this iopt.
    const auto& cell = direct_cell(state.celdim, iopt);
    const auto& reciprocal = reciprocal_cell(state.celdim, iopt);
    const double a = cell[0], b = cell[1], c = cell[2];
    double ca = cos_degrees(cell[3]), cb = cos_degrees(cell[4]), cg = cos_degrees(cell[5]);
    // Cosines below 0.001 become exactly 0, so near-right angles give exact zeros in the matrix.
    if (std::fabs(ca) < 0.001) ca = 0.0;
    if (std::fabs(cb) < 0.001) cb = 0.0;
    if (std::fabs(cg) < 0.001) cg = 0.0;
    const double sa = sin_degrees(cell[3]), sb = sin_degrees(cell[4]), sg = sin_degrees(cell[5]);
    const double cas = reciprocal[3], cbs = reciprocal[4], cgs = reciprocal[5];

    // Rows of O, fractional to orthogonal Angstrom, by the code (International Tables Vol. B, 3.3.1).
    std::array<std::array<double, 3>, 3> rows{};
    const std::string& code = state.angtip.orthcd;
    // In the example cell, the rows are (42, -21, 0), (0, 36.373, 0), (0, 0, 50).
    if (code == "AXABZ") {  // a along x, z along c*
        rows = {{{a, b * cg, c * cb},
                 {0.0, b * sg, -c * sb * cas},
                 {0.0, 0.0, c * sb * std::sqrt(1.0 - cas * cas)}}};
    } else if (code == "BYBCX") {  // b along y, x along a*
        rows = {{{a * sg * std::sqrt(1.0 - cbs * cbs), 0.0, 0.0},
                 {a * cg, b, c * ca},
                 {-a * sg * cbs, 0.0, c * sa}}};
    } else if (code == "CZBCX") {  // c along z, x along a*
        rows = {{{a * sb * std::sqrt(1.0 - cgs * cgs), 0.0, 0.0},
                 {-a * sb * cgs, b * sa, 0.0},
                 {a * cb, b * ca, c}}};
    } else {
        static const Format message(
            "(' GTOMDM> *Fatal* ','Unknown orthogonalization code ',a,/,' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(message.render({code})));
    }
    Matrix3 orth{};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) foundations::at(orth, i, j) = static_cast<real>(rows[i - 1][j - 1]);
    }
    Matrix3 deorth{};
    foundations::matinv(orth, deorth, foundations::MatinvOptions{false});
    // Crystal matrices and model matrices are stored apart by iopt.
    if (iopt == 1) {
        state.celdim.corth = orth;
        state.celdim.cdeorth = deorth;
    } else {
        state.celdim.morth = orth;
        state.celdim.mdeorth = deorth;
    }
}

// The terms are a², b², c², 2bc cosα, 2ac cosβ, 2ab cosγ, read by gtdist. In the example the last
// is -1764. Cross terms below 0.01 are zeroed.
void set_direct_metric(celdim& cells) {
    const auto& cell = cells.cell;
    const double a = cell[0], b = cell[1], c = cell[2];
    std::array<double, 6> metric{a * a,
                                 b * b,
                                 c * c,
                                 2.0 * b * c * cos_degrees(cell[3]),
                                 2.0 * a * c * cos_degrees(cell[4]),
                                 2.0 * a * b * cos_degrees(cell[5])};
    for (int k = 0; k < 6; ++k) {
        if (k >= 3 && std::fabs(metric[k]) < 0.01) metric[k] = 0.0;
        cells.dmet[k] = static_cast<real>(metric[k]);
    }
}

// Returns 1/d² for the index from the crystal's rmet. In the example, (1,0,0) gives 7.559e-4, so d
// ≈ 36.37 Å. A negative sum from rounding is clamped to 0.
real gtresl(const celdim& cells, const std::array<int, 3>& hkl) {
    const double h = hkl[0], k = hkl[1], l = hkl[2];
    const auto& m = cells.rmet;
    double s2 = h * h * m[0] + k * k * m[1] + l * l * m[2] + h * k * m[5] + h * l * m[4] + k * l * m[3];
    if (s2 < 0.0) s2 = 0.0;
    return static_cast<real>(s2);
}

// Returns the squared length in Å² of a fractional vector. The cross terms, which can be negative,
// are added first. Every later term is non-negative, so once the sum passes dmax the full sum
// would too, and the partial sum is returned early.
real gtdist(const celdim& cells, const std::array<real, 3>& x, real dmax) {
    // Single precision throughout, so that a partial sum returned above dmax compares above it.
    const auto& m = cells.dmet;
    const real x1 = x[0], x2 = x[1], x3 = x[2];
    real d2 = 0.0f;
    if (m[5] != 0.0f) d2 += x1 * x2 * m[5];
    if (m[4] != 0.0f) d2 += x1 * x3 * m[4];
    if (m[3] != 0.0f) d2 += x2 * x3 * m[3];
    if (d2 > dmax) return d2;
    d2 += x1 * x1 * m[0];
    if (d2 > dmax) return d2;
    d2 += x2 * x2 * m[1];
    if (d2 > dmax) return d2;
    d2 += x3 * x3 * m[2];
    // A negative total from rounding is clamped to 0.
    return d2 < 0.0f ? 0.0f : d2;
}

}  // namespace zu
