// Tests of zu's search grid: the rounding of the point counts, the fatal size, the sectioning,
// the default limits and their coverage of the Cheshire cell for every Laue class.
#include "zu/data/search_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::fatal_lines;
using testing::Session;

TEST(Cklmts, PointCountsRoundAndLimitsAreNormalised) {
    struct Case {
        std::array<real, 3> given;  // start, end, step of axis 1
        int points;
        std::array<real, 3> normalised;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.3f}, 4, {0.0f, 0.9f, 0.3f}},     // int(1/0.3 + 1.5) = 4, ending at 0.9
        {{1.0f, 0.0f, 0.1f}, 11, {0.0f, 1.0f, 0.1f}},    // reversed: exchanged
        {{0.0f, 1.0f, 0.0f}, 1, {0.0f, 0.0f, 0.0f}},     // step 0: one point, end = start
        {{0.2f, 1.0f, -0.25f}, 4, {0.2f, 0.95f, 0.25f}}, // the step's magnitude
        {{0.3f, 0.5f, 9.0e-5f}, 1, {0.3f, 0.3f, 0.0f}},  // below the tolerance: one point
        {{0.0f, 0.5f, 1.0f}, 2, {0.0f, 1.0f, 1.0f}},     // int(0.5 + 1.5) = 2: the end moves out to 1
    };
    for (const Case& c : cases) {
        Session run;
        run.state.slimtz.slim[0] = c.given;
        cklmts(run.state, 1);
        EXPECT_EQ(run.state.slimtz.ngrid, (std::array<int, 3>{c.points, 1, 1})) << c.given[2];
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(run.state.slimtz.slim[0][k], c.normalised[k], 1e-6f);
        // Axes without limits collapse to one point at 0.
        EXPECT_EQ(run.state.slimtz.slim[1], (std::array<real, 3>{0.0f, 0.0f, 0.0f}));
    }
}

// The commands give axis 1 four points (0.3 steps to 0.9), axis 2 three points (int(0.5/0.25 +
// 1.5) = 3) and axis 3 one point (step 0), so the total logged is 4 x 3 x 1 = 12.
TEST(Cklmts, TheGridIsListedAndItsSizeBounded) {
    Session run;
    run.commands({"SLIM 1 0 1 0.3", "SLIM 2 0 0.5 0.25", "SLIM 3 0.1 0.1 0"});
    cklmts(run.state, 1);
    EXPECT_EQ(run.log(), std::string(" PARSER> SLIM 1 0 1 0.3\n PARSER> SLIM 2 0 0.5 0.25\n PARSER> SLIM 3 0.1 0.1 0\n") +
                             " CKLMTS> Number of search grid points       12\n");
    // The listing is searched rather than compared whole, so only this block of the print file is
    // pinned.
    const std::string listing = run.print_file();
    EXPECT_NE(listing.find("     Search Information --\n\n\n"
                           "          xyz(1)  --  Starting :   0.0000, Ending :   0.9000, Increment :   0.3000, No. of "
                           "Points    4\n"
                           "          xyz(2)  --  Starting :   0.0000, Ending :   0.5000, Increment :   0.2500, No. of "
                           "Points    3\n"
                           "          xyz(3)  --  Starting :   0.1000, Ending :   0.1000, Increment :   0.0000, No. of "
                           "Points    1\n\n"
                           "          Total Number of Grid Points           12\n\n"
                           "          Ca selection criteria       1   3.00\n"),
              std::string::npos)
        << listing;

    struct Size {
        std::vector<std::string> commands;
        // A positive total is the count the fatal message must show.
        long long total;  // 0: accepted
    };
    // 200 x 200 x 200 = 8000000 is refused while 200 x 200 x 150 = 6000000 is accepted, so the
    // maximum itself is allowed; in the third case each axis gets int(100/0.0001 + 1.5) = 1000001
    // points.
    const Size sizes[] = {
        {{"SLIM 1 0 199 1", "SLIM 2 0 199 1", "SLIM 3 0 199 1"}, 8000000},
        {{"SLIM 1 0 199 1", "SLIM 2 0 199 1", "SLIM 3 0 149 1"}, 0},  // 6000000 points
        // Regression: 1000001 x 1000001 points once wrapped in 32 bits; it is the size fatal.
        {{"SLIM 1 0 100 0.0001", "SLIM 2 0 100 0.0001"}, 1000002000001LL},
    };
    for (const Size& s : sizes) {
        Session big;
        big.commands(s.commands);
        if (s.total == 0) {
            cklmts(big.state, 1);
            EXPECT_EQ(big.state.slimtz.ngrid, (std::array<int, 3>{200, 200, 150}));
            continue;
        }
        const auto lines = fatal_lines([&] { cklmts(big.state, 1); });
        // The fatal output has two lines; only the first is compared.
        ASSERT_EQ(lines.size(), 2u);
        // Totals wider than eight digits are shown as eight asterisks; shorter ones are
        // right-aligned in eight columns, so 8000000 becomes " 8000000".
        std::string shown = s.total > 99999999 ? "********" : std::to_string(s.total);
        shown.insert(0, 8 - shown.size(), ' ');
        EXPECT_EQ(lines[0], " CKLMTS> *Fatal* Total number of points [" + shown + "] exceeds the maximum [ 6000000] allowed");
    }
}

TEST(Cklmts, TheOrientationFitListsAnglesAndRefusesAnUnknownAngleType) {
    Session run;
    // Angle 1 gives 30/10 + 1.5 = 4.5, so 4 points; angle 2's step of 0.01 is under the tolerance,
    // so it collapses to one point.
    run.commands({"FUNC ROTF", "SLIM 1 0 30 10", "SLIM 2 10 20 0.01"});
    run.state.cntrol.rotf = 1;
    cklmts(run.state, 1);
    // Its tolerance is 0.05 degrees, and it never takes the translation defaults.
    EXPECT_EQ(run.state.slimtz.ngrid, (std::array<int, 3>{4, 1, 1}));
    EXPECT_NE(run.print_file().find("          Search will be carried out in Eulerian angles, with convention ZYZ\n\n"
                                    "          Angle 1  --  Starting :    0.00, Ending :   30.00, Increment :   10.00, "
                                    "No. of Points    4\n"),
              std::string::npos);

    Session other;
    other.state.cntrol.rotf = 1;
    // An angle type outside those cklmts knows must abort with exactly these two lines.
    other.state.angtip.srchty = "Q";
    EXPECT_EQ(fatal_lines([&] { cklmts(other.state, 1); }),
              (std::vector<std::string>{" CKLMTS> *Fatal* Unrecognized search angle type Q", " PROGRAM ABORT"}));
}

// The expected orders list axes from most points to fewest, with ties kept in axis order: {1, 1,
// 50} gives across 3, down 1, section 2, and {7, 3, 7} gives 1, 3, 2.
TEST(Cklmts, SectioningFollowsThePointCountsUnlessGiven) {
    struct Case {
        std::array<int, 3> points;
        Sectioning expected;
    };
    const Case cases[] = {
        {{10, 40, 5}, {2, 1, 3}}, {{5, 5, 5}, {1, 2, 3}}, {{1, 1, 50}, {3, 1, 2}},
        {{50, 1, 1}, {1, 2, 3}},  {{7, 3, 7}, {1, 3, 2}}, {{2, 9, 9}, {2, 3, 1}},
    };
    for (const Case& c : cases) {
        const Sectioning s = choose_sectioning(c.points);
        EXPECT_EQ(s.across, c.expected.across) << c.points[0] << " " << c.points[1] << " " << c.points[2];
        EXPECT_EQ(s.down, c.expected.down);
        EXPECT_EQ(s.section, c.expected.section);
    }
    // Mode 2 only chooses the sectioning of a grid set elsewhere; SECT's choice is kept.
    Session run;
    run.state.slimtz.ngrid = {10, 40, 5};
    // Mode 2 must reach the choice {2, 1, 3} that choose_sectioning gives for {10, 40, 5}, and
    // must write nothing to the print file.
    cklmts(run.state, 2);
    EXPECT_EQ(run.state.slimtz.section, 3);
    EXPECT_EQ(run.state.slimtz.across, 2);
    EXPECT_EQ(run.state.slimtz.down, 1);
    EXPECT_TRUE(run.print_file().empty());
    Session given;
    given.commands({"SECT 123"});
    // The choice SECT made is read back before cklmts runs, so the test checks only that mode 2
    // leaves it alone.
    const Sectioning chosen{given.state.slimtz.across, given.state.slimtz.down, given.state.slimtz.section};
    given.state.slimtz.ngrid = {10, 40, 5};
    cklmts(given.state, 2);
    EXPECT_EQ(given.state.slimtz.across, chosen.across);
    EXPECT_EQ(given.state.slimtz.section, chosen.section);
}

TEST(Gtlmts, OneCbsAtSixAngstromSearchesItsCheshireCellOrTheWholeCell) {
    // Without SLIM a translation search takes the default limits: steps dmin / (4 x edge).
    for (const bool fixed : {false, true}) {
        Session run;
        // With steps of dmin/(4 x edge), the Cheshire limits of 0.5 give int(0.5/0.03286 + 1.5) =
        // 16, 17 and 27 points. Whole-cell limits of 1.0 give 31, 33 and 53.
        run.commands({"CELL 45.65 47.56 77.61", "SYMM 19", "RESO 30 6"});
        spgsym(run.state);
        // Flagging molecule entry 1 with T puts a fixed molecule in the search, which is the case
        // expected to span the whole cell.
        if (fixed) run.state.atmdat.molecules[1].molflg = 'T';
        cklmts(run.state, 1);
        const auto& g = run.state.slimtz.ngrid;
        if (fixed) {
            EXPECT_EQ(g, (std::array<int, 3>{31, 33, 53}));
            EXPECT_EQ(g[0] * g[1] * g[2], 54219);
        } else {
            EXPECT_EQ(g, (std::array<int, 3>{16, 17, 27}));
            EXPECT_EQ(g[0] * g[1] * g[2], 7344);
            EXPECT_NE(run.log().find(" GTLMTS> No T molecules are in this search\n"
                                     " GTLMTS> The search limits are assigned based on the Cheshire group\n"
                                     " GTLMTS> The search limits   0.500  0.500  0.500\n"),
                      std::string::npos);
        }
        // The step on axis 1 is 6/(4 x 45.65), about 0.0329.
        EXPECT_FLOAT_EQ(run.state.slimtz.slim[0][2], 6.0f / (4.0f * 45.65f));
        EXPECT_FLOAT_EQ(run.state.slimtz.slim[2][2], 6.0f / (4.0f * 77.61f));
    }
    // A search with any limits given keeps them; P1 without fixed molecules searches one point.
    Session limited;
    limited.commands({"CELL 45.65 47.56 77.61", "SYMM 19", "SLIM 1 0 0.5 0.1"});
    spgsym(limited.state);
    cklmts(limited.state, 1);
    // SLIM on axis 1 gives int(0.5/0.1 + 1.5) = 6 points, and the axes left unset give one point
    // each.
    EXPECT_EQ(limited.state.slimtz.ngrid, (std::array<int, 3>{6, 1, 1}));
    Session p1;
    p1.commands({"SYMM 1"});
    spgsym(p1.state);
    cklmts(p1.state, 1);
    EXPECT_EQ(p1.state.slimtz.ngrid, (std::array<int, 3>{1, 1, 1}));
}

/// The reference groups' numbers (data/space_groups.txt).
std::vector<int> reference_groups() {
    std::ifstream file(std::string(ZU_TEST_DATA) + "/space_groups.txt");
    std::vector<int> numbers;
    // Each line must start with a number, because std::stoi throws on a line it cannot read (an
    // empty one included).
    for (std::string line; std::getline(file, line);) numbers.push_back(std::stoi(line));
    return numbers;
}

/// Whether translation t has an equivalent in the box [0, end] on each axis: t + d modulo the
/// lattice and the centring, d an origin shift the operators allow (R d - d a lattice or
/// centring vector for every operator), an axis along which every operator leaves coordinates
/// free (a polar axis) taking any value.
bool has_equivalent_in_box(const spgcym& symmetry, const std::array<double, 3>& t, const std::array<real, 3>& end,
                           bool shifts_allowed) {
    std::array<bool, 3> polar{};
    for (int j = 1; j <= 3; ++j) {
        // A fixed molecule allows no origin shift, so no axis is treated as polar.
        bool free = shifts_allowed;
        for (int s = 0; s < symmetry.nsym && free; ++s) {
            for (int i = 1; i <= 3; ++i) {
                // Axis j is free only when column j of every rotation matrix is the unit column,
                // so that every operator carries a shift along j unchanged.
                if (foundations::at(symmetry.irot[static_cast<std::size_t>(s)], i, j) != (i == j ? 1 : 0)) free = false;
            }
        }
        polar[static_cast<std::size_t>(j - 1)] = free;
    }
    // A vector in 24ths is a lattice vector when it equals twice some centring vector (stored in
    // twelfths) modulo 24. The double modulo turns negative remainders positive, so -26 becomes
    // 22.
    const auto is_lattice = [&symmetry](const std::array<int, 3>& v24) {  // in 24ths
        for (int c = 0; c < symmetry.ncen; ++c) {
            const auto& cv = symmetry.icen[static_cast<std::size_t>(c)];
            bool all = true;
            for (std::size_t i = 0; i < 3; ++i) all = all && ((v24[i] - 2 * cv[i]) % 24 + 24) % 24 == 0;
            if (all) return true;
        }
        return false;
    };
    // Shifts are tried on a grid of 24ths, 13824 candidates in all; without shifts only d = 0 is
    // tried.
    const int shift_steps = shifts_allowed ? 24 : 1;
    for (int a = 0; a < shift_steps; ++a) {
        for (int b = 0; b < shift_steps; ++b) {
            for (int c = 0; c < shift_steps; ++c) {
                const std::array<int, 3> d{a, b, c};
                bool allowed = true;
                for (int s = 0; s < symmetry.nsym && allowed; ++s) {
                    std::array<int, 3> moved{};
                    for (int i = 1; i <= 3; ++i) {
                        // Each component of R d - d starts from -d_i and adds row i of R times d.
                        int v = -d[static_cast<std::size_t>(i - 1)];
                        for (int j = 1; j <= 3; ++j) {
                            v += foundations::at(symmetry.irot[static_cast<std::size_t>(s)], i, j) * d[static_cast<std::size_t>(j - 1)];
                        }
                        moved[static_cast<std::size_t>(i - 1)] = v;
                    }
                    // A shift is kept only when R d - d is a lattice vector for every operator.
                    allowed = is_lattice(moved);
                }
                if (!allowed) continue;
                for (int k = 0; k < symmetry.ncen; ++k) {
                    const auto& cv = symmetry.icen[static_cast<std::size_t>(k)];
                    bool inside = true;
                    for (std::size_t i = 0; i < 3 && inside; ++i) {
                        if (polar[i]) continue;
                        // The candidate is t moved by the shift (in 24ths) and by the centring
                        // vector (in twelfths), then brought into [0, 1).
                        double x = t[i] + d[i] / 24.0 + cv[i] / 12.0;
                        x -= std::floor(x);
                        // A value that rounding leaves just below 1 counts as 0.
                        if (x > 1.0 - 1e-9) x = 0.0;
                        // The 1e-9 tolerance lets a point lying exactly on the box's end count as
                        // inside.
                        inside = x <= end[i] + 1e-9;
                    }
                    if (inside) return true;
                }
            }
        }
    }
    return false;
}

TEST(Gtlmts, EveryTranslationHasAnEquivalentInsideTheDefaultRegionForEveryLaueClass) {
    // A fixed seed keeps the random translations the same on every run.
    std::mt19937 random(21);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::vector<int> laue_codes_seen;
    // The 65 groups of the reference table, then the classes only operator cards give: a two-fold
    // along c (2/m with c unique) and R3, R32 on rhombohedral axes.
    std::vector<std::vector<std::string>> crystals;
    for (const int number : reference_groups()) {
        // Reference groups numbered below 143 get a monoclinic-style cell with beta of 100
        // degrees, those from 143 a hexagonal cell and those from 195 a cubic one.
        std::string cell = "CELL 50 60 70 90 100 90";
        if (number >= 143) cell = "CELL 50 50 70 90 90 120";
        if (number >= 195) cell = "CELL 50 50 50";
        crystals.push_back({cell, "SYMM " + std::to_string(number)});
    }
    // A two-fold along c with gamma of 100 degrees; the next crystal has a 2-sub-1 screw along c,
    // and the last two are R3 and R32 on rhombohedral axes.
    crystals.push_back({"CELL 50 60 70 90 90 100", "SYMM X,Y,Z", "SYMM -X,-Y,Z"});
    crystals.push_back({"CELL 50 60 70 90 90 100", "SYMM X,Y,Z", "SYMM -X,-Y,1/2+Z"});
    crystals.push_back({"CELL 50 50 50 80 80 80", "SYMM X,Y,Z", "SYMM Z,X,Y", "SYMM Y,Z,X"});
    crystals.push_back({"CELL 50 50 50 80 80 80", "SYMM X,Y,Z", "SYMM Z,X,Y", "SYMM Y,Z,X", "SYMM -Y,-X,-Z",
                        "SYMM -X,-Z,-Y", "SYMM -Z,-Y,-X"});
    for (const auto& commands : crystals) {
        // The failure label is the first SYMM card, plus " ..." when more cards follow.
        const std::string number = commands[1] + (commands.size() > 2 ? " ..." : "");
        for (const bool fixed : {false, true}) {
            Session run;
            run.commands(commands);
            spgsym(run.state);
            if (fixed) run.state.atmdat.molecules[1].molflg = 'T';
            gtlmts(run.state);
            const spgcym& symmetry = run.state.spgcym;
            laue_codes_seen.push_back(symmetry.laue);
            std::array<real, 3> end{};
            // Index 1 of each axis's limits is the end of the default region that gtlmts set.
            for (std::size_t i = 0; i < 3; ++i) end[i] = run.state.slimtz.slim[i][1];
            for (int trial = 0; trial < 20; ++trial) {
                const std::array<double, 3> t{fraction(random), fraction(random), fraction(random)};
                // With a fixed molecule only the lattice and its centring relate translations.
                EXPECT_TRUE(has_equivalent_in_box(symmetry, t, end, !fixed))
                    << "group " << number << (fixed ? " with" : " without") << " T: " << t[0] << " " << t[1] << " "
                    << t[2];
            }
        }
    }
    // Sorting and removing duplicates leaves the distinct Laue codes, which must be exactly 1 to
    // 15, so every class has been tested.
    std::sort(laue_codes_seen.begin(), laue_codes_seen.end());
    laue_codes_seen.erase(std::unique(laue_codes_seen.begin(), laue_codes_seen.end()), laue_codes_seen.end());
    EXPECT_EQ(laue_codes_seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(Gtlmts, TheRhombohedralAndCUniqueClassesTakeTheirRows) {
    struct Case {
        std::vector<std::string> commands;
        int laue;
        std::array<real, 3> ends;
    };
    const Case cases[] = {
        {{"CELL 50 50 50 80 80 80", "SYMM X,Y,Z", "SYMM Z,X,Y", "SYMM Y,Z,X"}, 13, {1.0f, 1.0f, 1.0f}},
        {{"CELL 50 50 50 80 80 80", "SYMM X,Y,Z", "SYMM Z,X,Y", "SYMM Y,Z,X", "SYMM -Y,-X,-Z", "SYMM -X,-Z,-Y",
          "SYMM -Z,-Y,-X"},
         14,
         {1.0f, 1.0f, 1.0f}},
        {{"SYMM X,Y,Z", "SYMM -X,-Y,Z"}, 3, {0.5f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        Session run;
        run.commands(c.commands);
        spgsym(run.state);
        // A wrong Laue code stops the test here, because the expected ends belong to that class.
        ASSERT_EQ(run.state.spgcym.laue, c.laue);
        gtlmts(run.state);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(run.state.slimtz.slim[i][1], c.ends[i]);
    }
}

TEST(Ckmlcl, FindsOperatorsUpToTheFirstEmptyEntry) {
    Session run;
    run.state.spgcym.nsym = 4;
    // The list is scanned up to the first 0: operators 2 and 4 come before it, 3 comes after it
    // and 1 is absent, so only 2 and 4 are found.
    run.state.slimtz.symmetry_molecules = {2, 4, 0, 3};
    EXPECT_TRUE(ckmlcl(run.state, 2));
    EXPECT_TRUE(ckmlcl(run.state, 4));
    EXPECT_FALSE(ckmlcl(run.state, 3));
    EXPECT_FALSE(ckmlcl(run.state, 1));
}

}  // namespace
}  // namespace zu
