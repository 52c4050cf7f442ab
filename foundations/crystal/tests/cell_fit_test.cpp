// Whether a cell fits its group's rotations: a row per crystal system, each with cells that fit
// and cells that break the system's rule (International Tables, Vol. A, Table 2.1.2.1).
#include "foundations/crystal/cell_fit.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/crystal/symmetry.hpp"

namespace foundations {
namespace {

const symspg& table() {
    static const std::unique_ptr<symspg> filled = [] {
        auto t = std::make_unique<symspg>();
        inispg(*t);
        return t;
    }();
    return *filled;
}

/// The rotations of a table group by name, or of symmetry cards separated by ';'.
struct Operators {
    int count = 0;
    std::array<IntegerMatrix3, max_symmetry_operators> rotations{};
    std::array<Twelfths, max_symmetry_operators> translations{};
};

Operators group_operators(const std::string& group) {
    Operators ops;
    if (group.find(',') == std::string::npos) {
        load_table_group(table(), padded_group_name(group), 0, {ops.count, ops.rotations, ops.translations});
        return ops;
    }
    std::ostringstream warnings;
    std::stringstream cards(group);
    for (std::string card; std::getline(cards, card, ';');) {
        ops.rotations[static_cast<std::size_t>(ops.count++)] =
            read_symmetry_card(card, kova_symmetry_cards, warnings).rotation;
    }
    return ops;
}

struct Case {
    const char* group;  // a table name, or symmetry cards
    CellValues cell;
    bool fits;
};

const Case cases[] = {
    // Triclinic: any cell.
    {"P1", {32, 36, 40, 80, 95, 105}, true},
    // Monoclinic, b unique in the table: alpha = gamma = 90, beta free.
    {"P21", {34, 38, 42, 90, 105, 90}, true},
    {"C2", {70, 40, 50, 90, 112.3f, 90}, true},
    {"P21", {34, 38, 42, 90.005f, 105, 90}, true},  // within 0.01 degree
    {"P21", {34, 38, 42, 90.02f, 105, 90}, false},  // alpha beyond it
    {"P21", {34, 38, 42, 90, 90, 105}, false},      // a c-unique cell
    // Monoclinic with c unique, from cards: alpha = beta = 90, gamma free.
    {"X,Y,Z;-X,-Y,Z", {34, 38, 42, 90, 90, 105}, true},
    {"X,Y,Z;-X,-Y,Z", {34, 38, 42, 90, 105, 90}, false},
    // Orthorhombic: the three angles 90.
    {"P212121", {45.65f, 47.56f, 77.61f, 90, 90, 90}, true},
    {"C2221", {60, 90, 70, 90, 90, 90}, true},
    {"P212121", {36, 40, 44, 90, 90, 91}, false},
    // Tetragonal: a = b to 1e-4, the angles 90.
    {"P41212", {40, 40, 56, 90, 90, 90}, true},
    {"I422", {80, 80, 56, 90, 90, 90}, true},
    {"P41212", {40, 40.003f, 56, 90, 90, 90}, true},         // 7.5e-5 apart
    {"P41212", {40, 40.01f, 56, 90, 90, 90}, false},         // 2.5e-4 apart
    {"P43212", {45.65f, 47.56f, 77.61f, 90, 90, 90}, false},  // the orthorhombic 1CBS cell
    {"P41", {40, 40, 56, 90, 90, 120}, false},
    // An angle the group fixes at 90 may be 0.01 degree off, each way. Regression: 90.006 was
    // refused, measured against its image 89.994 under the two-fold along b.
    {"P43212", {62, 62, 130, 90.006f, 90, 90}, true},
    {"P43212", {62, 62, 130, 90.009f, 90, 90}, true},
    {"P43212", {62, 62, 130, 90.011f, 90, 90}, false},
    {"P43212", {62, 62, 130, 90, 89.991f, 90}, true},
    {"P43212", {62, 62, 130, 90, 89.989f, 90}, false},
    {"P212121", {36, 40, 44, 90, 90, 90.009f}, true},
    {"P212121", {36, 40, 44, 90, 90, 90.011f}, false},
    {"P213", {52, 52, 52, 90.009f, 90, 90}, true},
    {"P213", {52, 52, 52, 90.011f, 90, 90}, false},
    // Trigonal and hexagonal on hexagonal axes: a = b, alpha = beta = 90, gamma = 120.
    {"P3121", {42, 42, 50, 90, 90, 120}, true},
    {"P61", {40, 40, 60, 90, 90, 120}, true},
    {"P3", {42, 42, 50, 90, 90, 120}, true},
    {"R3", {80, 80, 60, 90, 90, 120}, true},
    {"P6122", {45.65f, 47.56f, 77.61f, 90, 90, 90}, false},  // the orthorhombic 1CBS cell
    {"P3121", {42, 42, 50, 90, 90, 90}, false},
    {"P61", {40, 41, 60, 90, 90, 120}, false},
    // gamma fixed at 120 may be 0.01 degree off, each way (the six-fold maps a onto a + b, whose
    // length follows gamma: 0.009 degree changes it by 1.4e-4, and is not an edge misfit).
    {"P3121", {42, 42, 50, 90, 90, 120.009f}, true},
    {"P3121", {42, 42, 50, 90, 90, 120.011f}, false},
    {"P61", {40, 40, 60, 90, 90, 119.991f}, true},
    {"P61", {40, 40, 60, 90, 90, 119.989f}, false},
    {"P61", {40, 40, 60, 90.009f, 90, 120}, true},
    {"P61", {40, 40, 60, 90.011f, 90, 120}, false},
    {"R32", {50, 50, 50, 80, 80, 80}, false},  // the table's R groups are on hexagonal axes
    // Rhombohedral axes, from cards: a = b = c, alpha = beta = gamma.
    {"X,Y,Z;Z,X,Y;Y,Z,X", {50, 50, 50, 80, 80, 80}, true},
    {"X,Y,Z;Z,X,Y;Y,Z,X", {50, 50, 51, 80, 80, 80}, false},
    {"X,Y,Z;Z,X,Y;Y,Z,X", {50, 50, 50, 80, 80, 81}, false},
    // Cubic: a = b = c, the angles 90.
    {"P213", {52, 52, 52, 90, 90, 90}, true},
    {"F432", {100, 100, 100, 90, 90, 90}, true},
    {"P213", {52, 52, 53, 90, 90, 90}, false},
    {"I23", {52, 52, 52, 90, 90, 100}, false},
};

TEST(CellFit, EachCrystalSystemsRuleHolds) {
    for (const Case& c : cases) {
        const Operators ops = group_operators(c.group);
        EXPECT_EQ(cell_fits_operators(c.cell, ops.count, ops.rotations), c.fits)
            << c.group << " with " << c.cell[0] << " " << c.cell[1] << " " << c.cell[2] << " " << c.cell[3] << " "
            << c.cell[4] << " " << c.cell[5];
    }
}

TEST(CellFit, TheGroupIsNamedAsGiven) {
    EXPECT_EQ(group_description(table(), padded_group_name("P43212"), 0), "space group P43212");
    EXPECT_EQ(group_description(table(), std::string(8, ' '), 96), "space group P43212 (number 96)");
    EXPECT_EQ(group_description(table(), std::string(8, ' '), 0), "its symmetry cards");
    EXPECT_EQ(table_group_number(table(), padded_group_name("P6122"), 0), 178);
    EXPECT_EQ(table_group_number(table(), std::string(8, ' '), 2), 0);  // no entry: P-1 has an inversion
}

TEST(CellFit, TheRuleIsTheCrystalSystems) {
    EXPECT_EQ(crystal_system_needs(1), "");
    EXPECT_EQ(crystal_system_needs(4), "A monoclinic group (b unique) needs alpha = gamma = 90.");
    EXPECT_EQ(crystal_system_needs(19), "An orthorhombic group needs alpha = beta = gamma = 90.");
    EXPECT_EQ(crystal_system_needs(96), "A tetragonal group needs a = b and alpha = beta = gamma = 90.");
    EXPECT_EQ(crystal_system_needs(146),
              "A trigonal or hexagonal group (on hexagonal axes) needs a = b, alpha = beta = 90, gamma = 120.");
    EXPECT_EQ(crystal_system_needs(198), "A cubic group needs a = b = c and alpha = beta = gamma = 90.");
    EXPECT_EQ(crystal_system_needs(0),
              "Every symmetry operator must keep the lengths of the cell's edges and the angles between them.");
}

// Every group of the table fits a cell of its own system's exact form (edges 40, 50, 60 made
// equal and angles set as the system needs).
TEST(CellFit, EveryTableGroupFitsItsSystemsExactCell) {
    for (int number = 1; number <= space_group_numbers; ++number) {
        if (table().spnsym[static_cast<std::size_t>(number - 1)] == 0) continue;
        CellValues cell{40, 50, 60, 90, 90, 90};
        if (number <= 2) cell = {40, 50, 60, 80, 95, 105};
        else if (number <= 15) cell[4] = 105;
        else if (number <= 74) {
        } else if (number <= 142) cell[1] = 40;
        else if (number <= 194) cell = {40, 40, 60, 90, 90, 120};
        else cell = {40, 40, 40, 90, 90, 90};
        Operators ops;
        load_table_group(table(), std::string(8, ' '), number, {ops.count, ops.rotations, ops.translations});
        EXPECT_TRUE(cell_fits_operators(cell, ops.count, ops.rotations)) << "group " << number;
    }
}

}  // namespace
}  // namespace foundations
