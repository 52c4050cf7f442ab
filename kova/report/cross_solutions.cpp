// Cross- and self-rotation relations (xscorr).
#include "kova/report/cross_solutions.hpp"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/text/format.hpp"
#include "foundations/numerics/matrix.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/crystal/redundant_orientations.hpp"
#include "kova/records/reflection_files.hpp"
#include "foundations/reflections/resolution_shells.hpp"
#include "foundations/numerics/rotation.hpp"
#include "kova/records/data_settings.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"
#include "kova/report/orientation_evaluation.hpp"
#include "kova/grids/search_angles.hpp"

namespace kova {

using foundations::Format;

namespace {

// Multiplies a by b through matmpy into a zeroed result and returns it, so products can be chained
// inline, as in the operator and mate matrices below.
Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    foundations::matmpy(a, b, c);
    return c;
}

// Copies the nine integer entries in storage order as reals, so a crystal symmetry operator can
// take part in real matrix products.
Matrix3 as_reals(const foundations::IntegerMatrix3& s) {
    Matrix3 m{};
    for (std::size_t e = 0; e < 9; ++e) m[e] = static_cast<real>(s[e]);
    return m;
}

/// One solution: its angle type letter, convention, angles and rotation.
struct Solution {
    // 'E' selects the Euler routines; any other letter is treated as polar here and in
    // built_rotation, and printed as "Polar".
    char type = 'E';
    std::string convention;
    Triple angles{};
    Matrix3 rotation{};
};

// Chooses the angle-to-matrix routine: for Euler, ZXZ uses euler2 and any other convention euler1;
// for polar, XYK uses polar2 and any other convention polar1. The angles are taken by value, so
// any change the routine makes to them stays local.
Matrix3 built_rotation(char type, const std::string& convention, Triple angles) {
    Matrix3 r{};
    if (type == 'E') {
        if (convention == "ZXZ") {
            foundations::euler2(angles[0], angles[1], angles[2], r);
        } else {
            foundations::euler1(angles[0], angles[1], angles[2], r);
        }
    } else if (convention == "XYK") {
        foundations::polar2(angles[0], angles[1], angles[2], r);
    } else {
        foundations::polar1(angles[0], angles[1], angles[2], r);
    }
    return r;
}

// With an ANGL list (nangl > 0), each entry's code gives the type in its first character and the
// convention in the next three, and the stored angles and matrix are used as they are. Otherwise
// the type comes from srchty, the convention from the matching setting, and the matrix is rebuilt
// from the peak's angles.
std::vector<Solution> solutions(const State& state, int n) {
    std::vector<Solution> list;
    const shouit& lists = state.shouit;
    // k is 1-based and e is its 0-based slot. The caller keeps n at or below nangl or npeak, so
    // every slot read exists.
    for (int k = 1; k <= n; ++k) {
        const auto e = static_cast<std::size_t>(k - 1);
        Solution s;
        if (lists.nangl > 0) {
            s.type = lists.cdangl[e][0];
            s.convention = lists.cdangl[e].substr(1, 3);
            s.angles = lists.anangl[e];
            s.rotation = lists.rmangl[e];
        } else {
            const angtyp& types = state.angtyp;
            s.type = types.srchty == "E" ? 'E' : 'P';
            s.convention = s.type == 'E' ? types.eulcon : types.polcon;
            const svpeak& peaks = state.svpeak;
            // Fitted angles are used only for peaks up to nfit; later peaks fall back to their
            // grid position. For example, with nfit = 3 the fifth peak takes the grid values of
            // ipeak[4].
            if (state.cntrol.ipkfi && k <= peaks.nfit) {
                s.angles = peaks.pkang[e];
            } else {
                s.angles = search_values(state.slimtz, foundations::pakind(peaks.ipeak[e], state.slimtz.ngrid));
            }
            s.rotation = built_rotation(s.type, s.convention, s.angles);
        }
        list.push_back(s);
    }
    return list;
}

/// Step 3: crystal B's data read, reduced to its large terms, expanded, and its self-rotation
/// function scaled to 1000 at the identity. The G grid is built with crystal B's metric, since the
/// indices it is used with are crystal B's.
void prepare_b_self_rotation(State& state) {
    cntrol& c = state.cntrol;
    // Set before the settings are taken from the state on the next line, so the reading and
    // large-term steps below see this cut and not an earlier one.
    state.slimtz.bigcut = 1.5f;
    const foundations::LargeTermSettings settings = large_term_settings(state);
    const std::string& title = state.lunits.title;
    // The calls run in this order, each working on what the one before left in state.memory and
    // state.bcryst; the first argument 2 selects crystal B.
    kova::fobsin(2, state.acryst, state.bcryst, state.dshell, state.memory, state.celdim, state.spgcym,
                        settings, title, state.print, state.terminal);
    kova::gtnbig(2, state.acryst, state.bcryst, state.memory, state.dshell, state.celdim, settings,
                        state.print, state.terminal);
    kova::rmorgn(2, state.acryst, state.memory, state.dshell, state.celdim);
    kova::expand(2, state.acryst, state.memory, state.xxpand, state.spgcym, c.ifast != 0, settings.phased,
                        state.print, state.terminal, state.threads);
    kova::expanb(state.bcryst, state.memory, state.spgcym, settings.phased, title, state.print,
                        state.terminal);
    auto& metric = state.celdim.rmet;
    // gtggrd reads the first metric entry. The swap puts crystal B's entry there for the call, and
    // the second swap restores the order for every later user of rmet.
    std::swap(metric[0], metric[1]);
    gtggrd(state);
    std::swap(metric[0], metric[1]);

    const std::array<int, 3>& boxs = state.slimtz.boxs;
    // Half the product of the box sizes: boxs (10, 10, 10) gives 500, so every large term is first
    // multiplied by 0.002 before the value at the identity is taken.
    const double box = 0.5 * boxs[0] * boxs[1] * boxs[2];
    state.acryst.scale = static_cast<real>(1.0 / box);
    // A negative nbig is clamped to 0, so neither scaling loop runs.
    const auto terms = static_cast<std::size_t>(std::max(state.bcryst.nbig, 0));
    for (std::size_t i = 0; i < terms; ++i) state.memory.bint[i] *= state.acryst.scale;
    // The identity value is taken after the first scaling. The factor then brings it to 1000: for
    // v = 250 the factor is 4, and scale ends as 0.002 × 4 = 0.008, the total applied to bint.
    // With v ≤ 0 the factor is 0 and every term is zeroed.
    const real v = rotfu2(state, foundations::identity_matrix);
    const real factor = self_rotation_factor(v, state.terminal);
    state.acryst.scale *= factor;
    for (std::size_t i = 0; i < terms; ++i) state.memory.bint[i] *= factor;
}

}  // namespace

real self_rotation_factor(real identity_value, std::ostream& terminal) {
    // A NaN fails this test as well, so it also gets the warning and a factor of 0.
    if (identity_value > 0) return 1000.0f / identity_value;
    static const Format warning(
        "(' XSCORR> *Warning* Self rotation function of crystal B is not positive at the origin: ', e12.4, /, "
        "' XSCORR> Its values will be given as 0')");
    warning.write(terminal, {identity_value});
    return 0.0f;
}

void xscorr(State& state) {
    cntrol& c = state.cntrol;
    // Self searches, C data, the other function types, a translation function or local symmetry
    // end the task with no output.
    if (c.iself || c.icobs || state.miscel.rsrfty > 0 || state.tfuncn.tftype > 0 || c.itfun ||
        state.loksym.nloc > 0) {
        return;
    }
    shouit& lists = state.shouit;
    const bool from_list = lists.nangl > 0;
    int n = 0;
    if (from_list) {
        n = lists.nangl;
    } else if (state.svpeak.npeak > 0) {
        // Without a list, the top peaks are used up to nxcor: nxcor 10 with 4 peaks gives n = 4.
        n = std::min(lists.nxcor, state.svpeak.npeak);
    } else {
        return;
    }
    // The count actually used is written back. With fewer than two solutions there is no pair to
    // relate.
    lists.nxcor = n;
    if (n <= 1) return;

    static const Format correlating("(' XSCORR> Correlating XRF and SRF for ', i2, ' angles')");
    correlating.write(state.terminal, {n});
    Matrix3 adeorth{}, bortho{};
    // adeorth is crystal A's deorthogonalization (the inverse of aorth), and bortho is crystal B's
    // orthogonalization (the inverse of bdeorth); both complete the frame changes of the operators
    // built below.
    foundations::matinv(state.miscel.aorth, adeorth);
    foundations::matinv(state.miscel.bdeorth, bortho);
    // These flags are set before prepare_b_self_rotation, which passes ifast on to expand, so the
    // expansion is done in full.
    c.ifast = 0;
    state.geegee.gtype = 2;
    c.iorig = 1;
    const bool b_data = c.ibobs != 0;
    if (b_data) prepare_b_self_rotation(state);

    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    if (from_list) {
        static const Format head("(/, 5x, 'Checking the relationships among the ', i2, ' supplied cross RF angles -- ', /)");
        head.write(print, {n});
    } else {
        static const Format head(
            "(/, 5x, 'Checking the relationships among the ', i2, ' cross RF peaks (possibly after fitting) -- ', /)");
        head.write(print, {n});
    }
    const std::string& polcon = state.angtyp.polcon;
    static const Format conventions(
        "(10x, 'The symmetry-related angles will be given in the same convention as the original', //, 10x, "
        "'The self rotation will be given in polar angles in convention ', a, /)");
    conventions.write(print, {polcon});
    if (b_data) {
        static const Format supplied(
            "(10x, 'Reflection data have been supplied', /, 10x, 'Scale factor for rotation function values ', e15.6)");
        supplied.write(print, {state.acryst.scale});
    }

    // Built after crystal B's preparation; when there is no list it reads the search peaks and
    // their fitted angles.
    const std::vector<Solution> list = solutions(state, n);
    const foundations::spgcym& symmetry = state.spgcym;
    const auto count_a = static_cast<std::size_t>(symmetry.nsym[0]);
    const auto count_b = static_cast<std::size_t>(symmetry.nsym[1]);
    // Crystal B's operators as Ob Sb Db, crystal A's inverses as Oa Sa^-1 Da (orthogonal frame).
    std::vector<Matrix3> left(count_b), right(count_a);
    // left[kb] = Ob Sb Db, the B operator in the orthogonal frame. The A operators use the integer
    // inverse, so that they act on the right side of the solution.
    for (std::size_t kb = 0; kb < count_b; ++kb)
        left[kb] = product(product(bortho, as_reals(symmetry.irot[1][kb])), state.miscel.bdeorth);
    for (std::size_t ka = 0; ka < count_a; ++ka) {
        right[ka] = product(product(state.miscel.aorth, as_reals(foundations::integer_inverse(symmetry.irot[0][ka]))),
                            adeorth);
    }
    static const Format for_angle(
        "(//, 10x, 'For angle #', i2, '. Angle type ', a, '. Convention ', a, '. Angle values ', 3f10.3)");
    static const Format relating(
        "(/, 15x, 'Relating to angle #', i2, '. Angle type ', a, '. Convention ', a, '. Angle values ', 3f10.3)");
    static const Format columns(
        "(15x, ' Asym', ' Bsym', 5x, ' C R O S S   R O T A T I O N', 5x, '  S E L F    R O T A T I O N', 6x, "
        "'SRF')");
    static const Format row("(15x, 2i5, 3x, 3f10.3, 3x, 3f10.3, 3x, f8.2)");
    const auto type_name = [](char type) { return type == 'E' ? "Euler" : "Polar"; };
    // Each unordered pair (i, j) with i < j is visited once, so i stops at n − 1.
    for (int i = 1; i < n; ++i) {
        const Solution& si = list[static_cast<std::size_t>(i - 1)];
        for_angle.write(print, {i, type_name(si.type), si.convention, si.angles[0], si.angles[1], si.angles[2]});
        Matrix3 ri_t{};
        // The transpose of a rotation is its inverse, so self below is the rotation that takes
        // solution i onto the mate of solution j.
        for (int a = 1; a <= 3; ++a)
            for (int b = 1; b <= 3; ++b) foundations::at(ri_t, a, b) = foundations::at(si.rotation, b, a);
        for (int j = i + 1; j <= n; ++j) {
            const Solution& sj = list[static_cast<std::size_t>(j - 1)];
            relating.write(print, {j, type_name(sj.type), sj.convention, sj.angles[0], sj.angles[1], sj.angles[2]});
            // The column heading is printed only before the first partner of each angle.
            if (j == i + 1) columns.write(print);
            for (std::size_t ka = 0; ka < count_a; ++ka) {
                for (std::size_t kb = 0; kb < count_b; ++kb) {
                    // mate = Ob Sb Db · Rj · Oa Sa^-1 Da, printed in solution j's own type and
                    // convention. The self rotation is always printed in polar angles in polcon.
                    const Matrix3 mate = product(product(left[kb], sj.rotation), right[ka]);
                    const Triple a = derived_angles(sj.type, sj.convention, mate, "XSCORR");
                    const Matrix3 self = product(mate, ri_t);
                    const Triple p = derived_angles('P', polcon, self, "XSCORR");
                    real srf = 0;
                    if (b_data) {
                        // Crystal B's frames appear on both sides because this is crystal B's self
                        // rotation. Without B data the SRF column stays 0.
                        srf = rotfu2(state, kernel_matrix(state.miscel.bdeorth, self, bortho));
                    }
                    row.write(print, {static_cast<int>(ka) + 1, static_cast<int>(kb) + 1, a[0], a[1], a[2], p[0],
                                      p[1], p[2], srf});
                }
            }
        }
    }
}

}  // namespace kova
