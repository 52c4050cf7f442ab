// Tests of the generated reflection list: every symmetry orbit of the resolution range once,
// centring absences left out, screw absences kept, also in oblique cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zu/crystal/cells.hpp"
#include "zu/structure_factors/generated_reflections.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;
using Key = std::array<int, 3>;

/// The orbit of an index as its smallest member (operators and Friedel mates).
Key orbit_of(const spgcym& symmetry, const Key& h) {
    // Applies each operator's rotation to h as a row vector (e_j is the sum over m of h_m *
    // R[m][j]) along with its Friedel mate, and keeps the smallest by std::array's lexicographic
    // order. Two indices share an orbit exactly when they give the same key; for example, in P1,
    // (1,0,0) gives (-1,0,0). The 1000 start is above any index tested.
    Key best{1000, 1000, 1000};
    for (int op = 1; op <= symmetry.nsym; ++op) {
        Key e{};
        for (int j = 1; j <= 3; ++j) {
            for (int m = 1; m <= 3; ++m) e[static_cast<std::size_t>(j - 1)] += h[static_cast<std::size_t>(m - 1)] * foundations::at(symmetry.irot[static_cast<std::size_t>(op - 1)], m, j);
        }
        best = std::min({best, e, Key{-e[0], -e[1], -e[2]}});
    }
    return best;
}

/// Whether the centring vectors extinguish h: some vector c with h.c not a whole number.
bool extinguished(const spgcym& symmetry, const Key& h) {
    // The centring vectors are in twelfths, so h . t must be a multiple of 12. For example, t =
    // (6,6,0) with h = (1,0,0) gives 6, which is extinguished.
    for (int c = 0; c < symmetry.ncen; ++c) {
        const Twelfths& t = symmetry.icen[static_cast<std::size_t>(c)];
        if ((h[0] * t[0] + h[1] * t[1] + h[2] * t[2]) % 12 != 0) return true;
    }
    return false;
}

struct Case {
    const char* group;
    const char* cell;
    const char* resolution;
    // operators is the expected nsym, which checks that the group was read as intended.
    int operators;
};

TEST(Refgen, ListsEverySymmetryOrbitOfTheResolutionRangeOnce) {
    const Case cases[] = {
        {"1", "40 50 60 70 80 75", "20 4", 1},   {"4", "35 40 45 90 105 90", "20 4", 2}, {"19", "30 40 50", "20 4", 4},
        {"5", "60 40 45 90 110 90", "20 4", 2},  {"23", "40 50 60", "20 4", 4},          {"144", "40 40 60 90 90 120", "20 4", 3},
        {"91", "40 40 60", "20 4", 8},           {"177", "40 40 60 90 90 120", "20 4", 12}, {"146", "50 50 60 90 90 120", "20 4", 3},
        {"197", "50 50 50", "20 4", 12},
    };
    for (const Case& c : cases) {
        Session run;
        run.commands({std::string("CELL ") + c.cell, std::string("SYMM ") + c.group, std::string("RESO ") + c.resolution});
        spgsym(run.state);
        refgen(run.state);
        const spgcym& symmetry = run.state.spgcym;
        const obsdat& data = run.state.obsdat;
        ASSERT_EQ(symmetry.nsym, c.operators) << c.group;
        EXPECT_GT(data.nref, 200) << c.group;
        std::set<Key> generated;
        int previous = 0;
        // Packed values must rise strictly, and each orbit may appear once; every entry must also
        // carry 100 as its first value.
        for (int i = 0; i < data.nref; ++i) {
            const int packed = data.packed_index[static_cast<std::size_t>(i)];
            EXPECT_GT(packed, previous) << c.group << ": ascending packed order";
            previous = packed;
            const Key h = unpack_reflection(packed).hkl;
            EXPECT_TRUE(generated.insert(orbit_of(symmetry, h)).second) << c.group << ": orbit twice at " << h[0] << ' ' << h[1] << ' ' << h[2];
            EXPECT_EQ(data.values[static_cast<std::size_t>(i)][0], 100.0f);
        }
        std::set<Key> expected;
        // low and high bound 1/d^2. For example, dmax 20 gives 0.0025 and dmin 4 gives 0.0625.
        const real low = 1.0f / (data.dmax * data.dmax), high = 1.0f / (data.dmin * data.dmin);
        // The check compares against brute force: every index from -20 to 20 on each axis within
        // the shell, with centring absences removed, reduced to its orbit. The two sets of orbits
        // must match exactly.
        for (int h = -20; h <= 20; ++h) {
            for (int k = -20; k <= 20; ++k) {
                for (int l = -20; l <= 20; ++l) {
                    const Key hkl{h, k, l};
                    const real s2 = gtresl(run.state.celdim, hkl);
                    if (s2 < low || s2 > high || extinguished(symmetry, hkl)) continue;
                    expected.insert(orbit_of(symmetry, hkl));
                }
            }
        }
        EXPECT_EQ(generated, expected) << c.group << ": " << generated.size() << " orbits for " << expected.size();
    }
}

TEST(Refgen, KeepsScrewAbsencesAndTellsTheRanges) {
    Session run;
    run.commands({"CELL 45.65 47.56 77.61", "SYMM 19", "RESO 20 3"});
    spgsym(run.state);
    refgen(run.state);
    const obsdat& data = run.state.obsdat;
    EXPECT_EQ(data.nref, 3661);
    EXPECT_EQ(data.nrefin, 3661);
    EXPECT_EQ(unpack_reflection(data.packed_index[0]).hkl, (Key{3, 0, 0}));  // a 21 absence, kept
    // hklmm holds the lowest and highest h, k and l of the list in that order, all non-negative
    // here.
    EXPECT_EQ(data.hklmm, (std::array<int, 6>{0, 16, 0, 16, 0, 26}));
    EXPECT_NE(run.log().find(" REFGEN> Minimum and maximum indices :    0   0   0     16  16  26\n"), std::string::npos);
    EXPECT_NE(run.log().find(" REFGEN>   3661 reflection indices generated\n"), std::string::npos);
}

TEST(Refgen, ObliqueCellLosesNoReflectionAtTheEndsOfARow) {
    // Regression: a row stopped at the first h > 0 beyond the limit, although 1/d^2 still falls
    // along the row in an oblique cell; 117 of the 7931 reflections were lost.
    Session run;
    run.commands({"CELL 40 50 60 70 70 70", "SYMM 1", "RESO 20 3"});
    spgsym(run.state);
    refgen(run.state);
    // The count is checked exactly because a wrongly placed row end would lose reflections only in
    // an oblique cell.
    EXPECT_EQ(run.state.obsdat.nref, 7931);  // half of the 15862 indices in the shell, by count
}

TEST(Refgen, NoReflectionInTheRangeEndsTheRun) {
    Session run;
    // In a 10 Angstrom cube, the largest spacing, for (1,0,0), is 10 Angstrom, so no index falls
    // between 40 and 50. refgen logs zero before the fatal end.
    run.commands({"CELL 10 10 10", "SYMM 1", "RESO 50 40"});
    spgsym(run.state);
    EXPECT_EQ(testing::fatal_lines([&] { refgen(run.state); }),
              (std::vector<std::string>{" REFGEN> *Fatal* No reflection lies within the resolution range",
                                        " PROGRAM ABORT"}));
    EXPECT_NE(run.log().find(" REFGEN>      0 reflection indices generated\n"), std::string::npos);
}

}  // namespace
}  // namespace zu
