/*
 * Exercises the contouring path end to end on a small MapSession run. Commands set the contour
 * file and the level sets, and a grid is filled with patterned noise and optional planted peaks.
 * ckcont or output then writes the listing, the log and the PostScript file that the tests
 * inspect. make_cross and sectioning set the search kind and the axes the contouring reads, so
 * they run before output. The cases cover how sets are converted into map values, which sections
 * get pages, grids too narrow or too large to draw, and titles holding characters that are special
 * in PostScript strings.
 */
#include "kova/plots/contour_plot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kova/report/report.hpp"
#include "kova/tests/map_session.hpp"
#include "kova/tests/postscript_pages.hpp"

namespace kova {
namespace {

using test_support::fatal_lines_of;
using test_support::MapSession;

// Clears the self flag and sets the cross flag; each output-driven test here calls it before
// output.
void make_cross(State& state) {
    state.cntrol.iself = 0;
    state.cntrol.icros = 1;
}

// Axis numbers 1 to 3: the grid axis drawn across the page, the one drawn down it, and the one
// stepped through as sections.
void sectioning(State& state, int across, int down, int section) {
    state.miscel.across = across;
    state.miscel.down = down;
    state.miscel.sectax = section;
}

// Collects, in order, the lines of text that contain part; the log's "Contouring section number"
// lines tell which sections were drawn.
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
    // Worked set 1: CNTL 1 4 0.5 with average 100 and deviation 20 starts at 100 + 1*20 = 120,
    // ends at 100 + 4*20 = 180 and steps 0.5*20 = 10, and (180 - 120)/10 + 1 gives the 7 levels
    // listed.
    run.state.miscel.mapavg = 100;
    run.state.miscel.mapsd = 20;
    foundations::PlotFile file;
    // With 4 sections, fewer than 6, the choice is all of them, 1 to 4, and no peaks are looked
    // at.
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
    // Twelve lines is the prologue alone, the same count the one-row test sees when no page is
    // drawn.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "%!PS-ADOBE-");
}

TEST(ContourPlot, PagesFollowTheSectionChoice) {
    struct Case {
        int sections;
        std::vector<std::string> commands;
        std::vector<std::array<int, 3>> peaks;  // grid points set high, in falling height
        std::vector<int> drawn;
        std::string listed;
    };
    // Rows: 4 sections draw all four; 20 sections with nothing above the threshold draw the first
    // five; CNTS 3 50 on 10 sections is cut to 3..10; with peaks, the distinct sections of the top
    // peaks are drawn in rising order.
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
        // Heights 1000, 950, 900, ... follow the table's order, so the ranking of the peaks is
        // fixed by each case.
        real height = 1000;
        for (const auto& p : c.peaks) {
            run.at(p[0], p[1], p[2]) = height;
            height -= 50;
        }
        output(run.state);
        std::vector<int> contoured;
        for (const auto& line : lines_with(run.log(), "Contouring section number"))
            contoured.push_back(std::stoi(line.substr(line.size() - 3)));
        EXPECT_EQ(contoured, c.drawn) << c.sections;
        EXPECT_NE(run.listing().find(c.listed), std::string::npos) << run.listing();
        const auto lines = test_support::lines_of_file("pages.ps");
        EXPECT_EQ(test_support::page_count(lines), static_cast<int>(c.drawn.size()));
        // The seven peaks lie in sections 17, 3, 17, 11, 8, 19, 1 by falling height. The top six
        // give five distinct sections, which pksect keeps in order of first appearance, while
        // pages come in rising order 3, 8, 11, 17, 19.
        if (c.peaks.size() > 5) {
            EXPECT_EQ(run.state.svpeak.pksect, (std::array<int, 5>{17, 3, 11, 8, 19}));
        }
    }
}

TEST(ContourPlot, OneRowOrColumnGivesNoPagesAndTheRunGoesOn) {
    MapSession run;
    run.commands({"CNTF row.ps", "CNTL 1 3 1"});
    make_cross(run.state);
    // Axis 2 is the down axis and has a single point, so there is nothing to contour; the run must
    // log this and go on.
    run.grid(5, 1, 4);
    sectioning(run.state, 1, 2, 3);
    run.at(3, 1, 2) = 1000;
    EXPECT_NO_THROW(output(run.state));
    EXPECT_NE(run.log().find(" CONTUR> NROW and/or NCOL is 1. Contouring will not be carried out\n"),
              std::string::npos);
    // No page was added: the file holds only the twelve-line prologue.
    EXPECT_EQ(test_support::lines_of_file("row.ps").size(), 12u);
}

TEST(ContourPlot, MoreThanFourHundredRowsOrColumnsIsFatal) {
    MapSession run;
    run.commands({"CNTF big.ps"});
    make_cross(run.state);
    // 401 points on axis 2 exceed the limit of 400 that the fatal message states.
    run.grid(3, 401, 2);
    sectioning(run.state, 1, 2, 3);
    run.at(2, 200, 1) = 1000;
    const auto lines = fatal_lines_of([&] { output(run.state); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " CKCONT> *Fatal* Number of rows or columns in the data [   3 401] exceeds maximum   400  400");
    EXPECT_EQ(lines[2], " PROGRAM ABORT");
}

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
        // Style 2 from CNTL 1 5 1 2 is "0.5 setlinewidth"; one such line per page means three
        // lines for three sections.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), " 0.5 setlinewidth" + std::string(44, ' ')), 3 * 1);
        if (!test_support::has_ghostscript()) continue;
        std::string messages;
        EXPECT_TRUE(test_support::renders_without_error("kinds.ps", messages)) << c.title << "\n" << messages;
    }
    // Every other check above ran without Ghostscript; only the renderings were left out.
    if (!test_support::has_ghostscript()) GTEST_SKIP() << test_support::ghostscript_missing;
}

}  // namespace
}  // namespace kova
