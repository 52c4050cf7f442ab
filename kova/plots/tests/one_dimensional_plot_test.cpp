/*
 * Tests the one-dimensional plot path: value_axis, which picks the tick step, base and step count
 * for a value range, and plot2d, which writes a PostScript graph from a one-row MapSession grid.
 * Each plot case sets up the session commands and grid values, sets the map minimum and maximum,
 * runs plot2d, then checks the written file lines and the session log. Rendering checks run only
 * when Ghostscript is present.
 */
#include "kova/plots/one_dimensional_plot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kova/tests/map_session.hpp"
#include "kova/tests/postscript_pages.hpp"

namespace kova {
namespace {

using test_support::fatal_lines_of;
using test_support::MapSession;

// Each case gives a value range and the step, base and step count value_axis should return; the
// minimum is added to failure messages to identify the case.
TEST(OneDimensionalPlot, ValueAxisSteps) {
    struct Case {
        real minimum, maximum, step, base;
        int steps;
    };
    const Case cases[] = {
        {0.5f, 3.2f, 25, 0, 1},         // halved twice, stops at 25
        {-250, 900, 100, -400, 14},     // the zero line 400 above the bottom
        {-1500, 500, 200, -1200, 10},   // taken from -1000; 17 steps of 100 double the step
        {0, 1000, 100, -100, 12},
    };
    for (const Case& c : cases) {
        const ValueAxis axis = value_axis(c.minimum, c.maximum);
        EXPECT_FLOAT_EQ(axis.step, c.step) << c.minimum;
        EXPECT_FLOAT_EQ(axis.base, c.base) << c.minimum;
        EXPECT_EQ(axis.steps, c.steps) << c.minimum;
    }
}

TEST(OneDimensionalPlot, TicksLabelsGapsAndLongCurves) {
    struct Case {
        int points;
        real step;
        int gap;  // a point without a value (0: none)
        real minimum;
    };
    const Case cases[] = {{23, 1, 12, 0}, {23, 0.5f, 0, 0}, {250, 1, 0, -1500}};
    for (const Case& c : cases) {
        MapSession run;
        run.commands({"CNTF graph.ps", "SANG P"});
        run.grid(1, c.points, 1, 0, {0, 0, 0}, {1, c.step, 1});
        // Values are 100 + (i*37) % 300, so they stay between 100 and 399, below mapmax 400; i = 1
        // gives 137.
        for (int i = 1; i <= c.points; ++i) run.at(1, i, 1) = static_cast<real>(100 + (i * 37) % 300);
        // -999 marks this point as having no value, so it adds no vertex to the curve.
        if (c.gap > 0) run.at(1, c.gap, 1) = -999;
        run.state.miscel.mapmin = c.minimum;
        run.state.miscel.mapmax = 400;
        plot2d(run.state);
        const auto lines = test_support::lines_of_file("graph.ps");
        EXPECT_EQ(test_support::page_count(lines), 1);
        // One label per ten points, rounded up: 23 points give (23+9)/10 = 3.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "    0.00000  -10.00000 rmoveto ("),
                  (c.points + 9) / 10);
        // One short tick per five points, rounded up: 23 points give 5.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "    0.00000   -2.00000 rlineto"), (c.points + 4) / 5);
        // Whole-unit spacing prints labels as integers; the 0.5 spacing prints them with two
        // decimals.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.step > 0.95f ? "   10" : "    5.00"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), " (y) cshow"), lines.end());  // psi varies
        // The curve: a vertex per point with a value, restarted after every 100th.
        const auto start = std::find(lines.begin(), lines.end(), " stroke 1 setlinewidth");
        // The search starts at the curve's opening stroke, so the next " stroke " found is the one
        // that closes the curve.
        const auto end = std::find(start, lines.end(), " stroke ");
        ASSERT_NE(end, lines.end());
        int vertices = 0, restarts = 0;
        for (auto it = start; it != end; ++it) {
            vertices += it->ends_with("inch lineto") || it->ends_with("inch moveto");
            restarts += *it == " stroke";
        }
        EXPECT_EQ(restarts, c.points / 100);
        // A 250-point case restarts twice (250/100), adding a vertex at each restart: 252. A
        // 23-point case with a gap gives 22.
        EXPECT_EQ(vertices, c.points - (c.gap > 0) + c.points / 100);
        // Only the -1500 minimum lies below -1000, so only that case logs the truncation.
        EXPECT_EQ(run.log().find("truncated at -1000") != std::string::npos, c.minimum < -1000);
        EXPECT_NE(run.log().find(" PLOT2D> One-dimensional search. A 2D plot will be created."), std::string::npos);
        // The continue skips only the rendering check.
        if (!test_support::has_ghostscript()) continue;
        std::string messages;
        EXPECT_TRUE(test_support::renders_without_error("graph.ps", messages)) << messages;
    }
    // Every other check above ran without Ghostscript; only the renderings were left out.
    if (!test_support::has_ghostscript()) GTEST_SKIP() << test_support::ghostscript_missing;
}

TEST(PlotFiles, UnopenableFileIsFatalNamingIt) {
    MapSession run;
    run.commands({"CNTF missing/graph.ps"});
    run.grid(1, 5, 1);
    run.state.miscel.mapmax = 100;
    // The missing directory makes the open fail, and fatal_lines_of collects the fatal output as
    // lines; the second line must name the path.
    const auto lines = fatal_lines_of([&] { plot2d(run.state); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " PLOT2D> *Fatal* Error Opening PostScript file missing/graph.ps");
}

}  // namespace
}  // namespace kova
