// The orthogonalisation matrices of the calculator's cell codes.
#include "merido/orthogonalisation.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/matrix.hpp"
#include "merido/listing.hpp"

namespace merido {

using foundations::at;
using foundations::Format;

namespace {

constexpr double radians_per_degree = std::numbers::pi / 180.0;

// These are exact, case-sensitive matches. gtomdm stops fatally on anything else, while
// orthogonalisation_matrix itself would take any other code as Y3XYC.
bool is_known_code(std::string_view code) {
    return code == "BYBCX" || code == "CZBCX" || code == "AXABZ" || code == "Y3XYC";
}

/// The cosine of an angle in degrees, exactly 0 when its magnitude is below 0.001 (so that a right
/// angle gives exact zeros in the matrix).
double cell_cosine(double degrees) {
    // At 90 degrees the computed cosine is a tiny nonzero value rather than 0, and the cut-off
    // turns it into 0.
    const double c = std::cos(degrees * radians_per_degree);
    return std::fabs(c) < 0.001 ? 0.0 : c;
}

}  // namespace

std::optional<Matrix3> orthogonalisation_matrix(const std::array<real, 6>& cell, std::string_view code) {
    const double a = cell[0];
    const double b = cell[1];
    const double c = cell[2];
    const double ca = cell_cosine(cell[3]);
    const double cb = cell_cosine(cell[4]);
    const double cg = cell_cosine(cell[5]);
    const double sa = std::sin(cell[3] * radians_per_degree);
    const double sb = std::sin(cell[4] * radians_per_degree);
    const double sg = std::sin(cell[5] * radians_per_degree);

    // Rows i (x, y, z) of the orthogonal frame, columns j (a, b, c); the reciprocal-angle cosines
    // are those of International Tables Vol. B, 1.1.
    std::array<std::array<double, 3>, 3> m{};
    // Every branch sets it, and it is tested once after them; a negative value means the angles
    // cannot meet in a cell. For BYBCX with angles 90, 90, 90, cos_beta_star is 0, the radicand is
    // 1 and the matrix is diag(a, b, c).
    double radicand = 0;
    if (code == "BYBCX") {
        // When alpha or gamma is 0, sa or sg is zero and the quotient becomes infinite or NaN;
        // either way the radicand then fails the check below.
        const double cos_beta_star = (cg * ca - cb) / (sg * sa);
        radicand = 1 - cos_beta_star * cos_beta_star;
        m = {{{a * sg * std::sqrt(radicand), 0, 0},
              {a * cg, b, c * ca},
              {-a * sg * cos_beta_star, 0, c * sa}}};
    } else if (code == "CZBCX") {
        const double cos_gamma_star = (ca * cb - cg) / (sa * sb);
        radicand = 1 - cos_gamma_star * cos_gamma_star;
        m = {{{a * sb * std::sqrt(radicand), 0, 0},
              {-a * sb * cos_gamma_star, b * sa, 0},
              {a * cb, b * ca, c}}};
    } else if (code == "AXABZ") {
        const double cos_alpha_star = (cb * cg - ca) / (sb * sg);
        radicand = 1 - cos_alpha_star * cos_alpha_star;
        m = {{{a, b * cg, c * cb},
              {0, b * sg, -c * sb * cos_alpha_star},
              {0, 0, c * sb * std::sqrt(radicand)}}};
    } else {
        // "Y3XYC": a rhombohedral cell from a and alpha, the three-fold axis along z.
        const double h = std::sin(cell[3] * radians_per_degree / 2);
        // Only a and alpha are used. For alpha 60, h is 0.5 and the radicand is 1 - 1/3 = 2/3.
        // Above 120 degrees h squared exceeds 3/4, so the radicand turns negative and the cell
        // cannot close.
        radicand = 1 - 4 * h * h / 3;
        const double q = std::sqrt(radicand);
        const double root3 = std::sqrt(3.0);
        m = {{{a * h / root3, a * h / root3, -2 * a * h / root3}, {a * q, a * q, a * q}, {a * h, -a * h, 0}}};
    }
    // Written as a negated >= so that a NaN radicand is rejected too, since every comparison with
    // NaN is false.
    if (!(radicand >= 0)) return std::nullopt;

    Matrix3 result{};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            double element = m[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
            // Any infinite or NaN element, as from a non-finite cell entry, also means no matrix.
            if (!std::isfinite(element)) return std::nullopt;
            // -0.0 compares equal to 0, so the assignment replaces a negative zero with a positive
            // one.
            if (element == 0) element = 0;  // a zero lists as 0.000000, never -0.000000
            at(result, i, j) = static_cast<real>(element);
        }
    }
    return result;
}

// An out-of-range im returns before any output. An unknown code stops the run before the cell is
// printed. A cell that cannot close is printed and warned about, and register im keeps its old
// contents.
void gtomdm(State& state, int im) {
    if (!is_in_range(im, 1, register_count)) return;
    const std::string& code = state.pointz.code;
    if (!is_known_code(code)) {
        static const Format unknown(
            "(/,' GTOMDM> *Fatal* ','Unknown orthogonalization code ',A,/,' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(unknown.render({code})));
    }
    const auto& cell = state.pointz.cell;
    static const Format cell_lines("(' GTOMDM> ','Unit cell parameters ',/,' GTOMDM> ',6X,6F10.3)");
    cell_lines.write(state.out, {cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]});

    const std::optional<Matrix3> m = orthogonalisation_matrix(cell, code);
    if (!m) {
        static const Format cannot_close(
            "(' GTOMDM> *Warning* ','This cell cannot close; no ortho. matrix (convention ',A,') is saved')");
        cannot_close.write(state.out, {code});
        return;
    }
    register_at(state.matrix.matrices, im) = *m;
    static const Format saved("(' GTOMDM> ','The ortho. matrix (convention ',A,') is saved in matrix #',I2)");
    static const Format row("(' GTOMDM> ',10X,3F15.6)");
    saved.write(state.out, {code, im});
    write_rows(state.out, row, *m);
}

}  // namespace merido
