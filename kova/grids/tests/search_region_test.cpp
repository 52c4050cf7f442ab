// The rotation search grid and region: limits to points, the storage check in 64 bits, the
// sectioning axes, the unique region of Laue-class pairs (every rotation has an equivalent
// inside it) and the fatal ends.
#include "kova/grids/search_region.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kova/tests/command_session.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/crystal/redundant_orientations.hpp"
#include "foundations/numerics/rotation.hpp"
#include "kova/setup/input_check.hpp"

namespace kova {
namespace {

using foundations::at;
using test_support::Session;

/// A session whose commands are read and whose stage 1 of the input check has run.
struct Checked : Session {
    // Commands must be read into the state before chekin runs stage 1. Every test below that uses
    // Checked therefore reaches cklmts with a state that has passed that check.
    explicit Checked(const std::vector<std::string>& lines) {
        commands(lines);
        chekin(state, 1);
    }
    // Column 1 of each slim row is the axis end and column 0 its start, as LimitsToPoints checks.
    std::array<real, 3> ends() const {
        return {state.slimtz.slim[0][1], state.slimtz.slim[1][1], state.slimtz.slim[2][1]};
    }
    // Column 2 of each slim row is the step, after cklmts has made it positive or set it to zero.
    std::array<real, 3> steps() const {
        return {state.slimtz.slim[0][2], state.slimtz.slim[1][2], state.slimtz.slim[2][2]};
    }
};

// With no SLIM card, every axis gets a single point. The whole log is compared, so the text and
// spacing of both the chekin and cklmts lines matter.
TEST(SearchGrid, WithoutLimitsOnePoint) {
    Checked run({});
    cklmts(run.state, 2);
    EXPECT_EQ(run.state.slimtz.ngrid, (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(run.messages(),
              " CHEKIN> No Symmetry Cards found, Default to P1\n"
              " CKLMTS> Number of search grid points    1   1   1, total        1\n");
}

TEST(SearchGrid, LimitsToPoints) {
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        std::array<real, 3> start, end, step;
        std::array<int, 3> ngrid;
    };
    // Traced cases: 0..10 by 3 gives 0, 3, 6, 9, so 4 points and the end drops to 9. 40..10 is
    // swapped to 10..40, giving 4 points by 10. An angle step of 0.01 collapses the axis to its
    // start, so the end becomes 5 and the step 0. A centre search over 0..0.1 by 0.01 keeps 11
    // points. A step of -30 over 0..90 gives 4 points by 30.
    const Case cases[] = {
        {"0 to 10 in steps of 3: 4 points, end 9",
         {"SLIM 1 0 10 3"},
         {0, 0, 0},
         {9, 0, 0},
         {3, 0, 0},
         {4, 1, 1}},
        {"reversed limits are exchanged", {"SLIM 1 40 10 10"}, {10, 0, 0}, {40, 0, 0}, {10, 0, 0}, {4, 1, 1}},
        {"a step of 0.01 degrees is no step",
         {"SLIM 3 5 10 0.01"},
         {0, 0, 5},
         {0, 0, 5},
         {0, 0, 0},
         {1, 1, 1}},
        {"a centre search keeps a step of 0.01 Angstrom",
         {"RSRF A 0 0 0 S", "SLIM 1 0 0.1 0.01"},
         {0, 0, 0},
         {0.1f, 0, 0},
         {0.01f, 0, 0},
         {11, 1, 1}},
        {"a negative step counts by its size",
         {"SLIM 2 0 90 -30"},
         {0, 0, 0},
         {0, 90, 0},
         {0, 30, 0},
         {1, 4, 1}},
    };
    // Each case builds a fresh session, so no limits carry over from the previous case.
    for (const Case& c : cases) {
        Checked run(c.commands);
        cklmts(run.state, 2);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(run.state.slimtz.slim[k][0], c.start[k]) << c.what;
            // The end is compared with a tolerance because it is recomputed from start plus a
            // whole number of steps in float, as 0.1f is in the centre-search case.
            EXPECT_NEAR(run.state.slimtz.slim[k][1], c.end[k], 1e-5f) << c.what;
            EXPECT_FLOAT_EQ(run.state.slimtz.slim[k][2], c.step[k]) << c.what;
        }
        EXPECT_EQ(run.state.slimtz.ngrid, c.ngrid) << c.what;
    }
}

// 300 x 100 x 300 is exactly 9000000 points and is accepted. 300 x 101 x 300 is 9090000 and must
// raise the fatal error, whose three lines, leading blank included, are compared exactly.
TEST(SearchGrid, StorageLimit) {
    Checked fits({"SLIM 1 0 299 1", "SLIM 2 0 99 1", "SLIM 3 0 299 1"});
    cklmts(fits.state, 2);
    EXPECT_EQ(fits.state.slimtz.ngrid, (std::array<int, 3>{300, 100, 300}));

    Checked too_big({"SLIM 1 0 299 1", "SLIM 2 0 100 1", "SLIM 3 0 299 1"});
    try {
        cklmts(too_big.state, 2);
        // Reached only when cklmts returns instead of throwing.
        FAIL() << "300 x 300 x 101 accepted";
    } catch (const foundations::FatalError& error) {
        EXPECT_EQ(error.lines(),
                  (std::vector<std::string>{
                      "", " CKLMTS> *Fatal* Number of points [ 9090000] exceeds the maximum [ 9000000]",
                      " PROGRAM ABORT"}));
    }
}

TEST(SearchGrid, CountsBeyond32BitsStillStop) {
    // 99901 x 9001 x 99901 points: a 32-bit product would wrap to a negative count and pass.
    Checked run({"SLIM 1 -999 999 0.02", "SLIM 2 0 180 0.02", "SLIM 3 -999 999 0.02"});
    // Only the throw is checked here; the message text is already covered by StorageLimit.
    EXPECT_THROW(cklmts(run.state, 2), foundations::FatalError);
}

// FAST needs a cell and observed data so that chekin sets ifast. frstep and nzsym are then set by
// hand before stage 2, as the fast search derives its grid from them.
TEST(SearchGrid, FastEulerianSearchCutsTheOuterAnglesTo128Points) {
    Checked run({"ACEL 50 50 50 90 90 90", "AOBS a.hkl", "FAST T", "SLIM 1 0 359 1", "SLIM 2 0 90 1", "SLIM 3 0 359 1"});
    ASSERT_TRUE(run.state.cntrol.ifast);
    run.state.frfdat.frstep = 2.8125f;
    run.state.frfdat.nzsym = {2, 4};
    cklmts(run.state, 2);
    EXPECT_EQ(run.state.slimtz.ngrid, (std::array<int, 3>{33, 31, 65}));  // 90 / 2.8125, 90 / 3, 180 / 2.8125
    // With a step of 2 and no symmetry along the outer angles, the outer axes would span more than
    // 128 points, and both are held at 128.
    Checked wide({"ACEL 50 50 50 90 90 90", "AOBS a.hkl", "FAST T", "SLIM 1 0 359 1", "SLIM 3 0 359 1"});
    wide.state.frfdat.frstep = 2.0f;
    wide.state.frfdat.nzsym = {1, 1};
    cklmts(wide.state, 2);
    EXPECT_EQ(wide.state.slimtz.ngrid[0], 128);
    EXPECT_EQ(wide.state.slimtz.ngrid[2], 128);
}

// In these cases the section axis is the one with the fewest points, with axis 3 on a tie. Across
// is the longer of the other two, with the lower axis on a tie, and down is the remaining axis.
TEST(SearchGrid, SectioningAxes) {
    struct Case {
        std::array<int, 3> ngrid;
        int sectax, across, down;
    };
    const Case cases[] = {
        {{10, 10, 10}, 3, 1, 2}, {{5, 20, 20}, 1, 2, 3}, {{20, 5, 9}, 2, 1, 3}, {{4, 9, 2}, 3, 2, 1}};
    for (const Case& c : cases) {
        // Stage 3 is run on a plain session with only ngrid set, without chekin.
        Session run;
        run.state.slimtz.ngrid = c.ngrid;
        cklmts(run.state, 3);
        EXPECT_EQ(run.state.miscel.sectax, c.sectax);
        EXPECT_EQ(run.state.miscel.across, c.across);
        EXPECT_EQ(run.state.miscel.down, c.down);
    }
    // A SECT card chooses the section axis, and stage 3 leaves that choice in place.
    Session chosen;
    chosen.commands({"SECT 1"});
    cklmts(chosen.state, 3);
    EXPECT_EQ(chosen.state.miscel.sectax, 1) << "SECT is kept";
}

// With a pre-rotation, the first two polar angles are fixed at axphi and axpsi (30 and 60), so
// each has one point. Only the third angle is searched: 0..180 by 10 gives 19 points.
TEST(SearchGrid, PreRotationFixesTheAxisAndSearchesInPolarAngles) {
    Checked run(
        {"CROS T", "ACEL 50 50 50 90 90 90", "BCEL 50 50 50 90 90 90", "AOBS a", "BOBS b", "PRER 1 0 0 0 1 0", "SLIM 3 0 180 10"});
    ASSERT_TRUE(run.state.cntrol.iprer);
    run.state.proret.axphi = 30;
    run.state.proret.axpsi = 60;
    cklmts(run.state, 2);
    EXPECT_EQ(run.state.angtyp.srchty, "P");
    EXPECT_FLOAT_EQ(run.state.slimtz.slim[0][0], 30);
    EXPECT_FLOAT_EQ(run.state.slimtz.slim[1][0], 60);
    EXPECT_EQ(run.state.slimtz.ngrid, (std::array<int, 3>{1, 1, 19}));
    EXPECT_NE(run.log().find(" CKLMTS> PRERot has been selected. Search will be done in Polar angles"),
              std::string::npos);
}

// SLIM 2 with end 999 asks for the unique region. A step of 0 asks for automatic steps on all
// axes, and a nonzero step is kept for theta2 only, as the mmm/6mmm case shows.
TEST(UniqueRegion, AutomaticStepsAndClasses) {
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        std::array<real, 3> ends, steps;
    };
    const Case cases[] = {
        {"P1/P1, all three steps automatic", {"SLIM 2 0 999 0"}, {360, 180, 360}, {4, 4, 4}},
        {"mmm/6mmm keeps its theta2 step",
         {"CROS T", "ASYM 19", "BCEL 50 50 70 90 90 120", "BSYM 177", "SLIM 2 0 999 5"},
         {90, 90, 90},
         {3, 5, 3}},
        {"cubic is 4/mmm",
         {"ACEL 50 50 50 90 90 90", "ASYM P432", "SLIM 2 0 999 0"},
         {90, 90, 45},
         {3, 3, 3}},
        {"CXCAZ orthogonalisation: the region of P1",
         {"ORTH CXCAZ", "ACEL 50 60 70 90 90 90", "ASYM 19", "SLIM 2 0 999 0"},
         {360, 180, 360},
         {4, 4, 4}},
        {"locked cross function",
         {"CROS T", "ASYM 19", "BCEL 50 60 70 90 90 90", "BSYM 19", "SLIM 2 0 999 7"},
         {360, 180, 90},
         {3, 3, 3}},
        {"polar search", {"SANG P", "SLIM 2 0 999 7"}, {180, 180, 180}, {3, 3, 30}},
    };
    for (const Case& c : cases) {
        Checked run(c.commands);
        // No card in this list sets the locked operators, so nloc is set by hand between chekin
        // and cklmts; setting it after cklmts would have no effect.
        if (std::string(c.what) == "locked cross function") run.state.loksym.nloc = 2;
        cklmts(run.state, 2);
        EXPECT_EQ(run.ends(), c.ends) << c.what;
        EXPECT_EQ(run.steps(), c.steps) << c.what;
    }
}

// The CXCAZ orthogonalisation makes crystal A's Laue group fall back to P1 for the limits, and the
// two warning lines must appear together in this order.
TEST(UniqueRegion, SpecialOrthogonalisationWarns) {
    Checked run({"ORTH CXCAZ", "ACEL 50 60 70 90 90 90", "ASYM 19", "SLIM 2 0 999 0"});
    cklmts(run.state, 2);
    EXPECT_NE(run.log().find(" GTLMTS> *Warning* The Laue group for crystal A is set to P1 for angle limits\n"
                             " GTLMTS> This is due to the use of special orthogonalization conventions\n"),
              std::string::npos);
}

// A rhombohedral cell given with the cyclic permutations X,Y,Z / Z,X,Y / Y,Z,X is refused. Unlike
// the CKLMTS fatal error, these GTLMTS messages have no leading blank line.
TEST(UniqueRegion, RhombohedralAxesAndUnknownClassesStop) {
    Checked rhombohedral(
        {"ACEL 50 50 50 80 80 80", "ASYM X,Y,Z", "ASYM Z,X,Y", "ASYM Y,Z,X", "SLIM 2 0 999 0"});
    try {
        cklmts(rhombohedral.state, 2);
        FAIL() << "accepted";
    } catch (const foundations::FatalError& error) {
        EXPECT_EQ(error.lines(),
                  (std::vector<std::string>{
                      " GTLMTS> *Fatal* Only hexagonal settings are supported for rhombohedral space groups",
                      " Program Abort"}));
    }
    // A single twofold along a is not one of the recognised settings, so the Laue group comes back
    // as 0 and is reported as unknown.
    Checked along_a({"ASYM X,Y,Z", "ASYM X,-Y,-Z", "SLIM 2 0 999 0"});
    try {
        cklmts(along_a.state, 2);
        FAIL() << "accepted";
    } catch (const foundations::FatalError& error) {
        EXPECT_EQ(error.lines(),
                  (std::vector<std::string>{" GTLMTS> *Fatal* Unknown Laue group for Crystal A    0",
                                            " Program Abort"}));
    }
}

// A group of each of the Laue classes 1 to 10 with a cell of its system.
struct Crystal {
    // Text placed after ACEL or BCEL.
    const char* cell;
    // Each entry follows ASYM or BSYM as its own card: either a space-group number or one
    // operator.
    std::vector<const char*> symmetry;
};
// Entry i holds Laue class i + 1; the test below checks this through gtlaue before it relies on
// the region.
const Crystal laue_crystals[10] = {
    {"50 60 70 80 95 105", {"1"}},
    {"50 60 70 90 100 90", {"3"}},
    {"50 60 70 90 90 100", {"X,Y,Z", "-X,-Y,Z"}},
    {"50 60 70 90 90 90", {"16"}},
    {"50 50 70 90 90 90", {"75"}},
    {"50 50 70 90 90 90", {"89"}},
    {"50 50 70 90 90 120", {"143"}},
    {"50 50 70 90 90 120", {"150"}},
    {"50 50 70 90 90 120", {"168"}},
    {"50 50 70 90 90 120", {"177"}},
};

// Returns a times b through matmpy, so that products can be chained in one expression.
Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    foundations::matmpy(a, b, c);
    return c;
}

// Converts an integer symmetry matrix element by element, in the same storage order.
Matrix3 as_reals(const foundations::IntegerMatrix3& s) {
    Matrix3 m{};
    for (std::size_t e = 0; e < 9; ++e) m[e] = static_cast<real>(s[e]);
    return m;
}

/// A rotation drawn uniformly from a unit quaternion.
Matrix3 random_rotation(std::mt19937& random) {
    // Four independent normal draws, once normalised, lie uniformly on the unit sphere of
    // quaternions, which makes the rotations uniform.
    std::normal_distribution<double> normal;
    double q[4];
    double norm = 0;
    for (double& x : q) {
        x = normal(random);
        norm += x * x;
    }
    norm = std::sqrt(norm);
    const double w = q[0] / norm, x = q[1] / norm, y = q[2] / norm, z = q[3] / norm;
    // Standard rotation matrix of the unit quaternion (w, x, y, z).
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Matrix3 m{};
    // at is 1-based, hence the shift into the 0-based double array.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(m, i, j) = static_cast<real>(r[i - 1][j - 1]);
    return m;
}

// Allows 0.05 degrees of slack at both ends. For the wrapping angles, a value just below 360 is
// also taken as inside, since it lies next to 0.
bool is_within(real angle, real end, bool wraps) {
    constexpr real slack = 0.05f;
    return (angle >= -slack && angle <= end + slack) || (wraps && angle >= 360.0f - slack);
}

// For each of the 100 pairs of Laue classes, 200 random rotations are drawn. For each one, some
// product of a B operator, the rotation and an inverse A operator must have Euler angles inside
// the region that cklmts reports.
TEST(UniqueRegion, EveryRotationHasAnEquivalentInsideTheRegion) {
    // A fixed seed makes every run draw the same rotations.
    std::mt19937 random(20240601);
    for (int a = 1; a <= 10; ++a)
        for (int b = 1; b <= 10; ++b) {
            std::vector<std::string> lines{"CROS T", std::string("ACEL ") + laue_crystals[a - 1].cell,
                                           std::string("BCEL ") + laue_crystals[b - 1].cell,
                                           "SLIM 2 0 999 0"};
            for (const char* card : laue_crystals[a - 1].symmetry)
                lines.push_back(std::string("ASYM ") + card);
            for (const char* card : laue_crystals[b - 1].symmetry)
                lines.push_back(std::string("BSYM ") + card);
            Checked run(lines);
            cklmts(run.state, 2);
            const auto ends = run.ends();
            // The ends from cklmts must agree with unique_region_ends for the same pair of
            // classes.
            ASSERT_EQ(ends, unique_region_ends(a, b));
            const State& s = run.state;
            const auto laue = foundations::gtlaue(s.spgcym, false);
            ASSERT_EQ(laue[0], a);
            ASSERT_EQ(laue[1], b);

            Matrix3 adeorth{}, bortho{};
            foundations::matinv(s.miscel.aorth, adeorth);
            foundations::matinv(s.miscel.bdeorth, bortho);
            std::vector<Matrix3> left, right;
            // B's operators are taken into the orthogonal frame as bortho x S x bdeorth and
            // applied on the left.
            for (std::size_t kb = 0; kb < static_cast<std::size_t>(s.spgcym.nsym[1]); ++kb)
                left.push_back(product(product(bortho, as_reals(s.spgcym.irot[1][kb])), s.miscel.bdeorth));
            // A's inverted operators are taken into the orthogonal frame with aorth and adeorth
            // and applied on the right.
            for (std::size_t ka = 0; ka < static_cast<std::size_t>(s.spgcym.nsym[0]); ++ka)
                right.push_back(product(
                    product(s.miscel.aorth, as_reals(foundations::integer_inverse(s.spgcym.irot[0][ka]))),
                    adeorth));
            int outside = 0;
            for (int trial = 0; trial < 200; ++trial) {
                const Matrix3 r = random_rotation(random);
                bool found = false;
                for (const Matrix3& sb : left)
                    for (const Matrix3& sa : right) {
                        Matrix3 m = product(product(sb, r), sa);
                        real t1 = -9999.0f, t2 = 0, t3 = 0;
                        foundations::euler1(t1, t2, t3, m);
                        // Every left and right combination is tried, and one inside the region is
                        // enough.
                        found = found || (is_within(t1, ends[0], true) && is_within(t2, ends[1], false) &&
                                          is_within(t3, ends[2], true));
                    }
                if (!found) ++outside;
            }
            EXPECT_EQ(outside, 0) << "Laue classes A " << a << ", B " << b;
        }
}

}  // namespace
}  // namespace kova
