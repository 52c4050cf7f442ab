// Tests of orientation entries: their matrices in each convention, codes, dropped entries and the
// list limits.
#include "kova/commands/orientation_lists.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundations/numerics/rotation.hpp"
#include "kova/tests/command_session.hpp"

namespace kova {
namespace {

using test_support::fatal_lines;
using test_support::Session;

constexpr double pi = 3.14159265358979323846;

using Rows = std::array<std::array<double, 3>, 3>;

// Row-by-column product; the expected Euler matrices are built as Rz(first) times Ry or Rx(second)
// times Rz(third).
Rows product(const Rows& a, const Rows& b) {
    Rows c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

// Right-handed rotations about the coordinate axes, stored row by row as [row][column].
Rows about_z(double degrees) {
    const double c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}
Rows about_y(double degrees) {
    const double c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
Rows about_x(double degrees) {
    const double c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

/// Right-handed rotation by `degrees` about the direction (x, y, z) (Rodrigues' formula).
Rows about_axis(double x, double y, double z, double degrees) {
    // Normalising makes only the direction count: (0, 0, 5) gives the same matrix as (0, 0, 1).
    const double n = std::sqrt(x * x + y * y + z * z);
    const double l[3] = {x / n, y / n, z / n};
    const double c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
    const Rows cross{{{0, -l[2], l[1]}, {l[2], 0, -l[0]}, {-l[1], l[0], 0}}};
    Rows r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = (i == j ? c : 0) + (1 - c) * l[i] * l[j] + s * cross[i][j];
    return r;
}

// foundations::at takes a 1-based row and column, hence the shift into the 0-based expected rows;
// 2e-6 allows for single-precision storage.
void expect_matrix(const Matrix3& actual, const Rows& expected, const std::string& what) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(foundations::at(actual, i, j), expected[i - 1][j - 1], 2e-6)
                << what << ", element (" << i << ", " << j << ")";
}

// LOCR before any EULE gets ZYZ; after EULE ZXZ both a bare entry and one ending in EULER take
// ZXZ, so the trailing word picks the Euler family, not the axes.
TEST(Gtmatx, EulerianEntriesTakeTheConventionInForce) {
    Session run;
    run.commands({"LOCR 10 20 30", "EULE ZXZ", "LOCR 10 20 30", "LOCR 10 20 30 EULER"});
    const shouit& lists = run.state.shouit;
    ASSERT_EQ(lists.nlocr, 3);
    EXPECT_EQ(lists.cdlocr[0], "EZYZ");
    EXPECT_EQ(lists.cdlocr[1], "EZXZ");
    EXPECT_EQ(lists.cdlocr[2], "EZXZ");
    EXPECT_EQ(lists.anlocr[1], (Triple{10, 20, 30}));
    expect_matrix(lists.rmlocr[0], product(product(about_z(10), about_y(20)), about_z(30)), "ZYZ");
    expect_matrix(lists.rmlocr[1], product(product(about_z(10), about_x(20)), about_z(30)), "ZXZ");
    EXPECT_EQ(run.messages(), "");
}

TEST(Gtmatx, PolarEntriesTakeThePolarConvention) {
    Session run;
    run.commands({"POLA XYK", "MATR 45 90 180 P", "POLA XZK", "SYMS 90 90 90 POLAR", "ANGL 0 30 60 p"});
    // XYK axis (sin psi cos phi, cos psi, -sin psi sin phi); XZK axis (sin psi cos phi, sin psi sin phi, cos
    // psi).
    const double h = std::sqrt(0.5);
    // Worked: XYK with phi 45, psi 90 gives the axis (cos 45, 0, -sin 45) = (h, 0, -h); XZK with
    // phi 90, psi 90 gives (0, 1, 0); ANGL 0 30 gives (sin 30, 0, cos 30). The polar word may be
    // P, POLAR or lower-case p.
    EXPECT_EQ(run.state.shouit.cdmatr[0], "PXYK");
    expect_matrix(run.state.shouit.rmmatr[0], about_axis(h, 0, -h, 180), "MATR");
    EXPECT_EQ(run.state.shosym.cdsyms[0], "PXZK");
    expect_matrix(run.state.shosym.rmsyms[0], about_axis(0, 1, 0, 90), "SYMS");
    EXPECT_EQ(run.state.shouit.cdangl[0], "PXZK");
    expect_matrix(run.state.shouit.rmangl[0], about_axis(0.5, 0, std::sqrt(0.75), 60), "ANGL");
}

// Each case fails in a different way: a POLA or EULE name that is not known, or a final letter
// that is not E or P; V, which LOCS accepts, is refused here.
TEST(Gtmatx, UnknownConventionsAndLettersDropTheEntry) {
    struct Case {
        std::vector<std::string> lines;
        const char* warning;
    };
    const Case cases[] = {
        {{"POLA ABC", "LOCR 10 20 30 P"},
         " GTMATX> *Warning* Unknown Polar Angle Type <ABC> -- Axis IGNORED\n"},
        {{"EULE XYZ", "LOCR 10 20 30"},
         " GTMATX> *Warning* Unknown Euler Angle Type <XYZ> -- Axis IGNORED\n"},
        {{"LOCR 1 2 3 V"}, " GTMATX> *Warning* Unknown Angle Type <V>, Only E or P supported -- IGNORED\n"},
        {{"LOCR 1 2 3 Q"}, " GTMATX> *Warning* Unknown Angle Type <Q>, Only E or P supported -- IGNORED\n"},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        // The refused entry is not counted, and only its one warning is written.
        EXPECT_EQ(run.state.shouit.nlocr, 0) << c.lines.back();
        EXPECT_EQ(run.messages(), c.warning) << c.lines.back();
        // The slot's letter is not left behind for the next entry.
        EXPECT_EQ(run.state.shouit.cdlocr[0], "EZXZ") << c.lines.back();
    }

    // A dropped entry takes no slot: after a P entry and a refused Q entry, the plain entry
    // becomes the second, in slot 1, with the ZYZ convention.
    Session next;
    next.commands({"LOCR 1 2 3 P", "LOCR 5 5 5 Q", "LOCR 10 20 30"});
    ASSERT_EQ(next.state.shouit.nlocr, 2);
    EXPECT_EQ(next.state.shouit.cdlocr[1], "EZYZ");
    expect_matrix(next.state.shouit.rmlocr[1], product(product(about_z(10), about_y(20)), about_z(30)),
                  "reused");
}

// Angles are kept as typed and -1000 is used as an angle like any other: -1000 + 3 x 360 = 80, so
// its matrix equals that of 80 20 30.
TEST(Gtmatx, FirstAngleBelowMinus999StillBuilds) {
    Session run;
    run.commands({"LOCR -1000 20 30", "LOCR 80 20 30"});
    ASSERT_EQ(run.state.shouit.nlocr, 2);
    EXPECT_EQ(run.state.shouit.anlocr[0], (Triple{-1000, 20, 30}));
    expect_matrix(run.state.shouit.rmlocr[0], product(product(about_z(80), about_y(20)), about_z(30)),
                  "-1000");
}

TEST(Gtmatx, VectorAndDirectionAxes) {
    // The angle between (0.005, 0.005, -1) and +z: its cosine is -1 / sqrt(1 + 2 x 0.005^2), about
    // 179.6 degrees.
    const double tilted = std::acos(-1 / std::sqrt(1 + 2 * 0.005 * 0.005));
    struct Case {
        const char* line;
        Rows matrix;
        Triple polar;  // derived back with polar1
    };
    // The fourth value sets the turn: 2, 4, 3 and 6 give 180, 90, 120 and 60 degrees, while 120 is
    // taken as 120 degrees itself. For D the third value is cos psi, so 0.5 gives psi 60.
    const Case cases[] = {
        {"LOCS 0 0 1 2 V", about_axis(0, 0, 1, 180), {0, 0, 180}},
        {"LOCS 1 1 0 4 V", about_axis(1, 1, 0, 90), {45, 90, 90}},
        {"LOCS 0 0 5 120 V", about_axis(0, 0, 1, 120), {0, 0, 120}},
        // x and y too small for phi (which stays 0) still tilt the axis: psi = arccos(z / length).
        {"LOCS 0.005 0.005 -1 3 V",
         about_axis(std::sin(tilted), 0, std::cos(tilted), 120),
         {0, static_cast<real>(tilted * 180 / pi), 120}},
        {"LOCS 1 0 0.5 2 D", about_axis(std::sqrt(0.75), 0, 0.5, 180), {0, 60, 180}},
        // phi = atan2(-1, 0) = -90 degrees and psi = arccos 0 = 90: the axis is -y.
        {"LOCS 0 -1 0 6 D", about_axis(0, -1, 0, 60), {270, 90, 60}},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands({c.line});
        ASSERT_EQ(run.state.locaxs.naxis, 1) << c.line;
        // A single LOCS line fills locrot[0]; polar1 then derives phi, psi and kappa back from it,
        // and reports the -y axis's phi of -90 as 270.
        Matrix3 r = run.state.loksym.locrot[0];
        expect_matrix(r, c.matrix, c.line);
        real phi = -1000, psi = 0, kappa = 0;
        foundations::polar1(phi, psi, kappa, r);
        // Deriving a half-turn back in single precision is good to a few hundredths of a degree.
        EXPECT_NEAR(phi, c.polar[0], 0.03) << c.line;
        EXPECT_NEAR(psi, c.polar[1], 0.03) << c.line;
        EXPECT_NEAR(kappa, c.polar[2], 0.03) << c.line;
    }
}

// The D warning prints the bad cosine in a ten-wide field with four decimals, as in the case of 2.
TEST(Gtmatx, UnusableAxesAreDroppedWithAWarningThatSaysWhy) {
    const std::string unknown =
        " GTMATX> *Warning* Unknown Axis Specification <Q>, Only E, P, V, or D supported -- IGNORED\n";
    const std::string zero = " GTMATX> *Warning* The V axis vector has zero length -- Axis IGNORED\n";
    const auto no_cosine = [](const char* value) {
        return std::string(" GTMATX> *Warning* The third value of the D axis, ") + value +
               ", is no cosine (outside -1..1) -- Axis IGNORED\n";
    };
    const auto no_fold = [](char letter) {
        return std::string(" GTMATX> *Warning* The ") + letter +
               " axis has no fold of 1 or more (a fold word under 1, or an angle of whole turns) -- Axis IGNORED\n";
    };
    struct Case {
        const char* line;
        std::string message;
    };
    const Case cases[] = {
        {"LOCS 0 0 1 3 Q", unknown},
        {"LOCS 0 0 0 2 V", zero},
        {"LOCS 0 0 2 2 D", no_cosine("    2.0000")},
        {"LOCS 0 0 -1.5 2 D", no_cosine("   -1.5000")},
        {"LOCS 0 0 1 0.5 V", no_fold('V')},  // fold below 1
        {"LOCS 0 0 1 720 V", no_fold('V')},  // a whole number of turns
        {"LOCS 0 0 1 360 D", no_fold('D')},
    };
    // A good axis goes first, so the refused one would land in slot 1: the count stays 1, and slot
    // 1 holds neither a NaN from a zero-length vector nor the refused axis's letter or fold.
    for (const auto& c : cases) {
        Session run;
        run.commands({"LOCS 0 0 1 2 V", c.line});
        EXPECT_EQ(run.state.locaxs.naxis, 1) << c.line;
        EXPECT_EQ(run.messages(), c.message) << c.line;
        for (real x : run.state.loksym.locrot[1]) EXPECT_FALSE(std::isnan(x)) << c.line;
        // The slot is as at start-up: the next axis without fold or letter is a polar two-fold.
        EXPECT_EQ(run.state.locaxs.axtype[1], 'P') << c.line;
        EXPECT_EQ(run.state.locaxs.axfold[1], 2) << c.line;
    }
}

// Regression: an E or P axis whose fold word gave no fold was dropped with the unknown-letter
// warning. Its rotation is in its angles: it is kept with fold 0, which the local-symmetry set-up
// takes from the rotation.
TEST(Gtmatx, EulerianAndPolarAxesWithoutAFoldKeepTheirRotation) {
    Session run;
    // Worked: 0 0 90 P is the z axis with kappa 90, a four-fold. The fold words 720, 0.5 and 360
    // give no fold, yet each entry is counted with fold 0 and keeps the matrix from its angles.
    run.commands({"LOCS 0 0 90 720 P", "LOCS 30 60 180 0.5 P", "LOCS 30 60 180 360 P"});
    ASSERT_EQ(run.state.locaxs.naxis, 3);
    EXPECT_EQ(run.messages(), "");
    for (std::size_t a = 0; a < 3; ++a) EXPECT_EQ(run.state.locaxs.axfold[a], 0) << a;
    expect_matrix(run.state.loksym.locrot[0], about_z(90), "four-fold about z");
    real phi = -1000, psi = 0, kappa = 0;
    Matrix3 r = run.state.loksym.locrot[1];
    foundations::polar1(phi, psi, kappa, r);
    EXPECT_NEAR(kappa, 180, 0.03);
}

TEST(Gtmatx, LocsFoldWordIsReadAsANumber) {
    // With V where the fold number should be, the line ends the run as an unreadable number, not
    // as an unknown axis letter.
    const auto lines = fatal_lines({"LOCS 0 0 1 V"}, foundations::FatalKind::number_reader);
    EXPECT_FALSE(lines.empty());
}

// LOCU with P before any POLA takes the XZK polar convention and switches the update on.
TEST(Gtmatx, UpdateEntryOffWhenItsConventionIsUnknown) {
    Session good;
    good.commands({"LOCU 10 20 30 P"});
    EXPECT_EQ(good.state.cntrol.ilocu, 1);
    EXPECT_EQ(good.state.updati.cdlocu, "PXZK");

    Session bad;
    // The second LOCU is refused, which switches the update off and resets its code even though
    // the first one was accepted.
    bad.commands({"LOCU 10 20 30", "EULE ABC", "LOCU 1 2 3"});
    EXPECT_EQ(bad.state.cntrol.ilocu, 0);
    EXPECT_EQ(bad.state.updati.cdlocu, "EZXZ");
    EXPECT_EQ(bad.messages(), " GTMATX> *Warning* Unknown Euler Angle Type <ABC> -- Axis IGNORED\n");
}

// rmloco starts as the identity. A refused LOCO leaves the previous LOCO's code, angles and matrix
// whole, and LOCO never switches on the LOCU update.
TEST(Gtmatx, ParticleOrientationKeepsThePreviousOneWhole) {
    Session run;
    EXPECT_EQ(run.state.updati.rmloco, foundations::identity_matrix);
    run.commands({"LOCO 10 20 30", "LOCO 1 2 3 Q"});
    const updati& u = run.state.updati;
    EXPECT_EQ(u.cdloco, "EZYZ");
    EXPECT_EQ(u.anloco, (Triple{10, 20, 30}));
    expect_matrix(u.rmloco, product(product(about_z(10), about_y(20)), about_z(30)), "LOCO");
    EXPECT_EQ(run.state.cntrol.ilocu, 0);

    Session first;
    // A refused first LOCO leaves the start-up values: the identity, EZXZ and zero angles.
    first.commands({"POLA XXX", "LOCO 1 2 3 P"});
    EXPECT_EQ(first.state.updati.rmloco, foundations::identity_matrix);
    EXPECT_EQ(first.state.updati.cdloco, "EZXZ");
    EXPECT_EQ(first.state.updati.anloco, (Triple{0, 0, 0}));
}

// For each of the four angle lists, ten entries are accepted and the eleventh ends the run with a
// blank line, the message and PROGRAM ABORT; LOCS axes stop at ten the same way.
TEST(Gtmatx, EleventhEntryIsFatalAfterTenAccepted) {
    struct Case {
        std::string keyword;
        OrientationList list;
    };
    const Case cases[] = {{"LOCR", OrientationList::locr},
                          {"MATR", OrientationList::matr},
                          {"SYMS", OrientationList::syms},
                          {"ANGL", OrientationList::angl}};
    for (const auto& c : cases) {
        std::vector<std::string> lines(10, c.keyword + " 10 20 30");
        Session ten;
        ten.commands(lines);
        EXPECT_EQ(orientation_list(ten.state, c.list).count, 10) << c.keyword;
        lines.push_back(c.keyword + " 1 2 3");
        EXPECT_EQ(fatal_lines(lines),
                  (std::vector<std::string>{"", " INTPRT> *Fatal* Too many input angles. Maximum is 10",
                                            " PROGRAM ABORT"}))
            << c.keyword;
    }
    std::vector<std::string> axes(11, "LOCS 0 0 1 2 V");
    EXPECT_EQ(fatal_lines(axes)[1], " INTPRT> *Fatal* Too many local symmetry axis. Maximum is 10");
}

}  // namespace
}  // namespace kova
