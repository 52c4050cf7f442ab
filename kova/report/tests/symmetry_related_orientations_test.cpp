// The SYMS listing: the input orientation itself for P1 crystals, every listed orientation a
// symmetry mate of the input, and nothing without SYMS orientations.
#include "kova/report/symmetry_related_orientations.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kova/tests/command_session.hpp"
#include "kova/setup/input_check.hpp"

namespace kova {
namespace {

/// Runs the input check and symsho on the commands; returns the listed angle lines (No., a, b, angles).
std::vector<std::string> listed_lines(const std::vector<std::string>& commands) {
    test_support::Session run;
    run.commands(commands);
    const std::string path = "symsho.prt";  // in the test's own working folder
    run.state.print.open(path);
    chekin(run.state, 1);
    if (run.state.cntrol.idata) chekin(run.state, 2);  // a self search makes crystal B crystal A
    symsho(run.state);
    run.state.print.close();
    std::ifstream listing(path);
    std::vector<std::string> lines;
    std::string line;
    bool in_table = false;
    while (std::getline(listing, line)) {
        if (line.find("R o t a t i o n    A n g l e s") != std::string::npos) {
            in_table = true;
        } else if (in_table && line.size() > 15 && line.substr(0, 15) == std::string(15, ' ')) {
            lines.push_back(line);
        } else {
            in_table = false;
        }
    }
    std::filesystem::remove(path);
    return lines;
}

TEST(SymmetryRelatedOrientations, P1CrystalsListTheInputItself) {
    const auto lines = listed_lines({"SYMS 10 20 30", "SYMS 200 40 300"});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "                  1       1       1          10.000    20.000    30.000",
                         "                  1       1       1         200.000    40.000   300.000"}));
}

TEST(SymmetryRelatedOrientations, TrigonalCrystalGivesRotationsAboutItsThreeFold) {
    // P3 for both crystals (self search): a three-fold about z on either side adds 120 degrees to
    // theta1 or to theta3 (ZYZ), with the inverse operator taken on crystal A's side.
    const auto lines = listed_lines({"ACEL 50 50 70 90 90 120", "ASYM P3", "SYMS 10 20 30"});
    ASSERT_EQ(lines.size(), 9u);
    std::vector<std::array<double, 3>> angles;
    for (const auto& line : lines) {
        std::istringstream fields(line);
        int number, a, b;
        std::array<double, 3> t{};
        fields >> number >> a >> b >> t[0] >> t[1] >> t[2];
        angles.push_back(t);
    }
    const double expected_t1[] = {10, 130, 250};
    const double expected_t3[] = {30, 270, 150};  // theta3 - 120 k for crystal A's operator k
    for (std::size_t ka = 0; ka < 3; ++ka)
        for (std::size_t kb = 0; kb < 3; ++kb) {
            const auto& t = angles[ka * 3 + kb];
            EXPECT_NEAR(t[0], expected_t1[kb], 0.002) << ka << kb;
            EXPECT_NEAR(t[1], 20, 0.002);
            EXPECT_NEAR(t[2], expected_t3[ka], 0.002) << ka << kb;
        }
}

TEST(SymmetryRelatedOrientations, NothingWithoutSymsOrientations) {
    EXPECT_TRUE(listed_lines({"SELF F"}).empty());
}

}  // namespace
}  // namespace kova
