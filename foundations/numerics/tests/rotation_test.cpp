// Tests of the rotation conventions: matrices against an independent library, angles derived back
// (hand cases, random round trips, a dense sweep near the half-turn), the angle checks and the
// stereographic projection.
#include "foundations/numerics/rotation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

using Convert = void (*)(real&, real&, real&, Matrix3&);
using Check = void (*)(real, real, real, const Matrix3&, std::ostream&, const AngleCheckOptions&);

// One entry per angle convention. The same convert function builds the matrix from the angles or
// derives the angles from the matrix, depending on the first angle. The checker compares given
// angles against a matrix. polar selects the angle ranges in in_ranges and the tolerance pair in
// tightest_check_tolerance.
struct Convention {
    const char* code;
    Convert convert;
    Check check;
    bool polar;
};

// The order is relied on: later tests index conventions[0] to [3] as "ZYZ", "ZXZ", "XZK" and
// "XYK". Swapping entries would silently test the wrong formulas.
const Convention conventions[] = {
    {"ZYZ", euler1, ckeul1, false},
    {"ZXZ", euler2, ckeul2, false},
    {"XZK", polar1, ckpol1, true},
    {"XYK", polar2, ckpol2, true},
};

// Linear search by exact code. An unknown code from a fixture line throws, so a misspelt code
// fails the test instead of being skipped.
const Convention& convention_of(const std::string& code) {
    for (const auto& c : conventions)
        if (code == c.code) return c;
    throw std::invalid_argument("no convention " + code);
}

// Three angles in the order the convert functions take them: theta1, theta2, theta3 for Eulerian
// codes, or phi, psi, kappa for polar ones.
struct Triple {
    real a1, a2, a3;
};

Matrix3 build(const Convention& c, Triple t) {
    // r starts zeroed, so any element the convert call failed to write would show up as 0 in the
    // comparisons.
    Matrix3 r{};
    c.convert(t.a1, t.a2, t.a3, r);
    return r;
}

Triple derive(const Convention& c, Matrix3 r) {
    // A first angle of -10000 puts convert into its deriving direction. LeavesTheMatrixUnchanged
    // shows -1000 derives and LeavesTheAnglesAndBuildsAtMinus999 shows -999 still builds. r is
    // taken by value, so the caller's matrix is never touched.
    Triple t{-10000, 0, 0};
    c.convert(t.a1, t.a2, t.a3, r);
    return t;
}

// Fixture rows are row-major, while Matrix3 literals in these tests are column-major ({0, 0, -1,
// -1, 0, 0, 0, 1, 0} has rows (0, -1, 0), (0, 0, 1), (-1, 0, 0)). Going through the 1-based at()
// keeps the layout out of the fixtures.
Matrix3 from_rows(const double rows[9]) {
    Matrix3 m{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(m, i, j) = static_cast<real>(rows[3 * (i - 1) + (j - 1)]);
    return m;
}

// Maximum absolute elementwise difference. Both matrices share the same layout, so walking the raw
// storage is enough.
double largest_difference(const Matrix3& a, const Matrix3& b) {
    double largest = 0;
    for (std::size_t n = 0; n < a.size(); ++n) {
        const double difference = std::fabs(static_cast<double>(a[n]) - b[n]);
        // Written as !(difference <= largest) so that a NaN difference becomes the result. Every
        // later "< tolerance" test then fails rather than ignoring the NaN element.
        if (!(difference <= largest)) largest = difference;
    }
    return largest;
}

// Difference of two angles in degrees, modulo a full turn.
double turn_difference(double a, double b) {
    // Example: a = 359.9, b = 0.1 gives d = 359.8, and the result is min(359.8, 0.2) = 0.2. It
    // stays in [0, 180] for any inputs, including differences of several turns.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360 - d);
}

std::string data_path(const char* name) {
    // The fixture directory comes from the FOUNDATIONS_TEST_DATA macro, which must be defined when
    // this file is compiled.
    return std::string(FOUNDATIONS_TEST_DATA) + "/" + name;
}

// The largest tolerance any program's check of this convention allows (the tightest of the
// rotation-function program and the angle calculator).
double tightest_check_tolerance(const Convention& c) {
    // The default options and angle_calculator_checks are the two option sets the tests use, and
    // the smaller of each pair is taken. With the thresholds probed in
    // WarnsBeyondEachRoutinesTolerance, this is 0.0001 for both Eulerian codes and 0.002 for the
    // polar ones.
    const AngleCheckOptions kova;
    const AngleCheckOptions calculator = angle_calculator_checks;
    if (c.polar) return std::min(kova.polar_tolerance, calculator.polar_tolerance);
    if (std::string(c.code) == "ZYZ") return std::min(kova.euler1_tolerance, calculator.euler1_tolerance);
    return std::min(kova.euler2_tolerance, calculator.euler2_tolerance);
}

bool in_ranges(const Convention& c, Triple t) {
    // Polar: phi in [0, 360), psi and kappa in [0, 180]. Eulerian: theta1 and theta3 in [0, 360),
    // theta2 in [0, 180]. The open upper end means an angle a hair below 0 must come back as 0,
    // not 360.
    if (c.polar) return t.a1 >= 0 && t.a1 < 360 && t.a2 >= 0 && t.a2 <= 180 && t.a3 >= 0 && t.a3 <= 180;
    return t.a1 >= 0 && t.a1 < 360 && t.a2 >= 0 && t.a2 <= 180 && t.a3 >= 0 && t.a3 < 360;
}

// ------------------------------------------------------------------------------------------------
// Building matrices.

// rotation_matrices.txt was made by SciPy (see make_rotation_matrices.py next to it).
TEST(RotationBuild, AgreesWithIndependentLibrary) {
    std::ifstream in(data_path("rotation_matrices.txt"));
    ASSERT_TRUE(in) << "missing fixture";
    std::string line;
    int count = 0;
    // Blank lines and lines starting with '#' are skipped. Every other line must hold a code,
    // three angles and nine row-major elements.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string code;
        double angles[3], rows[9];
        fields >> code >> angles[0] >> angles[1] >> angles[2];
        for (double& element : rows) fields >> element;
        // A short or non-numeric line leaves the stream failed and stops the test here, rather
        // than comparing against uninitialised elements.
        ASSERT_TRUE(fields) << line;
        SCOPED_TRACE(line);
        const Matrix3 r =
            build(convention_of(code),
                  {static_cast<real>(angles[0]), static_cast<real>(angles[1]), static_cast<real>(angles[2])});
        EXPECT_LT(largest_difference(r, from_rows(rows)), 2e-6);
        ++count;
    }
    // The exact count guards against a truncated or partly skipped fixture passing with fewer
    // comparisons.
    EXPECT_EQ(count, 140);
}

// rotation_cases.txt: matrices rounded to 5 decimals and the angles derived back, from SciPy and
// checked against a second library.
TEST(RotationBuild, AgreesWithReferenceTableAndDerivesItsAngles) {
    std::ifstream in(data_path("rotation_cases.txt"));
    ASSERT_TRUE(in) << "missing fixture";
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        std::string plain = line;
        // Brackets, parentheses and commas become spaces so that operator>> can read the numbers
        // as whitespace-separated fields.
        for (char& ch : plain)
            if (ch == '[' || ch == ']' || ch == '(' || ch == ')' || ch == ',') ch = ' ';
        std::istringstream fields(plain);
        std::string code, arrow, rows_word, derived_word;
        double angles[3], rows[9], derived[3];
        // A case line reads "ZYZ (10, 20, 30) -> rows [[...], ...]  derived (...)".
        if (!(fields >> code) || line.find(code + " (") != 0 || line.find("->") == std::string::npos)
            continue;
        // Reached only for lines starting with "<code> (" and containing "->"; headings and prose
        // lines were skipped above. arrow receives the "->" token and is otherwise unused.
        fields >> angles[0] >> angles[1] >> angles[2] >> arrow >> rows_word;
        for (double& element : rows) fields >> element;
        fields >> derived_word >> derived[0] >> derived[1] >> derived[2];
        ASSERT_TRUE(fields && rows_word == "rows" && derived_word == "derived") << line;
        SCOPED_TRACE(line);
        const Convention& c = convention_of(code);
        const Matrix3 r = build(
            c, {static_cast<real>(angles[0]), static_cast<real>(angles[1]), static_cast<real>(angles[2])});
        // The looser bound than the other fixture allows for rounding to 5 decimals: up to 5e-6,
        // plus single-precision error.
        EXPECT_LT(largest_difference(r, from_rows(rows)), 6e-6);
        const Triple t = derive(c, r);
        // theta1 and theta3 are compared modulo a full turn, since a derived 0 may be listed as
        // 360 or the reverse. theta2 lives in [0, 180] and is compared directly.
        EXPECT_LT(turn_difference(t.a1, derived[0]), 1e-3);
        EXPECT_NEAR(t.a2, derived[1], 1e-3);
        EXPECT_LT(turn_difference(t.a3, derived[2]), 1e-3);
        ++count;
    }
    EXPECT_EQ(count, 12);
}

TEST(RotationBuild, ElementsFollowTheStatedProducts) {
    // The expected elements are spelt out from the product formulas in double precision, so the
    // 1e-6 bound covers only the single-precision error of the tested matrix.
    const double t1 = 25, t2 = 70, t3 = 310;
    const double c1 = std::cos(t1 * M_PI / 180), s1 = std::sin(t1 * M_PI / 180);
    const double c2 = std::cos(t2 * M_PI / 180), s2 = std::sin(t2 * M_PI / 180);
    const double c3 = std::cos(t3 * M_PI / 180), s3 = std::sin(t3 * M_PI / 180);
    const Matrix3 zyz = build(conventions[0], {25, 70, 310});
    EXPECT_NEAR(at(zyz, 1, 1), c1 * c2 * c3 - s1 * s3, 1e-6);
    EXPECT_NEAR(at(zyz, 1, 3), c1 * s2, 1e-6);
    EXPECT_NEAR(at(zyz, 3, 1), -s2 * c3, 1e-6);
    EXPECT_NEAR(at(zyz, 3, 3), c2, 1e-6);
    const Matrix3 zxz = build(conventions[1], {25, 70, 310});
    EXPECT_NEAR(at(zxz, 1, 3), s1 * s2, 1e-6);
    EXPECT_NEAR(at(zxz, 2, 3), -c1 * s2, 1e-6);
    EXPECT_NEAR(at(zxz, 3, 1), s2 * s3, 1e-6);
    EXPECT_NEAR(at(zxz, 3, 2), s2 * c3, 1e-6);

    // Right-handed: a quarter turn about the polar axis takes x to y ("XZK", about z) and z to x
    // ("XYK", about y).
    const Matrix3 xzk = build(conventions[2], {0, 0, 90});
    // Exact equality: a quarter turn must give exactly 1 and -1, which relies on sin_cos_degrees
    // returning exact values at multiples of 90.
    EXPECT_EQ(at(xzk, 2, 1), 1.0f);
    EXPECT_EQ(at(xzk, 1, 2), -1.0f);
    const Matrix3 xyk = build(conventions[3], {0, 0, 90});
    EXPECT_EQ(at(xyk, 1, 3), 1.0f);
    EXPECT_EQ(at(xyk, 3, 1), -1.0f);
}

TEST(RotationBuild, AxisAlignedMatricesAreExact) {
    // A half-turn about x in "XZK": every element exactly 0, 1 or -1, and no zero negative.
    EXPECT_EQ(build(conventions[2], {0, 90, 180}), (Matrix3{1, 0, 0, 0, -1, 0, 0, 0, -1}));
    // An element of -0 would compare equal to 0 in the check above, so signbit is tested
    // separately for the {0, 90, 90} matrices of every convention.
    for (const auto& c : conventions)
        for (real element : build(c, {0, 90, 90}))
            EXPECT_FALSE(element == 0 && std::signbit(element)) << c.code;
    // Rz(90) Ry(90) Rz(0): rows (0, -1, 0), (0, 0, 1), (-1, 0, 0).
    EXPECT_EQ(build(conventions[0], {90, 90, 0}), (Matrix3{0, 0, -1, -1, 0, 0, 0, 1, 0}));
    // The inputs cover negative angles and angles beyond one turn. For example, -450 must reduce
    // to sin = -1 and cos = 0 exactly.
    for (real degrees : {-450.0f, -180.0f, -90.0f, 0.0f, 90.0f, 180.0f, 270.0f, 360.0f, 720.0f}) {
        const SineCosine t = sin_cos_degrees(degrees);
        // lround of the library value gives the exact -1, 0 or 1 to compare against, free of the
        // library's tiny residue near zero.
        EXPECT_EQ(t.sin, static_cast<real>(std::lround(std::sin(degrees * M_PI / 180)))) << degrees;
        EXPECT_EQ(t.cos, static_cast<real>(std::lround(std::cos(degrees * M_PI / 180)))) << degrees;
    }
}

TEST(RotationBuild, LeavesTheAnglesAndBuildsAtMinus999) {
    for (const auto& c : conventions) {
        SCOPED_TRACE(c.code);
        // -999 lies just above the deriving range, so this call must build. It must also leave all
        // three angles as passed.
        real a1 = -999, a2 = 30, a3 = 40;
        Matrix3 r{};
        c.convert(a1, a2, a3, r);
        EXPECT_EQ(a1, -999.0f);
        EXPECT_EQ(a2, 30.0f);
        EXPECT_EQ(a3, 40.0f);
        // -999 + 1080 = 81, three full turns later, so the matrix must match the one built at 81
        // degrees. The bound allows for reducing -999 in single precision.
        EXPECT_LT(largest_difference(r, build(c, {-999 + 1080, 30, 40})), 1e-5);
    }
}

// ------------------------------------------------------------------------------------------------
// Deriving angles.

TEST(RotationDerive, LeavesTheMatrixUnchanged) {
    for (const auto& c : conventions) {
        SCOPED_TRACE(c.code);
        const Matrix3 original = build(c, {35, 80, 125});
        Matrix3 r = original;
        real a1 = -1000, a2 = 0, a3 = 0;
        // -1000 is the highest first angle shown to derive. It is passed through the raw convert
        // call so that r itself, not a copy, can be compared afterwards.
        c.convert(a1, a2, a3, r);
        // Exact comparison: deriving must not write to the matrix at all, not even round it.
        EXPECT_EQ(r, original);
        EXPECT_NEAR(a1, 35, 1e-3);
    }
}

TEST(RotationDerive, EdgeCases) {
    struct Case {
        const char* what;
        const char* code;
        Triple built;     // angles the matrix is built from
        Triple expected;  // angles derived back
        double tolerance;
    };
    // A tolerance of 0 demands exact equality. Worked examples from the table: theta2 = 180 keeps
    // only theta1 - theta3, so (10, 180, 40) gives -30, reported as 330 with theta3 = 0. theta2 =
    // 0 keeps the sum, so (300, 0, 100) gives 400, reported as 40. A half-turn about the axis
    // (270, 90) equals one about the opposite axis, so it comes back as (90, 90).
    const Case cases[] = {
        {"identity", "ZYZ", {0, 0, 0}, {0, 0, 0}, 0},
        {"identity", "ZXZ", {0, 0, 0}, {0, 0, 0}, 0},
        {"identity", "XZK", {0, 0, 0}, {0, 0, 0}, 0},
        {"identity", "XYK", {0, 0, 0}, {0, 0, 0}, 0},
        {"general", "ZYZ", {200, 170, 350}, {200, 170, 350}, 2e-3},
        {"general, angles reduced", "ZXZ", {-60, 90, 405}, {300, 90, 45}, 2e-3},
        {"theta2 = 180 carries theta1 - theta3", "ZYZ", {40, 180, 10}, {30, 180, 0}, 1e-4},
        {"theta2 = 180 carries theta1 - theta3", "ZYZ", {10, 180, 40}, {330, 180, 0}, 1e-4},
        {"theta2 = 180 carries theta1 - theta3", "ZXZ", {40, 180, 10}, {30, 180, 0}, 1e-4},
        {"theta2 = 0 carries theta1 + theta3", "ZYZ", {40, 0, 10}, {50, 0, 0}, 1e-4},
        {"theta2 = 0 carries theta1 + theta3", "ZXZ", {300, 0, 100}, {40, 0, 0}, 1e-4},
        {"theta2 within 0.29 of 0 snaps", "ZXZ", {40, 0.2f, 10}, {50, 0, 0}, 1e-3},
        {"theta2 within 0.29 of 180 snaps", "ZYZ", {40, 179.8f, 10}, {30, 180, 0}, 1e-3},
        {"2 degrees is no rotation", "XZK", {30, 60, 2}, {0, 0, 0}, 0},
        {"2 degrees is no rotation", "XYK", {300, 100, 2}, {0, 0, 0}, 0},
        {"3 degrees derives", "XZK", {30, 60, 3}, {30, 60, 3}, 1e-2},
        {"3 degrees derives", "XYK", {300, 100, 3}, {300, 100, 3}, 1e-2},
        {"half-turn about z, the polar axis", "XZK", {0, 0, 180}, {0, 0, 180}, 0},
        {"half-turn about x, in the equator", "XZK", {0, 90, 180}, {0, 90, 180}, 0},
        {"half-turn about y", "XZK", {90, 90, 180}, {90, 90, 180}, 0},
        {"half-turn about -y, opposite axis", "XZK", {270, 90, 180}, {90, 90, 180}, 0},
        {"half-turn about y, the polar axis", "XYK", {0, 0, 180}, {0, 0, 180}, 0},
        {"half-turn about x, in the equator", "XYK", {0, 90, 180}, {0, 90, 180}, 0},
        {"half-turn about z, phi within [0, 180]", "XYK", {270, 90, 180}, {90, 90, 180}, 0},
        {"half-turn, general axis", "XZK", {30, 60, 180}, {30, 60, 180}, 0.03},
        // kappa near 180 is known to about 0.02 degrees from the trace of a single-precision matrix.
        {"half-turn, axis beyond the equator", "XZK", {30, 120, 180}, {210, 60, 180}, 0.03},
        {"half-turn, axis beyond the equator", "XYK", {100, 150, 180}, {280, 30, 180}, 0.03},
        {"off-grid near half-turn", "XZK", {30, 60, 179.97f}, {30, 60, 179.97f}, 0.05},
        {"off-grid near half-turn, axis beyond the equator",
         "XYK",
         {30, 120, 179.97f},
         {210, 60, 179.97f},
         0.05},
        {"quarter turn about -z, the opposite pole", "XZK", {0, 180, 90}, {0, 180, 90}, 0},
        {"quarter turn about -y, the opposite pole", "XYK", {0, 180, 90}, {0, 180, 90}, 0},
        {"axis in the equator", "XZK", {123, 90, 77}, {123, 90, 77}, 2e-3},
        {"axis at phi = 180", "XYK", {180, 40, 120}, {180, 40, 120}, 2e-3},
        {"axis at phi = 270", "XZK", {270, 40, 120}, {270, 40, 120}, 2e-3},
        // Angles just below a full turn: derived as 0, never 360.
        {"theta1, theta3 a hair below 0", "ZYZ", {-1e-6f, 50, -1e-6f}, {0, 50, 0}, 0},
        {"theta1, theta3 a hair below 0", "ZXZ", {-1e-6f, 50, -1e-6f}, {0, 50, 0}, 0},
        {"phi a hair below 0, axis in the equator", "XZK", {-1e-6f, 90, 100}, {0, 90, 100}, 2e-3},
        {"phi a hair below 0, axis in the equator", "XYK", {-1e-6f, 90, 100}, {0, 90, 100}, 2e-3},
    };
    // The trace prints the built angles, so a failure names the exact case without repeating the
    // table.
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.code << " " << k.what << " (" << k.built.a1 << ", " << k.built.a2
                                        << ", " << k.built.a3 << ")");
        const Convention& c = convention_of(k.code);
        const Triple t = derive(c, build(c, k.built));
        EXPECT_TRUE(in_ranges(c, t)) << t.a1 << " " << t.a2 << " " << t.a3;
        // Exact cases compare each angle directly. Tolerant cases compare theta1 and theta3 modulo
        // a turn and the middle angle directly.
        if (k.tolerance == 0) {
            EXPECT_EQ(t.a1, k.expected.a1);
            EXPECT_EQ(t.a2, k.expected.a2);
            EXPECT_EQ(t.a3, k.expected.a3);
        } else {
            EXPECT_LE(turn_difference(t.a1, k.expected.a1), k.tolerance) << t.a1;
            EXPECT_NEAR(t.a2, k.expected.a2, k.tolerance);
            EXPECT_LE(turn_difference(t.a3, k.expected.a3), k.tolerance) << t.a3;
        }
    }
}

// Every rotation: build, check the matrix is a proper rotation, derive, rebuild within the
// tightest check tolerance. Excepted only are the two cases the derivation rounds on purpose:
// polar rotations below 2.56 degrees (no rotation) and Eulerian theta2 within 0.29 degrees of 0 or
// 180 (theta3 = 0), whose rebuild error is bounded by sin theta2.
TEST(RotationDerive, RandomRotationsRebuildInEveryConvention) {
    // Fixed seeds keep every random test reproducible. The failure cap of 10 in each convention
    // keeps a systematic error from flooding the output.
    std::mt19937 generator(1234);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (const auto& c : conventions) {
        SCOPED_TRACE(c.code);
        const double tolerance = tightest_check_tolerance(c);
        int failures = 0;
        for (int n = 0; n < 40000 && failures < 10; ++n) {
            // The third angle is drawn over [0, 180) for polar kappa and over [0, 360) for
            // Eulerian theta3, matching in_ranges.
            Triple built{static_cast<real>(360 * uniform(generator)),
                         static_cast<real>(180 * uniform(generator)),
                         static_cast<real>((c.polar ? 180 : 360) * uniform(generator))};
            // One case in four near a pole of the middle angle, for the Eulerian snap and the polar axes.
            if (n % 4 == 1)
                built.a2 = static_cast<real>(uniform(generator) < 0.5 ? 2 * uniform(generator)
                                                                      : 180 - 2 * uniform(generator));
            const Matrix3 r = build(c, built);

            Matrix3 transposed{}, product{};
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) at(transposed, i, j) = at(r, j, i);
            // R times its transpose must be the identity and the determinant must be +1 (the
            // expansion below), so a built matrix is a proper rotation, not a reflection.
            matmpy(r, transposed, product);
            const double determinant = at(r, 1, 1) * (at(r, 2, 2) * at(r, 3, 3) - at(r, 2, 3) * at(r, 3, 2)) -
                                       at(r, 1, 2) * (at(r, 2, 1) * at(r, 3, 3) - at(r, 2, 3) * at(r, 3, 1)) +
                                       at(r, 1, 3) * (at(r, 2, 1) * at(r, 3, 2) - at(r, 2, 2) * at(r, 3, 1));
            const Triple t = derive(c, r);
            // The rebuild error compares the matrix rebuilt from the derived angles with the
            // original. This holds even where the angles themselves differ from the built ones, as
            // they may at degenerate axes.
            const double error = largest_difference(build(c, t), r);

            double allowed = tolerance;
            bool compare_angles = false;
            if (c.polar) {
                // The margin of 2.6 sits just above the 2.56-degree threshold noted above, so
                // borderline kappas are skipped rather than judged.
                if (built.a3 < 2.6) continue;  // derives as no rotation, by design
                // Away from the axes that the derivation rounds to phi = 0, 90, 180, 270 or psi = 90.
                const double off_quarter = std::fabs(std::remainder(static_cast<double>(built.a1), 90.0));
                // Angles are compared one by one only well inside the ranges. Near the poles, the
                // equator or a quarter of phi, other triples give the same matrix.
                compare_angles = built.a3 > 10 && built.a3 < 170 && built.a2 > 5 && built.a2 < 175 &&
                                 off_quarter > 0.2 && std::fabs(built.a2 - 90) > 0.2;
            } else {
                const double sin_theta2 = std::sin(built.a2 * M_PI / 180);
                // sin theta2 <= 0.0051 is the band within about 0.29 degrees of 0 or 180 where
                // theta3 is forced to 0. For example, theta2 = 0.2 gives sin = 0.00349 and allows
                // about 0.00385.
                if (sin_theta2 <= 0.0051) allowed = 1.1 * sin_theta2 + 1e-5;
                compare_angles = built.a2 > 5 && built.a2 < 175;
            }
            // The 0.06-degree bound on the angles is far looser than the matrix tolerance, because
            // angles near degeneracy are poorly conditioned even where the matrix agrees.
            const bool good = largest_difference(product, identity_matrix) < 1e-6 &&
                              std::fabs(determinant - 1) < 1e-6 && !std::isnan(t.a1) && !std::isnan(t.a2) &&
                              !std::isnan(t.a3) && in_ranges(c, t) && error <= allowed &&
                              (!compare_angles ||
                               (turn_difference(t.a1, built.a1) < 0.06 && std::fabs(t.a2 - built.a2) < 0.06 &&
                                turn_difference(t.a3, built.a3) < 0.06));
            if (!good) {
                ++failures;
                ADD_FAILURE() << "built (" << built.a1 << ", " << built.a2 << ", " << built.a3
                              << ") derived (" << t.a1 << ", " << t.a2 << ", " << t.a3 << ") rebuild error "
                              << error;
            }
        }
    }
}

// Near the half-turn, off the grid, with axes near the pole and the equator, the derivation used
// to fail its own check or give NaN; every triple must now rebuild its matrix.
TEST(RotationDerive, DenseSweepNearTheHalfTurnRebuildsEverywhere) {
    std::mt19937 generator(99);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (const auto& c : conventions) {
        if (!c.polar) continue;
        SCOPED_TRACE(c.code);
        const double tolerance = tightest_check_tolerance(c);
        int failures = 0;
        for (int n = 0; n < 60000 && failures < 10; ++n) {
            // kappa runs over [175, 180), up to the half-turn. The cases of n % 5 put psi near the
            // pole, the opposite pole, the equator, anywhere, or within 3 degrees of the pole.
            const auto kappa = static_cast<real>(175 + 5 * uniform(generator));
            double psi = 0;
            switch (n % 5) {
                case 0:
                    psi = 0.6 * uniform(generator);
                    break;  // near the pole
                case 1:
                    psi = 180 - 0.6 * uniform(generator);
                    break;  // near the opposite pole
                case 2:
                    psi = 89.4 + 1.2 * uniform(generator);
                    break;  // near the equator
                case 3:
                    psi = 180 * uniform(generator);
                    break;
                default:
                    psi = 3 * uniform(generator);
                    break;
            }
            double phi = 360 * uniform(generator);
            // One draw in seven places phi within 0.1 degree of 0, 90, 180 or 270, where the
            // derivation snaps phi.
            if (n % 7 == 0) phi = 90 * std::floor(4 * uniform(generator)) + 0.2 * (uniform(generator) - 0.5);
            const Triple built{static_cast<real>(phi), static_cast<real>(psi), kappa};
            const Matrix3 r = build(c, built);
            const Triple t = derive(c, r);
            const double error = largest_difference(build(c, t), r);
            // psi is folded into [0, 90] in the half-turn band; kappa comes from the trace to about 0.02
            // degrees there, and a rotation within 0.06 degrees of a half-turn may be given as one.
            const bool half_turn_branch = std::sin(t.a3 * M_PI / 180) < 0.0009;
            // sin kappa < 0.0009 is within about 0.05 degrees of 180, where psi must come back
            // folded into [0, 90]. kappa must stay within 0.08 degrees of the built value
            // everywhere.
            const bool good = !std::isnan(t.a1) && !std::isnan(t.a2) && !std::isnan(t.a3) &&
                              in_ranges(c, t) && error <= tolerance && (!half_turn_branch || t.a2 <= 90) &&
                              std::fabs(t.a3 - kappa) < 0.08;
            if (!good) {
                ++failures;
                ADD_FAILURE() << "built (" << built.a1 << ", " << built.a2 << ", " << built.a3
                              << ") derived (" << t.a1 << ", " << t.a2 << ", " << t.a3 << ") rebuild error "
                              << error;
            }
        }
    }
}

TEST(RotationDerive, MatricesThatAreNotRotationsGiveNoNaN) {
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> uniform(-1, 1);
    for (const auto& c : conventions) {
        SCOPED_TRACE(c.code);
        for (int n = 0; n < 2000; ++n) {
            // Rotations scaled by up to 10 % and perturbed element by element by up to 0.05.
            Matrix3 r = build(
                c, {static_cast<real>(180 + 180 * uniform(generator)),
                    static_cast<real>(90 + 90 * uniform(generator)),
                    static_cast<real>(n % 2 ? 178 + 2 * uniform(generator) : 90 + 90 * uniform(generator))});
            // The scale lies in [0.9, 1.1] and each element then moves by up to 0.05, so element
            // magnitudes can exceed 1. Odd n put the third angle in [176, 180), near the
            // half-turn.
            const double scale = 1 + 0.1 * uniform(generator);
            for (real& element : r) element = static_cast<real>(element * scale + 0.05 * uniform(generator));
            const Triple t = derive(c, r);
            // ASSERT ends the test at the first NaN, and the case number identifies the draw.
            // Out-of-range angles are only counted with EXPECT.
            ASSERT_FALSE(std::isnan(t.a1) || std::isnan(t.a2) || std::isnan(t.a3))
                << "case " << n << ": " << t.a1 << " " << t.a2 << " " << t.a3;
            EXPECT_TRUE(in_ranges(c, t)) << t.a1 << " " << t.a2 << " " << t.a3;
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Angle checks.

TEST(AngleCheck, QuietForTheAnglesOfTheMatrix) {
    for (const auto& c : conventions) {
        SCOPED_TRACE(c.code);
        // Both option sets must stay quiet for the angles derived from the matrix itself, so
        // neither tolerance is tighter than the derivation's own error.
        for (const AngleCheckOptions& options : {AngleCheckOptions{}, angle_calculator_checks}) {
            const Matrix3 r = build(c, {123.4f, 56.7f, 89.1f});
            const Triple t = derive(c, r);
            std::ostringstream out;
            c.check(t.a1, t.a2, t.a3, r, out, options);
            EXPECT_EQ(out.str(), "");
        }
    }
}

TEST(AngleCheck, WarnsBeyondEachRoutinesTolerance) {
    struct Case {
        const char* code;
        double tolerance;
        bool calculator;
    };
    const Case cases[] = {
        {"ZYZ", 0.0003, false}, {"ZXZ", 0.0002, false}, {"XZK", 0.003, false}, {"XYK", 0.003, false},
        {"ZYZ", 0.0001, true},  {"ZXZ", 0.0001, true},  {"XZK", 0.002, true},  {"XYK", 0.002, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.code << (k.calculator ? " angle calculator" : " rotation function"));
        const Convention& c = convention_of(k.code);
        const AngleCheckOptions options = k.calculator ? angle_calculator_checks : AngleCheckOptions{};
        const Triple angles{40, 60, 80};
        // Elements 0, 4 and 8 are the diagonal in either storage order. Each is bumped by 0.8 and
        // then 1.2 times the tolerance, which brackets the warning threshold for every convention
        // and option set.
        for (int element = 0; element < 9; element += 4) {
            for (double factor : {0.8, 1.2}) {
                Matrix3 r = build(c, angles);
                r[static_cast<std::size_t>(element)] += static_cast<real>(factor * k.tolerance);
                std::ostringstream out;
                c.check(angles.a1, angles.a2, angles.a3, r, out, options);
                // Any output counts as a warning, so silence below the threshold and any text
                // above it is all that is asserted.
                EXPECT_EQ(out.str().empty(), factor < 1) << "element " << element << ", factor " << factor;
            }
        }
    }
}

TEST(AngleCheck, WarningListsGivenMatrixAnglesAndRebuiltMatrix) {
    std::ostringstream out;
    // Called without options, so the defaults apply. The angles (10, 0, 0) build Rz(10), with cos
    // 10 = 0.9848 and sin 10 = 0.1736, which differs from the identity.
    ckeul1(10, 0, 0, identity_matrix, out);
    // The given matrix is printed row by row to 3 decimals and the rebuilt one to 4, with each
    // line prefixed by the routine name.
    EXPECT_EQ(out.str(),
              " CKEUL1> *Warning* Error extracting angles from this rotation matrix\n"
              " CKEUL1>     1.000  0.000  0.000    0.000  1.000  0.000    0.000  0.000  1.000\n"
              " CKEUL1> Extracted angles are :     10.000     0.000     0.000\n"
              " CKEUL1> New rotation matrix is\n"
              " CKEUL1>     0.9848 -0.1736  0.0000    0.1736  0.9848  0.0000    0.0000  0.0000  1.0000\n");
}

TEST(AngleCheck, EachRoutineNamesItselfAndTheCalculatorPrintsNarrow) {
    // A quarter turn about x in each convention (Rz(270) Ry(90) Rz(90) in "ZYZ"), compared with the
    // identity: every routine warns.
    struct Case {
        const char* code;
        Triple angles;
        const char* name;
        const char* angles_text;
    };
    const Case cases[] = {
        {"ZYZ", {270, 90, 90}, "CKEUL1", "   270.000    90.000    90.000"},
        {"ZXZ", {0, 90, 0}, "CKEUL2", "     0.000    90.000     0.000"},
        {"XZK", {0, 90, 90}, "CKPOL1", "     0.000    90.000    90.000"},
        {"XYK", {0, 90, 90}, "CKPOL2", "     0.000    90.000    90.000"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        const Convention& c = convention_of(k.code);
        const std::string prefix = std::string(" ") + k.name + "> ";
        std::ostringstream wide, narrow;
        // The same angles and matrix are checked under both option sets. Only the last line, the
        // rebuilt matrix, differs: 4 decimals by default and 3 under angle_calculator_checks.
        c.check(k.angles.a1, k.angles.a2, k.angles.a3, identity_matrix, wide, AngleCheckOptions{});
        c.check(k.angles.a1, k.angles.a2, k.angles.a3, identity_matrix, narrow, angle_calculator_checks);
        const std::string heading =
            prefix + "*Warning* Error extracting angles from this rotation matrix\n" + prefix +
            "    1.000  0.000  0.000    0.000  1.000  0.000    0.000  0.000  1.000\n" + prefix +
            "Extracted angles are : " + k.angles_text + "\n" + prefix + "New rotation matrix is\n";
        EXPECT_EQ(wide.str(),
                  heading + prefix +
                      "    1.0000  0.0000  0.0000    0.0000  0.0000 -1.0000    0.0000  1.0000  0.0000\n");
        EXPECT_EQ(
            narrow.str(),
            heading + prefix + "    1.000  0.000  0.000    0.000  0.000 -1.000    0.000  1.000  0.000\n");
    }
}

TEST(AngleCheck, NotANumberCountsAsDisagreement) {
    std::ostringstream out;
    // A NaN angle must produce the warning, so the checks do not let a NaN comparison pass as
    // agreement.
    ckpol1(std::nanf(""), 10, 20, identity_matrix, out);
    EXPECT_NE(out.str().find(" CKPOL1> *Warning*"), std::string::npos);
}

// ------------------------------------------------------------------------------------------------
// Stereographic projection.

TEST(Stproj, PlotsHandValues) {
    struct Case {
        real phi, psi, x, y;
    };
    // sqrt(0.5) is sin 45 = cos 45, used for the 45-degree hand values.
    const real half_root = static_cast<real>(std::sqrt(0.5));
    const Case cases[] = {
        {0, 90, 1, 0},                                    // axis along x: right edge
        {0, 0, 0, 1},                                     // the polar axis: top
        {137, 0, 0, 1},                                   // phi does not matter on the pole
        {0, 180, 0, -1},                                  // the opposite pole: bottom
        {90, 90, 0, 0},                                   // along the projection direction: centre
        {180, 90, -1, 0},                                 // axis along -x: left edge
        {45, 90, half_root / (1 + half_root), 0},         // x = cos 45 / (1 + sin 45)
        {0, 45, half_root, half_root},                    // in the x-polar plane: on the unit circle
        {30, 60, 0.75f / 1.4330127f, 0.5f / 1.4330127f},  // 1 + sin 60 sin 30 = 1.4330127
    };
    // Both polar codes share one table: the projected point depends only on phi and psi, whichever
    // axis is polar.
    for (const std::string_view code : {"XZK", "XYK"}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(testing::Message() << code << " (" << k.phi << ", " << k.psi << ")");
            // x and y start at 9, far from any expected value, so a call that failed to write them
            // cannot pass.
            real x = 9, y = 9;
            stproj(k.phi, k.psi, x, y, code);
            EXPECT_NEAR(x, k.x, 1e-6);
            EXPECT_NEAR(y, k.y, 1e-6);
        }
    }
}

TEST(Stproj, MirrorAndOppositeAxisSymmetries) {
    std::mt19937 generator(3);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (int n = 0; n < 500; ++n) {
        const auto phi = static_cast<real>(360 * uniform(generator));
        const auto psi = static_cast<real>(180 * uniform(generator));
        real x = 0, y = 0, xm = 0, ym = 0, xo = 0, yo = 0;
        stproj(phi, psi, x, y, "XZK");
        // Mirroring phi to 360 - phi must leave the point unchanged.
        stproj(360 - phi, psi, xm, ym, "XZK");
        // The opposite axis (phi + 180, 180 - psi) must land on the negated point. phi + 180 can
        // exceed 360 here, so stproj must accept angles beyond one turn.
        stproj(phi + 180, 180 - psi, xo, yo, "XZK");
        EXPECT_NEAR(xm, x, 1e-5);
        EXPECT_NEAR(ym, y, 1e-5);
        EXPECT_NEAR(xo, -x, 1e-5);
        EXPECT_NEAR(yo, -y, 1e-5);
        // Every axis must project inside the unit disc, with a margin for rounding.
        EXPECT_LE(x * x + y * y, 1 + 1e-5);
    }
}

TEST(Stproj, UnknownPolarConventionIsFatal) {
    real x = 0, y = 0;
    try {
        // A non-polar code must throw FatalError. If stproj returned instead, FAIL() reports it.
        stproj(10, 20, x, y, "ZYZ");
        FAIL() << "no fatal error";
    } catch (const FatalError& error) {
        // The error must be of kind terminate and carry exactly three lines: an empty line, the
        // STPROJ message naming the code, and " PROGRAM ABORT".
        EXPECT_EQ(error.kind(), FatalKind::terminate);
        EXPECT_EQ(error.lines(),
                  (std::vector<std::string>{"", " STPROJ> *Fatal* Unrecognized Polar angle convention ZYZ",
                                            " PROGRAM ABORT"}));
    }
}

}  // namespace
}  // namespace foundations
