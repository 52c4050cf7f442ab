// The crystal and model cells of zu over the library's cell completion, with zu's exact
// trigonometry, its check of the angles and its messages.
#include "zu/crystal/cells.hpp"

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include "foundations/crystal/cell.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;

namespace {

using foundations::zu_cells;

// Any iopt other than 1 selects the model cell; every caller in this file refuses other values
// before calling it.
std::array<real, 6>& direct_cell(celdim& cells, int iopt) {
    return iopt == 1 ? cells.cell : cells.mcell;
}
std::array<real, 6>& reciprocal_cell(celdim& cells, int iopt) {
    return iopt == 1 ? cells.rcell : cells.mrcell;
}

/// Every angle strictly between 0 and 180 degrees and the three together spanning a volume (a
/// cell flatter than V = 0.001 abc counts as none).
void check_cell_angles(const std::array<real, 6>& cell) {
    bool possible = true;
    for (int k = 3; k < 6; ++k) {
        // The test is written negated so that a NaN angle also counts as impossible.
        if (!(cell[k] > 0.0f && cell[k] < 180.0f)) possible = false;
    }
    if (possible) {
        // (V / abc)^2 = 1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma.
        const double ca = foundations::cos_degrees(cell[3], zu_cells);
        const double cb = foundations::cos_degrees(cell[4], zu_cells);
        const double cg = foundations::cos_degrees(cell[5], zu_cells);
        // Right angles give 1 - 0 = 1. Three angles of 120 degrees give 1 - 0.75 + 2 x (-0.125) =
        // 0, a flat cell, which is refused. The bound 1e-6 on (V/abc)^2 is (0.001)^2.
        possible = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 1.0e-6;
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
    // The message goes only to the print file; raise_fatal receives no lines, so nothing is shown
    // on the terminal.
    message.write(print_unit(state), {iopt});
    foundations::raise_fatal(foundations::FatalKind::terminate, {});
}

}  // namespace

void recell(State& state, int iopt) {
    if (iopt != 1 && iopt != 2) {
        static const Format message("(' RECELL> *Fatal* ','Unknown Option Number ',i4,/,' PROGRAM ABORT')");
        unknown_option(state, message, iopt);
    }
    double volume = 0;
    // The library returns the volume through its last argument; only the crystal keeps it.
    reciprocal_cell(state.celdim, iopt) = foundations::reciprocal_cell(direct_cell(state.celdim, iopt), zu_cells, volume);
    if (iopt == 1) state.celdim.volume = static_cast<real>(volume);
}

std::array<real, 6> complete_cell(State& state, int iopt) {
    auto& cell = direct_cell(state.celdim, iopt);
    // Angles given as cosines are turned into degrees first, so that the check sees real angles.
    // Impossible angles end the run before any completion is stored.
    foundations::angles_from_cosines(cell, zu_cells);
    check_cell_angles(cell);
    const foundations::CompletedCell completed = foundations::complete_cell(cell, zu_cells);
    cell = completed.cell;
    reciprocal_cell(state.celdim, iopt) = completed.reciprocal;
    // The model cell keeps only its direct and reciprocal cells; the volume and rmet belong to the
    // crystal.
    if (iopt == 1) {
        state.celdim.volume = completed.volume;
        state.celdim.rmet = completed.reciprocal_metric;
    }
    return completed.reciprocal_metric;
}

void gtcell(State& state, int iopt) {
    if (iopt != 1 && iopt != 2) {
        static const Format message("(' GTCELL> *Fatal* ','Unknow Option Number',i4,/,' PROGRAM ABORT')");
        unknown_option(state, message, iopt);
    }
    // The cell is completed first, so the listing shows the completed cell, the reciprocal cell
    // and the returned metric rather than the numbers as typed.
    const std::array<real, 6> metric = complete_cell(state, iopt);
    const auto& cell = direct_cell(state.celdim, iopt);
    const auto& reciprocal = reciprocal_cell(state.celdim, iopt);

    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format heading("(//,5x,a,' Unit Cell Parameters ')");
    // "Model  " is padded to the seven characters of "Crystal", so both headings line up.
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
        // Unlike recell and gtcell, this message is passed to raise_fatal as lines instead of
        // being written to the print file first.
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(message.render({iopt})));
    }
    const std::string& code = state.angtip.orthcd;
    std::optional<Matrix3> orth;
    // Only these three codes reach the library. Any other code, like an empty result from the
    // library, leaves orth empty and ends the run.
    if (code == "AXABZ" || code == "BYBCX" || code == "CZBCX") {
        foundations::CompletedCell completed;
        // Only the direct and reciprocal cells are filled in, taken from the stored cell, so cell
        // iopt must already have been completed.
        completed.cell = direct_cell(state.celdim, iopt);
        completed.reciprocal = reciprocal_cell(state.celdim, iopt);
        orth = foundations::orthogonalisation_matrix(completed, code, zu_cells);
    }
    if (!orth) {
        static const Format message(
            "(' GTOMDM> *Fatal* ','Unknown orthogonalization code ',a,/,' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(message.render({code})));
    }
    Matrix3 deorth{};
    foundations::matinv(*orth, deorth, foundations::MatinvOptions{false});
    if (iopt == 1) {
        state.celdim.corth = *orth;
        state.celdim.cdeorth = deorth;
    } else {
        state.celdim.morth = *orth;
        state.celdim.mdeorth = deorth;
    }
}

void set_direct_metric(celdim& cells) {
    cells.dmet = foundations::direct_metric(cells.cell, zu_cells);
}

// Uses rmet, which only complete_cell fills for the crystal.
real gtresl(const celdim& cells, const std::array<int, 3>& hkl) {
    return foundations::metric_length_squared(cells.rmet, hkl[0], hkl[1], hkl[2]);
}

real gtdist(const celdim& cells, const std::array<real, 3>& x, real dmax) {
    // Single precision throughout, so that a partial sum returned above dmax compares above it.
    const auto& m = cells.dmet;
    const real x1 = x[0], x2 = x[1], x3 = x[2];
    real d2 = 0.0f;
    // The cross terms come first, and zero metric terms are skipped, so that orthogonal axes cost
    // nothing. The squared terms that follow can only add (the diagonal terms are squared edges).
    // A sum already above dmax therefore stays above it, and the early return is safe for a
    // caller's comparison.
    if (m[5] != 0.0f) d2 += x1 * x2 * m[5];
    if (m[4] != 0.0f) d2 += x1 * x3 * m[4];
    if (m[3] != 0.0f) d2 += x2 * x3 * m[3];
    if (d2 > dmax) return d2;
    d2 += x1 * x1 * m[0];
    if (d2 > dmax) return d2;
    d2 += x2 * x2 * m[1];
    if (d2 > dmax) return d2;
    d2 += x3 * x3 * m[2];
    // Rounding can leave a tiny negative sum, which is clamped to 0. With edges of 10 Angstrom at
    // right angles and x = (0.1, 0.2, 0), the sum is 1 + 4 = 5.
    return d2 < 0.0f ? 0.0f : d2;
}

}  // namespace zu
