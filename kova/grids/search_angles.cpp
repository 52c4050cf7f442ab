// The angles of a point of the search grid, its rotation, and the output angles of a rotation.
#include "kova/grids/search_angles.hpp"

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/rotation.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;
using foundations::GridPoint;

Triple output_angles(State& state, const Matrix3& rotation) {
    const angtyp& types = state.angtyp;
    Matrix3 r = rotation;
    real a1 = -1000.0f, a2 = 0, a3 = 0;
    // An output type of "E" selects the Euler conventions ZYZ or ZXZ. Any other type is read as
    // polar and selects XZK or XYK. Each conversion is followed by its check routine, which
    // reports to the terminal. An unknown convention ends the run.
    if (types.outty == "E") {
        if (types.outcon == "ZYZ") {
            foundations::euler1(a1, a2, a3, r);
            foundations::ckeul1(a1, a2, a3, r, state.terminal);
        } else if (types.outcon == "ZXZ") {
            foundations::euler2(a1, a2, a3, r);
            foundations::ckeul2(a1, a2, a3, r, state.terminal);
        } else {
            static const Format unknown(
                "(/, ' PKSEAR> *Fatal* Unknown Euler Angle Type : ', a, /, ' PROGRAM ABORT')");
            foundations::raise_fatal(FatalKind::terminate,
                                     foundations::split_lines(unknown.render({types.outcon})));
        }
    } else if (types.outcon == "XZK") {
        foundations::polar1(a1, a2, a3, r);
        foundations::ckpol1(a1, a2, a3, r, state.terminal);
    } else if (types.outcon == "XYK") {
        foundations::polar2(a1, a2, a3, r);
        foundations::ckpol2(a1, a2, a3, r, state.terminal);
    } else {
        static const Format unknown(
            "(/, ' PKSEAR> *Fatal* Unknown Polar Angle Type : ', a, /, ' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate,
                                 foundations::split_lines(unknown.render({types.outcon})));
    }
    return {a1, a2, a3};
}

// The first column is named Euler only for an Euler search with Euler or polar output. The second
// is named Euler only for Euler output with an Euler or polar search. Every other pair falls back
// to polar names.
ListingColumnNames listing_column_names(const angtyp& types) {
    const bool search_euler = types.srchty == "E";
    const bool output_euler = types.outty == "E";
    const bool output_polar = types.outty == "P";
    // Any pair other than E/E, E/P and P/E is named polar/polar.
    const bool euler_first = search_euler && (output_euler || output_polar);
    const bool euler_second = output_euler && (search_euler || types.srchty == "P");
    static constexpr std::array<const char*, 3> euler_names{"th_1", "th_2", "th_3"};
    static constexpr std::array<const char*, 3> polar_names{"phi ", "psi ", "kap "};
    return {euler_first ? "Euler" : "polar", search_euler ? types.eulcon : types.polcon,
            euler_second ? "Euler" : "polar", types.outcon,
            euler_first ? euler_names : polar_names, euler_second ? euler_names : polar_names};
}

// Indices count from 1. For example, start 10, step 5 and index 3 give 10 + 2 * 5 = 20.
Triple search_values(const slimtz& limits, const GridPoint& point) {
    const std::array<int, 3> index{point.i, point.j, point.k};
    Triple values{};
    for (std::size_t m = 0; m < 3; ++m) {
        values[m] = limits.slim[m][0] + static_cast<real>(index[m] - 1) * limits.slim[m][2];
    }
    return values;
}

// Unlike output_angles, no convention is rejected here. An Euler search other than ZXZ builds ZYZ,
// any search type other than "E" is taken as polar, and a polar convention other than XYK builds
// XZK.
Matrix3 search_rotation(const angtyp& types, const Triple& angles) {
    Matrix3 r{};
    real a1 = angles[0], a2 = angles[1], a3 = angles[2];
    if (types.srchty == "E") {
        if (types.eulcon == "ZXZ") {
            foundations::euler2(a1, a2, a3, r);
        } else {
            foundations::euler1(a1, a2, a3, r);
        }
    } else if (types.polcon == "XYK") {
        foundations::polar2(a1, a2, a3, r);
    } else {
        foundations::polar1(a1, a2, a3, r);
    }
    return r;
}

}  // namespace kova
