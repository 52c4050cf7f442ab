/*
 * Tests of kova's PostScript plotting, each run built with a MapSession from commands and a filled
 * map grid. ckcont's listing is checked for the sections it chooses and the contour sets after
 * conversion to map values. output is checked for one page per chosen section, including the
 * choice by peaks, and for the fatal end on oversized grids. putinf's information panel is checked
 * for the lines each run flag selects and for its positions on the page. The one-dimensional plot
 * is checked for its value axis, ticks, labels and curve, and an unopenable plot file is checked
 * to be fatal. Where Ghostscript is installed, the written files are also rendered.
 */
#include "kova/plots/contour_plot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kova/plots/information_panel.hpp"
#include "kova/plots/one_dimensional_plot.hpp"
#include "kova/report.hpp"
#include "kova/tests/map_session.hpp"
#include "kova/tests/postscript_pages.hpp"

namespace kova {
namespace {

using test_support::fatal_lines_of;
using test_support::MapSession;

// Switches the run from a self-rotation search to a cross-rotation search.
void make_cross(State& state) {
    state.cntrol.iself = 0;
    state.cntrol.icros = 1;
}

// Sets which map axes run across and down the page and which one is stepped through as sections.
void sectioning(State& state, int across, int down, int section) {
    state.miscel.across = across;
    state.miscel.down = down;
    state.miscel.sectax = section;
}

// Collects every line of the text that contains the given part, kept in their original order.
std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::istringstream in(text);
    std::vector<std::string> found;
    std::string line;
    while (std::getline(in, line))
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

TEST(ContourPlot, ListingNamesFileSectionsAndEachSetAsConverted) {
    MapSession run;
    run.commands({"CNTF sets.ps", "CNTL 1 4 0.5", "CNTL 100 900 200 2", "CNTL 3 200 50 4", "CNTL 5 1 0.005 7",
                  "CNTL 50 3 10 3"});
    run.grid(7, 5, 4);
    sectioning(run.state, 1, 2, 3);
    run.state.miscel.mapavg = 100;
    run.state.miscel.mapsd = 20;
    foundations::PlotFile file;
    const SectionChoice choice = ckcont(run.state, Sectioning{1, 2, 3}, file);
    file.close();
    EXPECT_EQ(choice.first, 1);
    EXPECT_EQ(choice.last, 4);
    const std::string listing = run.listing();
    const std::vector<std::string> expected{
        "     The contour plot is written to file sets.ps" + std::string(53, ' '),
        "     Section numbers to be plotted   1 to   4",
        "     There will be  5 contour line types -- ",
        "           1      120.00      180.00       10.00  7 1  0.1 setlinewidth" + std::string(44, ' '),
        "           2      100.00      900.00      200.00  5 2  0.5 setlinewidth" + std::string(44, ' '),
        "           3      160.00      210.00       50.00  2 4  0.1 setlinewidth [2] 0 setdash" + std::string(30, ' '),
        "           4      200.00      200.00        0.00  1 7  0.5 setlinewidth [4 1] 0 setdash" + std::string(28, ' '),
        // One end a map value, one in deviations: put back in order after the conversion.
        "           5       50.00      160.00       10.00 12 3  1.0 setlinewidth" + std::string(44, ' '),
    };
    for (const auto& line : expected) EXPECT_NE(listing.find(line + "\n"), std::string::npos) << line;
    // The file starts with the prologue without the filled marks.
    const auto lines = test_support::lines_of_file("sets.ps");
    // Only the 12 prologue lines are written, since ckcont itself draws no page.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "%!PS-ADOBE-");
}

// The 20-section case without peaks draws only the first 5 sections. "CNTS 3 50" draws sections 3
// to 10 of 10. In the peak case the top six peaks lie in sections 17, 3, 17, 11, 8 and 19. Those
// five distinct sections are drawn in ascending order, while pksect keeps them in the order of
// falling peak height. The seventh peak's section 1 is left out.
TEST(ContourPlot, PagesFollowTheSectionChoice) {
    struct Case {
        int sections;
        std::vector<std::string> commands;
        std::vector<std::array<int, 3>> peaks;  // grid points set high, in falling height
        std::vector<int> drawn;
        std::string listed;
    };
    const std::vector<Case> cases{
        {4, {}, {}, {1, 2, 3, 4}, "Section numbers to be plotted   1 to   4"},
        {20, {}, {}, {1, 2, 3, 4, 5}, "Section numbers to be plotted   1 to   5"},
        {10, {"CNTS 3 50"}, {{4, 3, 5}}, {3, 4, 5, 6, 7, 8, 9, 10}, "Section numbers to be plotted   3 to  10"},
        {20,
         {},
         {{2, 2, 17}, {5, 4, 3}, {6, 4, 17}, {6, 2, 11}, {2, 4, 8}, {4, 2, 19}, {6, 4, 1}},
         {3, 8, 11, 17, 19},
         "5 sections containing the top  6 peaks will be plotted"},
    };
    for (const Case& c : cases) {
        MapSession run;
        // Without peaks, the noise stays below the threshold of 9.9 deviations.
        std::vector<std::string> commands{"CNTF pages.ps", "CNTL 2 6 2", c.peaks.empty() ? "PEAK 9.9 40" : "PEAK 2 40"};
        commands.insert(commands.end(), c.commands.begin(), c.commands.end());
        run.commands(commands);
        make_cross(run.state);
        run.grid(7, 5, c.sections);
        sectioning(run.state, 1, 2, 3);
        for (int k = 1; k <= c.sections; ++k)
            for (int j = 1; j <= 5; ++j)
                for (int i = 1; i <= 7; ++i) run.at(i, j, k) = static_cast<real>((i * 7 + j * 3 + k * 5) % 11) * 3.0f;
        // The peaks go in at 1000, 950 and so on, far above the noise of 0 to 30, so their order
        // in the case list is their height order.
        real height = 1000;
        for (const auto& p : c.peaks) {
            run.at(p[0], p[1], p[2]) = height;
            height -= 50;
        }
        output(run.state);
        std::vector<int> contoured;
        // Each "Contouring section number" terminal line ends in the section number, which is read
        // from its last three characters.
        for (const auto& line : lines_with(run.log(), "Contouring section number"))
            contoured.push_back(std::stoi(line.substr(line.size() - 3)));
        EXPECT_EQ(contoured, c.drawn) << c.sections;
        EXPECT_NE(run.listing().find(c.listed), std::string::npos) << run.listing();
        const auto lines = test_support::lines_of_file("pages.ps");
        // One page is written for each drawn section.
        EXPECT_EQ(test_support::page_count(lines), static_cast<int>(c.drawn.size()));
        if (c.peaks.size() > 5) {
            EXPECT_EQ(run.state.svpeak.pksect, (std::array<int, 5>{17, 3, 11, 8, 19}));
        }
    }
}

// A grid of a single row is only warned about. The run does not throw, and the file keeps just its
// 12-line prologue.
TEST(ContourPlot, OneRowOrColumnGivesNoPagesAndTheRunGoesOn) {
    MapSession run;
    run.commands({"CNTF row.ps", "CNTL 1 3 1"});
    make_cross(run.state);
    run.grid(5, 1, 4);
    sectioning(run.state, 1, 2, 3);
    run.at(3, 1, 2) = 1000;
    EXPECT_NO_THROW(output(run.state));
    EXPECT_NE(run.log().find(" CONTUR> NROW and/or NCOL is 1. Contouring will not be carried out\n"),
              std::string::npos);
    EXPECT_EQ(test_support::lines_of_file("row.ps").size(), 12u);
}

// 401 rows is one more than the 400 allowed. The message lists the grid's sizes and both maxima.
TEST(ContourPlot, MoreThanFourHundredRowsOrColumnsIsFatal) {
    MapSession run;
    run.commands({"CNTF big.ps"});
    make_cross(run.state);
    run.grid(3, 401, 2);
    sectioning(run.state, 1, 2, 3);
    run.at(2, 200, 1) = 1000;
    const auto lines = fatal_lines_of([&] { output(run.state); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " CKCONT> *Fatal* Number of rows or columns in the data [   3 401] exceeds maximum   400  400");
    EXPECT_EQ(lines[2], " PROGRAM ABORT");
}

// The titles hold backslashes and unbalanced parentheses, and they are used with both Euler and
// polar maps. Every section has a 500 peak at i 9, j 5. The single contour set, line type 2, gives
// one " 0.5 setlinewidth" line on each of the 3 pages.
TEST(ContourPlot, PagesOfAllMapKindsRenderWithAwkwardTitles) {
    struct Case {
        std::string type;  // search angle type
        std::string title;
    };
    const Case cases[] = {
        {"E", "TITL Euler (a) map \\ with ) and ("},
        {"P", "TITL Polar map ((unbalanced"},
        {"P", "TITL Back\\slash )"},
    };
    for (const Case& c : cases) {
        MapSession run;
        run.commands({"CNTF kinds.ps", "CNTL 1 5 1 2", c.title});
        make_cross(run.state);
        run.state.angtyp.srchty = c.type;
        run.grid(19, 10, 3, 0, {0, 0, 0}, Triple{10, 10, 10});
        sectioning(run.state, 1, 2, 3);
        for (int k = 1; k <= 3; ++k)
            for (int j = 1; j <= 10; ++j)
                for (int i = 1; i <= 19; ++i)
                    run.at(i, j, k) = static_cast<real>(((i * 7 + j * 5 + k * 3) % 13)) + (i == 9 && j == 5 ? 500 : 0);
        output(run.state);
        const auto lines = test_support::lines_of_file("kinds.ps");
        EXPECT_EQ(test_support::page_count(lines), 3) << c.type;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), " 0.5 setlinewidth" + std::string(44, ' ')), 3 * 1);
        if (!test_support::has_ghostscript()) continue;
        std::string messages;
        EXPECT_TRUE(test_support::renders_without_error("kinds.ps", messages)) << c.title << "\n" << messages;
    }
}

// The information panel.
std::string panel(State& state, real value = 40, int axis = 3, real ylo = 0, real yhi = 1) {
    // putinf is given a placement of 3.2 inch per data unit about y 0.5. By default the axis is 3,
    // the value is 40 and the data spans y 0 to 1.
    std::ostringstream out;
    PagePlacement page;
    page.scale = 3.2f;
    page.data_centre_y = 0.5f;
    putinf(out, state, page, value, axis, ylo, yhi);
    return out.str();
}

bool has_line(const std::string& text, const std::string& line) {
    // A newline is added in front, so a match must be a whole line, the first line included.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Each case changes a few flags on a run that has two contour sets. The axis-3 value of 40 is
// shown as "q3" for Euler, "k" for polar, and "c" with three decimals for a translation map. An
// imported map drops the cutoff lines, and an unknown search type drops the angle lines. The
// second contour set is always listed with the map values as given.
TEST(InformationPanel, LinesFollowTheRunsFlags) {
    struct Case {
        std::string name;
        std::function<void(State&)> set;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases{
        {"self, AOBS",
         [](State& s) {
             s.cntrol.iaobs = 1;
             s.cntrol.iorig = 0;
         },
         {" (Self-Rotation Search) show", " (A Cutoff :     1.00    1.00    0.00) show", " (q3 =  40.00) show",
          " (Search Angle : Euler, Convention : ZYZ) show", " (Origin is not removed) show"},
         {" (B Cell", "B OBS File", "A FIT File"}},
        {"cross, BFIT, AFIT, polar",
         [](State& s) {
             s.cntrol.iself = 0;
             s.cntrol.icros = 1;
             s.cntrol.iorig = 1;
             s.fitfit.afit = 1;
             s.fitfit.bfit = 1;
             s.angtyp.srchty = "P";
         },
         {" (A FIT File : AFITFILE) show", " (B FIT File : BFITFILE) show", " (k =  40.00) show",
          " (Search Angle : Polar, Convention : XZK) show", " (Origin is removed) show"},
         {" (Self-Rotation Search) show", "A OBS File"}},
        {"imported map",
         [](State& s) { s.fitfit.impmap = 1; },
         {" (Self-Rotation Search) show"},
         {"A Cutoff", "B Cutoff", "Rcutoff"}},
        {"translation map",
         [](State& s) { s.tfuncn.tftype = 2; },
         {" 12 TRfont", " (c = 40.000) show"},
         {" 10 Sfont"}},
        {"other search type", [](State& s) { s.angtyp.srchty = "X"; }, {}, {"Search Angle", "(q3", "show\n (Contour"}},
    };
    for (const Case& c : cases) {
        MapSession run;
        run.commands({"CNTL 1 4 0.5", "CNTL 100 900 200 6"});
        c.set(run.state);
        const std::string text = panel(run.state);
        for (const auto& line : c.present) EXPECT_TRUE(has_line(text, line)) << c.name << ": " << line << "\n" << text;
        for (const auto& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << c.name << ": " << part;
        EXPECT_TRUE(has_line(text, " (Contour # 2 :   100.0  900.0  200.0  6) show")) << c.name;
    }
}

// Without an A data file, the line after the origin line is a moveto with nothing drawn at it. The
// moveto after that one, at 4.8 inch, begins the second column.
TEST(InformationPanel, WithoutDataFileTheFirstColumnEndsWithAPositionAlone) {
    MapSession run;
    run.state.cntrol.iaobs = 0;
    run.state.fitfit.afit = 0;
    const std::string text = panel(run.state);
    const auto removed = text.find("(Origin is");
    ASSERT_NE(removed, std::string::npos);
    std::istringstream after(text.substr(removed));
    std::string origin, alone, second;
    std::getline(after, origin);
    std::getline(after, alone);
    std::getline(after, second);
    EXPECT_EQ(alone, "     1.2000 inch     0.4400 inch moveto");
    EXPECT_EQ(second, "     4.8000 inch     1.8700 inch moveto");
}

TEST(InformationPanel, LabelAndTitleStayOnThePage) {
    MapSession run;
    // The drawing spans data y -3 .. 5 at 3.2 inch per unit about 0.5: far off the page both ways.
    const std::string text = panel(run.state, 40, 3, -3, 5);
    EXPECT_EQ(text.substr(0, text.find('\n')), "     1.2000 inch     2.2000 inch moveto");
    const auto title = lines_with(text, "10.5000 inch moveto");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0], "     4.2500 inch    10.5000 inch moveto");
}

// In the second case, a step of 100 starting at -400 takes 14 steps to reach 1000, which covers
// 900. In the last case the base of -100 lies one step below the minimum of 0.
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

// With 23 points there are (23 + 9) / 10 = 3 labels and (23 + 4) / 5 = 5 ticks. The 250-point
// curve restarts twice, which adds two vertices, for 252. The gap at point 12 removes one vertex,
// leaving 22. A minimum below -1000 is reported as truncated.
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
        for (int i = 1; i <= c.points; ++i) run.at(1, i, 1) = static_cast<real>(100 + (i * 37) % 300);
        if (c.gap > 0) run.at(1, c.gap, 1) = -999;
        run.state.miscel.mapmin = c.minimum;
        run.state.miscel.mapmax = 400;
        plot2d(run.state);
        const auto lines = test_support::lines_of_file("graph.ps");
        EXPECT_EQ(test_support::page_count(lines), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "    0.00000  -10.00000 rmoveto ("),
                  (c.points + 9) / 10);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "    0.00000   -2.00000 rlineto"), (c.points + 4) / 5);
        // A step of 1 gives labels in integer form, and a step of 0.5 gives labels with two
        // decimals.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.step > 0.95f ? "   10" : "    5.00"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), " (y) cshow"), lines.end());  // psi varies
        // The curve: a vertex per point with a value, restarted after every 100th.
        const auto start = std::find(lines.begin(), lines.end(), " stroke 1 setlinewidth");
        const auto end = std::find(start, lines.end(), " stroke ");
        ASSERT_NE(end, lines.end());
        int vertices = 0, restarts = 0;
        for (auto it = start; it != end; ++it) {
            vertices += it->ends_with("inch lineto") || it->ends_with("inch moveto");
            restarts += *it == " stroke";
        }
        EXPECT_EQ(restarts, c.points / 100);
        EXPECT_EQ(vertices, c.points - (c.gap > 0) + c.points / 100);
        EXPECT_EQ(run.log().find("truncated at -1000") != std::string::npos, c.minimum < -1000);
        EXPECT_NE(run.log().find(" PLOT2D> One-dimensional search. A 2D plot will be created."), std::string::npos);
        if (!test_support::has_ghostscript()) continue;
        std::string messages;
        EXPECT_TRUE(test_support::renders_without_error("graph.ps", messages)) << messages;
    }
}

// The folder named by CNTF does not exist, so opening the file fails when plot2d runs. The fatal
// message names the file as it was given.
TEST(PlotFiles, UnopenableFileIsFatalNamingIt) {
    MapSession run;
    run.commands({"CNTF missing/graph.ps"});
    run.grid(1, 5, 1);
    run.state.miscel.mapmax = 100;
    const auto lines = fatal_lines_of([&] { plot2d(run.state); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " PLOT2D> *Fatal* Error Opening PostScript file missing/graph.ps");
}

}  // namespace
}  // namespace kova
