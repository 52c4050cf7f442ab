// Tests of zu's one-dimensional pages and information panel: page order per requested function,
// the value axis, gaps, the curve read back through its own labels, and the panel's lines.
#include "zu/plots/one_dimensional_plot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "zu/commands/commands.hpp"
#include "zu/plots/information_panel.hpp"
#include "zu/maps/map_report.hpp"
#include "zu/tests/plot_support.hpp"

namespace zu {
namespace {

using testing::PlotRun;

// Each row gives a range and the base, step and number of steps that value_axis must return for
// it; the trailing comments trace the steps tried. On failure the range is streamed, so the
// failing row can be found.
TEST(ZuValueAxis, StepsHalveAsIntegersAndDouble) {
    struct Case {
        real minimum;
        real maximum;
        int base;
        int step;
        int steps;
    };
    const Case table[] = {
        {-250, 40, -120, 20, 9},  // s 10 spans 16 steps: doubled
        {30, 60, 20, 10, 5},
        {0.2f, 3.1f, 0, 2, 3},    // s 10, then 5, then 2 (5 halved as an integer), where it stops
        {-0.5f, 0.5f, -2, 2, 2},  // 10 and 5 span 2: halved to 2
        {100, 900, 0, 80, 12},    // 10, 20, 40 span 82, 42, 22: doubled; 80 spans 12
    };
    for (const Case& c : table) {
        const ValueAxis axis = value_axis(c.minimum, c.maximum);
        EXPECT_EQ(axis.base, c.base) << c.minimum << " " << c.maximum;
        EXPECT_EQ(axis.step, c.step) << c.minimum << " " << c.maximum;
        EXPECT_EQ(axis.steps, c.steps) << c.minimum << " " << c.maximum;
    }
}

// A search along x through one y and z: 21 points from 0.0 by 0.05, the F1F1 curve peaked at
// x = 0.35, IOIC falling; F2F2 and FOFC not requested.
struct LineRun : PlotRun {
    // The across axis x runs over 21 points from 0.0 by 0.05, so it ends at 1.0, as the panel test
    // reads back. The y and z axes each have one point, at 0.3 and 0.7. Only the F1F1 and IOIC
    // flags are set.
    LineRun() {
        state.celdim.cell = {40, 50, 60, 90, 90, 90};
        axis(1, 0.0f, 0.05f, 21);
        axis(2, 0.3f, 0.1f, 1);
        axis(3, 0.7f, 0.1f, 1);
        name_plot();
        state.cntrol.f1f1 = 1;
        state.cntrol.ioic = 1;
    }
    // F1F1 is 50 - 100|x - 0.35|: 50 at x = 0.35 and 15 at x = 0. IOIC is 40 - 20x: 40 at x = 0
    // and 20 at x = 1.
    std::vector<real> map() const {
        auto values = grid_map(1, [](double x, double, double) { return static_cast<real>(50 - 100 * std::abs(x - 0.35)); });
        const auto ioic = grid_map(4, [](double x, double, double) { return static_cast<real>(40 - 20 * x); });
        // The loop starts at index 3 and steps by 4, so each point's fourth entry comes from the
        // IOIC map and the other entries keep the peaked curve.
        for (std::size_t p = 3; p < values.size(); p += 4) values[p] = ioic[p];
        return values;
    }
};

// There are two output calls, for functions 1 and 4, in one plot file. The file must hold one
// PostScript header and two pages, with the F1F1 page first. No FOFC page is drawn because FOFC
// was not requested.
TEST(ZuOneDimensionalPlot, APageForEachRequestedFunctionInOrder) {
    LineRun run;
    const auto values = run.map();
    ASSERT_TRUE(output(run.state, 1, values));
    ASSERT_TRUE(output(run.state, 4, values));
    const std::string plot = run.plot();
    EXPECT_EQ(testing::occurrences(plot, "%!PS-ADOBE-"), 1);
    EXPECT_EQ(testing::occurrences(plot, "stroke showpage"), 2);
    const auto f1f1 = plot.find(" gsave 90 rotate (Function F1F1 Value) cshow\n");
    const auto ioic = plot.find(" gsave 90 rotate (Function IOIC Value) cshow\n");
    ASSERT_NE(f1f1, std::string::npos);
    ASSERT_NE(ioic, std::string::npos);
    EXPECT_LT(f1f1, ioic);
    EXPECT_EQ(plot.find("FOFC Value"), std::string::npos);
    EXPECT_NE(plot.find(" 12 TIfont\n (x) cshow\n"), std::string::npos);
    // Along x the section axis is y and the fixed down axis z.
    EXPECT_NE(plot.find("    1.90000 inch    3.20000 inch moveto 10 TRfont\n (z =\n  0.7000\n ) show stroke \n"),
              std::string::npos);
    EXPECT_NE(plot.find(" (y = 0.300) show\n"), std::string::npos);
    // A value-axis tick label is placed 10 units below its tick.
    EXPECT_NE(plot.find("    0.00000  -10.00000 rmoveto (\n  0.5000\n ) cshow stroke\n"), std::string::npos);
    EXPECT_EQ(run.state.slimtz.section, 2);
    // Each output call logs its own pair of lines, so the pair appears twice.
    EXPECT_EQ(run.log(),
              " PKSEAR> No peaks found in the function map\n"
              " PLOT2D> One-dimensional search. A 2D plot will be created.\n"
              " PKSEAR> No peaks found in the function map\n"
              " PLOT2D> One-dimensional search. A 2D plot will be created.\n");
    testing::expect_renders(run.plot_name);
}

// The curve's highest point, read back through the page positions of the labelled ticks.
double best_x_read_back(const std::string& page) {
    // The labelled ticks of the across axis: at x0 + (i - 0.5) dx for i = 1, 11, 21, labelled
    // with their values in the lines after.
    std::vector<std::pair<double, double>> labels;
    // Only the text before the first " 12 TIfont", the across-axis title, is searched for tick
    // labels.
    std::istringstream in(page.substr(0, page.find(" 12 TIfont")));
    std::string line, previous;
    double last_x = 0;
    // This matches the absolute moveto lines. The last x seen is the page position of the next
    // label.
    const std::regex at(R"(^ *(-?[0-9.]+) inch +(-?[0-9.]+) inch moveto$)");
    std::smatch match;
    while (std::getline(in, line)) {
        if (std::regex_match(line, match, at)) last_x = std::stod(match[1]);
        // When the previous line ends in "rmoveto (", this line holds a label's value and is
        // paired with that page x. A line that closes the label at once carries no value.
        if (previous.ends_with("rmoveto (") && line != " ) cshow stroke") labels.emplace_back(last_x, std::stod(line));
        previous = line;
    }
    // Two labels at least are needed for the straight-line mapping below.
    EXPECT_GE(labels.size(), 2u);
    const auto curve_start = page.find(" stroke 1 setlinewidth\n");
    double best_y = -1e9, best_page_x = 0;
    for (const auto& q : testing::positions(page.substr(curve_start))) {
        // The highest moveto or lineto point is kept, but only past 1.0 inch across and above 3.9
        // inch up.
        if ((q.words == "moveto" || q.words == "lineto") && q.y > best_y && q.x > 1.0 && q.y > 3.9) {
            best_y = q.y;
            best_page_x = q.x;
        }
        // The curve's points end at the first "moveto 10 TRfont", the fixed-axis label. Text
        // placed after it is not read as part of the curve.
        if (q.words == "moveto 10 TRfont") break;
    }
    const auto& [x1, v1] = labels.front();
    const auto& [x2, v2] = labels.back();
    // The first and last labels map page x to value linearly. For example, with 0.0 at 2 inch and
    // 1.0 at 6 inch, a peak at 3.4 inch reads as 0.35.
    return v1 + (best_page_x - x1) * (v2 - v1) / (x2 - x1);
}

TEST(ZuOneDimensionalPlot, EachCurveReadBackPeaksAtItsBest) {
    LineRun run;
    const auto values = run.map();
    ASSERT_TRUE(output(run.state, 1, values));
    ASSERT_TRUE(output(run.state, 4, values));
    const std::string plot = run.plot();
    // The plot is split just after the first "showpage", which is 8 characters long. The first
    // part is the F1F1 page.
    const auto second = plot.find("showpage") + 8;
    EXPECT_NEAR(best_x_read_back(plot.substr(0, second)), 0.35, 0.05);
    // IOIC falls along x, so its highest point is at x = 0. The tolerance of 0.05 is one grid
    // step.
    EXPECT_NEAR(best_x_read_back(plot.substr(second)), 0.0, 0.05);
}

TEST(ZuOneDimensionalPlot, PointsRejectedByPackingLeaveGaps) {
    LineRun run;
    run.state.cntrol.ioic = 0;
    auto values = run.map();
    // With four entries per point, these are the first entries of the points at x = 0.25 and x =
    // 0.30.
    values[4 * 5] = -1.0e20f;
    values[4 * 6] = -2000.0f;
    ASSERT_TRUE(output(run.state, 1, values));
    const std::string plot = run.plot();
    const auto curve = plot.substr(plot.find(" stroke 1 setlinewidth\n"));
    const auto drawn = curve.substr(0, curve.find("moveto 10 TRfont"));
    // Of the 21 points, the two rejected ones are not drawn. The 19 left give one moveto and 18
    // linetos.
    EXPECT_EQ(testing::occurrences(drawn, " moveto\n"), 1);
    EXPECT_EQ(testing::occurrences(drawn, " lineto\n"), 18);
    testing::expect_renders(run.plot_name);
}

TEST(ZuOneDimensionalPlot, AnUnopenablePlotFileIsFatalAndNamed) {
    LineRun run;
    // The folder "missing" is never made, so the plot file cannot be opened. name_plot passes the
    // new name on to the state.
    run.plot_name = (run.folder / "missing" / "line.ps").string();
    run.name_plot();
    const auto values = run.map();
    // The fatal report is a blank line, the error naming the file, and the abort line.
    const auto lines = testing::fatal_lines([&] { output(run.state, 1, values); });
    EXPECT_EQ(lines, (std::vector<std::string>{"", " PLOT2D> *Fatal* Error Opening PostScript file " + run.plot_name,
                                               " PROGRAM ABORT"}));
}

TEST(ZuInformationPanel, LinesStandAtTheirFixedPlacesWithEscapedTexts) {
    LineRun run;
    // The title holds parentheses and a backslash. In a PostScript string these must be written as
    // \(, \) and \\.
    run.commands({"TITL Map (test) \\ 1"});
    run.state.obsdat.file = fixed_text("data(1).hkl", file_name_length);
    run.state.contor.nlset = 2;
    // Two contour levels are set, each with its minimum, maximum and step. Only the second is
    // given a line style, 4.
    run.state.contor.level[0] = {1, 3, 0.5f};
    run.state.contor.level[1] = {100, 200, 50};
    run.state.contor.lstyle[1] = 4;
    run.state.cntrol.ioic = 0;
    ASSERT_TRUE(output(run.state, 1, run.map()));
    const std::string plot = run.plot();
    // The section label 0.6 inch below the frame (y0 - 0.2 on a page scale of 1).
    const auto panel = plot.substr(plot.find("     1.2000 inch     3.2000 inch moveto"));
    EXPECT_TRUE(panel.starts_with(
        "     1.2000 inch     3.2000 inch moveto\n"
        " /Times-Bold findfont 12 scalefont setfont\n"
        " (y = 0.300) show\n"
        " 10 TRfont\n"
        "     4.5000 inch     9.8000 inch moveto\n"))
        << panel;
    // The title appears escaped: each parenthesis gets a backslash and the backslash is doubled.
    EXPECT_NE(panel.find("Map \\(test\\) \\\\ 1"), std::string::npos) << panel;
    EXPECT_NE(panel.find(" (Search Function : F1F1) show\n"), std::string::npos);
    // The x line gives the start, end, step and point count. For z, with one point, start and end
    // are both 0.7.
    EXPECT_NE(panel.find("     1.3000 inch     1.6100 inch moveto\n (x :   0.00000  1.00000  0.05000  21) show\n"),
              std::string::npos)
        << panel;
    EXPECT_NE(panel.find("     1.3000 inch     1.3500 inch moveto\n (z :   0.70000  0.70000  0.10000   1) show\n"),
              std::string::npos);
    EXPECT_NE(panel.find("     1.2000 inch     0.7000 inch moveto\n (Fobs File : data\\(1\\).hkl"), std::string::npos);
    EXPECT_NE(panel.find("     4.8000 inch     1.8700 inch moveto\n (Cell :   40.00  50.00  60.00  90.00  90.00  90.00) show\n"),
              std::string::npos);
    // The contour lines stand 0.13 inch apart, each ending with its style; the first shows 1 for
    // the style it was not given. The page's "stroke showpage" follows the last one at once.
    EXPECT_NE(panel.find("     4.9000 inch     1.2200 inch moveto\n (Contour # 1 :     1.0    3.0    0.5  1) show\n"
                         "     4.9000 inch     1.0900 inch moveto\n (Contour # 2 :   100.0  200.0   50.0  4) show\n"
                         " stroke showpage\n"),
              std::string::npos)
        << panel;
    testing::expect_renders(run.plot_name);
}

}  // namespace
}  // namespace zu
