// Tests of zu's prologue, section frame and net, read on page coordinates.
#include "zu/plots/plot_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include "zu/tests/plot_support.hpp"

namespace zu {
namespace {

using testing::positions;

// A frame over the whole section, one inch per Angstrom, centred on the origin.
struct Drawn {
    // The frame is set up by draw and completed by set_plot_axes.
    SectionFrame frame;
    plotss page;
    // This holds the PostScript of the border followed by the net.
    std::string text;
    // These are the tick counts border returned, which stnett needs to draw the net.
    TickIntervals ticks;
};

// Each step is 1/(points - 1), so the default 21 points span the whole cell in 20 steps of 0.05.
// border must run before stnett, which takes the ticks border returns.
Drawn draw(const std::array<real, 6>& cell, int across, int down, int section, int points = 21) {
    Drawn d;
    d.frame.across = across;
    d.frame.down = down;
    d.frame.section = section;
    d.frame.step = {1.0f / static_cast<real>(points - 1), 1.0f / static_cast<real>(points - 1),
                    1.0f / static_cast<real>(points - 1)};
    d.frame.last_column = points;
    d.frame.last_row = points;
    set_plot_axes(d.frame, cell);
    d.page.scale = 1.0f;
    std::ostringstream out;
    d.ticks = border(out, d.frame, d.page);
    stnett(out, d.frame, d.page, d.ticks);
    d.text = out.str();
    return d;
}

// This is the arccos of the normalised dot product. For example, (1, 0) and (0, -1) give 90
// degrees.
double degrees_between(double ax, double ay, double bx, double by) {
    return std::acos((ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by))) * 180.0 / std::numbers::pi;
}

// The angle between the edges is the cell angle of the section axis: gamma along z, alpha along x,
// beta along y. On a page scale of 1 each edge's length in inches is the cell edge. The rotation
// written is that angle minus 90: 120 gives 30 and 75 gives -15.
TEST(ZuPlotFrame, EdgesMeetAtTheCellAngleOfTheSectionAxisWithTheCellEdgeLengths) {
    struct Case {
        std::array<real, 6> cell;
        int across;
        int down;
        int section;
        double angle;
        double across_length;
        double down_length;
        const char* rotation;
    };
    const Case table[] = {
        {{4, 3, 5, 90, 90, 120}, 1, 2, 3, 120, 4, 3, "    30.00 rotate"},  // along z: gamma
        {{4, 3, 5, 100, 90, 90}, 2, 3, 1, 100, 3, 5, "    10.00 rotate"},  // along x: alpha
        {{4, 3, 5, 90, 75, 90}, 3, 1, 2, 75, 5, 4, "   -15.00 rotate"},   // along y: beta
        {{4, 3, 5, 90, 90, 90}, 1, 2, 3, 90, 4, 3, "     0.00 rotate"},
    };
    for (const Case& c : table) {
        const Drawn d = draw(c.cell, c.across, c.down, c.section);
        const auto p = positions(d.text);
        // The first-row edge, then (after the row ticks) the first-column edge.
        ASSERT_GE(p.size(), 4u);
        const double ax = p[1].x - p[0].x, ay = p[1].y - p[0].y;
        std::size_t column_edge = 0;
        // The search starts past the first edge's entries. The column edge is a later moveto at
        // the frame's first corner followed by a lineto.
        for (std::size_t k = 4; k + 1 < p.size(); ++k) {
            if (p[k].words == "moveto" && p[k + 1].words == "lineto" && std::abs(p[k].x - p[0].x) < 1e-3 &&
                std::abs(p[k].y - p[0].y) < 1e-3) {
                column_edge = k;
                break;
            }
        }
        ASSERT_GT(column_edge, 0u);
        const double bx = p[column_edge + 1].x - p[column_edge].x, by = p[column_edge + 1].y - p[column_edge].y;
        EXPECT_NEAR(degrees_between(ax, ay, bx, by), c.angle, 0.01) << c.section;
        EXPECT_NEAR(std::hypot(ax, ay), c.across_length, 1e-3);
        EXPECT_NEAR(std::hypot(bx, by), c.down_length, 1e-3);
        // The down edge is vertical and points down, so any skew lies in the across edge.
        EXPECT_NEAR(bx, 0.0, 1e-4) << "the down axis runs straight down";
        EXPECT_LT(by, 0.0);
        EXPECT_NE(d.text.find(std::string(c.rotation) + "\n"), std::string::npos) << c.rotation;
    }
}

TEST(ZuPlotFrame, TickIntervalsFollowTheEdgeLengths) {
    EXPECT_EQ(tick_intervals(5.0), 20);
    EXPECT_EQ(tick_intervals(4.0), 20);
    EXPECT_EQ(tick_intervals(2.5), 10);
    EXPECT_EQ(tick_intervals(1.5), 8);
    EXPECT_EQ(tick_intervals(1.0), 6);
    EXPECT_EQ(tick_intervals(0.9), 4);
    // A 5-inch row edge and a 0.9-inch column edge.
    const Drawn d = draw({5, 0.9f, 1, 90, 90, 90}, 1, 2, 3);
    EXPECT_EQ(d.ticks.across, 20);
    EXPECT_EQ(d.ticks.down, 4);
    // 21 ticks on each row edge, 11 labelled; 5 on each column edge, labelled at 1, 3, 5.
    EXPECT_EQ(testing::occurrences(d.text, "cshow stroke grestore"), 22);
    EXPECT_EQ(testing::occurrences(d.text, "rlineto stroke grestore"), 20);
    EXPECT_EQ(testing::occurrences(d.text, ") rshow"), 3);
    EXPECT_EQ(testing::occurrences(d.text, ") show\n"), 3);
    // Row ticks come every 0.05 and every other one is labelled, so 0.100 appears. The column has
    // 4 steps of 0.25, so labels 1, 3 and 5 read 0, 0.5 and 1.0.
    EXPECT_NE(d.text.find(" ( 0.100) cshow stroke grestore\n"), std::string::npos);
    EXPECT_NE(d.text.find(" ( 0.500) rshow\n"), std::string::npos);
    // The net: 19 lines of constant across value and 3 of constant down value.
    const auto net = d.text.substr(d.text.find(" gsave 0.1 setlinewidth [1 2] 0 setdash"));
    // The net draws the interior lines only: 21 - 2 across and 5 - 2 down.
    EXPECT_EQ(testing::occurrences(net, "lineto"), 19 + 3);
    EXPECT_TRUE(net.ends_with(" stroke\n grestore\n"));
    // A value of 0.25 keeps the blank of its six-character field inside the parentheses.
    SectionFrame shifted = d.frame;
    // Starting the across axis at 0.25 makes the first label read 0.250.
    shifted.start = {0.25f, 0.0f, 0.0f};
    std::ostringstream out;
    border(out, shifted, d.page);
    EXPECT_NE(out.str().find(" ( 0.250) cshow stroke grestore\n"), std::string::npos);
}

// The across axis is z and the down axis is x, so the section is along y. Each edge draws its
// 7-unit tick away from the frame, then moves on to its label: 3 beyond an upward tick, 10 below a
// downward one, and 3 sideways and 2 down for the side ticks.
TEST(ZuPlotFrame, FrameNamesTheAxesAndPointsTicksOutward) {
    const Drawn d = draw({4, 3, 5, 90, 90, 90}, 3, 1, 2);
    EXPECT_NE(d.text.find(" /Times-BoldItalic findfont 16 scalefont setfont\n (z) show stroke grestore\n"),
              std::string::npos);
    EXPECT_NE(d.text.find("  -44.00000    0.00000 rmoveto gsave\n /Times-BoldItalic findfont 16 scalefont setfont\n"
                          " (x) show stroke grestore\n"),
              std::string::npos)
        << d.text;
    EXPECT_NE(d.text.find("    0.00000    7.00000 rlineto\n    0.00000    3.00000 rmoveto\n"), std::string::npos);
    EXPECT_NE(d.text.find("    0.00000   -7.00000 rlineto\n    0.00000  -10.00000 rmoveto\n"), std::string::npos);
    EXPECT_NE(d.text.find("   -7.00000    0.00000 rlineto\n   -3.00000   -2.00000 rmoveto\n"), std::string::npos);
    EXPECT_NE(d.text.find("    7.00000    0.00000 rlineto\n    3.00000   -2.00000 rmoveto\n"), std::string::npos);
}

TEST(ZuPlotFrame, ThePrologueCarriesTheWholeVersionAndTheItalicFont) {
    std::ostringstream out;
    // The version's trailing blank is dropped in the Creator line, and a full stop follows the
    // date. With 0 as the first argument the prologue carries the simbla symbol procedure.
    psinit(1, out, "ZU  -  V4.2  -  11/03 ", " 14-Dec-26 15:41:19 PROGRAM ZU");
    const std::string text = out.str();
    EXPECT_TRUE(text.starts_with("%!PS-ADOBE-\n%%\n%%Creator:Program ZU  -  V4.2  -  11/03\n"
                                 "%%CreationDate: 14-Dec-26 15:41:19.\n"));
    EXPECT_TRUE(text.ends_with(" /Cfont {/fontsiz exch def /Courier findfont fontsiz scalefont setfont} def\n"
                               " /TIfont {/fontsiz exch def /Times-Italic findfont fontsiz scalefont setfont} def\n"));
    std::ostringstream marks;
    psinit(0, marks, "ZU  -  V4.2  -  11/03 ", "");
    EXPECT_NE(marks.str().find(
                  " /simbla {gsave symbolsiz -0.5 mul symbolsiz 30 cos mul rmoveto currentpoint translate\n"
                  "     6 {symbolsiz"),
              std::string::npos);
}

}  // namespace
}  // namespace zu
