// Page positions of a section and its dotted coordinate net.
#include "kova/plots/section_page.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kova {
namespace {

// Splits captured output at newlines; a final newline adds no empty line, so the first and last
// lines are the net's opening and closing lines.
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

// Point lines are those ending in " moveto" or " lineto"; each " stroke" line records how many
// points came since the previous stroke, and points after the last stroke are counted in the total
// but not recorded per stroke.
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
    // Guards the front() and back() checks below against an empty listing.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), " gsave 0.1 setlinewidth [1 2] 0 setdash");
    EXPECT_EQ(lines.back(), " grestore");
    // 11 lines of constant across value (1, 4, ..., 31) and 7 of constant down value, two points each.
    const NetCounts counts = count_net(lines);
    EXPECT_EQ(counts.points, 36);
    EXPECT_EQ(counts.strokes, 2);
    // 36 point lines and 2 stroke lines, plus the opening gsave line and the closing grestore
    // line.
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
    // Both conventions must give the same curve layout; only the projected positions differ.
    for (const char* convention : {"XZK", "XYK"}) {
        grid.polar_convention = convention;
        std::ostringstream out;
        // A default placement suffices here because only point and stroke counts are checked, not
        // positions.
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
    // With tfun set, fractions scale by the grid counts: 0.25 of 20 is 5 and 0.5 of 30 is 15.
    const auto uv = plot_coordinates(grid, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(uv[0], 5.0f);
    EXPECT_FLOAT_EQ(uv[1], 15.0f);
    PagePlacement page;
    page.scale = 0.2f;
    page.data_centre_x = 10;
    page.data_centre_y = 15;
    // x = 4.25 + (5 - 10) 0.2 = 3.25 and y = 6.2 + (15 - 15) 0.2 = 6.2, the data centre landing on
    // the page's centre row.
    const auto xy = page_position(page, uv);
    EXPECT_FLOAT_EQ(xy[0], 4.25f - 1.0f);
    EXPECT_FLOAT_EQ(xy[1], 6.2f);
}

}  // namespace
}  // namespace kova
