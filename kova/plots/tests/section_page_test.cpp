// Page positions of a section and its dotted coordinate net.
#include "kova/plots/section_page.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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

// The inverse of the stereographic projection: the unit axis (horizontal, vertical, depth) whose
// image is (u, v), the depth being the component along the direction of projection, never negative.
std::array<double, 3> axis_of_position(const std::array<real, 2>& uv) {
    const double u = uv[0];
    const double v = uv[1];
    const double r2 = u * u + v * v;
    return {2 * u / (1 + r2), 2 * v / (1 + r2), (1 - r2) / (1 + r2)};
}

TEST(SectionPage, EachAxisHasItsOwnPlaceOnlyForPhiUpTo180) {
    // Axis l = (sin psi cos phi, sin psi sin phi, cos psi) in XZK and (sin psi cos phi, cos psi,
    // -sin psi sin phi) in XYK: the page shows the x component across, the polar one up, and projects
    // along y (XZK) or -z (XYK), whose component is sin psi sin phi in both. Inverting the page
    // position gives the axis back for phi 0..180; for phi above 180 it gives the axis mirrored in the
    // plane of the drawing, which is also the axis at 360 - phi.
    constexpr double degree = 3.14159265358979323846 / 180;
    for (const char* convention : {"XZK", "XYK"}) {
        SectionGrid grid;
        grid.polar = true;
        grid.polar_convention = convention;
        for (int phi = 0; phi < 360; phi += 5) {
            for (int psi = 0; psi <= 180; psi += 5) {
                SCOPED_TRACE(testing::Message() << convention << " (" << phi << ", " << psi << ")");
                const double depth = std::sin(psi * degree) * std::sin(phi * degree);
                // Up to phi 180 the axis itself, beyond it its mirror image (depth negated).
                const std::array<double, 3> expected = {std::sin(psi * degree) * std::cos(phi * degree),
                                                        std::cos(psi * degree), phi <= 180 ? depth : -depth};
                const auto found =
                    axis_of_position(plot_coordinates(grid, static_cast<real>(phi), static_cast<real>(psi)));
                for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(found[k], expected[k], 2e-6);
            }
        }
    }
}

// The page positions of each edge of a frame, edge by edge (the " stroke" after each edge ends it).
std::vector<std::vector<std::array<double, 2>>> edge_points(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::array<double, 2>>> edges(1);
    for (const auto& line : lines) {
        if (line == " stroke") {
            edges.emplace_back();
            continue;
        }
        if (line.find(" inch ") == std::string::npos) continue;
        std::istringstream words(line);
        double x = 0, y = 0;
        std::string inch;
        words >> x >> inch >> y;
        edges.back().push_back({x, y});
    }
    edges.pop_back();
    return edges;
}

TEST(SectionFrame, PhiBeyond180FoldsTheFrameOntoTheHalfDisc) {
    // The section of phi 0 to `last` in 5-degree steps and psi 0 to 90, placed as the contour driver
    // places it (scale 3.2 about the data centre (0, 0.5)).
    struct Case {
        real last;
        real fourth_edge_at;  // the phi whose meridian the edge phi = last is drawn on
        std::vector<std::string> labels;
    };
    const Case table[] = {
        {180, 180, {" (c*) cshow", " (a) cshow", " (b) cshow"}},
        {355, 5, {" (c*) cshow", " (a) cshow"}},
        {360, 0, {" (c*) cshow", " (a) cshow"}},
    };
    PagePlacement page;
    page.scale = 3.2f;
    page.data_centre_y = 0.5f;
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << "phi 0 to " << row.last);
        SectionGrid grid;
        grid.polar = true;
        grid.start = {0, 0, 180};
        grid.end = {row.last, 90, 180};
        grid.step = {5, 5, 5};
        const int columns = static_cast<int>(row.last / 5) + 1;
        grid.ngrid = {columns, 19, 1};
        std::ostringstream out;
        border(out, grid, page, 5, AxisLabelSetting{true, 4, "AXABZ"});
        const auto lines = lines_of(out.str());
        const auto edges = edge_points(lines);
        ASSERT_EQ(edges.size(), 4u);
        ASSERT_EQ(edges[1].size(), static_cast<std::size_t>(columns));
        ASSERT_EQ(edges[3].size(), 19u);
        // Edge 4 (phi = last) lies on the meridian of `fourth_edge_at`.
        for (int k = 0; k < 19; ++k) {
            const auto at =
                page_position(page, plot_coordinates(grid, row.fourth_edge_at, static_cast<real>(5 * k)));
            EXPECT_NEAR(edges[3][static_cast<std::size_t>(k)][0], at[0], 1e-4) << k;
            EXPECT_NEAR(edges[3][static_cast<std::size_t>(k)][1], at[1], 1e-4) << k;
        }
        // Along edge 2 (psi = 90, the diameter) phi and 360 - phi share one place.
        for (int k = 37; k < columns; ++k) {
            const auto& p = edges[1][static_cast<std::size_t>(k)];
            const auto& mirror = edges[1][static_cast<std::size_t>(72 - k)];
            EXPECT_NEAR(p[0], mirror[0], 1e-4) << 5 * k;
            EXPECT_NEAR(p[1], mirror[1], 1e-4) << 5 * k;
        }
        // The label at phi 90 needs 90 between the ends of the range reduced into (-180, 180]:
        // 355 reduces to -5 and 360 to 0.
        std::vector<std::string> labels;
        for (const auto& line : lines)
            if (line.ends_with(") cshow")) labels.push_back(line);
        EXPECT_EQ(labels, row.labels);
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
