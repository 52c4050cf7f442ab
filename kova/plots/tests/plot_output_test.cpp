/*
 * Checks how plot_sectioning settles the across, down and section angles of a map, and how plot
 * file names are trimmed and file failures are reported. A given choice that is not three distinct
 * angles within 1..3 is replaced. For search type E a valid choice stands, while a polar map (type
 * P) gets 1, 2, 3 even when its given choice is valid. Failures are captured with fatal_lines_of,
 * whose middle line names the routine and the file.
 */
#include "kova/plots/plot_output.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "kova/tests/map_session.hpp"

namespace kova {
namespace {

using test_support::fatal_lines_of;
using test_support::MapSession;

TEST(PlotOutput, SectioningThatIsNotThreeDistinctAnglesIsChosenAgain) {
    struct Case {
        std::string type;
        std::array<int, 3> given;     // across, down, section
        std::array<int, 3> grid;
        std::array<int, 3> expected;  // across, down, section
    };
    const Case cases[] = {
        {"E", {0, 0, 0}, {1, 5, 37}, {3, 2, 1}},    // never chosen: the search set-up's rule
        {"E", {1, 1, 2}, {7, 5, 4}, {1, 2, 3}},     // a repeated angle
        {"E", {4, 2, 1}, {7, 5, 4}, {1, 2, 3}},     // an angle outside 1..3
        {"E", {2, 3, 1}, {7, 5, 4}, {2, 3, 1}},     // SECT's choice stands
        {"P", {2, 3, 1}, {7, 5, 4}, {1, 2, 3}},     // a polar map: phi across, psi down
    };
    // Each case gets a fresh MapSession, so one case's grid and angles cannot carry into the next.
    for (const Case& c : cases) {
        MapSession run;
        run.grid(c.grid[0], c.grid[1], c.grid[2]);
        run.state.angtyp.srchty = c.type;
        run.state.miscel.across = c.given[0];
        run.state.miscel.down = c.given[1];
        run.state.miscel.sectax = c.given[2];
        const Sectioning chosen = plot_sectioning(run.state);
        // On failure the given triple is printed, to show which case broke.
        EXPECT_EQ((std::array<int, 3>{chosen.across, chosen.down, chosen.section}), c.expected)
            << c.given[0] << c.given[1] << c.given[2];
    }
}

TEST(PlotOutput, FileNamesAreTrimmedAndFailuresNameTheFile) {
    EXPECT_EQ(trimmed_name("  plot.ps   "), "plot.ps");
    EXPECT_EQ(trimmed_name("      "), "");
    foundations::PlotFile file;
    const auto opening = fatal_lines_of([&] { open_plot_file(file, "missing/plot.ps", "CKCONT"); });
    ASSERT_EQ(opening.size(), 3u);
    EXPECT_EQ(opening[1], " CKCONT> *Fatal* Error Opening PostScript file missing/plot.ps");
    // The string written below is longer than ten characters, and check_plot_file is expected to
    // report this as a writing failure.
    foundations::PlotFile small(10);
    open_plot_file(small, "small.ps", "CONTUR");
    small << "more than ten characters";
    const auto writing = fatal_lines_of([&] { check_plot_file(small, "small.ps", "CONTUR"); });
    ASSERT_EQ(writing.size(), 3u);
    EXPECT_EQ(writing[1], " CONTUR> *Fatal* Error Writing PostScript file small.ps");
}

}  // namespace
}  // namespace kova
