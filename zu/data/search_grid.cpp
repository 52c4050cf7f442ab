// zu's search grid, its default translation limits and the Cheshire-cell extents.
#include "zu/data/search_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;

namespace {

// A step below this value marks an axis as given no limits. cklmts takes the default limits only
// when all three axes carry this marker.
constexpr real no_limits_marker = -999.0f;

// True when any molecule has molflg 'T'. gtlmts uses this to choose between the Cheshire cell and
// the full cell reduced for centring.
bool has_fixed_molecule(const State& state) {
    const auto& molecules = state.atmdat.molecules;
    return std::any_of(molecules.begin(), molecules.end(), [](const Molecule& m) { return m.molflg == 'T'; });
}

// The point count is printed against MAXGRD, and then the run ends.
[[noreturn]] void too_many_points(long long total) {
    static const Format message(
        "(' CKLMTS> *Fatal* ','Total number of points [',i8,'] exceeds the maximum [',i8,'] allowed',/,"
        "' PROGRAM ABORT')");
    foundations::raise_fatal(foundations::FatalKind::terminate,
                             foundations::split_lines(message.render({total, MAXGRD})));
}

/// Normalises the limits of every axis in place and returns the point counts; too many points in
/// all (counted in floating point, so that no product wraps) is fatal.
std::array<int, 3> normalise_limits(slimtz& limits, real tolerance) {
    // The counts are held as doubles, so the product of the three axes is compared with MAXGRD
    // before anything is narrowed to int.
    std::array<double, 3> counts{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        auto& [start, end, step] = limits.slim[axis];
        step = std::fabs(step);
        // A step below the tolerance collapses the axis to a single point at its start.
        if (step < tolerance) {
            step = 0.0f;
            end = start;
        }
        // Reversed limits are swapped, so every axis then runs upward with a non-negative step.
        if (end < start) std::swap(start, end);
        // Adding 1.5 and truncating rounds the number of steps to the nearest whole number and
        // counts both ends. For example, start 0, end 1 and step 0.25 give trunc(4 + 1.5) = 5
        // points.
        counts[axis] = step == 0.0f ? 1.0 : std::trunc(static_cast<double>(end - start) / step + 1.5);
    }
    const double total = counts[0] * counts[1] * counts[2];
    if (total > MAXGRD) {
        // The total is capped at 9.0e18 so that its conversion to long long stays in range for the
        // message.
        too_many_points(static_cast<long long>(std::min(total, 9.0e18)));
    }
    std::array<int, 3> points{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        auto& [start, end, step] = limits.slim[axis];
        points[axis] = static_cast<int>(counts[axis]);
        if (points[axis] == 1) step = 0.0f;
        // The end is recomputed from the count so that it falls on the grid, and it may exceed the
        // end given. For example, start 0, end 0.9 and step 0.25 give trunc(3.6 + 1.5) = 5 points,
        // and the end becomes 1.0.
        end = start + static_cast<real>(points[axis] - 1) * step;
    }
    return points;
}

}  // namespace

// Each row is indexed by Laue code minus one. gtlmts copies a row into the ends of the three axes.
CheshireExtents cheshr() {
    return {{{0.0f, 0.0f, 0.0f},
             {0.5f, 0.0f, 0.5f},
             {0.5f, 0.5f, 0.0f},
             {0.5f, 0.5f, 0.5f},
             {1.0f, 0.5f, 0.0f},
             {1.0f, 0.5f, 0.5f},
             {1.0f, 1.0f, 0.0f},
             {1.0f, 1.0f, 0.5f},
             {1.0f, 1.0f, 0.0f},
             {1.0f, 1.0f, 0.5f},
             {1.0f, 1.0f, 0.5f},
             {1.0f, 1.0f, 0.5f},
             {1.0f, 1.0f, 1.0f},
             {1.0f, 1.0f, 1.0f},
             {1.0f, 1.0f, 0.5f}}};
}

void gtlmts(State& state) {
    auto& slim = state.slimtz.slim;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Each axis runs from 0 to 1 of the cell with step dmin / (4 x edge). For example, dmin 3
        // and an edge of 60 give a step of 0.0125.
        slim[axis] = {0.0f, 1.0f, state.obsdat.dmin / (4.0f * state.celdim.cell[axis])};
    }
    const int laue = state.spgcym.laue;
    // Codes 1..7 map to P, A, B, C, F, I, R. Codes outside that range are clamped, so they read as
    // P or R.
    const char lattice = "PABCFIR"[std::clamp(state.spgcym.latt, 1, 7) - 1];
    if (!has_fixed_molecule(state)) {
        static const Format note(
            "(' GTLMTS> ','No T molecules are in this search',/,' GTLMTS> ','The search limits are assigned based on ',"
            "'the Cheshire group')");
        note.write(state.terminal);
        const CheshireExtents extents = cheshr();
        // Laue codes outside 1..15 keep the full-cell ends set above.
        if (laue >= 1 && laue <= 15) {
            for (std::size_t axis = 0; axis < 3; ++axis) slim[axis][1] = extents[static_cast<std::size_t>(laue - 1)][axis];
        }
        // For Laue 11 or 12 with F centring, the end of the second axis is lowered to 0.5 after
        // the table row is applied.
        if ((laue == 11 || laue == 12) && lattice == 'F') slim[1][1] = 0.5f;
    } else {
        static const Format note(
            "(' GTLMTS> ','Molecules with T flags are present in ','this search',/,' GTLMTS> ',"
            "'The full cell will be covered, with ','modification due to centering')");
        note.write(state.terminal);
        // Only the ends of the axes are changed. The starts and steps keep the defaults set above.
        const auto halve = [&slim](std::size_t axis) { slim[axis][1] = 0.5f; };
        if ((laue == 2 || laue == 4) && lattice == 'C') halve(1);
        if (laue == 3 && lattice == 'B') halve(2);
        if (laue == 4 && (lattice == 'A' || lattice == 'B' || lattice == 'I')) halve(2);
        if ((laue == 4 || laue == 11 || laue == 12) && lattice == 'F') {
            halve(1);
            halve(2);
        }
        if ((laue == 5 || laue == 6 || laue == 11 || laue == 12) && lattice == 'I') halve(2);
    }
    static const Format ends("(' GTLMTS> ','The search limits ',3f7.3)");
    ends.write(state.terminal, {slim[0][1], slim[1][1], slim[2][1]});
}

// The section axis starts at 3 and moves to axis 2 or 1 only on strictly fewer points. The across
// axis starts at 1 and moves only on strictly more points. For example, points {10, 5, 5} give
// section 3, across 1 and down 6 - 3 - 1 = 2. If all counts are equal, the result is section 3 and
// across 1, so the two never coincide.
Sectioning choose_sectioning(const std::array<int, 3>& points) {
    Sectioning s;
    s.section = 3;
    for (int axis : {2, 1}) {
        if (points[static_cast<std::size_t>(axis - 1)] < points[static_cast<std::size_t>(s.section - 1)]) s.section = axis;
    }
    s.across = 1;
    for (int axis : {2, 3}) {
        if (points[static_cast<std::size_t>(axis - 1)] > points[static_cast<std::size_t>(s.across - 1)]) s.across = axis;
    }
    s.down = 6 - s.section - s.across;
    return s;
}

void cklmts(State& state, int mode) {
    slimtz& limits = state.slimtz;
    if (mode != 2) {
        // A nonzero rotf makes this an angle search. It uses the coarser tolerance, lists angles
        // and never takes the default translation limits.
        const bool orientation_fit = state.cntrol.rotf != 0;
        // A translation search for which the run gave no limits at all searches the default
        // region; an axis left without limits while another has them collapses to one point.
        const bool no_limits = std::all_of(limits.slim.begin(), limits.slim.end(),
                                           [](const auto& axis) { return axis[2] < no_limits_marker; });
        if (!orientation_fit && no_limits) gtlmts(state);

        const real tolerance = orientation_fit ? 0.05f : 9.5e-05f;
        limits.ngrid = normalise_limits(limits, tolerance);
        // The counts have already passed the MAXGRD check, so their product fits in long long.
        const long long total = static_cast<long long>(limits.ngrid[0]) * limits.ngrid[1] * limits.ngrid[2];
        static const Format count("(' CKLMTS> ','Number of search grid points ',i8)");
        count.write(state.terminal, {total});

        nupage(state);
        std::ostream& print = print_unit(state);
        static const Format heading("(/,5x,'Search Information --',//)");
        heading.write(print);
        if (orientation_fit) {
            static const Format angles(
                "(10x,'Search will be carried out in ',a,' angles, ','with convention ',a,/)");
            const std::string& type = state.angtip.srchty;
            // Only "E" and "P" name an angle type; any other value ends the run.
            if (type == "E") {
                angles.write(print, {"Eulerian", state.angtip.eulcon});
            } else if (type == "P") {
                angles.write(print, {"Polar", state.angtip.polcon});
            } else {
                static const Format message(
                    "(' CKLMTS> *Fatal* ','Unrecognized search angle type ',a,/,' PROGRAM ABORT')");
                foundations::raise_fatal(foundations::FatalKind::terminate,
                                         foundations::split_lines(message.render({type})));
            }
        }
        static const Format translation_axis(
            "(10x,'xyz(',i1,')  --  Starting : ',f8.4,', Ending : ',f8.4,', Increment : ',f8.4,"
            "', No. of Points ',i4)");
        static const Format angle_axis(
            "(10x,'Angle ',i1,'  --  Starting : ',f7.2,', Ending : ',f7.2,', Increment : ',f7.2,"
            "', No. of Points ',i4)");
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const auto& [start, end, step] = limits.slim[axis];
            (orientation_fit ? angle_axis : translation_axis)
                .write(print, {static_cast<int>(axis + 1), start, end, step, limits.ngrid[axis]});
        }
        static const Format total_line("(/,10x,'Total Number of Grid Points ',i12)");
        total_line.write(print, {total});
        static const Format calpha("(/,10x,'Ca selection criteria ',i7,f7.2)");
        calpha.write(print, {limits.calpha_step, limits.contact_distance});
    }
    // The sectioning is chosen only when across lies outside 1..3, so a sectioning set earlier is
    // kept. In mode 2, ngrid is used as it already stands.
    if (limits.across < 1 || limits.across > 3) {
        const Sectioning s = choose_sectioning(limits.ngrid);
        limits.across = s.across;
        limits.down = s.down;
        limits.section = s.section;
    }
}

// At most min(nsym, MAXSYM) entries are scanned. The first 0 ends the list, so entries after it
// are never seen.
bool ckmlcl(const State& state, int iop) {
    const auto& list = state.slimtz.symmetry_molecules;
    const int n = std::min(state.spgcym.nsym, MAXSYM);
    for (int k = 0; k < n; ++k) {
        const int entry = list[static_cast<std::size_t>(k)];
        if (entry == 0) return false;
        if (entry == iop) return true;
    }
    return false;
}

bool is_operator_used(const State& state, int k) {
    // An empty list (first entry 0) counts every operator as used. This test comes before ckmlcl,
    // which would return false for such a list.
    if (state.cntrol.grid_search || state.slimtz.symmetry_molecules[0] == 0) return true;
    return ckmlcl(state, k);
}

}  // namespace zu
