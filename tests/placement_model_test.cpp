// The placement advice's figures of the search models and of the groups it names, measured on the
// shipped files and the package's space-group table: the extent of the 1CBS search model and the
// box and radius of the shipped jobs, the orders of P3121, P41212 and P6122, the test model's
// residues, and how close the copies of examples/data's small P3121 fixture come to their mates.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/crystal/space_groups.hpp"
#include "placement_support.hpp"

namespace {

using namespace placement;
using manual_figures::figure;
using manual_figures::page_says;

TEST(PlacementAdviceModel, TestCrystalOverlapsItsMates) {
    // examples/data/test_p3121.hkl (make_crystal_systems.py): the test model at ZYZ (20, 50, 110),
    // centroid (0.13, 0.21, 0.32), in a cell of 42 42 50: a fixture of the programs' mechanics,
    // no crystal.
    const std::vector<Vector> model = read_atoms(fs::path(EXAMPLE_DATA) / "test_model.pdb");
    const Crystal small = p3121(42, 50);
    const double closest =
        closest_approach(small, {copy_atoms(small, model, euler_zyz(20, 50, 110), {0.13, 0.21, 0.32})});
    EXPECT_LT(closest, 1.0);
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "atoms of the copy and of a symmetry mate come within " +
                                                     figure(closest, 2) + " Angstrom"));
}

TEST(PlacementAdviceModel, SearchModelExtent) {
    // The box advice: the 1CBS search model reaches 27.5 Angstrom from its centroid, and its two
    // farthest atoms are 48.9 Angstrom apart.
    const std::vector<Vector> atoms = read_atoms(fs::path(EXAMPLE_DATA) / "1cbs_search_model.pdb");
    ASSERT_EQ(atoms.size(), 1091u);
    const Vector c = centroid_of(atoms);
    double reach = 0, extent = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const Vector& x = atoms[i];
        reach = std::max(reach, std::hypot(x[0] - c[0], x[1] - c[1], x[2] - c[2]));
        for (std::size_t j = i + 1; j < atoms.size(); ++j) {
            const Vector& y = atoms[j];
            extent = std::max(extent, std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]));
        }
    }
    EXPECT_NEAR(reach, 27.5, 0.05);
    EXPECT_NEAR(extent, 48.9, 0.05);
    EXPECT_TRUE(page_says(advice_page, "reaches " + figure(reach, 1) + " Angstrom from its centre, and its two "
                                           "farthest atoms are " + figure(extent, 1) + " Angstrom apart: an extent of " +
                                           figure(extent, 0) + " Angstrom."));
    // The shipped jobs' radius and box leave a margin beyond the extent and the radius.
    const std::vector<double> radius = job_numbers(EXAMPLES "/1cbs/cross.com", "RADI"),
                              box = job_numbers(EXAMPLES "/1cbs/model_box.com", "CELL");
    ASSERT_FALSE(radius.empty());
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(job_numbers(EXAMPLES "/p3121_two_copies/cross.com", "RADI"), radius);
    const double needed = std::round(extent) + radius[0];
    EXPECT_GT(box[0] - needed, 2.0);
    EXPECT_TRUE(page_says(advice_page, figure(extent, 0) + " + " + figure(radius[0], 0) + " is " + figure(needed, 0) +
                                           ", which leaves a margin of " + figure(box[0] - needed, 0) + " Angstrom."));
}

TEST(PlacementAdviceModel, GroupOrdersOfSectionOne) {
    // The times a cross-rotation map against a model in P1 holds each solution: the rotations of
    // crystal B's group. Counted by closing two generators under products (integer matrices on
    // the crystal axes), and in the package's space-group table.
    using Integer = std::array<std::array<int, 3>, 3>;
    auto times_integer = [](const Integer& a, const Integer& b) {
        Integer c{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
        return c;
    };
    struct Group {
        const char* name;
        Integer turn, two_fold;  // the principal axis along c, a two-fold normal to it
    };
    const Group groups[] = {{"P3121", {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}},
                            {"P41212", {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}},
                            {"P6122", {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}}}};
    foundations::symspg table;
    foundations::inispg(table);
    std::vector<double> orders;
    for (const Group& group : groups) {
        std::vector<Integer> rotations{group.turn, group.two_fold};
        for (std::size_t n = 0; n < rotations.size(); ++n)
            for (std::size_t m = 0; m <= n; ++m)
                for (const Integer& made : {times_integer(rotations[n], rotations[m]),
                                            times_integer(rotations[m], rotations[n])})
                    if (std::find(rotations.begin(), rotations.end(), made) == rotations.end())
                        rotations.push_back(made);
        const auto entry = std::find(table.spname.begin(), table.spname.end(), foundations::padded_group_name(group.name));
        ASSERT_NE(entry, table.spname.end()) << group.name;
        EXPECT_EQ(table.spnsym[static_cast<std::size_t>(entry - table.spname.begin())],
                  static_cast<int>(rotations.size()))
            << group.name;
        orders.push_back(static_cast<double>(rotations.size()));
    }
    using manual_figures::spelled;
    EXPECT_TRUE(page_says(advice_page, figure(orders[0], spelled) + " times in P3121, " + figure(orders[1], spelled) +
                                           " in P41212, " + figure(orders[2], spelled) + " in P6122."));
}

TEST(PlacementAdviceModel, TestModelResidues) {
    // The one-copy crystal's model: its residues, each counted once (chain, number and insertion
    // code of its atom records).
    std::ifstream in(fs::path(EXAMPLE_DATA) / "test_model.pdb");
    std::vector<std::string> residues;
    for (std::string line; std::getline(in, line);)
        if ((line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) &&
            (residues.empty() || residues.back() != line.substr(21, 6)))
            residues.push_back(line.substr(21, 6));
    std::sort(residues.begin(), residues.end());
    ASSERT_EQ(std::unique(residues.begin(), residues.end()), residues.end()) << "a residue split in the file";
    const std::string count = figure(static_cast<double>(residues.size()), 0);
    EXPECT_TRUE(page_says(advice_page, "the one-copy crystal in P3121 of `examples/p3121/`: a " + count +
                                           "-residue model, placed"));
    EXPECT_TRUE(page_says(advice_page, "holds one copy of a " + count + "-residue piece of the 1CBS model"));
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "one copy of a " + count + "-residue piece of the 1CBS model"));
}

}  // namespace
