// Symmetry-redundant points of the search grid and the orientations related to a test
// orientation: checked against a brute-force reference that works on rotation matrices built
// from the known axes of each crystal's operators.
#include "foundations/crystal/redundant_orientations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/numerics/rotation.hpp"

namespace foundations {
namespace {

const double root3 = std::sqrt(3.0);

// AXABZ orthogonalisation of a cell with a = b = c = 1: rectangular, or hexagonal (gamma 120).
Matrix3 orthogonalisation(bool hexagonal) {
    if (!hexagonal) return identity_matrix;
    return Matrix3{1, 0, 0, -0.5f, static_cast<real>(root3 / 2), 0, 0, 0, 1};  // columns a, b, c
}
// Its inverse, by hand.
Matrix3 deorthogonalisation(bool hexagonal) {
    if (!hexagonal) return identity_matrix;
    return Matrix3{1, 0, 0, static_cast<real>(1 / root3), static_cast<real>(2 / root3), 0, 0, 0, 1};
}

spgcym symmetry_of(const std::string& group_a, const std::string& group_b) {
    static const auto table = [] {
        auto t = std::make_unique<symspg>();
        inispg(*t);
        return t;
    }();
    spgcym symmetry;
    std::ostringstream print, terminal;
    symtns(1, group_a, symmetry, terminal);
    symtns(2, group_b, symmetry, terminal);
    spgsym(1, *table, symmetry, print, terminal);
    spgsym(2, *table, symmetry, print, terminal);
    return symmetry;
}

Matrix3 rotation_about(double x, double y, double z, double degrees) {
    real phi = static_cast<real>(std::atan2(y, x) / 0.017453292);
    real psi = static_cast<real>(std::acos(z / std::sqrt(x * x + y * y + z * z)) / 0.017453292);
    real kappa = static_cast<real>(degrees);
    Matrix3 r{};
    polar1(phi, psi, kappa, r);
    return r;
}

// The proper rotations of a point group in the orthogonal frame, from their axes (AXABZ: a along
// x, c along z; in the hexagonal cells b lies at 120 degrees from a in the xy plane).
std::vector<Matrix3> orthogonal_group(const std::string& group) {
    std::vector<Matrix3> g{identity_matrix};
    if (group == "P2") g.push_back(rotation_about(0, 1, 0, 180));
    if (group == "P222")
        for (int axis = 0; axis < 3; ++axis)
            g.push_back(rotation_about(axis == 0, axis == 1, axis == 2, 180));
    if (group == "P3" || group == "P6") {
        const int fold = group == "P3" ? 3 : 6;
        for (int k = 1; k < fold; ++k) g.push_back(rotation_about(0, 0, 1, 360.0 * k / fold));
    }
    return g;
}

Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    matmpy(a, b, c);
    return c;
}

Matrix3 transposed(const Matrix3& a) {
    Matrix3 t{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(t, i, j) = at(a, j, i);
    return t;
}

bool same_matrix(const Matrix3& a, const Matrix3& b) {
    for (std::size_t e = 0; e < 9; ++e)
        if (std::fabs(a[e] - b[e]) > 1.0e-3f) return false;
    return true;
}

std::vector<Matrix3> grid_rotations(const SearchGrid& grid) {
    std::vector<Matrix3> rotations(static_cast<std::size_t>(grid.points()));
    for (int i1 = 1; i1 <= grid.ngrid[0]; ++i1)
        for (int i2 = 1; i2 <= grid.ngrid[1]; ++i2)
            for (int i3 = 1; i3 <= grid.ngrid[2]; ++i3) {
                real t[3] = {grid.start[0] + static_cast<real>(i1 - 1) * grid.step[0],
                             grid.start[1] + static_cast<real>(i2 - 1) * grid.step[1],
                             grid.start[2] + static_cast<real>(i3 - 1) * grid.step[2]};
                Matrix3& r = rotations[static_cast<std::size_t>(grid.packed(i1, i2, i3))];
                if (grid.srchty == "E")
                    euler1(t[0], t[1], t[2], r);
                else
                    polar1(t[0], t[1], t[2], r);
            }
    return rotations;
}

// Visiting order of symred: i1 outermost, i3 innermost.
std::vector<std::size_t> visiting_order(const SearchGrid& grid) {
    std::vector<std::size_t> order;
    for (int i1 = 1; i1 <= grid.ngrid[0]; ++i1)
        for (int i2 = 1; i2 <= grid.ngrid[1]; ++i2)
            for (int i3 = 1; i3 <= grid.ngrid[2]; ++i3)
                order.push_back(static_cast<std::size_t>(grid.packed(i1, i2, i3)));
    return order;
}

// The points a reference sweep removes: in visiting order, a point not yet removed removes every
// other point whose rotation is Tb R Ta^-1 of its own for operators Ta, Tb of crystals A and B.
std::vector<bool> reference_removed(const SearchGrid& grid, const std::vector<Matrix3>& group_a,
                                    const std::vector<Matrix3>& group_b) {
    const auto rotations = grid_rotations(grid);
    std::vector<bool> removed(rotations.size(), false);
    for (std::size_t here : visiting_order(grid)) {
        if (removed[here]) continue;
        for (const Matrix3& ta : group_a)
            for (const Matrix3& tb : group_b) {
                const Matrix3 mate = product(product(tb, rotations[here]), transposed(ta));
                for (std::size_t there = 0; there < rotations.size(); ++there)
                    if (there != here && !removed[there] && same_matrix(mate, rotations[there]))
                        removed[there] = true;
            }
    }
    return removed;
}

std::vector<real> distinct_values(std::int64_t count) {
    std::vector<real> map(static_cast<std::size_t>(count));
    for (std::size_t p = 0; p < map.size(); ++p) map[p] = static_cast<real>(p) + 0.5f;
    return map;
}

// Euler grid whose crystal mates fall exactly on grid points; theta2 avoids 0 and 180, where one
// rotation has many angle triples.
SearchGrid euler_grid() {
    SearchGrid grid;
    grid.start = {0, 15, 0};
    grid.step = {30, 30, 30};
    grid.ngrid = {12, 6, 12};
    return grid;
}

TEST(Symred, RemovesExactlyTheLaterEquivalentPoints) {
    struct Case {
        const char* group_a;
        const char* group_b;
        bool hexagonal;
        bool fixed_points;  // some grid orientation is mapped onto itself by an operator pair
    };
    const Case cases[] = {
        {"P1", "P1", false, false},  {"P2", "P1", false, false}, {"P1", "P2", false, false},
        {"P222", "P2", false, true}, {"P3", "P1", true, false},  {"P1", "P3", true, false},
        {"P3", "P3", true, false},   {"P6", "P6", true, false},  {"P6", "P1", true, false},
    };
    const SearchGrid grid = euler_grid();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group_a) + " " + c.group_b);
        const spgcym symmetry = symmetry_of(c.group_a, c.group_b);
        auto map = distinct_values(grid.points());
        std::ostringstream terminal;
        const std::int64_t count = symred(map, grid, orthogonalisation(c.hexagonal),
                                          deorthogonalisation(c.hexagonal), symmetry, 0, 0, terminal);
        const auto expected =
            reference_removed(grid, orthogonal_group(c.group_a), orthogonal_group(c.group_b));
        std::int64_t expected_count = 0;
        for (std::size_t p = 0; p < map.size(); ++p) {
            expected_count += expected[p];
            const real unchanged = static_cast<real>(p) + 0.5f;
            EXPECT_EQ(map[p], expected[p] ? symmetry_redundant : unchanged) << p;
        }
        EXPECT_EQ(count, expected_count);
        // Without fixed points the operators of both crystals leave exactly 1 / (|A| |B|) of the rotations.
        const auto group_order = orthogonal_group(c.group_a).size() * orthogonal_group(c.group_b).size();
        if (!c.fixed_points) {
            EXPECT_EQ(static_cast<std::size_t>(grid.points() - count) * group_order,
                      static_cast<std::size_t>(grid.points()));
        }
        if (count == 0) {
            EXPECT_EQ(terminal.str(), "");
        }
    }
}

TEST(Symred, ReportsTheCountAndShare) {
    const SearchGrid grid = euler_grid();
    auto map = distinct_values(grid.points());
    std::ostringstream terminal;
    symred(map, grid, orthogonalisation(true), deorthogonalisation(true), symmetry_of("P3", "P1"), 0, 0,
           terminal);
    // 864 points, 2/3 of them removed: 576, 66.7 percent rounds to 67.
    EXPECT_EQ(terminal.str(), " SYMRED>      576 grid points ( 67%) are removed due to symmetry\n");
}

TEST(Symred, DoesNothingWithLocalSymmetryOrTranslationTaskOrEmptyGrid) {
    const spgcym symmetry = symmetry_of("P2", "P2");
    struct Case {
        int nloc;
        int tftype;
        int first_count;
    };
    for (const Case& c : {Case{2, 0, 12}, Case{0, 1, 12}, Case{0, 0, 0}}) {
        SearchGrid grid = euler_grid();
        const auto before = distinct_values(grid.points());
        grid.ngrid[0] = c.first_count;
        auto map = before;
        std::ostringstream terminal;
        EXPECT_EQ(symred(map, grid, identity_matrix, identity_matrix, symmetry, c.nloc, c.tftype, terminal),
                  0);
        EXPECT_EQ(map, before);
        EXPECT_EQ(terminal.str(), "");
    }
}

TEST(Symred, MarkedPointsAreNeitherSourceNorTarget) {
    // Crystal A in P2: point (0, 45, 0) and its mate. With the first already marked the mate
    // survives, because a removed point removes nothing.
    const SearchGrid grid = euler_grid();
    const spgcym symmetry = symmetry_of("P2", "P1");
    auto map = distinct_values(grid.points());
    const std::size_t first = static_cast<std::size_t>(grid.packed(1, 2, 1));
    map[first] = -3.0e20f;
    std::ostringstream terminal;
    symred(map, grid, identity_matrix, identity_matrix, symmetry, 0, 0, terminal);
    EXPECT_EQ(map[first], -3.0e20f);
    // Rz(0) Ry(45) Rz(0) Ry(180)^-1 = Rz(180) Ry(135) Rz(180): theta1 = 180, theta2 = 135, theta3 = 180.
    const std::size_t mate = static_cast<std::size_t>(grid.packed(7, 5, 7));
    EXPECT_EQ(map[mate], static_cast<real>(mate) + 0.5f);
}

TEST(Symred, KeepsAPointThatAnOperatorPairMapsOntoItself) {
    // Regression: the peak of a two-fold along x, perpendicular to the crystal two-fold along y,
    // was removed as its own mate (Ry Rx(180) Ry^-1 = Rx(180)). The grid holds no other copy of it.
    SearchGrid grid;
    grid.srchty = "P";
    grid.start = {-20, 60, 160};
    grid.step = {10, 10, 10};
    grid.ngrid = {5, 7, 3};
    auto map = distinct_values(grid.points());
    const std::size_t peak = static_cast<std::size_t>(grid.packed(3, 4, 3));  // phi 0, psi 90, kappa 180
    map[peak] = 1000;
    std::ostringstream terminal;
    symred(map, grid, identity_matrix, identity_matrix, symmetry_of("P2", "P2"), 0, 0, terminal);
    EXPECT_EQ(map[peak], 1000.0f);
}

TEST(Symred, TrigonalMateUsesTheInverseOperator) {
    // Regression: crystal A's operator was applied as the transpose of the integer matrix, which in
    // a hexagonal lattice is not a rotation. Point (0, 45, 120) in P3 has its mate at
    // (0, 45, 0) = R Rz(120)^-1, visited first, so (0, 45, 120) and (0, 45, 240) are removed.
    const SearchGrid grid = euler_grid();
    auto map = distinct_values(grid.points());
    std::ostringstream terminal;
    symred(map, grid, orthogonalisation(true), deorthogonalisation(true), symmetry_of("P3", "P1"), 0, 0,
           terminal);
    EXPECT_NE(map[static_cast<std::size_t>(grid.packed(1, 2, 1))], symmetry_redundant);
    EXPECT_EQ(map[static_cast<std::size_t>(grid.packed(1, 2, 5))], symmetry_redundant);
    EXPECT_EQ(map[static_cast<std::size_t>(grid.packed(1, 2, 9))], symmetry_redundant);
    EXPECT_NE(map[static_cast<std::size_t>(grid.packed(1, 2, 2))], symmetry_redundant);
}

TEST(Symred, MatesBetweenGridPointsGoToTheNearest) {
    // Crystal B in P3 turns theta1 by 120; with a step of 25 the mate of theta1 = 0 lies at 120,
    // nearest grid point 125 (index 6, 4.8 rounds to 5), and that of 25 at 145 (index 6.8 -> 7).
    SearchGrid grid;
    grid.start = {0, 45, 0};
    grid.step = {25, 10, 10};
    grid.ngrid = {6, 1, 1};
    auto map = distinct_values(grid.points());
    std::ostringstream terminal;
    symred(map, grid, orthogonalisation(true), deorthogonalisation(true), symmetry_of("P1", "P3"), 0, 0,
           terminal);
    // theta1 grid: 0 25 50 75 100 125; 0 -> 120 (125, removed) and 240 (off); 25 -> 145 (off).
    for (std::size_t p = 0; p < 6; ++p) EXPECT_EQ(map[p] == symmetry_redundant, p == 5) << p;
}

TEST(Symred, SinglePointAxisAcceptsDerivedAnglesNearItsStart) {
    // A one-point axis divides by 3: a derived angle less than 1.5 degrees from the start is on
    // it. Crystal A in P2 maps (t1, t2, t3) to (t1 + 180, 180 - t2, 180 - t3).
    struct Case {
        real theta2;
        int removed;
    };
    for (const Case& c : {Case{90, 3}, Case{89.5f, 3}, Case{89, 0}}) {
        SearchGrid grid;
        grid.start = {0, c.theta2, 0};
        grid.step = {180, 5, 90};
        grid.ngrid = {2, 1, 3};
        auto map = distinct_values(grid.points());
        std::ostringstream terminal;
        EXPECT_EQ(
            symred(map, grid, identity_matrix, identity_matrix, symmetry_of("P2", "P1"), 0, 0, terminal),
            c.removed)
            << c.theta2;
    }
}

TEST(Symred, UnknownConventionIsFatal) {
    struct Case {
        const char* type;
        const char* eulcon;
        const char* polcon;
        const char* line;
    };
    const Case cases[] = {
        {"Q", "ZYZ", "XZK", " SYMRED> *Fatal* Unknown search angle Q"},
        {"E", "ZZZ", "XZK", " SYMRED> *Fatal* Unknown Euler angle type ZZZ"},
        {"P", "ZYZ", "XXX", " SYMRED> *Fatal* Unknown Polar angle type XXX"},
    };
    for (const Case& c : cases) {
        SearchGrid grid = euler_grid();
        grid.srchty = c.type;
        grid.eulcon = c.eulcon;
        grid.polcon = c.polcon;
        auto map = distinct_values(grid.points());
        std::ostringstream terminal;
        try {
            symred(map, grid, identity_matrix, identity_matrix, symmetry_of("P2", "P1"), 0, 0, terminal);
            ADD_FAILURE() << "no fatal error";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.lines(), (std::vector<std::string>{"", c.line, " PROGRAM ABORT"}));
        }
    }
}

TEST(Locasu, ListsOrientationsWithTheSameLocalAxis) {
    // A local two-fold along x (crystal P1): an orientation R with R x = +-R0 x has the test
    // orientation's operators exactly (score 0), whatever R does about that axis; others pass only
    // within the tolerance of the coarse grid and score more.
    SearchGrid grid;
    grid.start = {0, 30, 0};
    grid.step = {30, 30, 30};
    grid.ngrid = {12, 5, 12};
    const std::array<real, 3> tstang{30, 60, 90};
    const std::vector<Matrix3> locrot{identity_matrix, rotation_about(1, 0, 0, 180)};
    std::ostringstream print, terminal;
    const auto kept = locasu(tstang, grid, identity_matrix, identity_matrix, symmetry_of("P1", "P1"), 2,
                             locrot, print, terminal, std::string(132, ' '));
    ASSERT_FALSE(kept.empty());
    Matrix3 r0{};
    real a = tstang[0], b = tstang[1], c = tstang[2];
    euler1(a, b, c, r0);
    bool test_orientation_scored_zero = false;
    for (const auto& k : kept) {
        Matrix3 r{};
        real t1 = k.angles[0], t2 = k.angles[1], t3 = k.angles[2];
        euler1(t1, t2, t3, r);
        const double cosine =
            at(r, 1, 1) * at(r0, 1, 1) + at(r, 2, 1) * at(r0, 2, 1) + at(r, 3, 1) * at(r0, 3, 1);
        const bool same_axis = std::fabs(std::fabs(cosine) - 1.0) < 1.0e-4;
        EXPECT_EQ(k.score < 1.0e-3f, same_axis) << k.angles[0] << " " << k.angles[1] << " " << k.angles[2];
        test_orientation_scored_zero = test_orientation_scored_zero || (k.angles == tstang && k.score == 0);
    }
    EXPECT_TRUE(test_orientation_scored_zero);
    const std::string listing = print.str();
    EXPECT_NE(
        listing.find(
            "\n     Checking the Symmetry in the Locked Self Rotation Function --\n\n\n"
            "        Test Angle :     30.000    60.000    90.000,  Angle Type : Euler,  Convention : ZYZ\n"
            "\n        Maximum matrix element difference allowed   0.77645713\n"
            "\n        The Following Angles are related to the test angle\n\n\n"),
        std::string::npos)
        << listing;
}

TEST(Locasu, NeedsTwoOperators) {
    std::ostringstream print, terminal;
    const std::vector<Matrix3> locrot{identity_matrix};
    EXPECT_TRUE(locasu({10, 20, 30}, euler_grid(), identity_matrix, identity_matrix, symmetry_of("P2", "P2"),
                       1, locrot, print, terminal, std::string(132, ' '))
                    .empty());
    EXPECT_EQ(print.str(), "");
    EXPECT_EQ(terminal.str(), "");
}

TEST(Locasu, CrystalSymmetryRelatesAxesInATrigonalCell) {
    // Regression: in P3 the mates of a local axis were formed with the transpose of the integer
    // matrix. The orientation Rz(120) R0 carries the local operators of R0 turned by the crystal
    // three-fold, so it is related to R0 with score 0.
    const std::array<real, 3> tstang{20, 50, 30};
    Matrix3 r0{};
    real phi = tstang[0], psi = tstang[1], kappa = tstang[2];
    polar1(phi, psi, kappa, r0);
    Matrix3 turned = product(rotation_about(0, 0, 1, 120), r0);
    std::array<real, 3> angles{-9999.0f, 0, 0};
    polar1(angles[0], angles[1], angles[2], turned);
    SearchGrid grid;
    grid.srchty = "P";
    grid.start = angles;
    grid.step = {1, 1, 1};
    grid.ngrid = {1, 1, 1};
    const std::vector<Matrix3> locrot{identity_matrix, rotation_about(1, 0.3, 0.2, 180)};
    std::ostringstream print, terminal;
    const auto kept = locasu(tstang, grid, orthogonalisation(true), deorthogonalisation(true),
                             symmetry_of("P3", "P3"), 2, locrot, print, terminal, std::string(132, ' '));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NEAR(kept[0].score, 0.0f, 1.0e-3f);
}

TEST(Locasu, UnknownConventionIsFatal) {
    SearchGrid grid = euler_grid();
    grid.eulcon = "ZZZ";
    const std::vector<Matrix3> locrot{identity_matrix, rotation_about(1, 0, 0, 180)};
    std::ostringstream print, terminal;
    try {
        locasu({10, 20, 30}, grid, identity_matrix, identity_matrix, symmetry_of("P1", "P1"), 2, locrot,
               print, terminal, std::string(132, ' '));
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.lines(), (std::vector<std::string>{
                                     "", " LOCASU> *Fatal* Unknown Euler Angle Type ZZZ", " PROGRAM ABORT"}));
    }
}

TEST(IntegerInverse, InvertsEveryTableRotation) {
    const auto table = std::make_unique<symspg>();
    inispg(*table);
    for (const IntegerMatrix3& s : table->sprot) {
        const IntegerMatrix3 inverse = integer_inverse(s);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                int sum = 0;
                for (int k = 1; k <= 3; ++k) sum += at(s, i, k) * at(inverse, k, j);
                EXPECT_EQ(sum, i == j ? 1 : 0);
            }
    }
}

}  // namespace
}  // namespace foundations
