// Page positions of a section and its dotted coordinate net.
#include "kova/plots/section_page.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace kova {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct NetCounts {
    int points = 0;
    int strokes = 0;
    std::vector<int> points_per_stroke;
};

NetCounts count_net(const std::vector<std::string>& lines) {
    NetCounts counts;
    int run = 0;
    for (const auto& line : lines) {
        if (line.ends_with(" moveto") || line.ends_with(" lineto")) {
            ++counts.points;
            ++run;
        } else if (line == " stroke") {
            ++counts.strokes;
            counts.points_per_stroke.push_back(run);
            run = 0;
        }
    }
    return counts;
}

TEST(CoordinateNet, EulerianSectionOfThirtyOneByNineteen) {
    SectionGrid grid;
    grid.start = {0, 0, 0};
    grid.step = {6, 5, 10};
    grid.ngrid = {31, 19, 4};
    PagePlacement page;
    page.scale = 0.1f;
    page.data_centre_x = 90;
    page.data_centre_y = 45;
    std::ostringstream out;
    stnett(out, grid, page, 3);
    const auto lines = lines_of(out.str());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), " gsave 0.1 setlinewidth [1 2] 0 setdash");
    EXPECT_EQ(lines.back(), " grestore");
    // 11 lines of constant across value (1, 4, ..., 31) and 7 of constant down value, two points each.
    const NetCounts counts = count_net(lines);
    EXPECT_EQ(counts.points, 36);
    EXPECT_EQ(counts.strokes, 2);
    EXPECT_EQ(lines.size(), 36u + 2u + 2u);
    // First segment: across 0 from down 0 to down 90; x = 4.25 + (0 - 90) 0.1, y = 6.2 + (0 - 45) 0.1.
    EXPECT_EQ(lines[1], "    -4.7500 inch     1.7000 inch moveto");
    EXPECT_EQ(lines[2], "    -4.7500 inch    10.7000 inch lineto");
}

TEST(CoordinateNet, PolarSectionProjectsEveryGridPoint) {
    SectionGrid grid;
    grid.start = {0, 0, 180};
    grid.step = {5, 5, 5};
    grid.ngrid = {37, 19, 1};
    grid.polar = true;
    for (const char* convention : {"XZK", "XYK"}) {
        grid.polar_convention = convention;
        std::ostringstream out;
        stnett(out, grid, PagePlacement{}, 3);
        const NetCounts counts = count_net(lines_of(out.str()));
        // 13 curves of constant phi with 19 points and 7 of constant psi with 37 points.
        std::vector<int> expected(13, 19);
        expected.insert(expected.end(), 7, 37);
        EXPECT_EQ(counts.points_per_stroke, expected) << convention;
    }
}

TEST(CoordinateNet, TranslationMapsScaleByTheGridCounts) {
    SectionGrid grid;
    grid.ngrid = {20, 30, 10};
    grid.tfun = true;
    const auto uv = plot_coordinates(grid, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(uv[0], 5.0f);
    EXPECT_FLOAT_EQ(uv[1], 15.0f);
    PagePlacement page;
    page.scale = 0.2f;
    page.data_centre_x = 10;
    page.data_centre_y = 15;
    const auto xy = page_position(page, uv);
    EXPECT_FLOAT_EQ(xy[0], 4.25f - 1.0f);
    EXPECT_FLOAT_EQ(xy[1], 6.2f);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

int count_lines(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

TEST(SectionFrame, EulerianSectionOfThirtyOneByNineteen) {
    SectionGrid grid;
    grid.start = {0, 0, 0};
    grid.end = {180, 90, 30};
    grid.step = {6, 5, 10};
    grid.ngrid = {31, 19, 4};
    PagePlacement page;
    page.scale = 0.03f;
    page.data_centre_x = 90;
    page.data_centre_y = 45;
    std::ostringstream out;
    border(out, grid, page, 3, AxisLabelSetting{true, 4, "AXABZ"});
    const auto lines = lines_of(out.str());
    EXPECT_EQ(lines.front(), " 0.5 setlinewidth 6 TRfont");
    // A tick at every grid point of every edge: 31 + 31 + 19 + 19; labels at 1, 4, 7, ...
    EXPECT_EQ(count_lines(lines, " currentpoint"), 100);
    EXPECT_EQ(count_lines(lines, " moveto"), 100 - 2 * 11 - 2 * 7);
    // Edge 1 reads downward, edge 2 downward ending at the tick, edge 3 horizontal and right-aligned,
    // edge 4 horizontal and left-aligned.
    EXPECT_EQ(count_lines(lines, "  270.00"), 11 + 11);  // the labels of edges 1 and 2 turned
    EXPECT_EQ(count_lines(lines, " ) show grestore moveto"), 11);
    EXPECT_EQ(count_lines(lines, " ) rshow grestore moveto"), 11);
    EXPECT_EQ(count_lines(lines, " ) rshow moveto"), 7);
    EXPECT_EQ(count_lines(lines, " ) show moveto"), 7);
    EXPECT_EQ(count_lines(lines, " stroke"), 4);
    // Names theta 1 across, theta 2 down, in the Symbol font; no crystal-axis labels.
    EXPECT_EQ(count_lines(lines, " q1"), 2);
    EXPECT_EQ(count_lines(lines, " q2"), 2);
    EXPECT_EQ(count_lines(lines, " /Times-BoldItalic findfont 14 scalefont setfont"), 0);
    // The first edge point: across 0, down 0: x = 4.25 - 90 * 0.03, y = 6.2 - 45 * 0.03.
    EXPECT_EQ(lines[1], "     1.5500 inch     4.8500 inch moveto");
    EXPECT_EQ(lines[3], "    0.00000   -7.00000 rlineto");
}

TEST(SectionFrame, PolarSelfMapsCarryCrystalAxisLabels) {
    struct Case {
        real psi_start;
        bool self;
        int edge_one_ticks;   // ticks on edge 1 (psi = start)
        bool edge_one_named;
        std::vector<std::string> labels;
    };
    const std::vector<Case> table = {
        {0, true, 0, false, {" (c*) cshow", " (a) cshow", " (b*) cshow"}},  // pole, phi 0, phi 90 (XZK, AXABZ, 3)
        {5, true, 37, false, {" (a) cshow", " (b*) cshow"}},
        {0, false, 0, false, {}},
    };
    for (const auto& row : table) {
        SectionGrid grid;
        grid.polar = true;
        grid.start = {0, row.psi_start, 180};
        grid.end = {180, 90, 180};
        grid.step = {5, 5, 5};
        grid.ngrid = {37, static_cast<int>((90 - row.psi_start) / 5) + 1, 1};
        std::ostringstream out;
        border(out, grid, PagePlacement{}, 3, AxisLabelSetting{row.self, 3, "AXABZ"});
        const auto lines = lines_of(out.str());
        std::vector<std::string> labels;
        for (const auto& line : lines)
            if (line.ends_with(") cshow")) labels.push_back(line);
        EXPECT_EQ(labels, row.labels) << row.psi_start << " " << row.self;
        // Edge 1 comes first: count its ticks up to its stroke.
        int ticks = 0;
        for (const auto& line : lines) {
            if (line == " stroke") break;
            ticks += line == " currentpoint";
        }
        EXPECT_EQ(ticks, row.edge_one_ticks) << row.psi_start;
        EXPECT_EQ(count_lines(lines, " j"), row.edge_one_named ? 2 : 1) << row.psi_start;
        EXPECT_EQ(count_lines(lines, " /Times-BoldItalic findfont 14 scalefont setfont"), row.self ? 1 : 0);
    }
}

TEST(SectionFrame, CrystalAxisLabelTable) {
    struct Case {
        int position;
        const char* convention;
        const char* orthcd;
        int laue;
        const char* label;
    };
    const Case table[] = {
        {0, "XYK", "BYBCX", 1, "b"},     {1, "XYK", "BYBCX", 1, "-b"},    {0, "XYK", "AXABZ", 7, "b*"},
        {0, "XYK", "AXABZ", 11, "b"},    {0, "XYK", "AXABZ", 13, "b//"},  {1, "XYK", "AXABZ", 0, "-b//"},
        {0, "XYK", "CZBCX", 12, "b"},    {0, "XYK", "CZBCX", 1, "b//"},   {0, "XYK", "CXCAZ", 2, "a*"},
        {0, "XYK", "CXCAZ", 3, "a"},     {1, "XYK", "CXCAZ", 14, "-a//"}, {0, "XZK", "BYBCX", 2, "c"},
        {0, "XZK", "BYBCX", 14, "c//"},  {0, "XZK", "AXABZ", 1, "c*"},    {1, "XZK", "CZBCX", 5, "-c"},
        {0, "XZK", "CXCAZ", 4, "b"},     {0, "XZK", "CXCAZ", 3, "b*"},    {1, "XZK", "CXCAZ", 7, "-b*"},
        {2, "XYK", "BYBCX", 1, "a*"},    {2, "XZK", "AXABZ", 1, "a"},     {3, "XZK", "CZBCX", 1, "-a*"},
        {3, "XYK", "CXCAZ", 1, "-c"},    {4, "XYK", "AXABZ", 1, "c*"},    {4, "XYK", "CXCAZ", 11, "b"},
        {4, "XZK", "AXABZ", 9, "b*"},    {4, "XZK", "CXCAZ", 2, "a*"},    {0, "XZK", "Y3XYC", 4, ""},
        {0, "ZYZ", "AXABZ", 4, ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(crystal_axis_label(row.position, row.convention, row.orthcd, row.laue), row.label)
            << row.position << " " << row.convention << " " << row.orthcd << " " << row.laue;
    }
}

}  // namespace
}  // namespace kova
