// The rotation search grid (cklmts) and the unique region of two Laue classes (gtlmts).
#include "kova/grids/search_region.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/crystal/symmetry.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;
using foundations::FormatValue;

namespace {

// Eulerian end angles (end1, end2, end3) of the unique region, row: crystal A's Laue class,
// column: crystal B's, classes 1 -1, 2 2/m b unique, 3 2/m c unique, 4 mmm, 5 4/m, 6 4/mmm,
// 7 -3, 8 -3m, 9 6/m, 10 6/mmm.
// clang-format off
constexpr std::array<std::array<std::array<real, 3>, 10>, 10> unique_region_table{{
    {{{360, 180, 360}, {360, 90, 360}, {180, 180, 360}, {180, 90, 360}, {90, 180, 360}, {90, 90, 360}, {120, 180, 360}, {120, 90, 360}, {60, 180, 360}, {60, 90, 360}}},
    {{{360, 90, 360}, {360, 180, 90}, {180, 90, 360}, {180, 180, 90}, {90, 90, 360}, {45, 90, 360}, {120, 90, 360}, {120, 180, 90}, {60, 90, 360}, {60, 180, 90}}},
    {{{360, 180, 180}, {360, 90, 180}, {180, 180, 180}, {180, 90, 180}, {90, 180, 180}, {90, 90, 180}, {120, 180, 180}, {120, 90, 180}, {60, 180, 180}, {60, 90, 180}}},
    {{{360, 90, 180}, {360, 90, 90}, {180, 90, 180}, {180, 90, 90}, {90, 90, 180}, {90, 90, 90}, {120, 90, 180}, {120, 90, 90}, {60, 90, 180}, {90, 90, 90}}},
    {{{360, 180, 90}, {360, 90, 90}, {180, 180, 90}, {180, 90, 90}, {90, 180, 90}, {90, 90, 90}, {120, 180, 90}, {120, 90, 90}, {60, 180, 90}, {60, 90, 90}}},
    {{{360, 90, 90}, {90, 180, 90}, {180, 90, 90}, {90, 90, 90}, {90, 90, 90}, {90, 90, 45}, {120, 90, 90}, {120, 90, 45}, {60, 90, 90}, {60, 90, 45}}},
    {{{360, 180, 120}, {360, 90, 120}, {180, 180, 120}, {180, 90, 120}, {90, 180, 120}, {90, 90, 120}, {120, 180, 120}, {120, 90, 120}, {60, 180, 120}, {60, 90, 120}}},
    {{{360, 90, 120}, {90, 180, 120}, {180, 90, 120}, {90, 90, 120}, {90, 90, 120}, {45, 90, 120}, {120, 90, 120}, {120, 180, 30}, {60, 90, 120}, {30, 90, 120}}},
    {{{360, 180, 60}, {360, 90, 60}, {180, 180, 60}, {180, 90, 60}, {90, 180, 60}, {90, 90, 120}, {120, 180, 60}, {120, 90, 60}, {60, 180, 60}, {60, 90, 60}}},
    {{{360, 90, 60}, {90, 180, 60}, {180, 90, 60}, {90, 90, 60}, {90, 90, 60}, {90, 90, 30}, {120, 90, 60}, {120, 90, 30}, {60, 90, 60}, {60, 90, 30}}},
}};
// clang-format on

/// Step, end and start of parameter k (0-based) of slim.
real& start_of(slimtz& limits, std::size_t k) {
    // Element 0 of slim[k] is the start, 1 is the end and 2 is the step; these accessors give each
    // a name.
    return limits.slim[k][0];
}
real& end_of(slimtz& limits, std::size_t k) {
    return limits.slim[k][1];
}
real& step_of(slimtz& limits, std::size_t k) {
    return limits.slim[k][2];
}

/// A matrix's nine elements row by row, for listings.
std::vector<FormatValue> rows_of(const Matrix3& m) {
    // The loop reads elements through at(m, i, j) with indices from 1, so the values come out in
    // row order.
    std::vector<FormatValue> values;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) values.emplace_back(foundations::at(m, i, j));
    return values;
}

// Forms the product of a and b with matmpy and returns it by value, so an argument can also serve
// as the result.
Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    foundations::matmpy(a, b, c);
    return c;
}

/// Whether the fast function's Eulerian grid is in force (FAST, search type "E", no locked function).
bool is_fast_eulerian(const State& state) {
    // nloc <= 1 means no locked function; a locked fast search keeps the general grid.
    return state.cntrol.ifast && state.angtyp.srchty == "E" && state.loksym.nloc <= 1;
}

/// Steps 2 to 6: the grid from the limits; fatal when it exceeds MAXGRD.
void set_up_grid(State& state) {
    slimtz& limits = state.slimtz;
    const cntrol& c = state.cntrol;
    angtyp& angles = state.angtyp;
    const int rsrfty = state.miscel.rsrfty;

    // PRERot forces a polar search. It pins the first two angles to the given axis with step 0, so
    // the loop below reduces each of them to one point and only the third angle varies.
    if (c.iprer) {
        if (angles.srchty != "P") {
            angles.srchty.assign(1, 'P');
            static const Format polar(
                "(/, ' CKLMTS> ', 'PRERot has been selected. Search will ', 'be done in Polar angles')");
            polar.write(state.terminal);
        }
        start_of(limits, 0) = state.proret.axphi;
        start_of(limits, 1) = state.proret.axpsi;
        step_of(limits, 0) = 0;
        step_of(limits, 1) = 0;
    }

    // Applies only to a plain rotation search whose second angle reaches beyond 180. An Euler
    // search takes the unique region of the two Laue classes. A polar search without a locked
    // function takes fixed limits, which the loop below turns into 61 x 61 x 5 = 18605 points.
    if (!c.icobs && rsrfty <= 0 && (start_of(limits, 1) > 180 || end_of(limits, 1) > 180)) {
        if (angles.srchty == "E") {
            gtlmts(state);
        } else if (angles.srchty == "P" && state.loksym.nloc <= 0) {
            limits.slim = {{{0, 180, 3}, {0, 180, 3}, {60, 180, 30}}};
        }
    }

    const bool fast_eulerian = is_fast_eulerian(state);
    if (fast_eulerian) {
        const frfdat& fast = state.frfdat;
        // 360 over the order of the z axis; an order not set leaves the limit as it is.
        const auto turn = [](int order) { return order > 0 ? 360.0f / static_cast<real>(order) : 360.0f; };
        step_of(limits, 0) = fast.frstep;
        step_of(limits, 2) = fast.frstep;
        // All three starts move to 0. The first and third ends are capped by the z-axis order of
        // the other crystal. For example, an end of 200 with order 2 becomes 180. A theta_2 step
        // below 2 is raised to 3.
        end_of(limits, 0) = std::min(turn(fast.nzsym[1]), std::max(start_of(limits, 0), end_of(limits, 0)));
        start_of(limits, 0) = 0;
        end_of(limits, 2) = std::min(turn(fast.nzsym[0]), std::max(start_of(limits, 2), end_of(limits, 2)));
        start_of(limits, 2) = 0;
        end_of(limits, 1) = std::max(start_of(limits, 1), end_of(limits, 1));
        start_of(limits, 1) = 0;
        if (step_of(limits, 1) < 2.0f) step_of(limits, 1) = 3.0f;
    }

    // Offsets and fractions (rsrfty 2 or 3) allow steps down to 0.001, angles down to 0.02. A
    // smaller step collapses the parameter to one point at its start.
    const real smallest_step = rsrfty == 2 || rsrfty == 3 ? 0.001f : 0.02f;
    std::int64_t total = 1;
    for (std::size_t k = 0; k < 3; ++k) {
        real& start = start_of(limits, k);
        real& end = end_of(limits, k);
        real& step = step_of(limits, k);
        step = std::abs(step);
        if (step < smallest_step) {
            step = 0;
            end = start;
        }
        // The parameter is put in ascending order after the step is made positive, so a reversed
        // range still counts its points correctly.
        if (start > end) std::swap(start, end);
        std::int64_t points = 1;
        // Adding 1.5 before truncation rounds the count of steps and includes both ends. For
        // example, 0 to 90 with step 4 gives 22.5 + 1.5 = 24 points. The end is then reset to 0 +
        // 23 * 4 = 92, so the stored end can pass the given one.
        if (step != 0) points = static_cast<std::int64_t>((end - start) / step + 1.5f);
        // The fast Eulerian grid limits the first and third angles to 128 points each; theta_2 has
        // no such limit.
        if (fast_eulerian && k != 1) points = std::min<std::int64_t>(points, 128);
        // A single point gets step 0, so the listing and search_values show no spread for it.
        if (points == 1) step = 0;
        end = start + static_cast<real>(points - 1) * step;
        limits.ngrid[k] = static_cast<int>(points);
        total *= points;
    }

    // The limits and ngrid are already stored in the state when this fatal stop is raised.
    if (total > MAXGRD) {
        static const Format too_many(
            "(/, ' CKLMTS> *Fatal* ', 'Number of points [', i8, '] exceeds the maximum [', i8, ']', /, "
            "' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate,
                                 foundations::split_lines(too_many.render({total, MAXGRD})));
    }
    static const Format count("(' CKLMTS> ', 'Number of search grid points ', 3i4, ', total ', i8)");
    count.write(state.terminal, {limits.ngrid[0], limits.ngrid[1], limits.ngrid[2], total});
}

/// Steps 8 and 9: the grid and the kind of search.
void list_grid(State& state) {
    std::ostream& print = state.print;
    const slimtz& limits = state.slimtz;
    const angtyp& angles = state.angtyp;
    const miscel& misc = state.miscel;
    const int rsrfty = misc.rsrfty;
    static const char* const labels[] = {"Angle   ", "A center", "B center"};
    // Offset searches are labelled by rsrfty: 1 gives Angle, 2 gives A center, 3 gives B center.
    // Values outside 1 to 3 are clamped to the nearest label.
    const char* label = labels[std::clamp(rsrfty, 1, 3) - 1];
    std::int64_t total = 1;
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& s = limits.slim[k];
        const int number = static_cast<int>(k) + 1;
        if (rsrfty >= 1) {
            static const Format parameter(
                "(10x, a, i2, ' Offset  --  Starting : ', f7.2, ', Ending : ', f7.2, ', Increment : ', f7.2, "
                "', No. of Points ', i4)");
            parameter.write(print, {label, number, s[0], s[1], s[2], limits.ngrid[k]});
        } else {
            static const Format angle(
                "(10x, 'Angle', i2, ' --  Starting : ', f7.2, ', Ending : ', f7.2, ', Increment : ', f7.2, "
                "', No. of Points ', i4)");
            angle.write(print, {number, s[0], s[1], s[2], limits.ngrid[k]});
        }
        total *= limits.ngrid[k];
    }
    static const Format total_line("(/, 10x, 'Total Number of Grid Points ', i12)");
    total_line.write(print, {total});

    const bool euler = angles.srchty == "E";
    // A rotation search lists its angle type and convention. It adds the second set only when the
    // output type is E or P, and then returns before the real-space part.
    if (rsrfty < 1) {
        static const Format search(
            "(/, 10x, 'Search is done in ', a, ' angles, with the ', 'convention ', a)");
        search.write(print, {euler ? "Euler" : "Polar", euler ? angles.eulcon : angles.polcon});
        if (angles.outty == "E" || angles.outty == "P") {
            static const Format second(
                "(/, 10x, 'Besides the search angles, another set of ', 'angles will be output.', /, 10x, "
                "'That set will be in ', a, ' angles, with the convention ', a)");
            second.write(print, {angles.outty == "E" ? "Euler" : "Polar", angles.outcon});
        }
        return;
    }
    static const Format real_space("(/, 10x, 'Real space rotation function search for ', a, ' parameters.')");
    static const Format relationship(
        "(/, 10x, 'Input real space relationship between A ', 'and B crystals -- ', //, 15x, "
        "'Rotation angles : ', 3f10.3)");
    static const Format convention("(15x, 'These are ', a, ' angles, in convention ', a, '.')");
    static const Format centre_a("(/, 15x, 'Molecular center in A crystal : ', 3f12.5)");
    static const Format centre_b("(/, 15x, 'Molecular center in B crystal : ', 3f12.5)");
    // Row 0 of rsrfv holds the rotation angles, row 1 the centre in crystal A and row 2 the centre
    // in crystal B.
    const auto& v = misc.rsrfv;
    real_space.write(print, {label});
    relationship.write(print, {v[0][0], v[0][1], v[0][2]});
    convention.write(print, {euler ? "Eulerian" : "Polar", euler ? angles.eulcon : angles.polcon});
    centre_a.write(print, {v[1][0], v[1][1], v[1][2]});
    centre_b.write(print, {v[2][0], v[2][1], v[2][2]});
}

/// Step 10: the operators of a locked function.
void prepare_locked_operators(State& state) {
    std::ostream& print = state.print;
    loksym& local = state.loksym;
    // For a locked cross function, each of the nloc locked operators is replaced by its product
    // with rmloco. The matrix is listed first. The first character of cdloco gives the angle type
    // and the rest gives the convention; an empty code or another letter lists no angles.
    if (state.cntrol.icros) {
        static const Format heading(
            "(/, 10x, 'Orientation of the particle for the locked ', 'cross rotation function', /)");
        heading.write(print);
        const updati& entries = state.updati;
        const char type = entries.cdloco.empty() ? ' ' : entries.cdloco[0];
        if (type == 'E' || type == 'P') {
            static const Format given(
                "(15x, a, ' rotation to be applied to the standard ', 'orientation ', 3f9.2, "
                "' (Convention : ', a, ')', /)");
            given.write(print, {type == 'E' ? "Eulerian" : "Polar", entries.anloco[0], entries.anloco[1],
                                entries.anloco[2], entries.cdloco.substr(1)});
        }
        static const Format matrix("(15x, 'The corresponding rotation matrix', /, 20x, 3(3f8.4, 4x), /)");
        matrix.write(print, rows_of(entries.rmloco));
        for (std::size_t k = 0; k < static_cast<std::size_t>(local.nloc); ++k)
            local.locrot[k] = product(entries.rmloco, local.locrot[k]);
        return;
    }
    // For a locked self function, each integer operator s of crystal A is taken as real and formed
    // into aorth * s * bdeorth. The result is stored transposed in rsym[k] but listed
    // untransposed, numbered from 1.
    if (!state.cntrol.iself) return;
    static const Format heading("(/, 10x, 'Orthogonalized space group operators', //)");
    heading.write(print);
    static const Format row("(15x, i2, 3(3f8.4, 4x))");
    foundations::spgcym& symmetry = state.spgcym;
    for (std::size_t k = 0; k < static_cast<std::size_t>(symmetry.nsym[0]); ++k) {
        Matrix3 s{};
        for (std::size_t e = 0; e < 9; ++e) s[e] = static_cast<real>(symmetry.irot[0][k][e]);
        const Matrix3 r = product(product(state.miscel.aorth, s), state.miscel.bdeorth);
        Matrix3& transposed = symmetry.rsym[k];
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) foundations::at(transposed, i, j) = foundations::at(r, j, i);
        std::vector<FormatValue> values{static_cast<int>(k) + 1};
        for (const auto& v : rows_of(r)) values.push_back(v);
        row.write(print, values);
    }
}

/// Step 11: the cut-offs and the scale factor.
void list_scaling(State& state) {
    std::ostream& print = state.print;
    const slimtz& limits = state.slimtz;
    static const Format cutoffs("(/, 10x, 'Rotation function value cut-offs ', '(RCUTLO, RCUTHI) ', 2f12.2)");
    // The fast function is scaled after its calculation, so only a locked fast function lists
    // cut-offs. Otherwise the integration box is listed, the cut-offs only for a rotation search
    // (rsrfty < 1), and the averages with the pre-scale factor.
    if (state.cntrol.ifast) {
        static const Format later(
            "(/, 10x, 'The rotation function values will be ', 'scaled after the fast rotation function "
            "calculation')");
        later.write(print);
        if (state.loksym.nloc > 1) cutoffs.write(print, {limits.rcutlo, limits.rcuthi});
        return;
    }
    static const Format box("(/, 10x, 'The size of the integration box is ', 3i4)");
    box.write(print, {limits.boxs[0], limits.boxs[1], limits.boxs[2]});
    if (state.miscel.rsrfty < 1) cutoffs.write(print, {limits.rcutlo, limits.rcuthi});
    static const Format scale(
        "(/, 10x, 'Calculating a Scale Factor --', //, 13x, 'Average Intensity for A Crystal Data ', e12.3, /, "
        "13x, 'Average Intensity for B Crystal Data ', e12.3, //, 13x, 'All Rotation Function Values will be ', "
        "'pre-scaled by ', e15.6)");
    scale.write(print, {state.acryst.avgint, state.bcryst.avgint, state.acryst.scale});
}

/// Step 12: the relationships between crystals B and C.
void list_b_to_c(State& state) {
    std::ostream& print = state.print;
    const ccryst& c = state.ccryst;
    static const Format heading(
        "(//, 5x, 'Rotational relationships between the B and ', 'the C crystals -- ', //, 10x, "
        "'Total number of ', 'relationships ', i2, /)");
    static const Format count("(' CKLMTS> ', i2, ' relationships between B and C ', 'crystals')");
    // The number of relationships goes to both the print file and the terminal. Each angle code
    // gives its first character as the type and the rest as the convention.
    heading.write(print, {c.nbtoc});
    count.write(state.terminal, {c.nbtoc});
    static const Format relationship(
        "(13x, i2, '. Angles : ', 3f9.3, '. Angle Type : ', a, '. Convention : ', a, '.', /, 17x, "
        "'Rotation Matrix : ', 3(3f8.4, 3x))");
    for (std::size_t k = 0; k < static_cast<std::size_t>(c.nbtoc); ++k) {
        const auto& code = c.angcod[k];
        std::vector<FormatValue> values{static_cast<int>(k) + 1, c.angles[k][0],    c.angles[k][1],
                                        c.angles[k][2],          code.substr(0, 1), code.substr(1)};
        for (const auto& v : rows_of(c.rotmat[k])) values.push_back(v);
        relationship.write(print, values);
    }
    static const Format scale(
        "(/, 10x, 'Calculating a Scale Factor --', //, 13x, 'Average Intensity for A Crystal Data ', e12.3, /, "
        "13x, 'Average Intensity for C Crystal Data ', e12.3, //, 13x, 'All rotation function values will be ', "
        "'pre-scaled by ', e15.6, ' (C crystal)')");
    scale.write(print, {state.acryst.avgint, c.avgint, c.scale});
    static const Format product_note(
        "(/, 10x, 'The program will use the product between the ', 'B crystal rotation function value', /, 10x, "
        "'and the ', 'average of the C crystal rotation function values.')");
    product_note.write(print);
}

/// Step 13: the sectioning axes, unless SECT or a map file chose them.
void choose_sections(State& state) {
    miscel& m = state.miscel;
    // Axes already chosen (across from 1 to 3) are kept.
    if (m.across >= 1 && m.across <= 3) return;
    const auto& n = state.slimtz.ngrid;
    // The section axis has the fewest points, with ties going to axis 3 and then axis 2. The
    // across axis has the most points, with ties kept on the lower axis. down is the remaining
    // axis, because 1 + 2 + 3 = 6. For example, ngrid (10, 20, 5) gives sectax 3, across 2 and
    // down 1.
    m.sectax = n[2] <= std::min(n[0], n[1]) ? 3 : (n[1] <= n[0] ? 2 : 1);
    m.across = 1;
    if (n[1] > n[m.across - 1]) m.across = 2;
    if (n[2] > n[static_cast<std::size_t>(m.across - 1)]) m.across = 3;
    m.down = 6 - m.across - m.sectax;
}

}  // namespace

// Laue codes count from 1, and this function does no range check. In gtlmts the codes reaching it
// lie in 1 to 10, after the cubic codes are mapped and others are rejected.
std::array<real, 3> unique_region_ends(int laue_a, int laue_b) {
    return unique_region_table[static_cast<std::size_t>(laue_a - 1)][static_cast<std::size_t>(laue_b - 1)];
}

// Copies the angle types and each parameter's start, step and point count. The end is left out,
// since start + (ngrid - 1) * step gives it.
foundations::SearchGrid search_grid(const State& state) {
    foundations::SearchGrid grid;
    grid.srchty = state.angtyp.srchty;
    grid.eulcon = state.angtyp.eulcon;
    grid.polcon = state.angtyp.polcon;
    for (std::size_t k = 0; k < 3; ++k) {
        grid.start[k] = state.slimtz.slim[k][0];
        grid.step[k] = state.slimtz.slim[k][2];
        grid.ngrid[k] = state.slimtz.ngrid[k];
    }
    return grid;
}

void cklmts(State& state, int mode) {
    // Mode 3 only chooses section axes. Mode 1 sets up and lists the grid. Any other mode sets up
    // the grid without listing.
    if (mode == 3) {
        choose_sections(state);
        return;
    }
    const bool listing = mode == 1;
    if (listing) {
        if (!state.fitfit.impmap) foundations::nupage(state.print, state.lunits.title);
        static const Format heading("(/, 5x, 'Search Information --', //)");
        heading.write(state.print);
    }
    set_up_grid(state);
    if (!listing) return;
    // Listing follows set_up_grid because it prints the final limits and point counts.
    // choose_sections comes last because it needs ngrid.
    list_grid(state);
    if (state.loksym.nloc > 1) prepare_locked_operators(state);
    if (!state.fitfit.impmap) list_scaling(state);
    if (state.cntrol.icobs) list_b_to_c(state);
    choose_sections(state);
}

void gtlmts(State& state) {
    std::ostream& print = state.print;
    static const Format heading(
        "(10x, 'The unique rotational space is assigned ', 'based on the Laue groups of crystals A and B', /)");
    heading.write(print);
    const cntrol& c = state.cntrol;
    std::array<int, 2> laue = foundations::gtlaue(state.spgcym, c.iself != 0);

    const std::string& orthcd = state.angtyp.orthcd;
    // Both special orthogonalization conventions force both classes to code 1 (P1). Crystal B is
    // warned about only in a cross rotation function.
    if (orthcd == "CXCAZ" || orthcd == "Y3XYC") {
        static const Format set_to_p1(
            "(' GTLMTS> *Warning* ', 'The Laue group for crystal ', a, ' is set to P1 for angle limits', /, "
            "' GTLMTS> ', 'This is due to the use of special orthogonalization ', 'conventions')");
        if (laue[0] != 1) set_to_p1.write(state.terminal, {"A"});
        if (c.icros && laue[1] != 1) set_to_p1.write(state.terminal, {"B"});
        laue = {1, 1};
    }

    static const Format named("(15x, 'The Laue group for Crystal ', a, ' is ', a, /)");
    for (std::size_t k = 0; k < 2; ++k) {
        const char* letter = k == 0 ? "A" : "B";
        // Codes outside 1 to 14 end the run before any class name is looked up.
        if (laue[k] < 1 || laue[k] > 14) {
            static const Format unknown(
                "(' GTLMTS> *Fatal* ', 'Unknown Laue group for Crystal ', a, 2x, i3, /, ' Program Abort')");
            foundations::raise_fatal(FatalKind::terminate,
                                     foundations::split_lines(unknown.render({letter, laue[k]})));
        }
        named.write(print, {letter, foundations::laue_class_name(laue[k], foundations::kova_laue_classes)});
    }
    for (int& code : laue) {
        // The cubic classes take the region of their tetragonal subgroups.
        if (code == 11) code = 4;
        if (code == 12) code = 6;
    }
    // After the cubic mapping, codes 13 and 14 (rhombohedral settings) end the run.
    if (laue[0] > 12 || laue[1] > 12) {
        static const Format rhombohedral(
            "(' GTLMTS> *Fatal* ', 'Only hexagonal settings are ', 'supported for rhombohedral space groups', /, "
            "' Program Abort')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(rhombohedral.render()));
    }

    slimtz& limits = state.slimtz;
    // For example, A in class 4 (mmm) and B in class 1 give ends 360, 90 and 180, each starting at
    // 0.
    const auto ends = unique_region_ends(laue[0], laue[1]);
    for (std::size_t k = 0; k < 3; ++k) {
        start_of(limits, k) = 0;
        end_of(limits, k) = ends[k];
    }
    // A locked cross function widens the first two ends to 360 and 180 and sets all three steps to
    // 3. This bypasses the automatic choice below, whose test is then false.
    if (state.loksym.nloc > 1 && c.icros) {
        end_of(limits, 0) = 360;
        end_of(limits, 1) = 180;
        for (std::size_t k = 0; k < 3; ++k) step_of(limits, k) = 3.0f;
    }

    // The step is 4 when the end passes the limit, else 3. For example, an end of 360 over limit
    // 120 gives 4, and an end of 90 gives 3.
    const auto automatic_step = [](real end, real limit) { return end > limit ? 4.0f : 3.0f; };
    const bool fast_eulerian = is_fast_eulerian(state);
    // A theta_2 step under 1 in magnitude triggers automatic steps. A fast Eulerian search sets
    // only theta_2, against limit 90; otherwise all three are set against limit 120.
    if (std::abs(step_of(limits, 1)) < 1.0f) {
        if (fast_eulerian) {
            static const Format theta2(
                "(10x, 'The grid interval in the angle theta_2 is ', 'set automatically', /)");
            theta2.write(print);
            step_of(limits, 1) = automatic_step(end_of(limits, 1), 90);
        } else {
            static const Format all_three(
                "(10x, 'The grid intervals in all three Eulerian angles ', 'is set automatically', /)");
            all_three.write(print);
            for (std::size_t k = 0; k < 3; ++k) step_of(limits, k) = automatic_step(end_of(limits, k), 120);
        }
    }
    // Outside the fast Eulerian grid, a first or third step below -900 is also replaced by the
    // automatic step.
    if (!fast_eulerian) {
        for (std::size_t k : {std::size_t{0}, std::size_t{2}}) {
            if (step_of(limits, k) < -900) step_of(limits, k) = automatic_step(end_of(limits, k), 120);
        }
    }
}

}  // namespace kova
